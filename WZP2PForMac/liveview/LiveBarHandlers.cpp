// The control bar's handlers: talk and listen (one camera each at a time),
// record and snapshot, the layout chooser and the volume, which is the
// application's own output gain. The bar has flipped the pressed button
// before it reports; a refusal sets it back.
#include "WZP2PForMac/liveview/LiveRightArea.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/AppDelegate.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"

namespace K = wz::keys;
using wz::liveview::sameUid;

namespace {

// The indices the bar reports. Index 0 and anything above kChooser do nothing. Only talk, listen
// and record map to a button that a refusal can set back.
enum BarIndex { kTalk = 1, kListen = 2, kRecord = 3, kPhoto = 4, kChooser = 5 };

// Names the camera that already holds talk or listen, its uid in quotes, followed by the localized
// text.
QString busyNotice(const std::shared_ptr<MyDefCamera> &holder, const char *text) {
    return QStringLiteral("\"%1\"%2").arg(holder->uid(), wz::shell::localizedString(text));
}

}  // namespace

// Without a login the slider only asks for one. Otherwise the value becomes the output gain and is
// saved under kLiveShowVoiceNumber.
void LiveRightArea::sendSliderValue(float value) {
    if (!page_.defaults().boolForKey(K::kUserHasLogined)) {
        page_.prensentToWindowForUserLogin();
        return;
    }
    GetAndSetSystemVoice::setSystemVolumeValue(value);
    page_.defaults().setFloat(value, K::kLiveShowVoiceNumber);
}

// Styles 2 to 7 give style + 1 windows, so style 3 gives 4. Any other style, including 0, 1 or a
// negative one, gives 2.
int LiveRightArea::chooserCount(int style) { return style >= 2 && style <= 7 ? style + 1 : 2; }

// Each open builds a fresh chooser. The old one goes through deleteLater, so it is freed only
// after control returns to the event loop.
void LiveRightArea::openChooser() {
    const int count = chooserCount(GeneralSetsSingleClass::shareGeneralSetsSingleClass().totalPicNumStyle());
    if (choseWinModeV_) choseWinModeV_->deleteLater();
    choseWinModeV_ = new ChoseWindowNumModeView(kChooserSize, count, page_.rootView());
    choseWinModeV_->setObjectName(QStringLiteral("choseWinModeV"));
    LiveShowViewController *page = &page_;
    choseWinModeV_->choseWinNumModeBlock = [page](int layout) { page->layouts().choseWinNumMode(layout); };
    choseWinModeV_->show();
    page_.layoutPageAreas();
}

// A second close returns at the first check, because the pointer is cleared after the deferred
// delete.
void LiveRightArea::closeChooser() {
    if (!choseWinModeV_) return;
    choseWinModeV_->hide();
    choseWinModeV_->deleteLater();
    choseWinModeV_ = nullptr;
}

void LiveRightArea::clickButton(int index, bool selected) {
    LivePageState &st = page_.state();
    // The chooser skips the login and camera checks below.
    if (index == kChooser) {
        if (selected) openChooser();
        else closeChooser();
        return;
    }
    if (!liveContBarV_ || index < kTalk || index > kPhoto) return;
    // The photo press gets no button, so the refusals below leave its state alone.
    LiveBarButton *button = index == kTalk     ? liveContBarV_->micPhoneBtn()
                            : index == kListen ? liveContBarV_->voiceBtn()
                            : index == kRecord ? liveContBarV_->recordBtn()
                                               : nullptr;
    // Without a login the button goes back to its state before the press, which is not necessarily
    // off.
    if (!page_.defaults().boolForKey(K::kUserHasLogined)) {
        page_.prensentToWindowForUserLogin();
        if (button) liveContBarV_->setButtonState(button, !selected);
        return;
    }
    LiveShowSingleView *w = liveTotal_V_ ? liveTotal_V_->selectLiveShowV() : nullptr;
    const auto cam = w ? w->camera() : nullptr;
    // No selected window, no camera in it, or a camera that still needs an admin login turns the
    // button off.
    if (!cam || cam->getIfNowUserIsAdminNeedStateLogin(true)) {
        if (button) liveContBarV_->setButtonState(button, false);
        return;
    }
    // A press that switches on needs the camera's pictures to be arriving.
    if (selected && !cam->isNowLiveShow) {
        AddProgressView::addProgressViewWithTime(page_.rootView(), 1.5, true, wz::shell::localizedString("设备未连接！"));
        if (button) liveContBarV_->setButtonState(button, false);
        return;
    }
    switch (index) {
    case kTalk:
        if (!selected) {
            page_.calls().stopTalk(cam);
            cam->isTalking = false;
            // The page's talking camera is cleared only when it is this camera; stopping talk
            // elsewhere leaves it set.
            if (sameUid(st.talkingCam, cam->uid())) st.talkingCam.reset();
            w->micPhoneImgV()->setImageNamed(QStringLiteral("talk_nor"));
        } else if (st.talkingCam) {
            // Only one camera talks at a time. The press is undone and the notice names the
            // holder.
            liveContBarV_->setButtonState(button, false);
            page_.showLongLongNoticeForWrongWithNoticeString(busyNotice(st.talkingCam, "已打开对讲！请先关闭对讲再开启！"));
        } else {
            page_.calls().startTalk(cam);
            cam->isTalking = true;
            st.talkingCam = cam;
            liveContBarV_->setButtonState(button, true);
            w->micPhoneImgV()->setImageNamed(QStringLiteral("talk_Sel"));
        }
        break;
    case kListen:
        if (!selected) {
            page_.calls().stopListening(cam);
            cam->isListening = false;
            if (sameUid(st.listeningCam, cam->uid())) st.listeningCam.reset();
            w->monitorImgV()->setImageNamed(QStringLiteral("voiceClose_nor"));
        } else if (st.listeningCam && st.listeningCam->isListening) {
            // Listening is refused only while the held camera still reports isListening.
            liveContBarV_->setButtonState(button, false);
            page_.showLongLongNoticeForWrongWithNoticeString(busyNotice(st.listeningCam, "已打开监听！请先关闭监听再开启！"));
        } else {
            // A holder that stopped listening some other way is dropped before this camera takes
            // its place.
            st.listeningCam.reset();
            page_.calls().startListening(cam);
            cam->isListening = true;
            st.listeningCam = cam;
            liveContBarV_->setButtonState(button, true);
            w->monitorImgV()->setImageNamed(QStringLiteral("voiceClose_sel"));
        }
        break;
    case kRecord:
        // Record and snapshot ignore `selected`; the page decides what each press means.
        page_.recordVideoForLiveShowView();
        break;
    case kPhoto:
        page_.takePhoto();
        break;
    }
}
