// The Wi-Fi page against the fake camera: the query by capability, the
// current setting, plain and extended scans, the checks of a test or set,
// the bytes of the plain and long records, the replies and the watch.
#include "WZP2PForMac/settings/WireLessSettingsViewController.h"

#include "WZP2PForMac/shell/CustomTableView.h"
#include "WzP2PSDK/control/RecordsWifi.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "tests/WZP2PForMac/settings/DevicePageFixture.h"
#include "tests/support/ScriptLook.h"

#include <QHeaderView>
#include <QTableView>

#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using Wifi = WireLessSettingsViewController;

// Builds one scanned network with only the four fields these tests vary; every other WifiAp field
// keeps its default.
std::shared_ptr<WifiAp> ap(const QString &ssid, int8_t mode, int8_t enc, int8_t signal) {
    auto a = std::make_shared<WifiAp>();
    a->strSSID = ssid;
    a->Mode = mode;
    a->EncType = enc;
    a->Signal = signal;
    return a;
}

// Serializes one extended-scan packet whose count always equals the entries passed; a nonzero last
// marks the packet that ends the scan.
std::vector<uint8_t> packet(std::vector<std::shared_ptr<WifiAp>> entries, uint32_t last) {
    WifiScanPacket p;
    p.count = uint32_t(entries.size());
    p.lastPacket = last;
    p.wifis = std::move(entries);
    return p.model();
}

// The bytes of a text in a zero-filled field.
void putText(std::vector<uint8_t> &out, size_t at, const char *text) { std::memcpy(out.data() + at, text, strlen(text)); }

// Any of these capabilities on the fake camera moves the page to the extended commands and the
// long record forms; an empty set keeps the plain ones.
const std::set<uint32_t> kLong = {WZ_P2P_GET_WIFI_PARAM_EXT, WZ_P2P_GET_WIFI_LIST_EXT, WZ_P2P_SET_WIFI_PARAM_EXT,
                                  WZ_P2P_FUNC_EXT256};

class WifiPage : public DevicePageFixture<Wifi> {
protected:
    // The watch interval is set through the class, not the page, so the 100 ms used by the watch
    // test would carry into later tests unless it is put back to 5000 ms here.
    void TearDown() override {
        DevicePageFixture<Wifi>::TearDown();
        Wifi::setWatchInterval(std::chrono::milliseconds(5000));
    }
    // Mode and enc are combo-box indexes, not stored values; both default to the first entry.
    void fill(const QString &ssid, const QString &key, const QString &confirm, int mode = 0, int enc = 0) {
        page->ssid_TF()->setText(ssid);
        page->secretKey_TF()->setText(key);
        page->sureSecretKey_TF()->setText(confirm);
        page->connectWay_PopBtn()->setCurrentIndex(mode);
        page->safeType_PopBtn()->setCurrentIndex(enc);
    }
    // The SSIDs in the page's data array, in row order, after whatever duplicate removal the scan
    // applied.
    std::vector<QString> listed() const {
        std::vector<QString> out;
        for (const auto &e : page->allDataArr()) out.push_back(e->strSSID);
        return out;
    }
};

