// The system page against the fake camera: the first requests by
// capability, what each reply shows, the set cycle with exactly one notice
// in every order of its replies, the reboot and reset, the clock sync on an
// injected clock and the waits that end by themselves.
#include "WZP2PForMac/settings/SystemSettingsViewController.h"

#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WzP2PSDK/control/RecordsDevice.h"
#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "tests/WZP2PForMac/settings/DevicePageFixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace settingstest;
using Sys = SystemSettingsViewController;

// Builds the bytes of a by-offset zone reply from a TimeZone record. For example, zoneByOffset(-9,
// 1) makes the page select "GMT-9 Alaska;" and show the daylight box checked.
std::vector<uint8_t> zoneByOffset(int32_t offset, uint32_t dst) {
    TimeZone z;
    z.s32TimeZone = offset;
    z.u32DstMode = dst;
    return z.model();
}

// Builds a by-name zone record, the payload of the EXT zone replies. For example, "Asia/Tokyo"
// selects "GMT+9:00 Asia/Tokyo".
std::vector<uint8_t> zoneByName(const QString &name, int32_t dst) {
    newTimeZone z;
    z.timeName = name;
    z.dst = dst;
    return z.model();
}

// Channel is fixed at 3, the same channel the expected set record uses in
// AnUnchangedZoneSetsOnlyTheNtpRecord, so a reply built here compares equal to what the page sends
// back.
std::vector<uint8_t> ntp(uint32_t enable, uint32_t interval, const QString &server) {
    TimeNTPInfo n;
    n.u32Channel = 3;
    n.u32Enable = enable;
    n.u32Interval = interval;
    n.strSvr = server;
    return n.model();
}

// The fixture supplies page, camera, show(), answer(), refuse() and notices. The page is sized
// after the base SetUp has run, so the size is in place before any test calls show().
class SystemPage : public DevicePageFixture<Sys> {
protected:
    void SetUp() override {
        DevicePageFixture<Sys>::SetUp();
        pageSize = QSize(1200, 800);
    }
    // Returns the page's yes/no question window, or null when none is up. Tests rely on the null
    // case to check that no question was asked.
    MessageWindowController *question() { return page->messageHost().window(MessageWindowKind::ChoseAndTip); }
};

// The capabilities choose which first requests go out and which zone table is loaded. Plain
// requests give the 24-title by-offset table; the EXT variants give the 74-title by-name table.
TEST_F(SystemPage, FirstRequestsFollowTheCapabilities) {
    struct Case {
        std::set<uint32_t> caps;
        std::vector<uint32_t> codes;
        int titles;
    } cases[] = {
        {{}, {WZ_P2P_GET_TIME_PARAM, WZ_P2P_GET_NTP_INFO, WZ_P2P_GET_TIME_ZONE, WZ_P2P_GET_DEVICE_INFO}, 24},
        {{WZ_P2P_GET_TIME_ZONE_EXT, WZ_P2P_GET_DEVICE_INFO_EXT},
         {WZ_P2P_GET_TIME_PARAM, WZ_P2P_GET_NTP_INFO, WZ_P2P_GET_TIME_ZONE_EXT, WZ_P2P_GET_DEVICE_INFO_EXT},
         74},
    };
    for (const Case &c : cases) {
        // A fresh camera for each case, set up before show(), so its capabilities shape the first
        // requests and codes() holds only those requests.
        camera = std::make_shared<FakeCamera>();
        camera->capabilities = c.caps;
        show();
        EXPECT_EQ(camera->codes(), c.codes);
        EXPECT_EQ(page->timeZone_PopBtn()->count(), c.titles);
        EXPECT_EQ(page->timeZone_Arr().size(), c.titles);
        // Before any zone reply, the starting zone is the pop-up's first title.
        EXPECT_EQ(page->startTimeZoneStr(), page->timeZone_PopBtn()->itemText(0));
        // Showing the page registers two observers on the camera, and viewWillDisappear removes
        // both.
        EXPECT_EQ(camera->observers(), 2u);
        page->viewWillDisappear();
        EXPECT_EQ(camera->observers(), 0u);
    }
}

