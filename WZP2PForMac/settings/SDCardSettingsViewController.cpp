// The SD-card page's life, its reply handler, the card and the set cycle.
#include "WZP2PForMac/settings/SDCardSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/RecordsStorage.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "glviews/WzClientVariant.h"

#include <QRegularExpression>

using wz::shell::localizedString;

namespace {

using Page = SDCardSettingsViewController;
// Delay before the upper-page "获取" button is enabled again after a recording read reply arrives.
constexpr std::chrono::milliseconds kButtonBack{1500};
// Delay between the last reply of a set cycle and its single notice.
constexpr std::chrono::milliseconds kCycleEnd{1500};
// Inclusive bounds for the file length checked in clickToSetInfosOfSDCard: 14 and 901 are refused,
// while 15 and 900 pass.
constexpr int kMinFileLen = 15, kMaxFileLen = 900;

}  // namespace

// earlier_ is read once from the client variant and stays fixed. The reply handler copies it, so
// parsing never reads the page.
SDCardSettingsViewController::SDCardSettingsViewController(QWidget *parent)
    : DeviceSettingsPage(parent), earlier_(clientVariant().earlierSdCardPage) {}

SDCardSettingsViewController::~SDCardSettingsViewController() = default;

QString SDCardSettingsViewController::formatQuestion() {
    return localizedString("格式化将清除SD卡中的所有数据，是否继续?");
}
QString SDCardSettingsViewController::streamQuestion() { return localizedString("切换码流将会导致设备重启，是否继续?"); }
QString SDCardSettingsViewController::rangeNotice() { return localizedString("时间范围为15秒至900秒!"); }

// ---------------------------------------------------------------- appearance

void SDCardSettingsViewController::pageWillAppear() {
    // The card request goes out first. The recording reads follow, except in the earlier form. The
    // controls are built after that, and the recording views are hidden while logged out, with the
    // upper "获取" shown in their place.
    getTheInfosOfSDCard();
    if (!earlier_) getTheSDCardRecordInfos();
    setUpSDCardInfosViews();
    setHiddenForSomeSDCardRecordViewsIsHidden(!isLoggedIn());
}

void SDCardSettingsViewController::pageWillDisappear() {
    // Cuts every connection from the length field to this page, so the textEdited filter stops
    // until the controls are built again.
    if (recordTimeLength_TF_) recordTimeLength_TF_->disconnect(this);
    // Dropping the held records and resetting cycle_ clears active. A set reply arriving later
    // still decrements outstanding_, but its cycle checks then ignore it.
    recAutoParam_.reset();
    quantumTime_.reset();
    cycle_ = SetCycle{};
}

// Only locking disables the schedule editor here; unlocking leaves it as it is.
void SDCardSettingsViewController::factoryPasswordLockApplied(bool locked) {
    if (locked && oneWeekSelctView_) oneWeekSelctView_->setSubViewsUserCanNotTouch(true);
}

// ---------------------------------------------------------------- replies

DeviceSettingsPage::ReplyHandler SDCardSettingsViewController::replyHandler() const {
    // Parsing happens in this handler and the page is changed only inside the onPage step.
    // earlier_ is captured by value for that reason.
    return [earlier = earlier_](const Reply &r) -> PageStep {
        const bool ok = !r.failed();
        const bool recording = r.code == WZ_P2P_GET_REC_AUTO_PARAM || r.code == WZ_P2P_GET_QUANTUM_TIME ||
                               r.code == WZ_P2P_SET_REC_AUTO_PARAM || r.code == WZ_P2P_SET_QUANTUM_TIME;
        // The earlier form has no plan recording to show.
        if (earlier && recording) return {};
        switch (r.code) {
        case WZ_P2P_GET_REC_AUTO_PARAM: {
            // A reply too short for the record is a failed read.
            auto rec = ok ? RecAutoParam::initWihtData(r.data, r.size) : nullptr;
            // A failed read still runs the step, so the "获取" button comes back even when nothing
            // is applied.
            return onPage<Page>([rec](Page &p) {
                if (rec) p.applyRecAutoParam(rec);
                // Both read replies call lowerGetBackLater, and the first one to arrive schedules
                // the button's return.
                p.lowerGetBackLater();
            });
        }
        case WZ_P2P_GET_QUANTUM_TIME: {
            // Only a reply holding the whole week is a schedule.
            auto record = ok ? QuantumTime::initWithData(r.data, r.size) : nullptr;
            return onPage<Page>([record](Page &p) {
                if (record) p.applyQuantumTime(record);
                p.lowerGetBackLater();
            });
        }
        case WZ_P2P_SET_REC_AUTO_PARAM:
            // Passes only success. onRecSetReply ignores the reply unless this page counted a
            // send.
            return onPage<Page>([ok](Page &p) { p.onRecSetReply(ok); });
        case WZ_P2P_SET_QUANTUM_TIME:
            return onPage<Page>([ok](Page &p) { p.onScheduleSetReply(ok); });
        case WZ_P2P_GET_SD_INFO: {
            // A negative status or size gives -1. A size of exactly kBasicSize gives 1 and is
            // parsed. Any other size gives 0; for example, a successful 0-byte reply later shows
            // "0MB".
            const int status = r.status < 0 || r.size < 0 ? -1 : (r.size == int(SDCard::kBasicSize) ? 1 : 0);
            auto card = status == 1 ? SDCard::initWithData(r.data, r.size) : nullptr;
            return onPage<Page>([status, card](Page &p) { p.applyBasicCard(status, card); });
        }
        case WZ_P2P_SET_FORMAT_SD:
            return onPage<Page>([ok](Page &p) { p.onFormatReply(ok); });
        case WZ_P2P_GET_SD_INFO_EXT: {
            // A failed or short state reply leaves no card and asks nothing.
            auto card = ok ? SDCard::initWithStateCheckData(r.data, r.size) : nullptr;
            // The step runs even without a card, and applyCardState then blanks the capacities.
            return onPage<Page>([card](Page &p) { p.applyCardState(card); });
        }
        default:
            // Any other command yields an empty step, so this page ignores it.
            return {};
        }
    };
}

