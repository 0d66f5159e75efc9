// Time, network, Wi-Fi and device-information payloads: builders against
// bytes written by hand, parsers against hand-made replies, NUL-less and
// non-UTF-8 text fields, and the time-zone table.
#include "WzP2PSDK/control/RecordsDevice.h"
#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/RecordsWifi.h"
#include "WzP2PSDK/tools/GDate.h"
#include "tests/WzP2PSDK/control/RecordsTestBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// An empty expected vector means the builder must refuse the values and return no bytes rather
// than cut them.
struct BuilderCase {
    const char *name;
    std::function<std::vector<uint8_t>()> build;
    std::vector<uint8_t> expected;
};

std::vector<BuilderCase> timeAndNetBuilders() {
    // Exactly 32 bytes, the width of newTimeZone's name field before dst at byte 32, so it fills
    // the field with no NUL.
    const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    return {
        {"newTimeZone Asia/Tokyo",
         [] { newTimeZone z; z.timeName = "Asia/Tokyo"; z.dst = 1; return z.model(); },
         Golden(40).at(0, "41 73 69 61 2f 54 6f 6b 79 6f").at(32, "01000000")},
        {"newTimeZone name filling its field without a NUL",
         [name32] { newTimeZone z; z.timeName = QString::fromStdString(name32); return z.model(); },
         Golden(40).text(0, name32)},
        {"newTimeZone name one byte too long", [name32] {
             // 33 ASCII bytes, one past the field, so the expected payload is empty.
             newTimeZone z; z.timeName = QString::fromStdString(name32 + "6"); return z.model(); },
         {}},
        {"newTimeZone multi-byte name over 32 bytes", [] {
             // The limit counts UTF-8 bytes, not characters: 11 characters of 3 bytes each are
             // refused.
             newTimeZone z; z.timeName = QString(11, QChar(0x6771)); return z.model(); },  // 33 UTF-8 bytes
         {}},
        {"TimeZone", [] { TimeZone z; z.u32Channel = 2; z.s32TimeZone = -5; z.u32DstMode = 1; return z.model(); },
         Golden(12).at(0, "02000000 fbffffff 01000000")},
        {"TimeParam", [] {
             // Six 32-bit fields in order, little-endian in the expected bytes: 2024 is 0x07e8,
             // written e8 07 00 00.
             TimeParam t; t.u32Year = 2024; t.u32Month = 3; t.u32Day = 5; t.u32Hour = 7; t.u32Minute = 8; t.u32Second = 9;
             return t.model(); },
         Golden(24).at(0, "e8070000 03000000 05000000 07000000 08000000 09000000")},
        {"TimeNTPInfo", [] {
             // Channel, enable and interval fill bytes 0 to 11 and the server text starts at 12;
             // in the 76-byte record a 70-byte server is cut to 63 bytes, so byte 75 stays zero.
             TimeNTPInfo n; n.u32Channel = 1; n.u32Enable = 1; n.u32Interval = 24; n.strSvr = "ntp.local"; return n.model(); },
         Golden(76).at(0, "01000000 01000000 18000000").at(12, "6e 74 70 2e 6c 6f 63 61 6c")},
        {"TimeNTPInfo server cut to 63 bytes", [] { TimeNTPInfo n; n.strSvr = QString(70, 'a'); return n.model(); },
         Golden(76).fill(12, 63, 'a')},
        {"TimeDay", [] {
             // The year takes two bytes (e8 07 for 2024) and month, day, hour, minute, second and
             // weekday one byte each, 8 bytes in all.
             TimeDay d; d.year = 2024; d.month = 3; d.day = 5; d.hour = 7; d.minute = 8; d.second = 9; d.wday = 3;
             return d.model(); },
         Golden(8).at(0, "e807 03 05 07 08 09 03")},
        {"WifiParam short form, 40-byte SSID cut to 31", [] {
             // Short form, 108 bytes: channel at 0, enable at 4, Mode and EncType one signed byte
             // each at 8 and 9 (-1 is ff), SSID from 10 cut to 31 bytes, key from 42.
             WifiParam w; w.u32Enable = 1; w.Mode = -1; w.EncType = 6; w.strSSID = QString(40, 'S'); w.strKey = "secret";
             w.u32Check = 1;  // not part of the short form
             return w.model(); },
         Golden(108).at(4, "01000000 ff 06").fill(10, 31, 'S').text(42, "secret")},
        {"WifiParam short test form, key cut to 63", [] {
             // modelCheck is the short layout with 4 more bytes for u32Check at 108; a 64-byte key
             // is cut to 63.
             WifiParam w; w.u32Channel = 3; w.strSSID = "cam"; w.strKey = QString(64, 'k'); w.u32Check = 1;
             return w.modelCheck(); },
         Golden(112).at(0, "03000000").text(10, "cam").fill(42, 63, 'k').at(108, "01000000")},
        {"WifiParam long form with check, key cut to 255", [] {
             // modelTrans, 336 bytes: the SSID from 10 keeps all 40 bytes, the key starts at 74
             // with 300 bytes cut to 255, and u32Check sits at 332.
             WifiParam w; w.u32Enable = 1; w.Mode = 1; w.EncType = 4; w.strSSID = QString(40, 'S'); w.strKey = QString(300, 'k');
             w.u32Check = 1; return w.modelTrans(); },
         Golden(336).at(4, "01000000 01 04").fill(10, 40, 'S').fill(74, 255, 'k').at(332, "01000000")},
        {"WifiParam long reply form, SSID cut to 63", [] {
             // modelLong is the 332-byte layout without u32Check: a 64-byte SSID is cut to 63 and
             // the key still starts at 74.
             WifiParam w; w.strSSID = QString(64, 'S'); w.strKey = "pw"; w.u32Check = 1; return w.modelLong(); },
         Golden(332).fill(10, 63, 'S').text(74, "pw")},
        {"WifiList reply", [] {
             // The count written at 0 is the number of entries in wifis (1), not u32Num (9); each
             // entry is 36 bytes, SSID then Mode, EncType, Signal (-3 is fd) and Status.
             auto ap = std::make_shared<WifiAp>(); ap->strSSID = "ab"; ap->Mode = 1; ap->EncType = 2; ap->Signal = -3; ap->Status = 1;
             WifiList l; l.u32Num = 9; l.wifis = {ap}; return l.model(); },
         Golden(40).at(0, "01000000 6162").at(36, "01 02 fd 01")},
        {"DeviceInfoRecord", [] {
             // Text fields go to fixed offsets and are zero-filled; the signed SD total of -1 is
             // written ffffffff at 300.
             DeviceInfoRecord d; d.u32Channel = 1; d.strCableMAC = "AA"; d.u32NetType = 1; d.aszSystemModel = "M1";
             d.s32SDTotalSpace = -1; d.aszWebVersion = "w2"; return d.model(); },
         Golden(376).at(0, "01000000").text(4, "AA").at(68, "01000000").text(212, "M1").at(300, "ffffffff").text(304, "w2")},
        {"NetParam", [] {
             // IP text at 4, DNS text at 260, then port (80 is 0x50) and DHCP flag at 324 and 328.
             NetParam n; n.strIPAddr = "10.0.0.2"; n.strSDNSIP = "10.0.0.1"; n.u32Port = 80; n.u32DhcpFlag = 1; return n.model(); },
         Golden(336).text(4, "10.0.0.2").text(260, "10.0.0.1").at(324, "50000000 01000000")},
    };
}

