/*
 * Reacts to camera connection states on the live page. handleSessionState routes each state to a
 * handler; most run only while the page is shown, but login is always handled. Offline,
 * wrong-password and session-lost handling clear the camera's recording, talk and listen state and
 * usually mark its window isNeedLiveShow. A later login then finds those marked windows, or the
 * stored window assignments, and restarts the stream through startWindowWithCamera. The handlers
 * share the page state's camera sets, the store's live set and the page's needConnectCameras set.
 */
#include "WZP2PForMac/liveview/LiveSessionStates.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

using namespace wz::liveview;
using namespace std::chrono_literals;

namespace {

// Returns false for a null camera, so callers can pass a window's camera without checking it
// first.
bool loggedIn(const std::shared_ptr<MyDefCamera> &c) {
    return c && c->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN;
}

}  // namespace

// Only the six listed states do anything; login is handled even when the page is not shown, so
// one-key assignment and the online flag stay current.
void LiveSessionStates::handleSessionState(const std::shared_ptr<MyDefCamera> &c, int state) {
    const bool shown = page_.state().isInLiewShowVC;
    switch (state) {
    case WZ_CONNECT_STATE_NO_SERVER:
    case WZ_CONNECT_STATE_CONNECT_FAILED:
        if (shown) page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(c->uid(), state);
        break;
    case WZ_CONNECT_STATE_OFFLINE:
        // A quality switch whose reconnect ends before the live start ends here.
        if (c->isConnecting_ChangeQuality) {
            CameraQmrSet &switching = page_.state().changeQuality_Arr_QmrSet;
            if (setHolds(switching, c.get())) {
                switching.removeObjectForItemArrayObject(c);
                c->isChangeQuality = false;
            }
            c->isConnecting_ChangeQuality = false;
        }
        if (shown) dealDisconnectWithCamera(c);
        break;
    case WZ_CONNECT_STATE_CONNECTING:
        // Marks a camera in the middle of a quality switch as reconnecting, so that an OFFLINE
        // arriving before the live start can finish or cancel the switch.
        if (c->isChangeQuality) c->isConnecting_ChangeQuality = true;
        if (shown) dealConnectingWithCamera(c);
        break;
    case WZ_CONNECT_STATE_WRONG_PASSWORD:
        if (shown) dealWrongPasswordWithCamera(c);
        break;
    case WZ_CONNECT_STATE_LOGGED_IN:
        dealLoginedWithConnectCamera(c, WZ_CONNECT_STATE_LOGGED_IN);
        break;
    case WZ_CONNECT_STATE_SESSION_LOST:
        if (shown) dealChannelStreamErrorWithCamera(c);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ words

void LiveSessionStates::releaseTalkAndListen(const std::shared_ptr<MyDefCamera> &c) {
    // The page's shared talking and listening cameras are cleared only if they match this camera's
    // uid; the camera's own flags are always cleared.
    LivePageState &st = page_.state();
    if (sameUid(st.talkingCam, c->uid())) st.talkingCam.reset();
    c->isTalking = false;
    if (sameUid(st.listeningCam, c->uid())) st.listeningCam.reset();
    c->isListening = false;
}

// Sets the record icon back to normal and rechecks the window's talk and monitor icons.
void LiveSessionStates::refreshRecordState(LiveShowSingleView *w) {
    if (!w) return;
    w->recordImgV()->setImageNamed(QStringLiteral("videoRec_nor"));
    w->checkStatusOfItemTalkAndMonitor();
}

// Detaches the camera, reloads the tree, shows the no-video label, hides the picture and resets
// the status icons; the bar is refreshed last, so it reads the now-empty window.
void LiveSessionStates::emptyWindow(LiveShowSingleView *w) {
    if (!w) return;
    w->setCamera(nullptr);
    page_.reloadTree();
    w->devUIDLabel()->setText(wz::shell::localizedString("无视频"));
    w->setShowLabelWithStr(QString(), QString());
    w->liveShowImgV()->hide();
    w->resetStatusIcons();
    page_.checkAndRefrenshTheViewsOfBarV();
}

// ------------------------------------------------------------------ offline

void LiveSessionStates::dealDisconnectWithCamera(const std::shared_ptr<MyDefCamera> &c) {
    // The manual-close flag is read before anything else and cleared only in the manual branch
    // below. For a manual close, the camera leaves the store's live set and its window is emptied.
    // Otherwise a live camera has decoding turned off and its window is kept marked for a restart.
    const bool byHand = c->manualCloseLiveShow;
    page_.calls().stopLiveShow(c);
    CameraQmrSet &live = page_.store().LiveShowCameras_QmrSet();
    if (byHand && setHolds(live, c.get())) live.removeObjectForItemArrayObject(c);
    LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid());
    if (setHolds(page_.needConnectCameras(), c.get())) {
        c->isOnLine = false;
        if (byHand) {
            c->isCloseOnlinePlay = true;
            page_.links().removeVideoView(c);
            c->isInChannelLiveShow = false;
            c->isLiveShow = false;
            c->isNowLiveShow = false;
            if (c->isRecording) {
                page_.stopRecordingForTheCamera(c);
                c->isRecordToLiveShowRecording = false;
                c->isNeedToKeepCameraToRecordVideo = false;
            }
            c->isRecording = false;
            releaseTalkAndListen(c);
            c->manualCloseLiveShow = false;
        } else if (c->isLiveShow) {
            page_.calls().setDecode(c, 0);
            c->isNowLiveShow = false;
            if (c->isRecording) {
                page_.stopRecordingForTheCamera(c);
                // Set true on an unplanned loss (false on a manual close), marking the recording
                // as one to keep across reconnects.
                c->isNeedToKeepCameraToRecordVideo = true;
            }
            c->isRecording = false;
            c->isCloseOnlinePlay = true;
        }
        if (w) {
            const auto d = w->camera();
            if (byHand) {
                w->isNeedLiveShow = false;
                if (d) d->nowSingleShowViewNeedLiveShow = false;
                emptyWindow(w);
            } else {
                // Kept for the restart after the next login.
                w->isNeedLiveShow = true;
                if (d) {
                    d->nowSingleShowViewNeedLiveShow = true;
                    d->isCloseOnlinePlay = true;
                }
            }
        }
    }
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(c->uid(), WZ_CONNECT_STATE_OFFLINE);
    CameraQmrSet &asked = page_.state().needDisconnectDevices_Arr_QmrSet;
    // The disconnect notice is removed 500 ms after the set of cameras asked to disconnect becomes
    // empty.
    asked.removeObjectForItemArrayObject(c);
    if (asked.count() == 0) {
        page_.afterMain(500ms, [this] { page_.deviceMenu().removeDisconnectNotice(); });
    }
    refreshRecordState(windowOfUid(page_.liveTotal_V(), c->uid()));
}

// ------------------------------------------------------------------ connecting, refused

void LiveSessionStates::dealConnectingWithCamera(const std::shared_ptr<MyDefCamera> &c) {
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(c->uid(), WZ_CONNECT_STATE_CONNECTING);
    refreshRecordState(windowOfUid(page_.liveTotal_V(), c->uid()));
}

// Shared by the wrong-password handling for both the reporting camera and its window's camera.
void LiveSessionStates::refusedCamera(const std::shared_ptr<MyDefCamera> &c) {
    if (c->isRecording) {
        page_.stopRecordingForTheCamera(c);
        c->isNeedToKeepCameraToRecordVideo = false;
    }
    c->isRecording = false;
    releaseTalkAndListen(c);
    c->isNowLiveShow = false;
    // Connected again after the camera's own retry interval, not at once: a
    // camera that keeps refusing must not be asked in a tight loop.
    std::weak_ptr<MyDefCamera> weak = c;
    // The delay is at least 1 s, so an interval of 0 still waits a second. The weak pointer keeps
    // the step from holding the camera alive, and the reconnect happens only if the camera is
    // still refused.
    page_.afterMain(std::chrono::seconds(std::max(1, c->reconnectInterval())), [this, weak] {
        auto cam = weak.lock();
        if (cam && cam->getConnectState() == WZ_CONNECT_STATE_WRONG_PASSWORD) page_.calls().connect(cam);
    });
}

void LiveSessionStates::dealWrongPasswordWithCamera(const std::shared_ptr<MyDefCamera> &c) {
    if (setHolds(page_.needConnectCameras(), c.get())) refusedCamera(c);
    if (LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid())) {
        const auto d = w->camera();
        // A window showing a different camera object is treated as refused too.
        if (d && d != c) refusedCamera(d);
        w->isNeedLiveShow = true;
        if (d) d->nowSingleShowViewNeedLiveShow = true;
        page_.reloadTree();
        w->resetStatusIcons();
        page_.checkAndRefrenshTheViewsOfBarV();
    }
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(c->uid(), WZ_CONNECT_STATE_WRONG_PASSWORD);
    refreshRecordState(windowOfUid(page_.liveTotal_V(), c->uid()));
}

