// The SD-card page against the fake camera: the first requests by
// capability, the card and recording replies, the file-length filter, the
// set cycle with its bytes and its one notice, the stream question, the
// format, and the waits that end by themselves.
#include "WZP2PForMac/settings/SDCardSettingsViewController.h"

#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WzP2PSDK/control/RecordsStorage.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "tests/WZP2PForMac/settings/DevicePageFixture.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using SD = SDCardSettingsViewController;

// Builds a recording-parameters reply on channel 7. The set test below expects the page's outgoing
// record as four little-endian 32-bit words in this order: channel, enable, file length, stream.
std::vector<uint8_t> recAuto(uint32_t enable, uint32_t len, uint32_t stream) {
    RecAutoParam r;
    r.u32Channel = 7;
    r.u32Enable = enable;
    r.u32FileLen = len;
    r.u32Stream = stream;
    return r.model();
}

// Builds a card reply. With `state` true it uses stateModel(), the shape fed to the extended
// query; otherwise it uses model(), the basic query's shape. The total and free space are given in
// KB.
std::vector<uint8_t> card(uint32_t totalKB, uint32_t freeKB, int32_t format = 0, bool state = false) {
    SDCard c;
    c.u32Space = totalKB;
    c.u32LeftSpace = freeKB;
    c.s32format = format;
    return state ? c.stateModel() : c.model();
}

// Sunday's first two hours record.
std::vector<uint8_t> schedule() {
    // Day d, slot s sits at byte 4 + 49 * d + s. For example, Wednesday (d = 3) slot 47 is byte
    // 198. Bytes the loop never writes stay zero.
    std::vector<uint8_t> bytes(QuantumTime::kReplySize, 0);
    for (int d = 0; d < 7; ++d)
        for (int s = 0; s < 48; ++s) bytes[4 + 49 * size_t(d) + size_t(s)] = d == 0 && s < 4 ? 'P' : 'N';
    return bytes;
}

// Each test gets a page bound to the fixture's fake camera. `answer` and `refuse` feed it replies
// by command code.
class SDCardPage : public DevicePageFixture<SD> {
protected:
    // Shows the page with both recording records answered.
    void showAnswered(uint32_t stream = 1) {
        // Both recording replies arrive before the test acts. clearSent then empties the log, so
        // codes() holds only what the test's own clicks send.
        show();
        answer(WZ_P2P_GET_REC_AUTO_PARAM, recAuto(1, 300, stream));
        answer(WZ_P2P_GET_QUANTUM_TIME, schedule());
        camera->clearSent();
    }
    // Returns empty while no device-manage tip window is open. The spinUntil calls below rely on
    // this to wait for a notice.
    QString noticeText() {
        MessageWindowController *w = window(MessageWindowKind::TipOfDevManage);
        return w ? w->tipContentLabel()->text() : QString();
    }
    QString total() const { return page->sdCard_TotalCapacity_Range_Label()->text(); }
    QString available() const { return page->sdCard_UsefulCapacity_Range_Label()->text(); }
};