TEST(TimeNetRecords, BuildersWriteTheWireBytes) {
    for (const BuilderCase &c : timeAndNetBuilders())
        EXPECT_EQ(hexOf(c.build()), hexOf(c.expected)) << c.name;
}

// Every text field filled to its width without a NUL, each with its own letter.
std::vector<uint8_t> nulLessDeviceInfo() {
    // With every field full and no NUL anywhere, a reader that ran past a field's width would pull
    // in the next field's letter, which the checks would catch.
    return Golden(376)
        .at(0, "07000000").fill(4, 32, 'C').fill(36, 32, 'W').at(68, "01000000").fill(72, 64, 'S').fill(136, 32, 'H')
        .fill(168, 40, 'N').at(208, "03000000").fill(212, 40, 'T').fill(252, 40, 'D')
        .at(292, "01000000 02000000 03000000").fill(304, 64, 'V').fill(368, 8, 'R');
}

TEST(TimeNetRecords, DeviceInfoReadsNulLessFieldsWithinTheirWidths) {
    const std::vector<uint8_t> reply = nulLessDeviceInfo();
    // initWithNewData reads this 376-byte layout; the older 168-byte one goes through initWithData
    // below.
    auto d = DeviceInfo::initWithNewData(reply.data(), int(reply.size()));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->strCableMAC, QString(32, 'C'));
    EXPECT_EQ(d->strWifiMAC, QString(32, 'W'));
    EXPECT_EQ(d->u32NetType, 1u);
    EXPECT_EQ(d->strSoftVer, QString(64, 'S'));
    EXPECT_EQ(d->strHardVer, QString(32, 'H'));
    EXPECT_EQ(d->strDeviceName, QString(40, 'N'));
    EXPECT_EQ(d->sUserNum, 3u);
    EXPECT_EQ(d->strDeviceType, QString(40, 'T'));
    EXPECT_EQ(d->aszStartDate, QString(40, 'D'));
    EXPECT_EQ(d->s32SDStatus, 1);
    EXPECT_EQ(d->s32SDFreeSpace, 2);
    EXPECT_EQ(d->s32SDTotalSpace, 3);
    EXPECT_EQ(d->aszWebVersion, QString(64, 'V'));
    // DeviceInfo fills strDeviceType, strSoftVer and strDeviceName from the bytes the raw record
    // calls aszSystemModel, aszSystemSoftVersion and aszSystemName, as checked below, and leaves
    // these three null.
    EXPECT_TRUE(d->aszSystemSoftVersion.isNull());
    EXPECT_TRUE(d->aszSystemName.isNull());
    EXPECT_TRUE(d->aszSystemModel.isNull());
    // A net type of 1 reads as WLAN; the older-layout test shows 0 as LAN.
    EXPECT_EQ(d->netType(), "WLAN");

    DeviceInfoRecord raw;
    // read returns the number of bytes it consumed, here the whole 376.
    ASSERT_EQ(raw.read(reply.data(), int(reply.size())), 376);
    EXPECT_EQ(raw.u32Channel, 7u);
    EXPECT_EQ(raw.aszSystemModel, std::string(40, 'T'));
    EXPECT_EQ(raw.aszSystemSoftVersion, std::string(64, 'S'));
    EXPECT_EQ(raw.aszSystemName, std::string(40, 'N'));
    EXPECT_EQ(raw.aszWebVersion, std::string(64, 'V'));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(raw.sReserved), 8), std::string(8, 'R'));
    EXPECT_EQ(hexOf(raw.model()), hexOf(reply));  // the simulated camera answers with the same bytes
}