// ------------------------------------------------------------------ logged in

void LiveSessionStates::dealLoginedWithConnectCamera(const std::shared_ptr<MyDefCamera> &c, int) {
    LivePageState &st = page_.state();
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(c->uid(), WZ_CONNECT_STATE_LOGGED_IN);
    LiveTotalView *grid = page_.liveTotal_V();
    if (setHolds(page_.needConnectCameras(), c.get())) {
        c->isOnLine = true;
        // A one-key-added camera with no assignment row gets the lowest free position. For
        // example, with positions 0 and 1 assigned it is stored at 2. If every position is taken,
        // nothing is stored.
        if (c->isOneKeyAdded && st.isSupportMetal && grid && !page_.oneWindow().hasRowForUid(c->uid())) {
            // A one-key-added camera takes the first free position of the layout.
            for (int i = 0; i < grid->getNowTotalNumberOfPictures(); ++i) {
                if (page_.oneWindow().tableHas(DbSchema::num_inLiveShowV, i)) continue;
                page_.store().insertIntoInLiveShowViewDevicesListWithAnDeviceUID(c->uid(), i);
                page_.oneWindow().reloadAssignments();
                break;
            }
        }
        // Cleared even when no position was assigned, so a later login does not place the camera
        // again.
        c->isOneKeyAdded = false;
    }
    page_.reloadTree();
    if (!grid) return;
    for (LiveShowSingleView *w : grid->allLiveShowV_Arr()) {
        // Without video support no window is started, so the loop stops at once.
        if (!st.isSupportMetal) return;
        // A window already waiting for a restart handles only this camera's uid, and only the
        // first match is started. It starts only if the camera still has an assignment row and is
        // logged in.
        if (w->isNeedLiveShow) {
            const auto d = w->camera();
            if (!sameUid(d, c->uid())) continue;
            if (page_.oneWindow().hasRowForUid(d->uid()) && loggedIn(d)) startWindowWithCamera(w, d);
            return;
        }
        const int p = w->postionIndexNum();
        // Positions beyond the current layout's picture count are ignored.
        if (p >= grid->getNowTotalNumberOfPictures()) continue;
        for (const QVariantMap &row : page_.needLiveShowDev_Arr()) {
            if (row.value(DbSchema::dev_uid).toString() != c->uid() || row.value(DbSchema::num_inLiveShowV).toInt() != p)
                continue;
            w->isNeedLiveShow = true;
            // In single-window mode window 0 keeps the camera shown alone.
            const bool alone = grid->douClickOneLiveSingleV() && st.singleLiveShowViewCam &&
                               setHolds(page_.needConnectCameras(), st.singleLiveShowViewCam.get());
            const auto cam = alone ? st.singleLiveShowViewCam : c;
            w->setCamera(cam);
            if (loggedIn(cam)) startWindowWithCamera(w, cam);
            break;
        }
    }
}