// The card query depends on the capability set: the extended one when the camera offers it, the
// basic one otherwise. Connect state 4 shows the schedule editor and the set button. Any other
// state swaps in the second get button.
TEST_F(SDCardPage, FirstRequestsAndTheRecordingViewsByConnectState) {
    struct Case {
        std::set<uint32_t> caps;
        int state;
        std::vector<uint32_t> codes;
    } cases[] = {
        {{WZ_P2P_GET_SD_INFO_EXT}, 4,
         {WZ_P2P_GET_SD_INFO_EXT, WZ_P2P_GET_REC_AUTO_PARAM, WZ_P2P_GET_QUANTUM_TIME}},
        {{}, 4, {WZ_P2P_GET_SD_INFO, WZ_P2P_GET_REC_AUTO_PARAM, WZ_P2P_GET_QUANTUM_TIME}},
        {{}, 0, {WZ_P2P_GET_SD_INFO, WZ_P2P_GET_REC_AUTO_PARAM, WZ_P2P_GET_QUANTUM_TIME}},
    };
    for (const Case &c : cases) {
        // A fresh fake for each case, so the sent codes and the observer count belong to that case
        // alone.
        camera = std::make_shared<FakeCamera>();
        camera->capabilities = c.caps;
        camera->state = c.state;
        show();
        EXPECT_EQ(camera->codes(), c.codes);
        const bool hidden = c.state != 4;
        EXPECT_EQ(page->oneWeekSelctView()->isHidden(), hidden);
        EXPECT_EQ(page->setSDCardInfos_Btn()->isHidden(), hidden);
        EXPECT_EQ(page->getSDCardInfos_Btn222()->isHidden(), !hidden);
        EXPECT_FALSE(page->formatSDCard_Btn()->isHidden());
        // Without the lock every control is usable, the stream pop-up too.
        EXPECT_TRUE(page->streamType_PopBtn()->isEnabled());
        EXPECT_TRUE(page->formatSDCard_Btn()->isEnabled());
        // Before any recording reply the stream pop-up holds three entries. After a reply it holds
        // two, as the next test shows.
        EXPECT_EQ(page->streamType_PopBtn()->count(), 3);
        page->viewWillDisappear();
        // Leaving the page must drop every observer it placed on the camera.
        EXPECT_EQ(camera->observers(), 0u);
    }
    // Offline: the upper "获取" answers that the camera is not connected.
    page->viewWillAppear();
    notices.notices.clear();
    camera->clearSent();
    page->clickToGetInfosOfSDCard();
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"设备未连接!"});
    EXPECT_TRUE(camera->codes().empty());
}