// ---------------------------------------------------------------- requests

void SDCardSettingsViewController::getTheInfosOfSDCard() {
    // The state reply asks for the basic info itself when the card is formatted or formatting
    // failed. So the format button is disabled only on the basic path, where applyBasicCard may
    // enable it.
    if (supports(WZ_P2P_GET_SD_INFO_EXT)) {
        send(WZ_P2P_GET_SD_INFO_EXT);
        return;
    }
    // Enabled again by a card reply with a total above 0 MB.
    if (formatSDCard_Btn_) formatSDCard_Btn_->setEnabled(false);
    send(WZ_P2P_GET_SD_INFO);
}

void SDCardSettingsViewController::getTheSDCardRecordInfos() {
    // The two reads are answered and applied independently; neither reply waits for the other.
    send(WZ_P2P_GET_REC_AUTO_PARAM);
    send(WZ_P2P_GET_QUANTUM_TIME);
}

// ---------------------------------------------------------------- replies applied

void SDCardSettingsViewController::applyRecAutoParam(const std::shared_ptr<RecAutoParam> &rec) {
    recAutoParam_ = rec;
    // Keeps the stream as read from the camera. setTheSDCardRecordInfos compares against it to
    // decide whether the camera will restart.
    now_u32Stream_ = int32_t(rec->u32Stream);
    // Only streamType_PopBtn_ is checked. The other recording controls are assumed to exist with
    // it, because setUpSDCardInfosViews creates them together.
    if (!streamType_PopBtn_) return;
    // Fisheye cameras and the factory lock keep the stream controls disabled.
    if (!(camera_ && camera_->isFishDevice()) && !isFactoryLocked()) {
        streamType_Label_->setEnabled(true);
        streamType_PopBtn_->setEnabled(true);
    }
    streamType_PopBtn_->clear();
    // Replaces the three entries built in setUp with two. u32Stream 1 selects index 0 and any
    // other value selects index 1; for example, 0 shows "次码流".
    streamType_PopBtn_->addItems({localizedString("主码流"), localizedString("次码流")});
    streamType_PopBtn_->setCurrentIndex(rec->u32Stream == 1 ? 0 : 1);
    startUsePlanRecord_Btn_->setChecked(rec->u32Enable != 0);
    // Shows the camera's value unfiltered; it is range-checked only when "设置" is clicked.
    recordTimeLength_TF_->setText(QString::number(int(rec->u32FileLen)));
}

void SDCardSettingsViewController::applyQuantumTime(const std::shared_ptr<QuantumTime> &record) {
    quantumTime_ = record;
    // quantumTime_ is kept as the schedule to send when no editor exists.
    if (oneWeekSelctView_) oneWeekSelctView_->setOneWeekQuantumTime(record);
}

