/*
 * Starts a device double-clicked in the tree in a grid window, and keeps the page's cached
 * assignment rows (UID to window number) in step with the store. The double-click runs
 * outLineViewDoubleClick, then doubleClickToStartPlayDeviceForLiveShow: it refuses the start,
 * picks a window, clears clashing rows, and calls placeInWindow to mark and attach the camera.
 * Then, 0.3 s later, delayedStart sends the decode and live-start calls and writes the row. Each
 * table change is followed by reloadAssignments, and deletions hold the page state's lock. The
 * stop helpers end recording, talk and listen, and drop the page's talking and listening cameras
 * when their UID matches.
 */
#include "WZP2PForMac/liveview/LiveOneWindow.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveOlderPage.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"

using namespace wz::liveview;
using namespace std::chrono_literals;
namespace S = DbSchema;

// ------------------------------------------------------------------ assignment rows

void LiveOneWindow::reloadAssignments() { needLiveShowDev_Arr_ = page_.store().showAllDevicesInLiveShowView(); }

// Reads the cached rows, which trail the table until the next reload; tableHas asks the store
// itself.
bool LiveOneWindow::hasRowForUid(const QString &uid) const { return rowsHoldUid(needLiveShowDev_Arr_, uid); }

// Builds a one-pair condition, such as {dev_uid: uid}, and asks the store whether any row matches
// it.
bool LiveOneWindow::tableHas(const QString &key, const QVariant &value) const {
    return page_.store().isExistObjectInLiveShowViewForDevicesList_TableForTheCondition({{key, value}});
}

void LiveOneWindow::refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict(
    const SqlKeyValues &condition) {
    {
        // The lock covers only the delete; the reload runs after it is released.
        std::lock_guard<std::mutex> g(page_.state().lock);
        page_.store().deleteDeviceInLiveShowViewOfOurDevicesListWithDeleteConditionDict(condition);
    }
    reloadAssignments();
}

void LiveOneWindow::insertAssignmentUnlessPresent(const QString &uid, int number) {
    // The check reads the table rather than the cache, so a UID keeps its first number: with a row
    // (uid, 2), a call with 5 leaves 2.
    if (tableHas(S::dev_uid, uid)) return;
    page_.store().insertIntoInLiveShowViewDevicesListWithAnDeviceUID(uid, number);
    reloadAssignments();
}

int LiveOneWindow::windowCountOfStyle() const {
    const qint64 style = page_.defaults().integerForKey(wz::keys::kTotal_Picture_Number_Mode);
    // Any value outside 1-7, including 0 for an unset key, searches a single window.
    if (style < 1 || style > 7) return 1;
    // The OpenGL build numbers its layouts apart, and its largest style can
    // be a layout without windows: the positions are those of the widest
    // layout the style offers, the grid's own.
    const auto numbering = LiveTotalView::layoutNumbering();
    if (numbering == wz::livegrid::LayoutNumbering::squareOnly) {
        const int n = wz::livegrid::windowsPerRowOfStyle(int(style), numbering);
        // For square-only numbering, the count is the square of the windows per row: 3 per row
        // gives 9 positions.
        return n * n;
    }
    return wz::livegrid::windowsOfLayout(int(style));
}

// ------------------------------------------------------------------ double-click start

void LiveOneWindow::outLineViewDoubleClick() {
    const std::shared_ptr<DevItem> item = page_.tree().selectedItem();
    if (!item || !item->isNodeInLiveShowVC()) return;
    // The highlight is set before the start, because doubleClickToStartPlayDeviceForLiveShow reads
    // the camera from nowHighLightItem, not from the selection.
    page_.tree().setNowHighLightItem(item);
    page_.reloadTree();
    doubleClickToStartPlayDeviceForLiveShow();
}