TEST_F(SystemPage, ZoneRepliesSelectTheirTitleAndTheDaylightBox) {
    show();  // by offset
    answer(WZ_P2P_GET_TIME_ZONE, zoneByOffset(-9, 1));
    EXPECT_EQ(page->timeZone_PopBtn()->currentText(), "GMT-9 Alaska;");
    EXPECT_EQ(page->startTimeZoneStr(), "GMT-9 Alaska;");
    EXPECT_FALSE(page->dstSwitch_Btn()->isHidden());
    EXPECT_TRUE(page->dstSwitch_Btn()->isChecked());
    // +13 and -12 are not in the table: the first entry
    for (int32_t off : {13, -12}) {
        answer(WZ_P2P_GET_TIME_ZONE, zoneByOffset(off, 0));
        EXPECT_EQ(page->timeZone_PopBtn()->currentIndex(), 0) << off;
        EXPECT_TRUE(page->dstSwitch_Btn()->isHidden());
    }
    // a reply of another size leaves the pop-up and keeps an empty record
    page->timeZone_PopBtn()->setCurrentIndex(5);
    // Eleven bytes is not a TimeZone record's size. The page keeps an oldTimeZone record, but its
    // offset stays 0.
    answer(WZ_P2P_GET_TIME_ZONE, std::vector<uint8_t>(11, 0));
    EXPECT_EQ(page->timeZone_PopBtn()->currentIndex(), 5);
    ASSERT_TRUE(page->oldTimeZone());
    EXPECT_EQ(page->oldTimeZone()->s32TimeZone, 0);

    // The capability changes between disappear and appear, so the next appearance sends the EXT
    // zone request and isSupporNewCmd turns true.
    camera->capabilities = {WZ_P2P_GET_TIME_ZONE_EXT};
    page->viewWillDisappear();
    page->viewWillAppear();  // by name now
    ASSERT_TRUE(page->isSupporNewCmd());
    answer(WZ_P2P_GET_TIME_ZONE_EXT, zoneByName("Asia/Tokyo", 0));
    EXPECT_EQ(page->timeZone_PopBtn()->currentText(), "GMT+9:00 Asia/Tokyo");
    EXPECT_TRUE(page->dstSwitch_Btn()->isHidden());
    // a zone the table lacks is shown as the camera names it, not as the
    // table's first row, and stays the zone a set leaves alone
    const struct {
        const char *name, *title;
    } missing[] = {{"UTC", "GMT+0:00 UTC"}, {"Asia/Kolkata", "GMT+5:30 Asia/Kolkata"}, {"Unknown/Zone", "Unknown/Zone"}};
    // Each missing name is added as a title and selected. Known offsets get a "GMT+h:mm " prefix,
    // for example "GMT+5:30 Asia/Kolkata"; "Unknown/Zone" stays bare.
    for (const auto &m : missing) {
        answer(WZ_P2P_GET_TIME_ZONE_EXT, zoneByName(m.name, 0));
        EXPECT_EQ(page->timeZone_PopBtn()->currentText(), m.title);
        EXPECT_EQ(page->startTimeZoneStr(), m.title);
        EXPECT_EQ(page->timeZone_PopBtn()->count(), page->timeZone_Arr().size());
    }
    // The 74 by-name titles plus the three names added above.
    EXPECT_EQ(page->timeZone_Arr().size(), 74 + 3);
    // each among the rows of its offset, so the opened list shows it there;
    // a zone without an offset last
    const QStringList &titles = page->timeZone_Arr();
    // Each added title sits between a row of its own offset and the first row of the next offset.
    // For example, Kolkata sits after a "GMT+5:30 " row and before a "GMT+5:45 " row.
    for (const auto &[title, before, after] : {std::tuple{"GMT+0:00 UTC", "GMT+0:00 ", "GMT+1:00 "},
                                               std::tuple{"GMT+5:30 Asia/Kolkata", "GMT+5:30 ", "GMT+5:45 "}}) {
        const int at = int(titles.indexOf(QString::fromUtf8(title)));
        // These bounds are checked first, so the neighbours read below exist.
        ASSERT_GT(at, 0) << title;
        ASSERT_LT(at + 1, titles.size()) << title;
        EXPECT_TRUE(titles[at - 1].startsWith(QString::fromUtf8(before))) << titles[at - 1].toStdString();
        EXPECT_TRUE(titles[at + 1].startsWith(QString::fromUtf8(after))) << titles[at + 1].toStdString();
        EXPECT_EQ(page->timeZone_PopBtn()->itemText(at), QString::fromUtf8(title));
    }
    EXPECT_EQ(titles.last(), "Unknown/Zone");
    // A second reply naming UTC selects the existing row and adds no new title.
    answer(WZ_P2P_GET_TIME_ZONE_EXT, zoneByName("UTC", 0));
    EXPECT_EQ(page->timeZone_Arr().size(), 74 + 3) << "added once";
    // A refused EXT zone query still leaves a newsTimeZone record, with an empty name.
    refuse(WZ_P2P_GET_TIME_ZONE_EXT);
    ASSERT_TRUE(page->newsTimeZone());
    EXPECT_TRUE(page->newsTimeZone()->timeName.isEmpty());
}