TEST_F(WifiPage, CurrentSettingByFormAndTheClampedTables) {
    show();
    // Without capabilities, showing the page sends only the plain query for the current setting.
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_GET_WIFI_PARAM});
    EXPECT_EQ(page->secretKey_TF()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->sureSecretKey_TF()->echoMode(), QLineEdit::Password);
    struct Lookup {
        int value;
        const char *mode, *enc;
    } lookups[] = {{-1, "路由", "无"}, {0, "路由", "无"}, {1, "点对点", "无"}, {2, "点对点", "WEP"},
                   {6, "点对点", "WPA2_AES"}, {7, "点对点", "WPA2_AES"}};
    for (const Lookup &l : lookups) {
        EXPECT_EQ(page->connectWayText(l.value), l.mode) << l.value;
        EXPECT_EQ(page->safeTypeText(l.value), l.enc) << l.value;
    }

    // Mode 2 shows as 点对点 and cipher 5 as WPA2-TKIP; the key fills both key fields.
    WifiParam current;
    current.Mode = 2;
    current.EncType = 5;
    current.strSSID = "garden";
    current.strKey = "Key12345";
    answer(WZ_P2P_GET_WIFI_PARAM, current.model());
    EXPECT_EQ(page->ssid_TF()->text(), "garden");
    EXPECT_EQ(page->connectWay_PopBtn()->currentText(), "点对点");
    EXPECT_EQ(page->safeType_PopBtn()->currentText(), "WPA2-TKIP");
    EXPECT_EQ(page->secretKey_TF()->text(), "Key12345");
    EXPECT_EQ(page->sureSecretKey_TF()->text(), "Key12345");
    // Another size: no setting; the keys stay.
    answer(WZ_P2P_GET_WIFI_PARAM, std::vector<uint8_t>(107, 0));
    // Apart from the key fields, the form falls back to an empty SSID and the first entry of each
    // combo box.
    EXPECT_EQ(page->ssid_TF()->text(), "");
    EXPECT_EQ(page->connectWay_PopBtn()->currentText(), "路由");
    EXPECT_EQ(page->safeType_PopBtn()->currentText(), "无");
    EXPECT_EQ(page->secretKey_TF()->text(), "Key12345");

    // A fresh camera that reports the long capabilities; showing again must query with the
    // extended code and read the long record.
    camera = std::make_shared<FakeCamera>();
    camera->capabilities = kLong;
    show();
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_GET_WIFI_PARAM_EXT});
    answer(WZ_P2P_GET_WIFI_PARAM_EXT, current.modelLong());
    EXPECT_EQ(page->ssid_TF()->text(), "garden");
}

TEST_F(WifiPage, PlainScanListsEachSsidOnce) {
    show();
    // Drops the query sent by show, so the codes seen next are the scan's alone.
    camera->clearSent();
    page->clickToSearchTheWifis();
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_GET_WIFI_LIST});
    EXPECT_FALSE(page->search_Btn()->isEnabled());
    WifiList list;
    // Five entries, with "a" twice and "" twice; the plain scan keeps the first of each SSID,
    // leaving three rows, and row 0 is the first "a" (signal 80, mode 0, cipher 4).
    list.wifis = {ap("a", 0, 4, 80), ap("b", 1, 0, 50), ap("a", 1, 2, 10), ap("", 0, 1, 1), ap("", 0, 1, 2)};
    list.u32Num = 5;
    answer(WZ_P2P_GET_WIFI_LIST, list.model());
    EXPECT_TRUE(page->search_Btn()->isEnabled());
    EXPECT_EQ(listed(), (std::vector<QString>{"a", "b", ""}));
    // The table fills after the data array does, hence the wait; its columns are signal, SSID,
    // mode and cipher.
    ASSERT_TRUE(spinUntil([&] { return page->cellText(0, 1) == "a"; }));
    EXPECT_EQ(page->cellText(0, 0), "80");
    EXPECT_EQ(page->cellText(0, 2), "路由");
    EXPECT_EQ(page->cellText(0, 3), "WPA-AES");
    EXPECT_EQ(page->cellText(1, 3), "无");
    EXPECT_DOUBLE_EQ(page->searchProgress(), 1.0);

    // Choosing a row takes its network and clears the keys.
    fill("x", "k", "k");
    // Row 1 is "b", scanned with mode 1, so the mode box shows 点对点.
    page->tableViewShouldSelectRow(1);
    EXPECT_EQ(page->ssid_TF()->text(), "b");
    EXPECT_EQ(page->connectWay_PopBtn()->currentText(), "点对点");
    EXPECT_EQ(page->secretKey_TF()->text(), "");
    EXPECT_EQ(page->sureSecretKey_TF()->text(), "");

    // Refused: the list empties; a negative size only gives the button back.
    page->clickToSearchTheWifis();
    answer(WZ_P2P_GET_WIFI_LIST, list.model());
    camera->reply(WZ_P2P_GET_WIFI_LIST, {}, -1);
    EXPECT_TRUE(spinUntil([&] { return listed().empty() && page->search_Btn()->isEnabled(); }));
}

