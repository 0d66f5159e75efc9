/*
 * Runs the remote playback of one recording for the page: a double-clicked row becomes the playing
 * record, the camera's video view is put in the picture tile and the camera is started, and its
 * play-state and time reports then drive the control bar's texts and slider. Pause, seek, restart
 * and stop go to the camera as control commands or stop calls. A start or restart sets the start
 * locks (isDealing_, canNotDoubleClickList_, the bar's canNotClickPauseOrPlayBtn) and arms a
 * time-out; the first shown time, a finished or failed control reply, or the time-out clears them.
 * The camera and views are read through the page, and the bar and tile are checked before use
 * because they are null while the page is hidden.
 */
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"

#include "WZP2PForMac/onlineplayback/OnlineImages.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackShowImageView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"
#include "WZP2PForMac/shell/AppDelegate.h"
#include "WZP2PForMac/shell/CheckNetConnect.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "platform/foundation/RunLoopTimer.h"
#include "platform/foundation/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <cmath>
#include <tuple>

using wz::shell::localizedString;

namespace {

constexpr int kSystemVersion = 1013;  // what the decode choice is given on every host
constexpr int kSoftwareDecoder = 0;

// A function-local static, so one value serves every OnlinePlayback; setStartTimeout changes only
// timers armed later. The default is 15 s.
std::chrono::milliseconds &startTimeoutSetting()
{
    static std::chrono::milliseconds t{15000};
    return t;
}

// The first code of `codes` the camera marks, else the last.
uint32_t firstMarked(const MyDefCamera &camera, std::initializer_list<uint32_t> codes)
{
    // The list's order is the priority: a camera marking the EXT code but not the ONLINE one gets
    // EXT, and one marking none gets the last code. Callers always pass a non-empty list.
    for (uint32_t code : codes)
        if (camera.getCommandFunction(code))
            return code;
    return *(codes.end() - 1);
}

}  // namespace

OnlinePlayback::OnlinePlayback(OnlinePlayBackViewController &page) : page_(page) {}

// The timer's callback captures this, so it is cancelled before the object goes.
OnlinePlayback::~OnlinePlayback() { stopStartTimeout(); }

std::chrono::milliseconds OnlinePlayback::startTimeout() { return startTimeoutSetting(); }
void OnlinePlayback::setStartTimeout(std::chrono::milliseconds timeout) { startTimeoutSetting() = timeout; }

// Only the two flags are cleared; the playing record and any start lock stay.
void OnlinePlayback::resetForAppearance()
{
    isPlaying_ = false;
    isPaused_ = false;
}