TEST_F(SystemPage, NtpReplyFillsTheSwitchServerAndInterval) {
    show();
    const QStringList servers = page->ntpServer_Arr();
    // enable 1 switches sync on, and any other value (0 or 2) switches it off. Intervals 1 to 24
    // map to pop-up item interval-1; 0 and 25 fall to item 23. A server not in the list is shown
    // as servers[0].
    struct Case {
        uint32_t enable, interval;
        QString server;
        bool on;
        int intervalItem;
        QString shownServer;
    } cases[] = {
        {1, 1, servers[2], true, 0, servers[2]},
        {0, 0, servers[1], false, 23, servers[1]},
        {1, 25, "pool.elsewhere", true, 23, servers[0]},
        {2, 24, servers[3], false, 23, servers[3]},
    };
    for (const Case &c : cases) {
        answer(WZ_P2P_GET_NTP_INFO, ntp(c.enable, c.interval, c.server));
        EXPECT_EQ(page->synchronizeNetTime_Btn()->isChecked(), c.on);
        EXPECT_EQ(page->synchronizeInterval_PopBtn()->currentIndex(), c.intervalItem);
        EXPECT_EQ(page->NTPServer_PopBtn()->currentText(), c.shownServer);
    }
    // a short reply changes nothing
    answer(WZ_P2P_GET_NTP_INFO, std::vector<uint8_t>(40, 0));
    EXPECT_EQ(page->NTPServer_PopBtn()->currentText(), servers[3]);
}