TEST(TimeNetRecords, DeviceInfoOlderLayoutAndNetType) {
    // Older layout: cable and Wi-Fi MAC at 0 and 32, net type at 64, software and hardware
    // versions at 68 and 100, name at 132, user count at 164.
    const std::vector<uint8_t> reply = Golden(168).text(0, "cable").text(32, "wifi").at(64, "00000000")
                                           .text(68, "v1.2").text(100, "hw3").text(132, "door").at(164, "02000000");
    auto d = DeviceInfo::initWithData(reply.data(), int(reply.size()));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->strCableMAC, "cable");
    EXPECT_EQ(d->strWifiMAC, "wifi");
    EXPECT_EQ(d->strSoftVer, "v1.2");
    EXPECT_EQ(d->strHardVer, "hw3");
    EXPECT_EQ(d->strDeviceName, "door");
    EXPECT_EQ(d->sUserNum, 2u);
    EXPECT_EQ(d->netType(), "LAN");
}

TEST(TimeNetRecords, TextsThatAreEmptyOrNotUtf8) {
    // The IP field at 4 holds bytes that are not valid UTF-8, the gateway field stays all zero,
    // and port, DHCP and dynamic-DNS flags sit at 324, 328 and 332.
    const std::vector<uint8_t> reply =
        Golden(336).at(4, "ff fe 41").text(68, "255.255.255.0").at(324, "50000000 01000000 01000000");
    auto n = NetParam::initWithData(reply.data(), int(reply.size()));
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->strIPAddr.isNull());  // not UTF-8
    EXPECT_EQ(n->strNetMask, "255.255.255.0");
    EXPECT_FALSE(n->strGateWay.isNull());  // an empty field is an empty text
    EXPECT_TRUE(n->strGateWay.isEmpty());
    EXPECT_EQ(n->u32Port, 80u);
    EXPECT_EQ(n->u32DhcpFlag, 1u);
    EXPECT_EQ(n->u32DnsDynFlag, 1u);

    // A scanned network's SSID is never missing: empty or broken names show as "".
    for (const char *ssid : {"", "\xc3"}) {
        // The temporary Golden lives to the end of this full expression, so the pointer from
        // bytes() stays valid for the call.
        auto ap = WifiAp::initWithData(Golden(36).text(0, ssid).at(32, "01 02 03 04").bytes().data(), 36);
        ASSERT_TRUE(ap);
        EXPECT_FALSE(ap->strSSID.isNull());
        EXPECT_TRUE(ap->strSSID.isEmpty());
    }
    // Multi-byte UTF-8 text comes through whole.
    auto z = newTimeZone::initWithData(Golden(40).at(0, "e6 9d b1 e4 ba ac").bytes().data(), 40);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->timeName, QString::fromUtf8("\xe6\x9d\xb1\xe4\xba\xac"));
}