// Chinese and Latin texts side by side (a mode and a cipher name, "信号"
// and "SSID"): every column is drawn in one face. A Latin face with the
// Chinese taken from a fallback face draws the Chinese column heavier, as if
// it were bold.
TEST_F(WifiPage, EveryColumnOfTheListIsDrawnInOneFace) {
    show();
    page->clickToSearchTheWifis();
    WifiList list;
    list.wifis = {ap("camsim", 0, 4, 80), ap("garden", 1, 6, 50)};
    list.u32Num = 2;
    answer(WZ_P2P_GET_WIFI_LIST, list.model());
    // Waits for the last row, so every cell read below is already drawn.
    ASSERT_TRUE(spinUntil([&] { return page->cellText(1, 1) == "garden"; }));
    QTableView *table = page->searchWifi_TabV();
    QHeaderView *header = table->horizontalHeader();
    QSet<QString> used;
    for (int c = 0; c < 4; ++c) {
        // Gathers the font families that actually draw each header with the header font and each
        // cell with the table font; all of them together must come to one family.
        used += wztest::faceFamilies(table->model()->headerData(c, Qt::Horizontal).toString(), header->font());
        for (int r = 0; r < 2; ++r) used += wztest::faceFamilies(page->cellText(r, c), table->font());
    }
    EXPECT_EQ(used.size(), 1) << QStringList(used.values()).join(", ").toStdString();
    EXPECT_EQ(table->rowHeight(1), 20);  // whatever the face's line
}

TEST_F(WifiPage, ExtendedScanGathersPacketsUntilTheLast) {
    // Set before show, so that both the setting query and the scan use the extended codes.
    camera->capabilities = kLong;
    show();
    camera->clearSent();
    page->clickToSearchTheWifis();
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_GET_WIFI_LIST_EXT});
    // A packet not marked last is held back: nothing is listed, the button is already enabled
    // again, and the progress stands at 0.5.
    answer(WZ_P2P_GET_WIFI_LIST_EXT, packet({ap("one", 0, 4, 70), ap("two", 0, 4, 60)}, 0));
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(page->search_Btn()->isEnabled());
    EXPECT_DOUBLE_EQ(page->searchProgress(), 0.5);
    // The last packet appends its entries to the held ones; unlike the plain scan, the repeated
    // "one" stays, and its cipher 6 shows as WPA2_AES.
    answer(WZ_P2P_GET_WIFI_LIST_EXT, packet({ap("one", 1, 6, 30)}, 1));
    EXPECT_EQ(listed(), (std::vector<QString>{"one", "two", "one"}));
    EXPECT_EQ(page->cellText(2, 3), "WPA2_AES");
    EXPECT_DOUBLE_EQ(page->searchProgress(), 1.0);
    // A short packet: only its whole entries.
    page->clickToSearchTheWifis();
    std::vector<uint8_t> cut = packet({ap("p", 0, 1, 1), ap("q", 0, 1, 1)}, 1);
    // The 8 + 68 + 30 bytes keep the packet head, the whole first entry ("p") and only part of the
    // second ("q"), which is dropped.
    cut.resize(8 + 68 + 30);
    answer(WZ_P2P_GET_WIFI_LIST_EXT, cut);
    EXPECT_EQ(listed(), std::vector<QString>{"p"});
}