TEST_F(SystemPage, DeviceAndNetworkInformation) {
    // An EXT device reply is followed only by a NET_PARAM query. A plain reply is followed by
    // NET_INFO, then NET_PARAM. Net type 0 shows "有线" with the cable MAC; 1 and 7 show "无线" with
    // the wifi MAC.
    struct Case {
        std::set<uint32_t> caps;
        uint32_t query;
        std::vector<uint32_t> followUps;
        uint32_t netType;
        const char *netText;
        const char *mac;
    } cases[] = {
        {{WZ_P2P_GET_DEVICE_INFO_EXT}, WZ_P2P_GET_DEVICE_INFO_EXT, {WZ_P2P_GET_NET_PARAM}, 0, "有线", "02:00:00:00:00:01"},
        {{}, WZ_P2P_GET_DEVICE_INFO, {WZ_P2P_GET_NET_INFO, WZ_P2P_GET_NET_PARAM}, 1, "无线", "02:00:00:00:00:02"},
        {{}, WZ_P2P_GET_DEVICE_INFO, {WZ_P2P_GET_NET_INFO, WZ_P2P_GET_NET_PARAM}, 7, "无线", "02:00:00:00:00:02"},
    };
    for (const Case &c : cases) {
        camera = std::make_shared<FakeCamera>();
        camera->capabilities = c.caps;
        show();
        DeviceInfoRecord info;
        info.strCableMAC = "02:00:00:00:00:01";
        info.strWifiMAC = "02:00:00:00:00:02";
        info.u32NetType = c.netType;
        info.aszSystemSoftVersion = "V9";
        info.aszSystemName = "Porch";
        info.aszSystemModel = "M1";
        info.sUserNum = 3;
        info.aszWebVersion = "W2";
        // Cleared just before the reply, so codes() holds only the follow-up queries the reply
        // triggers.
        camera->clearSent();
        answer(c.query, info.model());
        EXPECT_EQ(camera->codes(), c.followUps);
        using R = Sys::InfoRow;
        EXPECT_EQ(page->infoValue(R::Name)->text(), "Porch");
        EXPECT_EQ(page->infoValue(R::Type)->text(), "M1");
        EXPECT_EQ(page->infoValue(R::NetStatus)->text(), QString::fromUtf8(c.netText));
        EXPECT_EQ(page->infoValue(R::Users)->text(), "3");
        EXPECT_EQ(page->infoValue(R::Version)->text(), "V9");
        EXPECT_EQ(page->infoValue(R::WebVersion)->text(), "W2");
        EXPECT_EQ(page->infoValue(R::MAC)->text(), c.mac);
        NetParam net;
        net.strIPAddr = "10.1.2.3";
        net.strNetMask = "255.255.0.0";
        net.strGateWay = "10.1.0.1";
        net.strFDNSIP = "10.1.0.2";
        // The network-parameter reply fills the IP, mask, gateway and DNS rows.
        answer(WZ_P2P_GET_NET_PARAM, net.model());
        EXPECT_EQ(page->infoValue(R::IP)->text(), "10.1.2.3");
        EXPECT_EQ(page->infoValue(R::Mask)->text(), "255.255.0.0");
        EXPECT_EQ(page->infoValue(R::Gateway)->text(), "10.1.0.1");
        EXPECT_EQ(page->infoValue(R::DNS)->text(), "10.1.0.2");
    }
    // a failed or short answer to the page's query: the notice, no network query
    for (bool shortReply : {false, true}) {
        camera->clearSent();
        page->clickToGetTheDeviceInfos();
        // The second clear drops the device query the click itself sent, leaving codes() to show
        // that the failure sends no network query.
        camera->clearSent();
        // A 100-byte answer counts as short, just like a refusal.
        if (shortReply) answer(WZ_P2P_GET_DEVICE_INFO, std::vector<uint8_t>(100, 0));
        else refuse(WZ_P2P_GET_DEVICE_INFO);
        EXPECT_TRUE(camera->codes().empty());
        EXPECT_EQ(notices.toasts().back(), "设备信息获取失败!");
        // The failed answer leaves the name row from the last good reply in place.
        EXPECT_EQ(page->infoValue(Sys::Name)->text(), "Porch");
    }
}

