/*
 * Starts live video in the grid's windows from the page's assignment rows, and handles the
 * page-wide camera switches around it. A start is deferred 50 ms; the scan then matches each row's
 * connected camera to one window. Non-zero styles go through startChosenWindow, which issues the
 * decode and stream calls at once and queues video placement 300 ms later, while style 0 defers
 * the whole start to startAloneLater. Each widget touch after a delay goes through a QPointer, so
 * a window destroyed in the meantime is skipped. Each stream start first applies the fish-eye
 * rule, which can force high definition and rewrite the stored quality.
 */
#include "WZP2PForMac/liveview/LiveWindowsStarter.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"
#include "platform/foundation/UserDefaults.h"

using namespace wz::liveview;
using namespace std::chrono_literals;

namespace {

// A null camera counts as not logged in.
bool loggedIn(const std::shared_ptr<MyDefCamera> &c) {
    return c && c->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN;
}

}  // namespace

void LiveWindowsStarter::startPlayWithLittleDelayZeroPointZeroFiveSecWithPictureNumStyle(int style) {
    // The scan runs on the main thread: it only reads the page's lists and
    // queues camera calls, which go to each camera's own queue.
    page_.afterMain(50ms, [this, style] { startPlayLiveShowForAllDevicesWithPictureNumStyle(style); });
}

void LiveWindowsStarter::startPlayLiveShowForAllDevicesWithPictureNumStyle(int style) {
    LiveTotalView *grid = page_.liveTotal_V();
    if (!grid) return;
    // With this setting on, a window numbered at or past the current layout's count ends a row's
    // search. This works because the grid lists its windows by ascending number.
    const bool stopAtLayoutEnd = GeneralSetsSingleClass::shareGeneralSetsSingleClass().needStopLiveShowWhenDoubleClick();
    const SqlRows rows = page_.needLiveShowDev_Arr();
    const QList<LiveShowSingleView *> windows = grid->allLiveShowV_Arr();
    for (const QVariantMap &row : rows) {
        const std::shared_ptr<MyDefCamera> c =
            cameraWithUid(page_.needConnectCameras(), row.value(DbSchema::dev_uid).toString());
        // Rows whose UID has no connected camera are skipped.
        if (!c) continue;
        const int n = row.value(DbSchema::num_inLiveShowV).toInt();
        for (LiveShowSingleView *w : windows) {
            const int p = w->postionIndexNum();
            if (stopAtLayoutEnd && p >= grid->getNowTotalNumberOfPictures()) break;
            // Normally only the window with the row's number qualifies; while a camera is shown
            // alone, any window does.
            if (p != n && !page_.state().singleLiveShowViewCam) continue;
            const std::shared_ptr<MyDefCamera> shown = w->camera();
            // A window is passed over if its camera is live but not showing now, or if it shows
            // another UID. An empty window, or one already on the same UID, takes the row, and the
            // break gives each row at most one window: for a row numbered 3, window 3 takes it
            // when empty or on that UID.
            if (shown && shown->isLiveShow && !shown->isNowLiveShow) continue;
            if (shown && shown->uid() != c->uid()) continue;
            startChosenWindow(w, c, n, style);
            break;
        }
    }
    // The bar is refreshed once, after all rows have been handled.
    page_.onMain([this] { page_.checkAndRefrenshTheViewsOfBarV(); });
}