void SDCardSettingsViewController::lowerGetBackLater() {
    // Schedules nothing unless the button is currently disabled, which only
    // clickToGetInfosOfSDCard does. The delayed step rechecks the pointer and the lock.
    if (!getSDCardInfos_Btn_ || getSDCardInfos_Btn_->isEnabled()) return;
    after(kButtonBack, [this] {
        if (getSDCardInfos_Btn_ && !isFactoryLocked()) getSDCardInfos_Btn_->setEnabled(true);
    });
}

void SDCardSettingsViewController::showCapacities(const QString &total, const QString &available) {
    if (sdCard_TotalCapacity_Range_Label_) sdCard_TotalCapacity_Range_Label_->setText(total);
    if (sdCard_UsefulCapacity_Range_Label_) sdCard_UsefulCapacity_Range_Label_->setText(available);
}

// `status`: -1 failed, 0 answered with another size than the card's, 1 read.
void SDCardSettingsViewController::applyBasicCard(int status, const std::shared_ptr<SDCard> &card) {
    // A failed read blanks both values rather than showing zero.
    if (status < 0) {
        showCapacities(QString(), QString());
        return;
    }
    // An answer of another size clears the held card and shows "0MB" twice, leaving the format
    // button as it was.
    if (!card) {
        sdcard_.reset();
        showCapacities(QStringLiteral("0MB"), QStringLiteral("0MB"));
        return;
    }
    sdcard_ = card;
    showCapacities(card->total(), card->available());
    // Formatting is allowed only for a total other than "0MB" and while no factory lock holds.
    if (formatSDCard_Btn_ && card->total() != QLatin1String("0MB") && !isFactoryLocked())
        formatSDCard_Btn_->setEnabled(true);
}

void SDCardSettingsViewController::applyCardState(const std::shared_ptr<SDCard> &card) {
    if (!card) {
        showCapacities(QString(), QString());
        return;
    }
    sdcard_ = card;
    // States 0 and -1 fetch fresh sizes through the basic read. State 1 blanks them, and any other
    // state leaves the labels untouched.
    switch (card->s32format) {
    case 0:   // formatted
    case -1:  // formatting failed
        send(WZ_P2P_GET_SD_INFO);
        break;
    case 1:  // formatting under way: no sizes yet
        showCapacities(QString(), QString());
        break;
    default:
        break;
    }
}

void SDCardSettingsViewController::onFormatReply(bool ok) {
    // A format reply this page never counted shows no toast.
    if (outstanding_.format == 0) return;
    --outstanding_.format;
    toast(localizedString(ok ? "SD卡格式化成功!" : "SD卡格式化失败!"));
}

// ---------------------------------------------------------------- get and format

void SDCardSettingsViewController::clickToGetInfosOfSDCard() {
    allTextFieldBecomeInValid();
    if (getSDCardInfos_Btn_) getSDCardInfos_Btn_->setChecked(false);
    if (!loggedInOrToast()) return;
    // The earlier form reads only the card and leaves the button enabled.
    if (earlier_) {
        toast(localizedString("信息获取中，请稍候……"), 1.5);
        getTheInfosOfSDCard();
        return;
    }
    // The button stays disabled until a recording reply plus 1.5 s, or until waitTimeout,
    // whichever comes first.
    if (getSDCardInfos_Btn_) getSDCardInfos_Btn_->setEnabled(false);
    toast(localizedString("信息获取中，请稍候……"), 1.5);
    getTheInfosOfSDCard();
    getTheSDCardRecordInfos();
    // The replies bring the button back; a camera that never answers does not
    // keep it away for good.
    after(waitTimeout(), [this] {
        if (getSDCardInfos_Btn_ && !isFactoryLocked()) getSDCardInfos_Btn_->setEnabled(true);
    });
}

void SDCardSettingsViewController::clickToFormatSDCard() {
    allTextFieldBecomeInValid();
    if (formatSDCard_Btn_) formatSDCard_Btn_->setChecked(false);
    if (!loggedInOrToast()) return;
    // Only the confirm callback of the question sends the format.
    prensentToWindowForRestartDevice();
}

void SDCardSettingsViewController::prensentToWindowForRestartDevice() {
    messageHost().present(MessageWindowKind::ChoseAndTip, formatQuestion(), [this] { restartDevice(); });
}

void SDCardSettingsViewController::restartDevice() {
    send(WZ_P2P_SET_FORMAT_SD);
    // The reply is counted only with a camera set; otherwise its reply shows no toast.
    if (camera_) ++outstanding_.format;
}

void SDCardSettingsViewController::clickToSelectAllList() {
    allTextFieldBecomeInValid();
    if (selectAllList_Btn_) selectAllList_Btn_->setChecked(false);
    if (oneWeekSelctView_) oneWeekSelctView_->selectAllTimeRegionSelectZones();
}