void LiveOneWindow::doubleClickToStartPlayDeviceForLiveShow() {
    LivePageState &st = page_.state();
    if (!page_.defaults().boolForKey(wz::keys::kUserHasLogined)) {
        page_.prensentToWindowForUserLogin();
        return;
    }
    if (!st.isSupportMetal) {
        page_.showLongLongNoticeForWrongWithNoticeString(wz::shell::localizedString("当前配置不支持，请联系技术人员"));
        return;
    }
    const std::shared_ptr<DevItem> highlighted = page_.tree().nowHighLightItem();
    LiveTotalView *grid = page_.liveTotal_V();
    if (!highlighted || !grid) return;
    const QString u = highlighted->dev_uid;
    const std::shared_ptr<MyDefCamera> cam = cameraWithUid(page_.needConnectCameras(), u);
    if (!cam || u.isEmpty()) return;
    // Either marker refuses a second start while an earlier one is still pending.
    if (cam->isBeenToDouClickToLive || st.startsFromTree.contains(u)) return;
    if (cam->getConnectState() != WZ_CONNECT_STATE_LOGGED_IN) return;
    // Single mode means the grid shows one window while the control bar's layout is not 0.
    const bool singleMode = grid->pictureNumMod() == 0 && st.picturesMod != 0;
    LiveShowSingleView *selected = grid->selectLiveShowV();
    if (singleMode && selected && selected->camera() && selected->camera()->isLiveShow) return;
    if (hasRowForUid(u) && cam->isLiveShow) return;

    // A window already playing this UID ends the start. A window that holds it without pictures is
    // emptied, and its row is deleted, so the camera can be placed again below.
    for (LiveShowSingleView *w : grid->allLiveShowV_Arr()) {
        const auto shown = w->camera();
        if (!shown) continue;
        if (shown->isLiveShow && shown->uid() == u) return;
        if (shown->uid() == u) {
            if (tableHas(S::dev_uid, u))
                refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict({{S::dev_uid, u}});
            w->setCamera(nullptr);
            w->isNeedLiveShow = false;
            w->resetStatusIcons();
        }
        // The camera's own picture leaves whatever host it had.
        cam->isCloseOnlinePlay = true;
        page_.onMain([this, cam] { page_.links().removeVideoView(cam); });
        cam->isInChannelLiveShow = false;
    }

    // An empty selected window comes first. In single mode, with no single-window camera yet, the
    // start also becomes the single-window camera and takes the single-window number instead of
    // the window's position.
    if (selected && !selected->camera()) {
        int n = selected->postionIndexNum();
        if (singleMode && !st.singleLiveShowViewCam) {
            st.douClickLiveShowSingleV = selected;
            st.singleLiveShowViewCam = cam;
            n = int(st.singlOne_liveShowNum);
        }
        // Rows for this UID and for number n are both deleted, so the insert in delayedStart
        // leaves one row per UID and one per number.
        if (tableHas(S::dev_uid, cam->uid()))
            refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict({{S::dev_uid, cam->uid()}});
        if (tableHas(S::num_inLiveShowV, n))
            refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict({{S::num_inLiveShowV, n}});
        placeInWindow(cam, selected);
        // The guarded pointer drops the delayed start if the window is destroyed during the 0.3 s.
        QPointer<LiveShowSingleView> target(selected);
        page_.afterMain(300ms, [this, cam, target, n, u] {
            if (target) delayedStart(cam, target, n, u);
        });
        return;
    }
    const QList<LiveShowSingleView *> windows = grid->allLiveShowV_Arr();
    // Scans positions 0 up to the style's count. Inside the grid, the first empty window wins.
    // Past the grid's windows, the first number without a row is started with no window. For
    // example: 9 positions, 4 occupied windows and rows at 4 and 5 give number 6.
    for (int j = 0; j < windowCountOfStyle(); ++j) {
        if (j < windows.size()) {
            LiveShowSingleView *w = windows[j];
            if (w->camera()) continue;
            int n = w->postionIndexNum();
            if (singleMode && !st.singleLiveShowViewCam) {
                st.douClickLiveShowSingleV = w;
                st.singleLiveShowViewCam = cam;
                n = int(st.singlOne_liveShowNum);
            }
            if (tableHas(S::num_inLiveShowV, n))
                refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict({{S::num_inLiveShowV, n}});
            placeInWindow(cam, w);
            QPointer<LiveShowSingleView> target(w);
            page_.afterMain(300ms, [this, cam, target, n, u] {
                if (target) delayedStart(cam, target, n, u);
            });
            return;
        }
        if (!tableHas(S::num_inLiveShowV, j)) {
            // A null window makes delayedStart host the pictures in the grid's hidden placeholder.
            page_.afterMain(300ms, [this, cam, j, u] { delayedStart(cam, nullptr, j, u); });
            return;
        }
    }
}