TEST(TimeNetRecords, BuildersAndParsersAgree) {
    newTimeZone z;
    z.timeName = "Europe/Dublin";
    z.dst = 1;
    auto z2 = newTimeZone::initWithData(z.model().data(), 40);
    ASSERT_TRUE(z2);
    EXPECT_EQ(z2->timeName, z.timeName);
    EXPECT_EQ(z2->dst, 1);

    TimeZone tz;
    tz.u32Channel = 1;
    tz.s32TimeZone = -7;
    tz.u32DstMode = 1;
    auto tz2 = TimeZone::initWithData(tz.model().data(), 12);
    ASSERT_TRUE(tz2);
    EXPECT_EQ(tz2->s32TimeZone, -7);
    EXPECT_EQ(tz2->u32DstMode, 1u);

    TimeParam t;
    t.u32Year = 2025;
    t.u32Month = 12;
    t.u32Day = 31;
    t.u32Hour = 23;
    t.u32Minute = 59;
    t.u32Second = 58;
    auto t2 = TimeParam::initWithData(t.model().data(), 24);
    ASSERT_TRUE(t2);
    EXPECT_EQ(t2->time(), t.time());

    TimeNTPInfo n;
    n.u32Enable = 1;
    n.u32Interval = 6;
    // 63 bytes is the longest server that survives the round trip; the builder cuts longer ones.
    n.strSvr = QString(63, 'x');
    auto n2 = TimeNTPInfo::initWithData(n.model().data(), 76);
    ASSERT_TRUE(n2);
    EXPECT_EQ(n2->strSvr, n.strSvr);
    EXPECT_EQ(n2->u32Interval, 6u);

    WifiParam w;
    w.u32Channel = 1;
    w.u32Enable = 1;
    w.Mode = -2;
    w.EncType = 5;
    w.strSSID = QString::fromUtf8("caf\xc3\xa9");
    w.strKey = QString(255, 'k');
    // true selects the 332-byte long layout; a negative Mode, EncType 5, a multi-byte SSID and a
    // 255-byte key all come back unchanged.
    auto wl = WifiParam::initWithData(w.modelLong().data(), 332, true);
    ASSERT_TRUE(wl);
    EXPECT_EQ(wl->Mode, -2);
    EXPECT_EQ(wl->EncType, 5);
    EXPECT_EQ(wl->strSSID, w.strSSID);
    EXPECT_EQ(wl->strKey, w.strKey);
    // The short form of the same values keeps only 63 bytes of the key.
    auto ws = WifiParam::initWithData(w.model().data(), 108, false);
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->strKey, QString(63, 'k'));

    TimeDay d;
    d.year = 2023;
    d.month = 11;
    d.day = 30;
    d.wday = 5;
    TimeDay d2;
    ASSERT_EQ(d2.read(d.model().data(), 8), 8);
    EXPECT_EQ(d2, d);
}