void SDCardSettingsViewController::clickToClearAllList() {
    allTextFieldBecomeInValid();
    if (clearAllList_Btn_) clearAllList_Btn_->setChecked(false);
    if (oneWeekSelctView_) oneWeekSelctView_->clearAllTimeRegionSelectZones();
}

// ---------------------------------------------------------------- file length

QString SDCardSettingsViewController::filterFileLength(const QString &text) {
    // The first pass keeps ASCII digits and CJK ideographs; the second keeps ASCII digits only.
    // For example, "9秒00" becomes "900".
    static const QRegularExpression kDigitsAndIdeographs(QStringLiteral("[^0-9\u4e00-\u9fa5]"));
    static const QRegularExpression kNotDigits(QStringLiteral("[^0-9]"));
    QString s = text;
    s.remove(kDigitsAndIdeographs);
    s.remove(kNotDigits);
    // Four or more digits are cut to three, so "1234" becomes "123", which can still be below 15
    // or otherwise refused later.
    if (s.size() >= 4) s.truncate(3);
    // A lone "0" empties the field, but "05" is kept and reads as 5.
    if (s == QLatin1String("0")) s.clear();
    return s;
}

void SDCardSettingsViewController::controlTextDidChange(QLineEdit *edited) {
    if (!edited || edited != recordTimeLength_TF_) return;
    // The earlier form keeps the first three characters of anything, letters included.
    const QString filtered = earlier_ ? edited->text().left(3) : filterFileLength(edited->text());
    // setText is called only on a change, which spares the cursor. Since textEdited does not fire
    // for programmatic setText, this does not recurse.
    if (filtered != edited->text()) edited->setText(filtered);
}

// ---------------------------------------------------------------- set cycle

void SDCardSettingsViewController::clickToSetInfosOfSDCard() {
    allTextFieldBecomeInValid();
    if (setSDCardInfos_Btn_) setSDCardInfos_Btn_->setChecked(false);
    // The earlier form only gives the login toast and sends nothing.
    if (earlier_) {
        // Nothing of the recording is known to set.
        loggedInOrToast();
        return;
    }
    bool numeric = false;
    const int length = recordTimeLength_TF_ ? recordTimeLength_TF_->text().toInt(&numeric) : 0;
    // An empty or non-numeric field fails toInt and shows the range notice. This check comes
    // before the login check.
    if (!numeric || length < kMinFileLen || length > kMaxFileLen) {
        messageHost().showNoticeForWrongWithNoticeString(rangeNotice());
        return;
    }
    // A set already under way makes the click do nothing, without a notice.
    if (!loggedInOrToast() || cycle_.active) return;
    // Index 0 means stream 1. With no record held, held is 0, so choosing index 0 asks the stream
    // question.
    const uint32_t chosen = streamType_PopBtn_ && streamType_PopBtn_->currentIndex() == 0 ? 1 : 0;
    const uint32_t held = recAutoParam_ ? recAutoParam_->u32Stream : 0;
    if (chosen == held) respondsToTheSetBtn();
    else prensentToWindowForSetInfosToChangeStreamForDevice();
}

void SDCardSettingsViewController::prensentToWindowForSetInfosToChangeStreamForDevice() {
    messageHost().present(MessageWindowKind::ChoseAndTip, streamQuestion(),
                          [this] { setInfosToChangeStreamForDevice(); });
}

void SDCardSettingsViewController::setInfosToChangeStreamForDevice() {
    // Writes the chosen stream into the held record. For example, read 1, then index 1 chosen,
    // stores 0, which later marks a changed stream.
    if (recAutoParam_ && streamType_PopBtn_) recAutoParam_->u32Stream = streamType_PopBtn_->currentIndex() == 0 ? 1 : 0;
    respondsToTheSetBtn();
}

void SDCardSettingsViewController::respondsToTheSetBtn() {
    if (cycle_.active) return;
    // The editor is asked for its selection before setTheSDCardRecordInfos reads
    // oneWeekQuantumTime.
    if (oneWeekSelctView_) oneWeekSelctView_->getTheSelectHourOfOneWeek();
    if (recAutoParam_) {
        recAutoParam_->u32Enable = startUsePlanRecord_Btn_ && startUsePlanRecord_Btn_->isChecked() ? 1 : 0;
        // Non-numeric text gives 0 here, because toInt returns 0 on failure.
        recAutoParam_->u32FileLen = recordTimeLength_TF_ ? uint32_t(recordTimeLength_TF_->text().toInt()) : 0;
    }
    setTheSDCardRecordInfos();
}