QString OnlinePlayback::durationText(int64_t seconds)
{
    // Negative input shows as zero. For 3725 s: 3725/3600 = 1, 3725/60 % 60 = 2, 3725 % 60 = 5,
    // giving "01:02:05".
    seconds = std::max<int64_t>(0, seconds);
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

double OnlinePlayback::progressValue(uint32_t t, uint32_t first, int64_t totalSeconds)
{
    if (totalSeconds <= 0)
        return 0;
    // Each stamp is divided on its own before subtracting. With first = 0, t = 96000 and
    // totalSeconds = 200: 100 steps give 50, on the 0 to 100 scale onPlayTime gives the slider.
    const int64_t steps = int64_t(t / 960) - int64_t(first / 960);
    return double(steps) / double(totalSeconds) * 100.0;
}

// ------------------------------------------------------------ starting

void OnlinePlayback::tableViewDoubleClick(int row)
{
    if (row < 0)
        return;
    // Metal support and a logged-in camera only refuse the start. A missing network also stops
    // what is playing, and keeps the record.
    if (!page_.defaults().boolForKey(wz::keys::kIsSupportMetal)) {
        page_.showLongLongNoticeForWrongWithNoticeString(localizedString("当前配置不支持，请联系技术人员"));
        return;
    }
    if (!CheckNetConnect::isNetworkReachable()) {
        page_.showLongLongNoticeForWrongWithNoticeString(localizedString("电脑未检测到有网络，请检查网络连接"));
        stopNowDeivcePlayBackAndIsNeedToCleanList(false, false);
        return;
    }
    const auto camera = page_.wzCamera();
    if (!camera || camera->getConnectState() != WZ_CONNECT_STATE_LOGGED_IN) {
        page_.showLongLongNoticeForWrongWithNoticeString(localizedString("当前设备处于离线状态，远程回放失败!"));
        return;
    }
    const OnlineVideoItems &items = page_.items();
    // A table reloaded for records it no longer holds starts nothing.
    if (items.empty())
        return;
    // A row past the end plays the first record: with 5 items, row 7 plays items[0].
    playing_ = size_t(row) < items.size() ? items[size_t(row)] : items.front();
    startPlayOnlineVideo();
}

void OnlinePlayback::startPlayOnlineVideo()
{
    const auto camera = page_.wzCamera();
    // A request during a start or restart is dropped, not queued.
    if (isDealing_ || canNotDoubleClickList_ || !camera || !playing_)
        return;
    // The lock and the time-out are set before anything is sent, so a camera that never answers
    // still frees the list.
    isDealing_ = true;
    armStartTimeout();
    // forgetRecord false keeps playing_. The stop detaches the view and clears
    // onlinePlayBackHasSetImgView, so placeInTile below attaches it again.
    stopNowDeivcePlayBackAndIsNeedToCleanList(false, false);
    const TimeDay start = OnlineVideoItem::getTimeDay(playing_->startTime());
    camera->SetDecodeVidtoType(kSystemVersion, kSoftwareDecoder);
    placeInTile(camera);
    camera->isOnLinePlayingBack = true;
    camera->startPlayback2(start);
    applySound(camera);
    if (OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV())
        bar->playTimeLabel()->setText(QStringLiteral("%1/%2").arg(durationText(0), durationText(playing_->duration())));
    // The live view learns that the sound output was taken over.
    GeneralSetsSingleClass::shareGeneralSetsSingleClass().setHasOnlineVideoPlayBack(true);
}

void OnlinePlayback::placeInTile(const std::shared_ptr<MyDefCamera> &camera)
{
    OnlinePlayBackShowImageView *tile = page_.play_ImgV();
    if (!tile)
        return;
    // The flag keeps the view from being set up twice for one playback; each stop clears it.
    if (!camera->onlinePlayBackHasSetImgView) {
        setPlayImgViewWithCamera(camera, tile->showImgV());
        camera->onlinePlayBackHasSetImgView = true;
    }
    tile->setMyCam(camera);
}

void OnlinePlayback::setPlayImgViewWithCamera(const std::shared_ptr<MyDefCamera> &camera, QWidget *host)
{
    if (camera->imageViewPath()) {
        // The OpenGL build: the camera's image view moves into the tile, each
        // side even; the tile shows it black until the first picture.
        if (host) {
            camera->SetImgview(host);
            // Odd sizes are rounded down to even: a 641×361 host gives 640×360.
            camera->SetImgviewFrame(QRectF(0, 0, host->width() & ~1, host->height() & ~1));
            host->show();
        }
        camera->isCloseOnlinePlayBack = false;
        page_.listenTo(camera);
        return;
    }
    // The view is made once per camera and kept between playbacks; the page parks it when
    // detached.
    WzSubMTKView *view = camera->onlinePlayBcak_mwzsubmtkview;
    if (!view) {
        QSizeF screen(1920, 1080);
        if (const QScreen *s = QGuiApplication::primaryScreen())
            screen = s->availableGeometry().size();
        // Sized to the screen's available area plus 100 each way: 1440×900 gives 1540×1000.
        // Without a primary screen 1920×1080 is used. With a host it is then fitted to the host.
        view = new WzSubMTKView(QRectF(0, 0, screen.width() + 100, screen.height() + 100), camera->uid());
        camera->onlinePlayBcak_mwzsubmtkview = view;
        // The camera keeps a plain pointer: forget it with the view.
        std::weak_ptr<WzCamera> weak = camera;
        // The weak pointer keeps the camera's life its own, and comparing the view leaves a newer
        // view in place.
        QObject::connect(view, &QObject::destroyed, [weak, view] {
            if (auto c = std::static_pointer_cast<MyDefCamera>(weak.lock()); c && c->onlinePlayBcak_mwzsubmtkview == view)
                c->onlinePlayBcak_mwzsubmtkview = nullptr;
        });
    }
    view->setAutoFillBackground(true);
    QPalette p = view->palette();
    p.setColor(QPalette::Window, Qt::black);
    view->setPalette(p);
    view->setISRetina(page_.defaults().boolForKey(wz::keys::kIsSupportRetina));
    if (host) {
        view->setParent(host);
        view->setGeometry(host->rect());
        view->SetImgviewFrame(QRectF(0, 0, host->width(), host->height()));
        view->show();
    }
    camera->isCloseOnlinePlayBack = false;
    // Paired with SetDisable2CVPBR in drawFrame, which runs once isCloseOnlinePlayBack is set.
    camera->SetEnable2CVPBR();
    // The page's delegate now passes this camera's reports to the page.
    page_.listenTo(camera);
}

void OnlinePlayback::applySound(const std::shared_ptr<MyDefCamera> &camera)
{
    // Without a bar the sound is resumed.
    OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV();
    // The sound button is on while the sound is off.
    if (bar && bar->closeAudioNumBtn()->isAccessibilitySelected())
        camera->PausePlayAudio();
    else
        camera->ResumePlayAudio();
}

// ------------------------------------------------------------ the camera's reports

void OnlinePlayback::onPlayState(const std::shared_ptr<MyDefCamera> &camera, int state)
{
    // Reports from any camera but the selected one are ignored.
    if (camera != page_.wzCamera())
        return;
    switch (state) {
    case WZ_PLAY_STATE_PLAYING:
        // A first picture decoded while its run was being stopped is told of
        // after the end: it belongs to no playback, and would leave the page
        // playing a stopped camera.
        if (!playing_)
            break;
        camera->isInOnlinePlayBack = true;
        if (!page_.nowIsInTHeActive()) {
            // Started while the application is in the background: held at once.
            startPlayInBackGround_ = true;
            pause();
            camera->SetDecode_Ing(0);
        }
        if (OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV()) {
            bar->pauseOrPlayBtn()->setAccessibilitySelected(true);
            wz::online::setPicture(bar->pauseOrPlayImgV(), QStringLiteral("pausePlay"));
        }
        // The next onPlayTime takes its stamp as the zero of the shown time.
        isFirstPlayTime_ = true;
        isPlaying_ = true;
        break;
    case WZ_PLAY_STATE_PLAYBACK_END:
        // forgetRecord true: a stamp or a late PLAYING report for this run is then ignored, and a
        // new start needs a double click.
        stopNowDeivcePlayBackAndIsNeedToCleanList(false, true);
        camera->isCloseOnlinePlayBack = true;
        break;
    case WZ_PLAY_STATE_H264_DECODER_ERROR:
    case WZ_PLAY_STATE_DECODER_ERROR:
        // Decoder errors only mark the camera; the next drawFrame disables the pixel-buffer output
        // and clears isInOnlinePlayBack, while the playback itself is not stopped here.
        camera->isCloseOnlinePlayBack = true;
        break;
    default:
        break;
    }
}

void OnlinePlayback::onPlayTime(uint32_t t)
{
    // Stamps before the first picture or after a stop belong to no playback.
    if (!isPlaying_ || !playing_)
        return;
    if (isFirstPlayTime_) {
        firstPlayTime_ = t;
        isFirstPlayTime_ = false;
        // The total comes from the record's duration, not from the camera.
        totalTime_ = playing_->duration();
        endShowStr_ = durationText(totalTime_);
        if (OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV())
            bar->progressSlider()->setRange(0, 100);
    }
    // Older stamps are dropped because the unsigned subtraction below would wrap.
    if (t < uint32_t(firstPlayTime_))
        return;
    // The arithmetic reads d as milliseconds: d = 3725400 gives hours = 1, s = 3725 − 3600 = 125,
    // so 2 min 5 s.
    const uint32_t d = t - uint32_t(firstPlayTime_);
    const int hours = int(d / 3600000);
    const int s = int(d / 1000) - hours * 3600;
    showPlayTime(hours, s / 60, s % 60, t);
}

void OnlinePlayback::showPlayTime(int hours, int minutes, int seconds, uint32_t t)
{
    // Empty until the first stamp of a run has set the end text.
    if (endShowStr_.isEmpty())
        return;
    // A shown time means the playback runs, so the start locks and time-out end here.
    clearStartLocks();
    const QStringList parts = endShowStr_.split(QLatin1Char(':'));
    // Tuples compare field by field: 00:10:05 against an end of 00:10:00 is later and is skipped.
    if (parts.size() == 3 &&
        std::make_tuple(hours, minutes, seconds) > std::make_tuple(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()))
        return;  // frames beyond the recording's end leave the texts
    OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV();
    if (!bar)
        return;
    bar->playTimeLabel()->setText(
        QStringLiteral("%1/%2").arg(QString::asprintf("%02d:%02d:%02d", hours, minutes, seconds), endShowStr_));
    // While the user drags the slider, reports do not move it.
    if (!bar->isProgressSliderMoving)
        bar->progressSlider()->setValue(progressValue(t, uint32_t(firstPlayTime_), totalTime_));
}

void OnlinePlayback::onControlReply(bool failed, bool done)
{
    // Replies neither failed nor done change nothing. Done only clears the locks; failed also
    // stops the playback, keeping the record.
    if (!failed && !done)
        return;
    clearStartLocks();
    if (failed)
        stopNowDeivcePlayBackAndIsNeedToCleanList(false, false);
}

void OnlinePlayback::drawFrame(const std::shared_ptr<MyDefCamera> &camera, const CVPixelBufferRef &pixelBuffer)
{
    GeneralSetsSingleClass &general = GeneralSetsSingleClass::shareGeneralSetsSingleClass();
    // The live view makes the shared render objects; this page may come first.
    if (!general.renderShared())
        general.setRenderShared(WzRenderShared::create());
    if (WzSubMTKView *view = camera->onlinePlayBcak_mwzsubmtkview)
        view->WzrenderWithPixelBuffer(pixelBuffer, general.renderShared());
    if (frameDrawnHook)
        frameDrawnHook(pixelBuffer);
    // The close mark is acted on here, on the drawing path: the output is disabled and both flags
    // cleared once.
    if (camera->isCloseOnlinePlayBack) {
        camera->SetDisable2CVPBR();
        camera->isCloseOnlinePlayBack = false;
        camera->isInOnlinePlayBack = false;
    }
    camera->mDisplay = false;
    OnlinePlayBackShowImageView *tile = page_.play_ImgV();
    // A stop hides the picture; the first frame of a later run shows it again, but only while the
    // camera is in playback.
    if (tile && tile->showImgV()->isHidden() && camera->isInOnlinePlayBack)
        tile->showImgV()->show();
}

// ------------------------------------------------------------ pause, seek, stop

void OnlinePlayback::pause()
{
    const auto camera = page_.wzCamera();
    if (!camera || !playing_)
        return;
    PlaybackControlRecord r;
    r.command = WZ_P2P_PB_PLAY_CMD_PAUSE;
    // Each command names the record by its start, the same day-time the start was sent with.
    r.start = OnlineVideoItem::getTimeDay(playing_->startTime());
    const std::vector<uint8_t> payload = r.model();
    const uint32_t code =
        firstMarked(*camera, {WZ_P2P_PB_PLAY_CONTROL_ONLINE, WZ_P2P_PB_PLAY_CONTROL_EXT, WZ_P2P_PB_PLAY_CONTROL});
    camera->sendIOCtrl(int(code), payload.data(), int(payload.size()));
}

void OnlinePlayback::clickButton(int64_t index, bool wasSelected)
{
    OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV();
    const auto camera = page_.wzCamera();
    switch (index) {
    case 0:
        // wasSelected is the button's state before the click, and becomes isPaused_.
        if (isPlaying_) {
            pause();
            isPaused_ = wasSelected;
        } else if (bar) {
            // The bar inverts this after the block: it stays off, showing play.
            bar->pauseOrPlayBtn()->setAccessibilitySelected(true);
        }
        break;
    case 1:
        // A stop from the bar forgets the record.
        if (isPlaying_)
            stopNowDeivcePlayBackAndIsNeedToCleanList(false, true);
        break;
    case 2:
        page_.takePhoto();
        break;
    case 4:
        // Index 4 switches the page's window between maximized and normal; index 3 does nothing
        // here.
        if (QWidget *w = page_.pageView()->window())
            w->isMaximized() ? w->showNormal() : w->showMaximized();
        break;
    case 5:
        if (camera) {
            // Selected means the sound was off, so a click on a selected button turns it on: the
            // inverse of applySound's reading after the bar has flipped it.
            if (wasSelected)
                camera->ResumePlayAudio();
            else
                camera->PausePlayAudio();
        }
        break;
    default:
        break;
    }
}

void OnlinePlayback::sendSliderValue(int64_t index, float value)
{
    OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV();
    const auto camera = page_.wzCamera();
    if (index == 0) {
        // The system volume is set and the value stored for the next session.
        GetAndSetSystemVoice::setSystemVolumeValue(value);
        page_.defaults().setFloat(value, wz::keys::kOnlinePlayVoiceNumber);
    } else if (index == 1) {
        if (!isPlaying_ || !camera || !playing_) {
            // With nothing playing, the slider snaps back to its minimum.
            if (bar)
                bar->progressSlider()->setValue(bar->progressSlider()->minimum());
        } else if (value >= 1) {
            PlaybackPosRecord r;
            // The slider's value, truncated: 42.7 is sent as 42.
            r.position = uint32_t(value);
            r.start = OnlineVideoItem::getTimeDay(playing_->startTime());
            const std::vector<uint8_t> payload = r.model();
            const uint32_t code = firstMarked(*camera, {WZ_P2P_PB_POS_SET_ONLINE, WZ_P2P_PB_POS_SET});
            camera->sendIOCtrl(int(code), payload.data(), int(payload.size()));
        } else {
            // Released below 1: the recording starts again from its beginning.
            if (bar)
                bar->canNotClickPauseOrPlayBtn = true;
            canNotDoubleClickList_ = true;
            armStartTimeout();
            // Only the camera is stopped, so the video view stays in the tile for the new run; the
            // locks and time-out are set as for a start.
            camera->stopPlayback();
            isPlaying_ = false;
            isPaused_ = false;
            camera->isOnLinePlayingBack = true;
            camera->startPlayback2(OnlineVideoItem::getTimeDay(playing_->startTime()));
            applySound(camera);
        }
    }
    // Both drag marks are cleared after any value, so reports move the sliders again.
    if (bar) {
        bar->isVoiceSliderMoving = false;
        bar->isProgressSliderMoving = false;
    }
}

void OnlinePlayback::stopNowDeivcePlayBackAndIsNeedToCleanList(bool cleanList, bool forgetRecord)
{
    // The tile lets go of the camera before the camera stops and its view is detached.
    if (OnlinePlayBackShowImageView *tile = page_.play_ImgV()) {
        tile->showImgV()->hide();
        tile->setMyCam(nullptr);
    }
    if (const auto camera = page_.wzCamera()) {
        camera->stopPlayback();
        camera->isCloseOnlinePlayBack = true;
        page_.detachVideoView(camera);
        // The view has left the tile, so the next start must attach it again.
        camera->onlinePlayBackHasSetImgView = false;
    }
    if (forgetRecord)
        playing_.reset();
    isPlaying_ = false;
    isPaused_ = false;
    if (OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV()) {
        wz::online::setPicture(bar->pauseOrPlayImgV(), QStringLiteral("playPlay"));
        bar->progressSlider()->setValue(bar->progressSlider()->minimum());
        bar->playTimeLabel()->setText(QStringLiteral("00:00:00/00:00:00"));
    }
    // cleanList empties the record list as well.
    if (cleanList)
        page_.listModel().setItems({});
}

// ------------------------------------------------------------ the start's time-out

void OnlinePlayback::clearStartLocks()
{
    isDealing_ = false;
    canNotDoubleClickList_ = false;
    if (OnlinePlayBackControlBarView *bar = page_.onlinePlayBackContBarV())
        bar->canNotClickPauseOrPlayBtn = false;
    stopStartTimeout();
}

void OnlinePlayback::armStartTimeout()
{
    // Arming again replaces any earlier timer, so one time-out runs at a time.
    stopStartTimeout();
    startTimeout_ = wz::RunLoopTimer::scheduled(startTimeout(), false, [this](wz::RunLoopTimer &) {
        // Locks already cleared mean the start succeeded; a late firing does nothing.
        if (!isDealing_ && !canNotDoubleClickList_)
            return;
        // Neither a picture nor the camera's word came: as after a lost session.
        clearStartLocks();
        stopNowDeivcePlayBackAndIsNeedToCleanList(false, false);
        page_.showNoticeForWrongWithNoticeString(localizedString("设备未连接！"));
    });
}

void OnlinePlayback::stopStartTimeout()
{
    // Invalidated before being dropped, so a held timer cannot still call back.
    if (startTimeout_)
        startTimeout_->invalidate();
    startTimeout_.reset();
}