TEST_F(WifiPage, ChecksRefuseBeforeAnythingIsSent) {
    show();
    // Ten CJK characters fit the SSID in both forms; an eleventh exceeds the plain limit of 31 and
    // the long limit of 63.
    const QString ten = QString::fromUtf8("家家家家家家家家家家");
    struct Case {
        bool longForm;
        int state;
        QString ssid, key, confirm;
        const char *notice;  // null: sent
    } cases[] = {
        {false, 0, "a", "", "", "设备未连接!"},
        {false, 4, "", "k", "k", "SSID不能为空!"},
        {false, 4, " ", "", "", nullptr},
        {false, 4, "a", "k1", "k2", "两次输入的密钥不一致!"},
        {false, 4, QString(31, 'x'), "", "", nullptr},
        {false, 4, QString(32, 'x'), "", "", "SSID最大长度为31位"},
        {true, 4, QString(63, 'x'), "", "", nullptr},
        {true, 4, QString(64, 'x'), "", "", "SSID最大长度为63位"},
        {true, 4, QString(31, 'x') + QChar(1), "", "", nullptr},
        {true, 4, QString(62, 'x') + QChar(1), "", "", "SSID最大长度为63位"},
        {false, 4, ten, "", "", nullptr},
        {true, 4, ten, "", "", nullptr},
        {false, 4, ten + QString::fromUtf8("家"), "", "", "SSID最大长度为31位"},
        {true, 4, ten + QString::fromUtf8("家"), "", "", "SSID最大长度为63位"},
        {false, 4, "a", QString(63, 'k'), QString(63, 'k'), nullptr},
        {false, 4, "a", QString(64, 'k'), QString(64, 'k'), "密钥最大长度为63位"},
        {true, 4, "a", QString(255, 'k'), QString(255, 'k'), nullptr},
        {true, 4, "a", QString(256, 'k'), QString(256, 'k'), "密钥最大长度为255位"},
    };
    // Each case resets the capabilities, the login state (0 not connected, 4 logged in), the sent
    // log and the notices, so nothing carries from one case into the next; a lone space counts as
    // a non-empty SSID.
    for (const Case &c : cases) {
        camera->capabilities = c.longForm ? kLong : std::set<uint32_t>{};
        camera->state = c.state;
        camera->clearSent();
        notices.notices.clear();
        fill(c.ssid, c.key, c.confirm);
        page->clickToSetTheSelectWifi();
        if (c.notice) {
            EXPECT_EQ(notices.toasts(), std::vector<QString>{c.notice}) << c.ssid.toStdString();
            EXPECT_TRUE(camera->codes().empty());
        } else {
            EXPECT_EQ(camera->codes().size(), 1u) << c.ssid.toStdString();
            EXPECT_TRUE(notices.toasts().empty()) << c.ssid.toStdString();
            answer(camera->codes().front(), {});  // ends the set
        }
    }
}