TEST_F(SDCardPage, RecordingRepliesFillTheControlsAndTheEditor) {
    show();
    // Stream 0 puts the pop-up at index 1, and stream 1 puts it at index 0.
    answer(WZ_P2P_GET_REC_AUTO_PARAM, recAuto(1, 120, 0));
    EXPECT_EQ(page->streamType_PopBtn()->count(), 2);
    EXPECT_EQ(page->streamType_PopBtn()->currentIndex(), 1);
    EXPECT_TRUE(page->startUsePlanRecord_Btn()->isChecked());
    EXPECT_EQ(page->recordTimeLength_TF()->text(), "120");
    EXPECT_EQ(page->now_u32Stream(), 0);
    answer(WZ_P2P_GET_REC_AUTO_PARAM, recAuto(0, 900, 1));
    EXPECT_EQ(page->streamType_PopBtn()->currentIndex(), 0);
    EXPECT_FALSE(page->startUsePlanRecord_Btn()->isChecked());
    // Refused or short: nothing replaced.
    refuse(WZ_P2P_GET_REC_AUTO_PARAM);
    // Twelve bytes is fewer than the sixteen a record packs into. Both this and the refusal leave
    // the previous 900 in place.
    answer(WZ_P2P_GET_REC_AUTO_PARAM, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(page->recordTimeLength_TF()->text(), "900");
    EXPECT_EQ(page->recAutoParam()->u32FileLen, 900u);

    answer(WZ_P2P_GET_QUANTUM_TIME, schedule());
    ASSERT_TRUE(page->quantumTime());
    EXPECT_EQ(page->oneWeekSelctView()->oneWeekQuantumTime(), page->quantumTime());
    // The schedule marks Sunday slots 0 to 3, so slot 3 is the last selected cell and slot 4 the
    // first clear one.
    EXPECT_TRUE(page->oneWeekSelctView()->cell(0, 3)->isSelect());
    EXPECT_FALSE(page->oneWeekSelctView()->cell(0, 4)->isSelect());
    // A reply that does not hold the whole week is no schedule.
    const auto held = page->quantumTime();
    // The layout reaches byte 345, so 345 bytes stops one short. Had it been taken, every cell
    // would be 'P' and cell (0, 4) would be selected.
    answer(WZ_P2P_GET_QUANTUM_TIME, std::vector<uint8_t>(345, 'P'));
    EXPECT_EQ(page->quantumTime(), held);
    EXPECT_FALSE(page->oneWeekSelctView()->cell(0, 4)->isSelect());

    // Leaving drops both held records.
    page->viewWillDisappear();
    EXPECT_FALSE(page->recAutoParam());
    EXPECT_FALSE(page->quantumTime());
}

TEST_F(SDCardPage, CardRepliesShowTheCapacitiesAndTheFormatButton) {
    camera->capabilities = {WZ_P2P_GET_SD_INFO_EXT};
    show();
    struct StateCase {
        std::vector<uint8_t> reply;
        int status;
        bool asksBasic;
        bool emptied;
    } states[] = {
        {card(0, 0, 0, true), 0, true, false},
        {card(0, 0, -1, true), 0, true, false},
        {card(0, 0, 1, true), 0, false, true},
        {card(0, 0, 7, true), 0, false, false},
        {card(0, 0, 0, true), -1, false, true},                   // refused
        {std::vector<uint8_t>(19, 0), 0, false, true},            // too short for the state
    };
    for (const StateCase &c : states) {
        // The label is set to "x" first so that an empty label proves the reply cleared it.
        page->sdCard_TotalCapacity_Range_Label()->setText("x");
        camera->clearSent();
        // Extended state with format 0 or -1 makes the page follow up with the basic query. Format
        // 1, a refusal or a reply under 20 bytes clears the total. Format 7 does neither.
        answer(WZ_P2P_GET_SD_INFO_EXT, c.reply, c.status);
        EXPECT_EQ(camera->codes(), c.asksBasic ? std::vector<uint32_t>{WZ_P2P_GET_SD_INFO} : std::vector<uint32_t>{});
        EXPECT_EQ(total().isEmpty(), c.emptied);
    }

    // 8 * 1024 * 1024 KB shows as 8192MB. The free 1048576 + 1023 KB shows as 1024MB, so the
    // remainder below a whole MB is dropped.
    answer(WZ_P2P_GET_SD_INFO, card(8 * 1024 * 1024, 1024 * 1024 + 1023));
    EXPECT_EQ(total(), "8192MB");
    EXPECT_EQ(available(), "1024MB");
    // Twenty zero bytes still count as answered: the labels read 0MB and no card record is kept.
    // Only a refusal empties the text.
    answer(WZ_P2P_GET_SD_INFO, std::vector<uint8_t>(20, 0));  // answered, but not the card
    EXPECT_EQ(total(), "0MB");
    EXPECT_EQ(available(), "0MB");
    EXPECT_FALSE(page->sdcard());
    refuse(WZ_P2P_GET_SD_INFO);
    EXPECT_EQ(total(), "");

    // A camera without the state query: "获取" disables "格式化" until a card
    // above 0 MB answers.
    camera->capabilities = {};
    page->clickToGetInfosOfSDCard();
    EXPECT_FALSE(page->formatSDCard_Btn()->isEnabled());
    // 1000 KB is under one MB, so it shows 0MB and format stays disabled. 4096 KB is 4 MB and
    // enables it.
    answer(WZ_P2P_GET_SD_INFO, card(1000, 10));
    EXPECT_EQ(total(), "0MB");
    EXPECT_FALSE(page->formatSDCard_Btn()->isEnabled());
    answer(WZ_P2P_GET_SD_INFO, card(4096, 2048));
    EXPECT_TRUE(page->formatSDCard_Btn()->isEnabled());
}

TEST_F(SDCardPage, GetDisablesTheLowerGetUntilTheRecordingReplies) {
    showAnswered();
    // A short wait so the spin below can outlast it.
    DeviceSettingsPage::setWaitTimeout(std::chrono::milliseconds(600));
    page->clickToGetInfosOfSDCard();
    EXPECT_EQ(camera->codes(), (std::vector<uint32_t>{WZ_P2P_GET_SD_INFO, WZ_P2P_GET_REC_AUTO_PARAM,
                                                      WZ_P2P_GET_QUANTUM_TIME}));
    EXPECT_EQ(notices.toasts().back(), "信息获取中，请稍候……");
    EXPECT_DOUBLE_EQ(notices.lastSeconds, 1.5);
    EXPECT_FALSE(page->getSDCardInfos_Btn()->isEnabled());
    answer(WZ_P2P_GET_REC_AUTO_PARAM, recAuto(1, 300, 1));
    // The recording reply alone does not bring the button back. The second round shows it returns
    // with no reply at all.
    EXPECT_FALSE(page->getSDCardInfos_Btn()->isEnabled());
    EXPECT_TRUE(spinUntil([&] { return page->getSDCardInfos_Btn()->isEnabled(); }));
    // No reply at all: the button still comes back.
    page->clickToGetInfosOfSDCard();
    EXPECT_FALSE(page->getSDCardInfos_Btn()->isEnabled());
    EXPECT_TRUE(spinUntil([&] { return page->getSDCardInfos_Btn()->isEnabled(); }));
}

TEST_F(SDCardPage, FileLengthFilter) {
    struct Case {
        const char *typed, *kept;
    } cases[] = {
        {"12a3", "123"}, {"ab1234cd", "123"}, {"0", ""}, {"00", "00"}, {"９99", "99"},
        {"一2", "2"},     {"15", "15"},         {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(SD::filterFileLength(QString::fromUtf8(c.typed)), c.kept) << c.typed;
    show();
    page->recordTimeLength_TF()->setText("x4567");
    // The text-change hook runs the same filter on the field, so "x4567" becomes "456".
    page->controlTextDidChange(page->recordTimeLength_TF());
    EXPECT_EQ(page->recordTimeLength_TF()->text(), "456");
}

TEST_F(SDCardPage, SetSendsBothRecordsAndEndsWithOneNotice) {
    showAnswered();
    // Out of range: the notice and nothing sent.
    for (const char *len : {"14", "901", ""}) {
        page->recordTimeLength_TF()->setText(len);
        page->clickToSetInfosOfSDCard();
        EXPECT_EQ(noticeText(), "时间范围为15秒至900秒!") << len;
        window(MessageWindowKind::TipOfDevManage)->sureBtn()->click();
        EXPECT_TRUE(camera->codes().empty());
    }
    page->startUsePlanRecord_Btn()->setChecked(false);
    page->recordTimeLength_TF()->setText("15");
    page->oneWeekSelctView()->cell(3, 47)->setIsSelect(true);
    page->clickToSetInfosOfSDCard();
    ASSERT_EQ(camera->codes(), (std::vector<uint32_t>{WZ_P2P_SET_REC_AUTO_PARAM, WZ_P2P_SET_QUANTUM_TIME}));
    EXPECT_EQ(camera->last(WZ_P2P_SET_REC_AUTO_PARAM),
              (std::vector<uint8_t>{7, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 1, 0, 0, 0}));
    std::vector<uint8_t> want = schedule();
    // The set record is the reply layout plus one trailing zero byte. The newly ticked cell lands
    // at 4 + 49 * 3 + 47 = 198.
    want.push_back(0);
    want[4 + 49 * 3 + 47] = 'P';
    EXPECT_EQ(camera->last(WZ_P2P_SET_QUANTUM_TIME), want);
    EXPECT_FALSE(page->setSDCardInfos_Btn()->isEnabled());
    EXPECT_EQ(notices.notices.back(), "wait:信息设置中，请稍候……");

    // Replies in either order: one notice, after the second.
    answer(WZ_P2P_SET_QUANTUM_TIME, {});
    // For 300 ms after only one of the two replies, no notice may appear.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(300), [&] { return !noticeText().isEmpty(); })) << "told after the first";
    answer(WZ_P2P_SET_REC_AUTO_PARAM, {});
    ASSERT_TRUE(spinUntil([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), "设置成功!");
    EXPECT_EQ(notices.notices.back(), "endwait");
    EXPECT_TRUE(page->setSDCardInfos_Btn()->isEnabled());
    // The stream pop-up was not touched, so the fake's alert state is never set.
    EXPECT_EQ(camera->alertState, 0);  // the stream did not change
    window(MessageWindowKind::TipOfDevManage)->sureBtn()->click();

    // A refused part: one failure notice.
    camera->clearSent();
    // One part refused and the other answered still yields a single failure notice.
    page->clickToSetInfosOfSDCard();
    refuse(WZ_P2P_SET_REC_AUTO_PARAM);
    answer(WZ_P2P_SET_QUANTUM_TIME, {});
    ASSERT_TRUE(spinUntil([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), "设置失败!");
}

TEST_F(SDCardPage, StreamChangeAsksAndMarksTheCameraRestarting) {
    showAnswered(1);
    // showAnswered(1) left the pop-up at index 0, so picking index 1 is a stream change, and set
    // asks before sending.
    page->streamType_PopBtn()->setCurrentIndex(1);
    page->clickToSetInfosOfSDCard();
    MessageWindowController *q = window(MessageWindowKind::ChoseAndTip);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->tipContentLabel()->text(), SD::streamQuestion());
    // Cancelling sends nothing and keeps the new selection.
    q->cancelBtn()->click();
    EXPECT_TRUE(camera->codes().empty());
    EXPECT_EQ(page->streamType_PopBtn()->currentIndex(), 1);

    page->clickToSetInfosOfSDCard();
    window(MessageWindowKind::ChoseAndTip)->sureBtn()->click();
    ASSERT_EQ(camera->codes(), (std::vector<uint32_t>{WZ_P2P_SET_REC_AUTO_PARAM, WZ_P2P_SET_QUANTUM_TIME}));
    EXPECT_EQ(camera->last(WZ_P2P_SET_REC_AUTO_PARAM)[12], 0);  // the sub stream
    // Only after the parameters reply does the fake carry the values checked next.
    answer(WZ_P2P_SET_REC_AUTO_PARAM, {});
    EXPECT_EQ(camera->alertState, 101);
    EXPECT_EQ(camera->reconnectTimes, 10);
}

TEST_F(SDCardPage, SetWaitEndsByTimeOutAndReplyOfOthersChangeNothing) {
    showAnswered();
    DeviceSettingsPage::setWaitTimeout(std::chrono::milliseconds(300));
    // No set is pending, so this reply must not raise a notice.
    answer(WZ_P2P_SET_REC_AUTO_PARAM, {});  // not ours
    EXPECT_EQ(noticeText(), "");
    page->clickToSetInfosOfSDCard();
    // With no replies, the 300 ms wait ends the set as a failure. It re-enables the button and
    // clears the setting flag.
    ASSERT_TRUE(spinUntil([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), "设置失败!");
    EXPECT_TRUE(page->setSDCardInfos_Btn()->isEnabled());
    EXPECT_FALSE(page->isSetting());

    // Nothing known to send: the set ends at once.
    window(MessageWindowKind::TipOfDevManage)->sureBtn()->click();
    // Leaving and returning drops both records, so the set below has nothing to send and fails at
    // once.
    page->viewWillDisappear();
    page->viewWillAppear();
    camera->clearSent();
    page->recordTimeLength_TF()->setText("60");
    page->streamType_PopBtn()->setCurrentIndex(1);  // equal to "no record"
    page->clickToSetInfosOfSDCard();
    EXPECT_TRUE(camera->codes().empty());
    EXPECT_EQ(noticeText(), "设置失败!");
}

TEST_F(SDCardPage, FormatAsksThenSendsAndTellsTheResult) {
    show();
    page->clickToFormatSDCard();
    MessageWindowController *q = window(MessageWindowKind::ChoseAndTip);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->tipContentLabel()->text(), SD::formatQuestion());
    camera->clearSent();
    q->cancelBtn()->click();
    EXPECT_TRUE(camera->codes().empty());
    page->clickToFormatSDCard();
    window(MessageWindowKind::ChoseAndTip)->sureBtn()->click();
    // Only the sure button sends the format command. Cancel sent nothing.
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_SET_FORMAT_SD});
    answer(WZ_P2P_SET_FORMAT_SD, {});
    // This refusal arrives after the answered format, with none pending, so it adds no toast.
    refuse(WZ_P2P_SET_FORMAT_SD);  // not asked for again: nothing
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"SD卡格式化成功!"});
    page->clickToFormatSDCard();
    window(MessageWindowKind::ChoseAndTip)->sureBtn()->click();
    refuse(WZ_P2P_SET_FORMAT_SD);
    EXPECT_EQ(notices.toasts().back(), "SD卡格式化失败!");
}

TEST_F(SDCardPage, FactoryPasswordLocksEverythingAndTheEditor) {
    camera->factoryPassword = true;
    show();
    EXPECT_TRUE(page->isFactoryLocked());
    EXPECT_TRUE(page->oneWeekSelctView()->subViewsUserCanNotTouch());
    EXPECT_FALSE(page->setSDCardInfos_Btn()->isEnabled());
    // Replies still fill the fields under the lock, but the stream pop-up and format stay disabled
    // even after a card large enough to enable format elsewhere.
    answer(WZ_P2P_GET_REC_AUTO_PARAM, recAuto(1, 300, 1));
    answer(WZ_P2P_GET_SD_INFO, card(4096, 2048));
    EXPECT_EQ(page->recordTimeLength_TF()->text(), "300");
    EXPECT_FALSE(page->streamType_PopBtn()->isEnabled());
    EXPECT_FALSE(page->formatSDCard_Btn()->isEnabled());
}

}  // namespace