// Only 108 bytes with the short flag and 332 with the long flag are accepted; any other length
// tried, the 336-byte modelTrans size and a negative length included, gives no record.
TEST(TimeNetRecords, WifiParamTakesOnlyItsExactSizes) {
    const struct {
        int size;
        bool longForm;
        bool ok;
    } cases[] = {{108, false, true}, {332, true, true}, {332, false, false}, {108, true, false},
                 {107, false, false}, {109, false, false}, {336, true, false}, {-1000, false, false}};
    for (const auto &c : cases) {
        // At least 10 bytes are allocated so the header can be written even for the negative size;
        // it sets channel 2, enable 1, Mode 3 and EncType fe, read as -2.
        std::vector<uint8_t> reply = Golden(c.size > 10 ? size_t(c.size) : 10).at(0, "02000000 01000000 03 fe");
        auto p = WifiParam::initWithData(reply.data(), c.size, c.longForm);
        EXPECT_EQ(bool(p), c.ok) << c.size << " long " << c.longForm;
        if (p) {
            EXPECT_EQ(p->u32Channel, 2u);
            EXPECT_EQ(p->Mode, 3);
            EXPECT_EQ(p->EncType, -2);
        }
    }
    // The key starts at 74 in the long form and at 42 in the short one.
    auto l = WifiParam::initWithData(Golden(332).fill(10, 64, 's').text(74, "long").bytes().data(), 332, true);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->strSSID, QString(64, 's'));
    EXPECT_EQ(l->strKey, "long");
    auto s = WifiParam::initWithData(Golden(108).fill(10, 32, 's').fill(42, 64, 'k').bytes().data(), 108, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->strSSID, QString(32, 's'));
    EXPECT_EQ(s->strKey, QString(64, 'k'));
}

// A short scan reply announcing `announced` entries and holding `bytes`
// bytes of entries; entry i has SSID "n<i>" and mode i.
std::vector<uint8_t> wifiListReply(uint32_t announced, size_t bytes) {
    // The count is copied from the integer's own bytes in host order, then each whole 36-byte
    // entry gets its SSID text and, at its byte 32, its mode.
    Golden g(4 + bytes);
    g.at(0, wztest::hex(reinterpret_cast<const uint8_t *>(&announced), 4));
    // Only whole entries are written: with 92 bytes, entries 0 and 1 fit (72 <= 92) and entry 2
    // does not (108 > 92), so the last 20 bytes stay zero.
    for (size_t i = 0; (i + 1) * 36 <= bytes; ++i) {
        g.text(4 + i * 36, "n" + std::to_string(i));
        g.fill(4 + i * 36 + 32, 1, uint8_t(i));
    }
    return g;
}