TEST_F(WifiPage, TestAndSetRecordsInBothForms) {
    show();
    // Mode index 0 and cipher index 5.
    fill("home", "Secret12", "Secret12", 0, 5);
    page->clickToTestTheWifi();
    // The plain test record is 112 bytes: the cipher byte at 9 holds index + 1 (5 becomes 6), the
    // SSID field starts at 10, the key field at 42, and byte 108 marks a test.
    std::vector<uint8_t> test(112, 0);
    test[9] = 6;
    putText(test, 10, "home");
    putText(test, 42, "Secret12");
    test[108] = 1;
    EXPECT_EQ(camera->last(WZ_P2P_SET_WIFI_CHECK), test);
    // A test opens a wait notice, disables its button and starts the watch until the reply comes.
    EXPECT_EQ(notices.notices.back(), "wait:WiFi检测中……");
    EXPECT_FALSE(page->wifiTest_Btn()->isEnabled());
    EXPECT_TRUE(page->isWatching());
    answer(WZ_P2P_SET_WIFI_CHECK, {});
    EXPECT_EQ(notices.toasts().back(), "WiFi检测成功!");
    EXPECT_FALSE(page->isWatching());
    EXPECT_TRUE(spinUntil([&] { return page->wifiTest_Btn()->isEnabled(); }));

    fill("home", "Secret12", "Secret12", 1, 0);
    page->clickToSetTheSelectWifi();
    // The plain set record is the first 108 bytes of the same layout, without the test flag: mode
    // index 1 gives byte 8 = 1, and cipher index 0 gives byte 9 = 1.
    std::vector<uint8_t> set(108, 0);
    set[8] = 1;
    set[9] = 1;
    putText(set, 10, "home");
    putText(set, 42, "Secret12");
    EXPECT_EQ(camera->last(WZ_P2P_SET_WIFI_PARAM), set);
    camera->reply(WZ_P2P_SET_WIFI_PARAM, {}, -1);
    // The refused reply arrives on a later pass of the event loop, hence the short spin before the
    // failure toast is read.
    spinFor(20);
    EXPECT_EQ(notices.toasts().back(), "WiFi设置失败!");

    // In the long form, test and set both send SET_WIFI_PARAM_EXT; only byte 332 tells them apart.
    camera->capabilities = kLong;
    for (bool isTest : {true, false}) {
        // Waits until the previous round has given both buttons back.
        spinUntil([&] { return page->set_Btn()->isEnabled() && page->wifiTest_Btn()->isEnabled(); });
        fill("home", "Secret12", "Secret12", 0, 3);
        if (isTest) page->clickToTestTheWifi();
        else page->clickToSetTheSelectWifi();
        // The long record is 336 bytes: cipher index 3 gives byte 9 = 4, the SSID starts at 10,
        // and the key starts at 74, after a 64-byte SSID field.
        std::vector<uint8_t> trans(336, 0);
        trans[9] = 4;
        putText(trans, 10, "home");
        putText(trans, 74, "Secret12");
        trans[332] = isTest ? 1 : 0;
        EXPECT_EQ(camera->last(WZ_P2P_SET_WIFI_PARAM_EXT), trans);
        answer(WZ_P2P_SET_WIFI_PARAM_EXT, {});
        EXPECT_EQ(notices.toasts().back(), isTest ? "WiFi检测成功!" : "WiFi设置成功!");
        camera->clearSent();
    }
}

TEST_F(WifiPage, TheWatchEndsTheWaitWhenTheCameraLeavesOrNeverAnswers) {
    // With a 100 ms interval, the 150 ms window below holds a single tick.
    Wifi::setWatchInterval(std::chrono::milliseconds(100));
    show();
    fill("home", "", "");
    page->clickToSetTheSelectWifi();
    // Ticks while logged in change nothing: 150 ms hold one.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(150), [&] { return !page->isWatching(); }));
    EXPECT_FALSE(page->set_Btn()->isEnabled());
    camera->state = 5;  // lost, without a state report
    // The next tick sees the lost state and ends the wait with only "endwait", no toast, and gives
    // both buttons back.
    ASSERT_TRUE(spinUntil([&] { return !page->isWatching(); }));
    EXPECT_EQ(notices.notices.back(), "endwait");
    EXPECT_TRUE(notices.toasts().empty());
    EXPECT_TRUE(page->set_Btn()->isEnabled());
    EXPECT_TRUE(page->wifiTest_Btn()->isEnabled());
    // A late reply is not this page's any more.
    answer(WZ_P2P_SET_WIFI_PARAM, {});
    EXPECT_TRUE(notices.toasts().empty());

    // Logged in but silent: the time-out ends it with the failure.
    camera->state = 4;
    // With the camera logged in but never answering, the 300 ms wait timeout is what ends the
    // test, with the failure toast and the watch stopped.
    DeviceSettingsPage::setWaitTimeout(std::chrono::milliseconds(300));
    page->clickToTestTheWifi();
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    EXPECT_EQ(notices.toasts().back(), "WiFi检测失败!");
    EXPECT_FALSE(page->isWatching());
    EXPECT_TRUE(page->wifiTest_Btn()->isEnabled());
}

}  // namespace