void LiveSessionStates::startWindowWithCamera(LiveShowSingleView *w, const std::shared_ptr<MyDefCamera> &d) {
    // A camera still on its factory password gets only a notice label; no stream is started.
    if (LiveShowViewController::isOnFactoryPassword(d)) {
        w->setShowLabelWithStr(LiveShowViewController::factoryPasswordText(), d->uid());
        return;
    }
    const int stream = page_.starter().streamAfterFishRule(d);
    d->nowPlayIndex = w->postionIndexNum();
    QPointer<LiveShowSingleView> window(w);
    // The outer step turns decoding on and starts the stream. The inner step is queued from within
    // it, so the picture view is attached on a later turn. The QPointer drops that step if the
    // window is gone by then.
    page_.onMain([this, d, window, stream] {
        page_.onMain([this, d, window] {
            if (window) page_.setPlayImgViewWithCameraAndSingleView(d, window);
        });
        d->isInChannelLiveShow = true;
        page_.calls().setDecode(d, 1);
        page_.calls().startLiveShow(d, stream);
    });
}

// ------------------------------------------------------------------ session lost

void LiveSessionStates::lostWhilePlaying(const std::shared_ptr<MyDefCamera> &c) {
    // Stops the stream and decoding, keeps the recording for later, releases talk and listen, then
    // reconnects at once.
    page_.calls().stopLiveShow(c);
    page_.calls().setDecode(c, 0);
    if (c->isRecording) {
        page_.stopRecordingForTheCamera(c);
        c->isNeedToKeepCameraToRecordVideo = true;
    }
    c->isRecording = false;
    releaseTalkAndListen(c);
    page_.calls().connect(c);
}

void LiveSessionStates::dealChannelStreamErrorWithCamera(const std::shared_ptr<MyDefCamera> &c) {
    page_.calls().stopLiveShow(c);
    if (setHolds(page_.needConnectCameras(), c.get())) {
        if (c->isLiveShow) lostWhilePlaying(c);
        c->isNowLiveShow = false;
        if (LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid())) {
            const auto d = w->camera();
            // The window's own camera object, when it is a different live one, is torn down and
            // reconnected the same way.
            if (d && d != c && d->isLiveShow) lostWhilePlaying(d);
            if (d) {
                d->isNowLiveShow = false;
                d->nowSingleShowViewNeedLiveShow = true;
            }
            w->isNeedLiveShow = true;
        }
    }
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(c->uid(), WZ_CONNECT_STATE_SESSION_LOST);
    refreshRecordState(windowOfUid(page_.liveTotal_V(), c->uid()));
}