TEST(TimeNetRecords, WifiListKeepsWholeEntriesOnly) {
    // The kept count is at most the announced count and the whole entries present: 1 announced
    // over 3 keeps 1, 35 bytes hold no entry, and 40 announced over 30 whole entries keeps only
    // 26.
    const struct {
        uint32_t announced;
        size_t bytes;
        size_t expected;
    } cases[] = {{3, 3 * 36, 3}, {5, 2 * 36 + 20, 2}, {40, 30 * 36, 26}, {1, 3 * 36, 1}, {0, 2 * 36, 0},
                 {0xffffffff, 35, 0}};
    for (const auto &c : cases) {
        const std::vector<uint8_t> reply = wifiListReply(c.announced, c.bytes);
        auto list = WifiList::initWithData(reply.data(), int(reply.size()));
        ASSERT_TRUE(list);
        // u32Num keeps the announced value even when fewer entries are kept.
        EXPECT_EQ(list->u32Num, c.announced);
        ASSERT_EQ(list->wifis.size(), c.expected) << c.announced << "/" << c.bytes;
        for (size_t i = 0; i < c.expected; ++i) {
            EXPECT_EQ(list->wifis[i]->strSSID, QString::fromStdString("n" + std::to_string(i)));
            EXPECT_EQ(list->wifis[i]->Mode, int8_t(i));
        }
    }
}

TEST(TimeNetRecords, WifiApEntriesAndNames) {
    // Entry bytes after the 32-byte SSID: Mode 01, EncType 06, Signal 9c and Status 02; 9c read as
    // a signed byte is -100.
    auto ap = WifiAp::initWithData(Golden(36).text(0, "home").at(32, "01 06 9c 02").bytes().data(), 36);
    ASSERT_TRUE(ap);
    EXPECT_EQ(ap->Signal, -100);
    EXPECT_EQ(ap->description(), "Mode:1, Status:2, EncType:6, Signal:-100, strSSID:home");
    const WifiAp::SWifiAp entry = ap->sWifiAp();
    EXPECT_EQ(hexOf(std::vector<uint8_t>(entry.begin(), entry.end())),
              hexOf(Golden(36).text(0, "home").at(32, "01 06 9c 02")));

    WifiAp::SWifiApNew longEntry{};
    // A 68-byte long entry: a 64-byte SSID with no NUL, then EncType at 65 and Signal at 66 (0x32
    // is 50).
    std::vector<uint8_t> e = Golden(68).fill(0, 64, 'x').at(64, "00 03 32 01");
    std::copy(e.begin(), e.end(), longEntry.begin());
    auto lap = WifiAp::initWithSWifiApNew(longEntry);
    EXPECT_EQ(lap->strSSID, QString(64, 'x'));  // NUL-less, ends at the field
    EXPECT_EQ(lap->EncType, 3);
    EXPECT_EQ(lap->Signal, 50);

    // Only 0 and 2 to 6 have names; 1, 7 and -1 give an empty text.
    const std::pair<int, const char *> names[] = {{0, "INVALID"}, {1, ""}, {2, "WEP"}, {3, "WPA_TKIP"}, {4, "WPA_AES"},
                                                  {5, "WPA2_TKIP"}, {6, "WPA2_AES"}, {7, ""}, {-1, ""}};
    for (auto [enc, name] : names) {
        WifiAp a;
        a.EncType = int8_t(enc);
        EXPECT_EQ(a.strEncType(), name) << enc;
    }
}