void LiveWindowsStarter::startChosenWindow(LiveShowSingleView *w, const std::shared_ptr<MyDefCamera> &c, int n,
                                           int style) {
    LivePageState &st = page_.state();
    QPointer<LiveShowSingleView> window(w);
    // A non-zero style needs Metal support, a logged-in camera and the window with exactly the
    // row's number, even when the scan let any window through.
    if (style != 0) {
        if (!st.isSupportMetal || !loggedIn(c) || w->postionIndexNum() != n) return;
        const std::shared_ptr<MyDefCamera> old = w->camera();
        // The window shows this UID only (another one was skipped): a camera
        // on its factory password is never started, whichever object it is.
        if (LiveShowViewController::isOnFactoryPassword(c)) {
            w->setShowLabelWithStr(LiveShowViewController::factoryPasswordText(), c->uid());
            return;
        }
        // After 300 ms the camera is marked as in a channel. Its video view is refitted only if it
        // already sits inside this window's image view, using the video's current width, height
        // and auto-size flag. setPlayImgViewWithCameraAndSingleView then runs on the main thread.
        page_.afterMain(300ms, [this, c, window] {
            if (!window) return;
            c->isInChannelLiveShow = true;
            if (WzSubMTKView *view = page_.links().videoViewOf(*c)) {
                if (view->parentWidget() == window->liveShowImgV())
                    LiveShowSingleView::placeVideoView(
                        view, window->liveShowImgV(),
                        WzVideoFitFrame(window->liveShowImgV()->size(), int(c->u32VideoWidth.load()),
                                        int(c->u32VideoHeight.load()), c->isAutoSizeModel));
            }
            page_.onMain([this, c, window] {
                if (window) page_.setPlayImgViewWithCameraAndSingleView(c, window);
            });
        });
        // This is computed even when no stream is started, so the fish-eye rule still runs and can
        // update the stored quality.
        const int stream = streamAfterFishRule(c);
        // A stream stopped a moment ago still counts as showing pictures
        // until its stop reply comes; it is started again all the same.
        if (!c->isLiveShow) {
            page_.calls().setDecode(c, 1);
            page_.calls().startLiveShow(c, stream);
        }
        // The old camera is flagged before the window takes the new one, because after setCamera
        // the window no longer refers to it.
        w->isNeedLiveShow = true;
        if (old) old->nowSingleShowViewNeedLiveShow = true;
        w->setCamera(c);
        page_.onMain([this, c, window] {
            if (!window) return;
            // The UID label is set only when the window's camera is already live; the double-click
            // handling receives the UID either way.
            if (auto shown = window->camera(); shown && shown->isLiveShow)
                page_.setTheUIDLabelForTheSingleViewWithCameraUIDStr(window, c->uid());
            page_.dealWhenStartLiveshowForLiveShowSingleViewWithDoubleClickCameraUID(window, c->uid());
            page_.checkAndRefrenshTheViewsOfBarV();
        });
        return;
    }
    // One window: the camera shown alone, else the row's.
    const std::shared_ptr<MyDefCamera> alone = st.singleLiveShowViewCam ? st.singleLiveShowViewCam : c;
    if (!st.isSupportMetal || !loggedIn(alone)) return;
    // Here the 0.3 s wait covers the whole start, including the factory-password check.
    page_.afterMain(300ms, [this, window, alone] {
        if (window) startAloneLater(window, alone);
    });
}

void LiveWindowsStarter::startAloneLater(LiveShowSingleView *w, const std::shared_ptr<MyDefCamera> &c) {
    const std::shared_ptr<MyDefCamera> old = w->camera();
    // A camera on its factory password only gets the notice; no stream or window change follows.
    if (LiveShowViewController::isOnFactoryPassword(c)) {
        w->setShowLabelWithStr(LiveShowViewController::factoryPasswordText(), c->uid());
        return;
    }
    QPointer<LiveShowSingleView> window(w);
    page_.onMain([this, c, window] {
        if (window) page_.setPlayImgViewWithCameraAndSingleView(c, window);
    });
    c->isInChannelLiveShow = true;
    // Unlike the multi-window path, the stream is started even if the camera is already live.
    startCameraStream(c);
    w->isNeedLiveShow = true;
    // The camera shown alone is flagged itself; otherwise the window's previous camera is flagged.
    if (page_.state().singleLiveShowViewCam == c) c->nowSingleShowViewNeedLiveShow = true;
    else if (old) old->nowSingleShowViewNeedLiveShow = true;
    w->setCamera(c);
    page_.onMain([this, c, window] {
        if (!window) return;
        if (auto shown = window->camera(); shown && shown->isLiveShow)
            page_.setTheUIDLabelForTheSingleViewWithCameraUIDStr(window, c->uid());
        // An empty UID is passed here, whereas the multi-window path passes the camera's UID.
        page_.dealWhenStartLiveshowForLiveShowSingleViewWithDoubleClickCameraUID(window, QString());
        page_.checkAndRefrenshTheViewsOfBarV();
    });
}