// The two replies of a set that changes the zone, in every order and outcome.
TEST_F(SystemPage, ASetCycleEndsInExactlyOneNotice) {
    // Each flag pair gives one order of the two set replies and each one's outcome. Only two yes
    // replies give "设置成功!".
    struct Case {
        bool ntpFirst, ntpOk, zoneOk;
        const char *notice;
    } cases[] = {
        {true, true, true, "设置成功!"},   {false, true, true, "设置成功!"},   {true, false, true, "设置失败!"},
        {false, false, true, "设置失败!"}, {true, true, false, "设置失败!"},  {false, true, false, "设置失败!"},
        {true, false, false, "设置失败!"}, {false, false, false, "设置失败!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ntpFirst ? "ntp first " : "zone first ") + (c.ntpOk ? "ntp ok " : "ntp fail ") +
                     (c.zoneOk ? "zone ok" : "zone fail"));
        camera = std::make_shared<FakeCamera>();
        show();
        // The NTP and +8 zone records must both arrive before a set can send anything. Picking row
        // 20 (GMT+9) then makes the zone differ from the starting one, so the zone-change question
        // is asked.
        answer(WZ_P2P_GET_NTP_INFO, ntp(1, 24, page->ntpServer_Arr()[0]));
        answer(WZ_P2P_GET_TIME_ZONE, zoneByOffset(8, 0));
        page->timeZone_PopBtn()->setCurrentIndex(20);  // GMT+9
        page->choseTheTimeZone(20);
        page->clickToSetTheInfosOfDeviceTime();
        ASSERT_TRUE(question());
        EXPECT_EQ(question()->tipContentLabel()->text(), Sys::zoneChangeQuestion());
        camera->clearSent();
        notices.notices.clear();
        question()->sureBtn()->click();
        // Confirming sends the NTP set first, then the zone set.
        EXPECT_EQ(camera->codes(), (std::vector<uint32_t>{WZ_P2P_SET_NTP_INFO, WZ_P2P_SET_TIME_ZONE}));
        // Three little-endian 32-bit words, with the new offset 9 in the second.
        EXPECT_EQ(wztest::hex(camera->last(WZ_P2P_SET_TIME_ZONE).data(), 12), "00000000" "09000000" "00000000");
        // The set button stays disabled until both replies have come in.
        EXPECT_FALSE(page->setInfosOfDeviceTime_Btn()->isEnabled());
        auto ntpReply = [&] { c.ntpOk ? answer(WZ_P2P_SET_NTP_INFO, {}) : refuse(WZ_P2P_SET_NTP_INFO); };
        auto zoneReply = [&] { c.zoneOk ? answer(WZ_P2P_SET_TIME_ZONE, {}) : refuse(WZ_P2P_SET_TIME_ZONE); };
        if (c.ntpFirst) {
            ntpReply();
            zoneReply();
        } else {
            zoneReply();
            ntpReply();
        }
        EXPECT_EQ(notices.toasts(), std::vector<QString>{QString::fromUtf8(c.notice)});
        EXPECT_TRUE(page->setInfosOfDeviceTime_Btn()->isEnabled());
        // a zone the camera took is followed by its reboot, and only then
        const auto codes = camera->codes();
        // The reboot follows the zone set only when the camera accepted it. That is also the only
        // case that marks alertState 101.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), WZ_P2P_SET_REBOOT), c.zoneOk ? 1 : 0);
        EXPECT_EQ(camera->alertState, c.zoneOk ? 101 : 0);
        // Each success flag records the outcome of its own reply, whatever the order the replies
        // came in.
        EXPECT_EQ(page->success1TimeParam(), c.ntpOk);
        EXPECT_EQ(page->success2TimeZone(), c.zoneOk);
    }
}

TEST_F(SystemPage, AnUnchangedZoneSetsOnlyTheNtpRecord) {
    show();
    // The camera's record says off with interval 3. The user switches sync on and picks item 11,
    // which the set sends as interval 12 (item+1).
    answer(WZ_P2P_GET_NTP_INFO, ntp(0, 3, page->ntpServer_Arr()[2]));
    page->synchronizeNetTime_Btn()->setChecked(true);
    page->synchronizeInterval_PopBtn()->setCurrentIndex(11);
    camera->clearSent();
    page->clickToSetTheInfosOfDeviceTime();
    // With the zone unchanged, no question is asked and only the NTP record goes out.
    EXPECT_FALSE(question());
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_SET_NTP_INFO});
    TimeNTPInfo expected;
    expected.u32Channel = 3;
    expected.u32Enable = 1;
    expected.u32Interval = 12;
    expected.strSvr = page->ntpServer_Arr()[2];
    EXPECT_EQ(camera->last(WZ_P2P_SET_NTP_INFO), expected.model());
    EXPECT_EQ(notices.notices.back(), "wait:" + Sys::setWaitText());
    answer(WZ_P2P_SET_NTP_INFO, {});
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"设置成功!"});
    // a reply to a set this page did not send changes nothing
    answer(WZ_P2P_SET_NTP_INFO, {});
    answer(WZ_P2P_SET_TIME_ZONE, {});
    EXPECT_EQ(notices.toasts().size(), 1u);
    EXPECT_EQ(camera->codes().size(), 1u);
}