void LiveOneWindow::placeInWindow(const std::shared_ptr<MyDefCamera> &cam, LiveShowSingleView *w) {
    // A camera on its factory password is not marked or attached here; the delayed start then
    // shows the warning and stops.
    if (LiveShowViewController::isOnFactoryPassword(cam)) return;
    LivePageState &st = page_.state();
    st.douClickToLiveCam = cam;
    cam->isBeenToDouClickToLive = true;
    // The UID goes into startsFromTree as well as the camera's own flag; this is the set the
    // refusal guard above checks.
    st.startsFromTree.insert(cam->uid());
    if (LiveOlderPage *older = page_.links().older()) older->handlers()->addToLoadingList(cam);
    w->setCamera(cam);
    QPointer<LiveShowSingleView> window(w);
    // The image view is attached on a later main-thread turn, and is skipped if the window is gone
    // by then.
    page_.onMain([this, cam, window] {
        if (window) page_.setPlayImgViewWithCameraAndSingleView(cam, window);
    });
    cam->isInChannelLiveShow = true;
}

void LiveOneWindow::delayedStart(const std::shared_ptr<MyDefCamera> &cam, LiveShowSingleView *w, int n,
                                 const QString &u) {
    if (LiveShowViewController::isOnFactoryPassword(cam)) {
        page_.showLongWarningForWrongWithNoticeString(LiveShowViewController::factoryPasswordText());
        return;
    }
    page_.makeFishDevToHighDefinitionByCheckingIfFishCamera(cam);
    // With no window, the camera is attached to the placeholder and marked in channel here,
    // because placeInWindow was never called for it.
    if (!w) {
        LiveTotalView *grid = page_.liveTotal_V();
        page_.onMain([this, cam, grid = QPointer<LiveTotalView>(grid)] {
            if (grid) page_.setPlayImgViewWithCameraAndLiveShowImgView(cam, grid->tempPlaceHolder_liveShowImgV());
        });
        cam->isInChannelLiveShow = true;
    }
    const bool hd = cam->isHighDefinition;
    // High definition asks for stream 0 and fluency for stream 1, the same codes LiveQuality
    // stores as video quality.
    page_.calls().setDecode(cam, 1);
    page_.calls().startLiveShow(cam, hd ? 0 : 1);
    cam->nowPlayIndex = n;
    cam->isLiveShow = true;
    cam->nowSingleShowViewNeedLiveShow = true;
    if (w) {
        w->isNeedLiveShow = true;
        setTheUIDLabelForTheSingleViewWithCameraUIDStr(w, cam->uid());
    }
    // The row is written under the tree's UID with the number chosen earlier; any clashing rows
    // were deleted before the delay.
    insertAssignmentUnlessPresent(u, n);
}

// ------------------------------------------------------------------ one-window helpers

void LiveOneWindow::stopLiveShowForTheCamera(const std::shared_ptr<MyDefCamera> &cam) {
    // Ends only recording, talk and listen; the live stream and the window are left untouched.
    LivePageState &st = page_.state();
    if (cam->isRecording) {
        page_.stopRecordingForTheCamera(cam);
        cam->isRecording = false;
        cam->isRecordToLiveShowRecording = false;
    }
    if (cam->isTalking) page_.calls().stopTalk(cam);
    cam->isTalking = false;
    if (sameUid(st.talkingCam, cam->uid())) st.talkingCam.reset();
    if (cam->isListening) page_.calls().stopListening(cam);
    cam->isListening = false;
    if (sameUid(st.listeningCam, cam->uid())) st.listeningCam.reset();
}