void LiveWindowsStarter::stopOrStartGetDataDecodeForCamerasIsDecode(bool decode,
                                                                    const std::shared_ptr<MyDefCamera> &except) {
    // The except camera is matched by UID, not by object, and cameras not logged in get no call. A
    // decode of true sends 1, false sends 0.
    for (const auto &cam : page_.needConnectCameras().snapshot()) {
        if (except && cam->uid() == except->uid()) continue;
        if (loggedIn(cam)) page_.calls().setDecode(cam, decode ? 1 : 0);
    }
}

void LiveWindowsStarter::stopAllCamerasTalkListening() {
    LivePageState &st = page_.state();
    const QList<std::shared_ptr<MyDefCamera>> cameras = page_.needConnectCameras().snapshot();
    for (const auto &cam : cameras) {
        // Only cameras named in the assignment rows are touched.
        if (rowsHoldUid(page_.needLiveShowDev_Arr(), cam->uid())) {
            if (cam->isTalking) {
                page_.calls().stopTalk(cam);
                cam->isTalking = false;
                if (sameUid(st.talkingCam, cam->uid())) st.talkingCam.reset();
            }
            if (cam->isListening) {
                // A recording camera keeps listening: its audio is paused and flagged instead of
                // stopped.
                if (cam->isRecording) {
                    page_.calls().pauseAudio(cam);
                    cam->isPauseAudioWhenLeaveLiveShowIsRecording = true;
                } else {
                    page_.calls().stopListening(cam);
                    cam->isListening = false;
                    if (sameUid(st.listeningCam, cam->uid())) st.listeningCam.reset();
                }
            }
        }
    }
    // With no connected cameras, or no grid, the windows' labels are left as they are.
    if (cameras.isEmpty() || !page_.liveTotal_V()) return;
    for (LiveShowSingleView *w : page_.liveTotal_V()->allLiveShowV_Arr()) {
        const auto shown = w->camera();
        // A window without a live stream gets the localized title and an empty notice; every
        // window has its status icons reset.
        if (!shown || !shown->isLiveShow) {
            w->devUIDLabel()->setText(wz::shell::localizedString("无视频"));
            w->setShowLabelWithStr(QString(), QString());
        }
        w->resetStatusIcons();
    }
}

void LiveWindowsStarter::makeFishDevToHighDefinitionByCheckingIfFishCamera(const std::shared_ptr<MyDefCamera> &camera) {
    // Only cameras whose fish-eye flag is set in the defaults under their UID are changed; any
    // other camera keeps its isHighDefinition.
    if (!camera || !page_.defaults().boolForKey(MyDefCamera::fishDeviceKey(camera->uid()))) return;
    for (const auto &item : page_.allDeviceListArr()) {
        if (item->dev_uid != camera->uid()) continue;
        // Quality "1" is rewritten to "0". The row is read before and after the change, so the
        // store finds it by the old values and writes the new ones. The list of cameras to connect
        // is edited only if the main edit succeeded.
        if (item->video_quality == QLatin1String("1")) {
            const QVariantMap condition = item->rowValues();
            item->video_quality = QStringLiteral("0");
            const QVariantMap change = item->rowValues();
            if (page_.store().editTheInfosOfSelectedDevItemWithChangeDict(change, condition))
                page_.store().editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict(change, condition);
        }
        // Only the first item with that UID is considered.
        break;
    }
    // Set for every fish-eye camera, whatever the stored quality was.
    camera->isHighDefinition = true;
}

// A fish-eye camera always gets stream 0. Any other camera gets 0 only if it is already marked
// high definition, and 1 otherwise.
int LiveWindowsStarter::streamAfterFishRule(const std::shared_ptr<MyDefCamera> &camera) {
    makeFishDevToHighDefinitionByCheckingIfFishCamera(camera);
    return camera->isHighDefinition ? 0 : 1;
}

void LiveWindowsStarter::startCameraStream(const std::shared_ptr<MyDefCamera> &camera) {
    // The order matters: first the fish-eye rule, then decoding on, then the stream.
    const int stream = streamAfterFishRule(camera);
    page_.calls().setDecode(camera, 1);
    page_.calls().startLiveShow(camera, stream);
}