TEST_F(SystemPage, ASetWithNothingToSendEndsAtOnce) {
    show();  // no NTP record has come
    camera->clearSent();
    // No NTP record has arrived, so nothing is sent. The only notice is the failure toast, with no
    // wait before it.
    page->clickToSetTheInfosOfDeviceTime();
    EXPECT_TRUE(camera->codes().empty());
    EXPECT_EQ(notices.notices, std::vector<QString>{"toast:设置失败!"});
    EXPECT_TRUE(page->setInfosOfDeviceTime_Btn()->isEnabled());
}

TEST_F(SystemPage, AWaitEndsByItsTimeOutOrWhenTheCameraDrops) {
    // A short time-out, so the wait can end by itself within the spin below.
    DeviceSettingsPage::setWaitTimeout(std::chrono::milliseconds(150));
    for (bool drop : {false, true}) {
        camera = std::make_shared<FakeCamera>();
        notices.notices.clear();
        show();
        answer(WZ_P2P_GET_NTP_INFO, ntp(1, 1, page->ntpServer_Arr()[0]));
        page->clickToSetTheInfosOfDeviceTime();
        ASSERT_FALSE(page->setInfosOfDeviceTime_Btn()->isEnabled());
        // State 5 drops the camera; the other pass leaves the wait to time out.
        if (drop) camera->changeState(5);
        ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
        // Over a further 300 ms the count must stay at one toast, so a drop and a time-out never
        // both report.
        EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(300), [&] { return notices.toasts().size() > 1; })) << drop;
        EXPECT_EQ(notices.toasts(), std::vector<QString>{"设置失败!"}) << drop;
        EXPECT_TRUE(page->setInfosOfDeviceTime_Btn()->isEnabled());
        // the late reply tells nothing more
        answer(WZ_P2P_SET_NTP_INFO, {});
        EXPECT_EQ(notices.toasts().size(), 1u);
    }
}

TEST_F(SystemPage, ClockSyncSendsTheInjectedTime) {
    show();
    // An injected clock, so the synced time is fixed: 2025-03-09 07:05:04.
    page->setClock([] { return QDateTime(QDate(2025, 3, 9), QTime(7, 5, 4)); });
    camera->clearSent();
    // Without a clock record from the camera, a sync sends nothing and reports failure.
    page->clickToSynchronizeDeviceTime();  // no clock record yet
    EXPECT_TRUE(camera->codes().empty());
    EXPECT_EQ(notices.toasts().back(), "时间同步失败!");
    // Twenty bytes is too short to become the clock record, so the next sync still sends nothing.
    answer(WZ_P2P_GET_TIME_PARAM, std::vector<uint8_t>(20, 0));  // short: ignored
    page->clickToSynchronizeDeviceTime();
    EXPECT_TRUE(camera->codes().empty());
    answer(WZ_P2P_GET_TIME_PARAM, TimeParam().model());
    page->clickToSynchronizeDeviceTime();
    ASSERT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_SET_TIME_PARAM});
    // Six little-endian words: 0x7e9 = 2025, then 3, 9, 7, 5 and 4, i.e. month, day, hour, minute
    // and second from the injected clock.
    EXPECT_EQ(wztest::hex(camera->last(WZ_P2P_SET_TIME_PARAM).data(), 24),
              "e9070000" "03000000" "09000000" "07000000" "05000000" "04000000");
    answer(WZ_P2P_SET_TIME_PARAM, {});
    EXPECT_EQ(notices.toasts().back(), "时间同步成功!");
    page->clickToSynchronizeDeviceTime();
    // A refused sync reports failure, even after an earlier sync succeeded.
    refuse(WZ_P2P_SET_TIME_PARAM);
    EXPECT_EQ(notices.toasts().back(), "时间同步失败!");
}