void SDCardSettingsViewController::setTheSDCardRecordInfos() {
    setSuccess_recAutoParam_ = false;
    setSuccess_quantumTime_ = false;
    // Each set starts with zero replies and both success flags false.
    cycle_ = SetCycle{};
    // Prefers the editor's schedule and falls back to the one last read.
    const std::shared_ptr<QuantumTime> schedule = oneWeekSelctView_ ? oneWeekSelctView_->oneWeekQuantumTime() : quantumTime_;
    // The && keeps a missing record from being sent; sendRecord's result decides whether this part
    // counts.
    cycle_.recSent = recAutoParam_ && sendRecord(WZ_P2P_SET_REC_AUTO_PARAM, recAutoParam_->model());
    cycle_.scheduleSent = schedule && sendRecord(WZ_P2P_SET_QUANTUM_TIME, schedule->model());
    if (cycle_.recSent) ++outstanding_.recSet;
    if (cycle_.scheduleSent) ++outstanding_.scheduleSet;
    if (!cycle_.recSent && !cycle_.scheduleSent) {
        // Nothing is known of the camera's recording to send back: the set
        // ends at once.
        messageHost().showNoticeForWrongWithNoticeString(localizedString("设置失败!"));
        return;
    }
    // Marked active only when at least one part went out, so a failed send leaves no cycle to wait
    // on.
    cycle_.active = true;
    // Compares the stream being sent with the one read from the camera.
    cycle_.changedStream = recAutoParam_ && int32_t(recAutoParam_->u32Stream) != now_u32Stream_;
    if (setSDCardInfos_Btn_) setSDCardInfos_Btn_->setEnabled(false);
    // If the wait runs out before all replies arrive, endCycle shows "设置失败!".
    beginWait(localizedString("信息设置中，请稍候……"), [this](bool) { endCycle(localizedString("设置失败!")); });
}

void SDCardSettingsViewController::onRecSetReply(bool ok) {
    // Replies are checked against the counter first, so replies to other senders' commands change
    // nothing. A reply after the cycle ended still decrements the counter.
    if (outstanding_.recSet == 0) return;
    --outstanding_.recSet;
    if (!cycle_.active || !cycle_.recSent) return;
    setSuccess_recAutoParam_ = ok;
    showSetBtnInfosForClick();
}

void SDCardSettingsViewController::onScheduleSetReply(bool ok) {
    if (outstanding_.scheduleSet == 0) return;
    --outstanding_.scheduleSet;
    if (!cycle_.active || !cycle_.scheduleSent) return;
    setSuccess_quantumTime_ = ok;
    showSetBtnInfosForClick();
}

// After each reply of the cycle; the last one ends it with one notice.
void SDCardSettingsViewController::showSetBtnInfosForClick() {
    // Parts not sent do not count against success. With only the record sent and accepted, ok is
    // true but complete is false, so the notice is "设置失败!".
    const bool ok = (setSuccess_recAutoParam_ || !cycle_.recSent) && (setSuccess_quantumTime_ || !cycle_.scheduleSent);
    // The first successful reply of a cycle with a changed stream marks the camera. Clearing
    // changedStream keeps the second reply from marking it again.
    if ((setSuccess_recAutoParam_ || setSuccess_quantumTime_) && cycle_.changedStream && camera_) {
        // The camera restarts on its new stream.
        camera_->setReconnectTimes(10);
        camera_->setIsAlertState(101);
        cycle_.changedStream = false;
    }
    const int expected = int(cycle_.recSent) + int(cycle_.scheduleSent);
    // expected is 1 or 2, and earlier replies return here.
    if (++cycle_.replies < expected) return;
    // Every part went out and came back: the wait ends 1.5 s later.
    const bool complete = cycle_.recSent && cycle_.scheduleSent;
    // Cleared at once so a new set may start during the 1.5 s delay.
    cycle_.active = false;
    after(kCycleEnd, [this, ok, complete] {
        // If the wait has already ended, for example by timeout, the delayed notice is dropped.
        if (isWaiting()) endCycle(localizedString(ok && complete ? "设置成功!" : "设置失败!"));
    });
}

void SDCardSettingsViewController::endCycle(const QString &notice) {
    cycle_.active = false;
    endWait();
    // The factory lock keeps "设置" disabled after the cycle.
    if (setSDCardInfos_Btn_ && !isFactoryLocked()) setSDCardInfos_Btn_->setEnabled(true);
    messageHost().showNoticeForWrongWithNoticeString(notice);
}