TEST(TimeNetRecords, LongScanPacketAndSimulatedReplies) {
    WifiScanPacket packet;
    packet.lastPacket = 1;
    for (const char *ssid : {"one", "two"}) {
        auto ap = std::make_shared<WifiAp>();
        ap->strSSID = ssid;
        ap->EncType = 6;
        packet.wifis.push_back(ap);
    }
    const std::vector<uint8_t> reply = packet.model();
    // Long scan reply: entry count and lastPacket in the 8-byte header, then 68-byte entries with
    // EncType at byte 65 of each.
    EXPECT_EQ(hexOf(reply), hexOf(Golden(8 + 2 * 68).at(0, "02000000 01000000").text(8, "one").at(8 + 65, "06")
                                      .text(76, "two").at(76 + 65, "06")));
    auto back = WifiScanPacket::initWithData(reply.data(), int(reply.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lastPacket, 1u);
    ASSERT_EQ(back->wifis.size(), 2u);
    EXPECT_EQ(back->wifis[1]->strSSID, "two");
    // Announcing more than it holds yields the whole entries only.
    auto cut = WifiScanPacket::initWithData(reply.data(), int(reply.size()) - 1);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->wifis.size(), 1u);

    WifiList list;
    list.wifis = packet.wifis;
    const std::vector<uint8_t> shortReply = list.model();
    auto listBack = WifiList::initWithData(shortReply.data(), int(shortReply.size()));
    ASSERT_TRUE(listBack);
    ASSERT_EQ(listBack->wifis.size(), 2u);
    EXPECT_EQ(listBack->wifis[0]->strSSID, "one");
}

TEST(TimeNetRecords, TimeTextAndClock) {
    TimeParam t;
    t.u32Year = 2024;
    t.u32Month = 3;
    t.u32Day = 5;
    t.u32Hour = 7;
    t.u32Minute = 8;
    t.u32Second = 9;
    EXPECT_EQ(t.time(), "2024-03-05  07:08:09");

    // A clock that moves on one second at every reading: the fields must all
    // come from the first reading, not a mix across the new year.
    QDateTime now(QDate(2024, 12, 31), QTime(23, 59, 59));
    // Each reading returns the current value and then steps it one second, so any second reading
    // would fall in the next year.
    GDate::setClock([&now] {
        QDateTime reading = now;
        now = now.addSecs(1);
        return reading;
    });
    t.syncCurrentTime();
    GDate::setClock(nullptr);
    EXPECT_EQ(t.time(), "2024-12-31  23:59:59");
}

TEST(TimeNetRecords, TimeZoneTable) {
    // Rows run from 0 to 73; both ends are checked, and 74 and -1 give null.
    const TimeZoneTable::Row *first = TimeZoneTable::row(0);
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->zoneName, "Etc/GMT-12");
    const TimeZoneTable::Row *last = TimeZoneTable::row(73);
    ASSERT_TRUE(last);
    EXPECT_STREQ(last->zoneName, "Pacific/Tongatapu");
    EXPECT_STREQ(last->offset, "GMT+13:00");
    EXPECT_STREQ(last->dst, "0");
    // Row 49 checks an offset that is not a whole hour.
    EXPECT_STREQ(TimeZoneTable::row(49)->offset, "GMT+5:45");
    EXPECT_EQ(TimeZoneTable::row(74), nullptr);
    EXPECT_EQ(TimeZoneTable::row(-1), nullptr);

    const QVariantMap all = TimeZoneTable::allTimeZoneDictionary();
    ASSERT_EQ(all.size(), 74);
    // Keys are decimal texts; the one for 61 holds the Tokyo row under the names pszCityName, Zone
    // and u32STDSign.
    const QVariantMap tokyo = all.value("61").toMap();
    EXPECT_EQ(tokyo.value("pszCityName").toString(), "Asia/Tokyo");
    EXPECT_EQ(tokyo.value("Zone").toString(), "GMT+9:00");
    EXPECT_EQ(tokyo.value("u32STDSign").toString(), "0");
    int withDst = 0;
    for (const QVariant &v : all)
        withDst += v.toMap().value("u32STDSign").toString() == "1";
    // 41 of the 74 rows carry u32STDSign "1".
    EXPECT_EQ(withDst, 41);
}

}  // namespace