TEST_F(SystemPage, RebootAndResetAskFirst) {
    show();
    // cancelled questions send nothing and leave the marker
    for (auto click : {&Sys::clickToRestartSystem, &Sys::clickToRestoreFactorySetting}) {
        camera->clearSent();
        (page.get()->*click)();
        ASSERT_TRUE(question());
        question()->cancelBtn()->click();
        EXPECT_TRUE(camera->codes().empty());
        // A cancelled question leaves alertState at 0. A confirmed reboot sets it to 101 and a
        // confirmed reset to 102.
        EXPECT_EQ(camera->alertState, 0);
    }
    page->clickToRestartSystem();
    EXPECT_EQ(question()->tipContentLabel()->text(), "你确定要重启系统吗？");
    question()->sureBtn()->click();
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_SET_REBOOT});
    EXPECT_EQ(camera->alertState, 101);
    EXPECT_EQ(notices.notices.back(), "wait:设备重启中，请稍候……");
    // A refused reboot closes the wait before the failure toast, giving three notices in all.
    refuse(WZ_P2P_SET_REBOOT);
    EXPECT_EQ(notices.notices, (std::vector<QString>{"wait:设备重启中，请稍候……", "endwait", "toast:重启失败!"}));
    // reset
    camera->clearSent();
    // Set to 3 beforehand, so the 10 checked below can only come from the confirmed reset.
    camera->reconnectTimes = 3;
    page->clickToRestoreFactorySetting();
    EXPECT_EQ(question()->tipContentLabel()->text(), "你确定要恢复出厂设置吗？");
    question()->sureBtn()->click();
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_SET_RESET});
    EXPECT_EQ(camera->alertState, 102);
    EXPECT_EQ(camera->reconnectTimes, 10);
    EXPECT_EQ(notices.notices.back(), "wait:恢复出厂设置中，请稍候……");
}