// Takes the camera down from its window in full: stream, recording, talk, listen, icons, label and
// play index. Nothing happens for a null window or an empty one.
void LiveOneWindow::stopLiveShowForOneLiveShowSingleView(LiveShowSingleView *w) {
    const auto k = w ? w->camera() : nullptr;
    if (!k) return;
    LivePageState &st = page_.state();
    // The camera leaves the live-cameras set only when its pictures are not arriving.
    if (!k->isNowLiveShow) {
        CameraQmrSet &live = page_.store().LiveShowCameras_QmrSet();
        if (auto same = cameraWithUid(live, k->uid())) live.removeObjectForItemArrayObject(same);
    }
    k->isCloseOnlinePlay = true;
    k->manualCloseLiveShow = true;
    page_.onMain([this, k] { page_.links().removeVideoView(k); });
    k->isInChannelLiveShow = false;
    page_.calls().stopLiveShow(k);
    k->isLiveShow = false;
    k->isNowLiveShow = false;
    w->devUIDLabel()->setText(wz::shell::localizedString("无视频"));
    w->setShowLabelWithStr(QString(), QString());
    if (k->isRecording) page_.stopRecordingForTheCamera(k);
    k->isRecording = false;
    k->isRecordToLiveShowRecording = false;
    k->isNeedToKeepCameraToRecordVideo = false;
    w->recordImgV()->setImageNamed(QStringLiteral("videoRec_nor"));
    if (k->isTalking) page_.calls().stopTalk(k);
    if (sameUid(st.talkingCam, k->uid())) st.talkingCam.reset();
    k->isTalking = false;
    w->micPhoneImgV()->setImageNamed(QStringLiteral("talk_nor"));
    w->alertImgV()->setImageNamed(QStringLiteral("alarm_nor"));
    if (k->isListening) page_.calls().stopListening(k);
    if (sameUid(st.listeningCam, k->uid())) st.listeningCam.reset();
    k->isListening = false;
    w->monitorImgV()->setImageNamed(QStringLiteral("voiceClose_nor"));
    page_.checkAndRefrenshTheViewsOfBarV();
    // An empty QVariant marks the camera as shown in no window.
    k->nowPlayIndex = QVariant();
    k->isChangeQuality = false;
    CameraQmrSet &switching = st.changeQuality_Arr_QmrSet;
    // The set may hold a different object with the same UID, so that object's switch flags are
    // cleared as well.
    if (auto same = cameraWithUid(switching, k->uid())) {
        switching.removeObjectForItemArrayObject(same);
        same->isChangeQuality = false;
        same->isConnecting_ChangeQuality = false;
    }
}

// Re-applies a window's talk, listen, alarm and record state once its live show starts. Nothing
// happens for an empty window or when the page is not shown.
void LiveOneWindow::dealWhenStartLiveshowForLiveShowSingleViewWithDoubleClickCameraUID(LiveShowSingleView *w,
                                                                                     const QString &v) {
    const auto k = w ? w->camera() : nullptr;
    if (!k || !page_.state().isInLiewShowVC) return;
    LivePageState &st = page_.state();
    // Talk restarts only when the page has no talking camera and the window's camera is not the
    // one just double-clicked.
    if (!st.talkingCam && k->isTalking && k->uid() != v) {
        page_.calls().startTalk(k);
        k->isTalking = true;
    }
    if (k->isTalking) w->micPhoneImgV()->setImageNamed(QStringLiteral("talk_Sel"));
    if (k->isListening) {
        // Listening paused for a recording is resumed. If a local or online playback ran
        // meanwhile, listening is stopped and restarted 100 ms later, and both playback flags are
        // cleared.
        if (k->isPauseAudioWhenLeaveLiveShowIsRecording) {
            page_.calls().resumeAudio(k);
            k->isPauseAudioWhenLeaveLiveShowIsRecording = false;
            GeneralSetsSingleClass &general = GeneralSetsSingleClass::shareGeneralSetsSingleClass();
            if (general.hasLocalVideoPlayBack() || general.hasOnlineVideoPlayBack()) {
                page_.calls().stopListening(k);
                QPointer<LiveShowSingleView> window(w);
                page_.afterMain(100ms, [this, window] {
                    if (window && window->camera()) page_.calls().startListening(window->camera());
                });
                general.setHasLocalVideoPlayBack(false);
                general.setHasOnlineVideoPlayBack(false);
            }
        } else {
            page_.calls().startListening(k);
        }
        w->monitorImgV()->setImageNamed(QStringLiteral("voiceClose_sel"));
    }
    // The alarm icon is set only when the admin-login check on the camera returns false.
    if (k->isDeviceAlarmMessageState && !k->getIfNowUserIsAdminNeedStateLogin(true))
        w->alertImgV()->setImageNamed(QStringLiteral("alarm_isAlarm"));
    if (k->isRecording) w->recordImgV()->setImageNamed(QStringLiteral("videoRec_sel"));
}

void LiveOneWindow::setTheUIDLabelForTheSingleViewWithCameraUIDStr(LiveShowSingleView *w, const QString &v) {
    if (!w) return;
    // Only the first device node with this UID is used. A non-empty name is written; an empty name
    // falls through to the camera's UID, or to the no-video text when the window is empty.
    for (const auto &node : page_.allDeviceListArr()) {
        if (node->dev_uid != v) continue;
        if (!node->dev_name.isEmpty()) {
            w->devUIDLabel()->setText(node->dev_name);
            return;
        }
        break;
    }
    if (const auto cam = w->camera()) {
        w->devUIDLabel()->setText(cam->uid());
    } else {
        w->devUIDLabel()->setText(wz::shell::localizedString("无视频"));
        w->setShowLabelWithStr(QString(), QString());
    }
}