// A confirmed reboot or reset keeps its wait notice up while the camera
// restarts, and tells the result when the camera is back or the wait ends:
// success when the camera said yes or left, failure when it did neither.
TEST_F(SystemPage, ARestartIsFollowedUntilTheCameraIsBackOrTheWaitEnds) {
    // answered means the camera replies yes, leaves means it drops to state 0, and returns means
    // it comes back to state 4. A reply or a drop counts as success; with neither, the result is
    // failure once the wait ends.
    struct Case {
        const char *what;
        void (Sys::*click)();
        uint32_t code;
        bool answered, leaves, returns;
        const char *result;
    } cases[] = {
        {"reboot, back", &Sys::clickToRestartSystem, WZ_P2P_SET_REBOOT, true, true, true, "重启成功，设备已重新连接!"},
        {"reboot, left unanswered, back", &Sys::clickToRestartSystem, WZ_P2P_SET_REBOOT, false, true, true,
         "重启成功，设备已重新连接!"},
        {"reboot, not back", &Sys::clickToRestartSystem, WZ_P2P_SET_REBOOT, true, true, false, "重启成功，请重新连接!"},
        {"reboot, no sign", &Sys::clickToRestartSystem, WZ_P2P_SET_REBOOT, false, false, false, "重启失败!"},
        {"reset, back", &Sys::clickToRestoreFactorySetting, WZ_P2P_SET_RESET, true, true, true,
         "恢复出厂设置成功，设备已重新连接!"},
        {"reset, not back", &Sys::clickToRestoreFactorySetting, WZ_P2P_SET_RESET, true, true, false,
         "恢复出厂设置成功，请重新连接!"},
        {"reset, no sign", &Sys::clickToRestoreFactorySetting, WZ_P2P_SET_RESET, false, false, false,
         "恢复出厂设置失败!"},
    };
    // As many times longer as the build is slower: the first look below
    // comes before the wait ends.
    const std::chrono::milliseconds wait(300 * wztest::kSlowBuild);
    // Set once, before the loop, and applied to every case.
    DeviceSettingsPage::setWaitTimeout(wait);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        camera = std::make_shared<FakeCamera>();
        show();
        notices.notices.clear();
        (page.get()->*c.click)();
        question()->sureBtn()->click();
        if (c.answered) answer(c.code, {});
        if (c.leaves) camera->changeState(0);
        // still waiting: the camera is restarting
        EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(50), [&] { return notices.notices.size() != 1; }));
        ASSERT_EQ(notices.notices.size(), 1u);
        EXPECT_TRUE(notices.notices[0].startsWith("wait:"));
        // State 4 is the logged-in state. Without it, the wait ends by its time-out.
        if (c.returns) camera->changeState(4);
        // Three notices: the wait, "endwait" and the result toast.
        ASSERT_TRUE(spinUntil([&] { return notices.notices.size() == 3; }));
        EXPECT_EQ(notices.notices[1], "endwait");
        EXPECT_EQ(notices.toasts(), std::vector<QString>{c.result});
        // Through the whole wait and 400 ms more, no fourth notice may come, so the result is told
        // only once.
        EXPECT_TRUE(wztest::spinQuietFor(wait + std::chrono::milliseconds(400), [&] { return notices.notices.size() != 3; }))
            << "told once";
        // Ends this appearance before the next case shows the page with a fresh camera.
        page->viewWillDisappear();
    }
}

TEST_F(SystemPage, TheRebootAfterAFullSetIsToldOneSecondLater) {
    show();
    answer(WZ_P2P_GET_NTP_INFO, ntp(1, 24, page->ntpServer_Arr()[0]));
    answer(WZ_P2P_GET_TIME_ZONE, zoneByOffset(8, 0));
    // Row 3 differs from the +8 zone the camera reported, so the set asks first and then sends
    // both records.
    page->timeZone_PopBtn()->setCurrentIndex(3);
    page->clickToSetTheInfosOfDeviceTime();
    question()->sureBtn()->click();
    answer(WZ_P2P_SET_NTP_INFO, {});
    answer(WZ_P2P_SET_TIME_ZONE, {});
    // The reboot reply comes straight after "设置成功!". The second toast follows later, and the
    // camera never returns.
    answer(WZ_P2P_SET_REBOOT, {});
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"设置成功!"});
    ASSERT_TRUE(spinUntil([&] { return notices.toasts().size() == 2; }));
    EXPECT_EQ(notices.toasts().back(), "重启成功，请重新连接!");
    // The last toast is recorded with a duration of 1.5 seconds.
    EXPECT_DOUBLE_EQ(notices.lastSeconds, 1.5);
}

TEST_F(SystemPage, ActionsNeedALoggedInCamera) {
    // Any state other than 4 is not logged in. Each of the six actions then only toasts "设备未连接!",
    // sending nothing and asking nothing.
    camera->state = 1;
    show();
    camera->clearSent();
    for (auto click : {&Sys::clickToSynchronizeDeviceTime, &Sys::clickToSetTheInfosOfDeviceTime,
                       &Sys::clickToGetTheInfosOfDeviceTime, &Sys::clickToGetTheDeviceInfos,
                       &Sys::clickToRestartSystem, &Sys::clickToRestoreFactorySetting})
        (page.get()->*click)();
    EXPECT_TRUE(camera->codes().empty());
    EXPECT_FALSE(question());
    EXPECT_EQ(notices.toasts(), std::vector<QString>(6, "设备未连接!"));
}

}  // namespace
