/*
 * Routes a camera's command replies and play-state reports on the live page to handlers that
 * update camera flags, windows and the tree. handleReply chooses by command and handlePlayState by
 * state; recording-file states go on to LiveRecording::recordingFileEnded. A UID can have two
 * camera objects: the one in the page's need-connect set and the one a grid window holds, and the
 * handlers update each. Shared marks (talking, listening and double-clicked camera, starts from
 * the tree) live in page_.state(). Window changes are often deferred with onMain behind a
 * QPointer, so a window closed meanwhile is skipped.
 */
#include "WZP2PForMac/liveview/LiveReplies.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "base/ByteStream.h"


using namespace wz::liveview;

namespace {

constexpr int kStartReplyRead = 12;  // codec byte, width at 4, height at 8
// Each side of a start reply must lie in 1 to 4999.
constexpr uint32_t kMaxSide = 4999;

}  // namespace

LiveReplies::StartReply LiveReplies::parseStartReply(const QByteArray &payload, int size, int status) {
    StartReply r;
    // A negative status, or fewer than 12 bytes by either the declared size or the real payload,
    // returns good false and no size.
    if (status < 0 || size < kStartReplyRead || payload.size() < kStartReplyRead) return r;
    const auto *b = reinterpret_cast<const uint8_t *>(payload.constData());
    // Codec byte 5 marks H.265; any other value is treated as H.264.
    r.h265 = b[0] == 5;
    r.width = wz::rl32(b + 4);
    r.height = wz::rl32(b + 8);
    // Example: 1920 by 1080 is good; a side of 0 or 5000 makes the whole reply bad.
    r.good = r.width >= 1 && r.width <= kMaxSide && r.height >= 1 && r.height <= kMaxSide;
    return r;
}

void LiveReplies::handleReply(const std::shared_ptr<MyDefCamera> &c, int command, const QByteArray &payload, int size,
                              int status, bool isGoke) {
    // While the page is not shown, stop-live, set-stream and alarm replies are dropped; start-live
    // and password replies are always handled.
    const bool shown = page_.state().isInLiewShowVC;
    switch (uint32_t(command)) {
    case WZ_P2P_START_LIVE:
        dealStartLiveResponseWithCamera(c, payload, size, status, isGoke);
        break;
    case WZ_P2P_STOP_LIVE:
        if (shown) dealStopLiveResponseWithCamera(c, status);
        break;
    case WZ_P2P_SET_USER_PARAM_EXT:
    case WZ_P2P_SET_USER_PARAM:
        // Applied to the camera that answers, shown or not.
        page_.dialogs().changePasswordReply(c, size, status);
        break;
    case WZ_P2P_SET_VIDEO_PARAM_EXT:
        if (shown) dealSetStreamWithCamera(c, status);
        break;
    case LiveReplies::kAlarmEvent:
        if (shown) page_.dealAlarmEventWithData(payload, c);
        break;
    default:
        break;
    }
}

void LiveReplies::handlePlayState(const std::shared_ptr<MyDefCamera> &c, int state, int width, int height,
                                  const QString &recordingPath) {
    switch (state) {
    case WZ_PLAY_STATE_PICTURE_SIZE:
        // Picture size, first picture and decoder errors are ignored while the camera plays back
        // online, since they do not belong to live video.
        if (!c->isOnLinePlayingBack) dealPictureSizeWithCamera(c, width, height);
        break;
    case WZ_PLAY_STATE_PLAYING:
        if (!c->isOnLinePlayingBack) dealPlayStateStartWithCamera(c);
        break;
    case WZ_PLAY_STATE_H264_DECODER_ERROR:
    case WZ_PLAY_STATE_DECODER_ERROR:
        if (!c->isOnLinePlayingBack) dealInitFailedWithCamera(c);
        break;
    case WZ_PLAY_STATE_RECORD_FAILED: {
        // A segment stopped earlier may fail at its end while the next one
        // runs: only a failure of the running one ends the recording.
        const bool running = recordingPath.isEmpty() || recordingPath == c->tempRecordPath;
        // The file is decided first; dealRecordErrorWithCamera afterwards only stops the camera
        // and clears the marks.
        page_.recording().recordingFileEnded(c, recordingPath, true);
        if (running) dealRecordErrorWithCamera(c);
        break;
    }
    case WZ_PLAY_STATE_RECORD_DONE:
        // A normal end: the segment is decided and no notice is shown.
        page_.recording().recordingFileEnded(c, recordingPath, false);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ shared steps

void LiveReplies::stopStream(const std::shared_ptr<MyDefCamera> &c) {
    page_.calls().stopLiveShow(c);
    // Decoding is switched off along with the stream.
    page_.calls().setDecode(c, 0);
    c->isLiveShow = false;
    c->isNowLiveShow = false;
    // Recording tied to the live show ends with it; other recording marks stay.
    if (c->isRecordToLiveShowRecording) {
        c->isRecordToLiveShowRecording = false;
        c->isRecording = false;
    }
}

void LiveReplies::resetWindow(LiveShowSingleView *w) {
    if (!w) return;
    const auto d = w->camera();
    // Marked before the window drops it, while w->camera() is still reachable.
    if (d) d->isCloseOnlinePlay = true;
    w->recordImgV()->setImageNamed(QStringLiteral("videoRec_nor"));
    w->alertImgV()->setImageNamed(QStringLiteral("alarm_nor"));
    w->checkStatusOfItemTalkAndMonitor();
    // The label gets the fixed no-video text and the picture is hidden until a new start.
    w->devUIDLabel()->setText(wz::shell::localizedString("无视频"));
    w->setShowLabelWithStr(QString(), QString());
    w->liveShowImgV()->hide();
    if (d) {
        d->hasHiddenLiveShowImgV = true;
        d->isLiveShow = false;
        d->isNowLiveShow = false;
        d->isDeviceAlarmMessageState = false;
    }
    // Detached last, after its flags are set through d.
    w->setCamera(nullptr);
    w->isNeedLiveShow = false;
}

void LiveReplies::forgetFailedStart(const std::shared_ptr<MyDefCamera> &c, bool dropDoubleClickRow) {
    LivePageState &st = page_.state();
    const SqlKeyValues row{{DbSchema::dev_uid, c->uid()}};
    // Read before the marks are cleared below.
    const bool fromTree = c->isBeenToDouClickToLive || st.startsFromTree.contains(c->uid());
    // A one-key-added device loses its row in the one-window table whatever dropDoubleClickRow
    // says.
    if (c->isOneKeyAdded) {
        if (page_.oneWindow().tableHas(DbSchema::dev_uid, c->uid()))
            page_.refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict(row);
        c->isOneKeyAdded = false;
    }
    if (sameUid(st.douClickToLiveCam, c->uid())) st.douClickToLiveCam.reset();
    // A start from the tree or a double-click loses its row only when asked; every caller in this
    // file passes true.
    if (fromTree && dropDoubleClickRow && page_.oneWindow().tableHas(DbSchema::dev_uid, c->uid()))
        page_.refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict(row);
    c->isBeenToDouClickToLive = false;
    st.startsFromTree.remove(c->uid());
}

// ------------------------------------------------------------------ replies

void LiveReplies::dealSetStreamWithCamera(const std::shared_ptr<MyDefCamera> &c, int status) {
    // Only a failed stream setting (negative status) of a need-connect camera that is not showing
    // live video counts; then it is treated like a failed start, without stopping any stream.
    if (!setHolds(page_.needConnectCameras(), c.get()) || status >= 0 || c->isNowLiveShow) return;
    c->isLiveShow = false;
    c->isNowLiveShow = false;
    if (c->isRecordToLiveShowRecording) {
        c->isRecordToLiveShowRecording = false;
        c->isRecording = false;
    }
    resetWindow(windowOfUid(page_.liveTotal_V(), c->uid()));
    forgetFailedStart(c, true);
}

void LiveReplies::dealStartLiveResponseWithCamera(const std::shared_ptr<MyDefCamera> &c, const QByteArray &payload,
                                                  int size, int status, bool isGoke) {
    LivePageState &st = page_.state();
    // Any start reply, good or bad, ends a pending quality change and a pending password change
    // for this camera.
    if (setHolds(st.changeQuality_Arr_QmrSet, c.get())) {
        st.changeQuality_Arr_QmrSet.removeObjectForItemArrayObject(c);
        c->isChangeQuality = false;
        c->isConnecting_ChangeQuality = false;
    }
    CameraQmrSet &changedPwd = page_.store().changePwd_Arr_QmrSet();
    if (setHolds(changedPwd, c.get())) changedPwd.removeObjectForItemArrayObject(c);

    // Sizes, windows and rows below are updated only for cameras in the need-connect set.
    if (setHolds(page_.needConnectCameras(), c.get())) {
        const StartReply r = parseStartReply(payload, size, status);
        if (!r.good) {
            // A bad reply stops the stream, clears the window and drops the start.
            stopStream(c);
            resetWindow(windowOfUid(page_.liveTotal_V(), c->uid()));
            forgetFailedStart(c, true);
        } else {
            const QString codec = r.h265 ? QStringLiteral("5") : QStringLiteral("4");
            // The reply's size is a first guess; pictures of this start
            // already decoded tell the real one.
            uint32_t width = r.width, height = r.height;
            c->decodedPictureSize(width, height);
            // Applied to the stored camera and to the window's camera, which may be distinct
            // objects for the same UID.
            const auto apply = [&](const std::shared_ptr<MyDefCamera> &cam) {
                cam->str_H264OrH265.set(codec);
                cam->u32VideoWidth = width;
                cam->u32VideoHeight = height;
                cam->isGoke = isGoke;
            };
            if (auto stored = cameraWithUid(page_.needConnectCameras(), c->uid())) {
                // A good start clears the manual-close mark, so a later stop reply does not detach
                // the window.
                stored->manualCloseLiveShow = false;
                apply(stored);
            }
            LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid());
            // The reply of a stream stopped meanwhile starts nothing.
            const bool stopped = c->isLiveStopRequested;
            if (w) {
                apply(w->camera());
                QPointer<LiveShowSingleView> window(w);
                // Checked again when the block runs, since a stop may be asked between this reply
                // and the main-queue turn.
                if (!stopped)
                    page_.onMain([this, window, c] {
                        if (window && !c->isLiveStopRequested) windowAfterGoodStart(window, c);
                    });
            }
            if (!stopped) {
                c->isLiveShow = true;
                c->isNotRealPlaying = true;
            }
            if (sameUid(st.douClickToLiveCam, c->uid())) st.douClickToLiveCam.reset();
            // A start by auto-connect saves the tree's device item as a need-connect row when none
            // exists for the UID yet.
            if (c->isAutoConnect &&
                !page_.store().isExistObjectInNeedConnectDevices_TableForTheCondition({{DbSchema::dev_uid, c->uid()}})) {
                if (auto item = page_.tree().deviceItemOfUid(c->uid()))
                    page_.store().insertIntoNeedConnectedDevicesListWithAnDevice(*item);
            }
        }
    }
    // Cleared for every start reply, including one for a camera outside the need-connect set.
    c->isAutoConnect = false;
    page_.reloadTree();
}

void LiveReplies::windowAfterGoodStart(LiveShowSingleView *w, const std::shared_ptr<MyDefCamera> &c) {
    w->resetStatusIcons();
    page_.setTheUIDLabelForTheSingleViewWithCameraUIDStr(w, c->uid());
    const auto d = w->camera();
    // A window that lost its camera keeps the new label but gets nothing else.
    if (!d) return;
    d->isLiveShow = true;
    QPointer<LiveShowSingleView> window(w);
    page_.onMain([this, window, d] {
        if (!window) return;
        LivePageState &st = page_.state();
        // Talk resumes only while no other camera talks and the page is shown; the wish is cleared
        // either way, so it is tried once per start.
        if (!st.talkingCam && d->needForCameraNextTimeToTalking && st.isInLiewShowVC) {
            page_.calls().startTalk(d);
            d->isTalking = true;
            window->micPhoneImgV()->setImageNamed(QStringLiteral("talk_Sel"));
            st.talkingCam = d;
        }
        d->needForCameraNextTimeToTalking = false;
        // Listening may resume with the page hidden; then its audio is paused at once and marked,
        // so it can be resumed on return.
        if (!st.listeningCam && d->needForCameraNextTimeToListening) {
            page_.calls().startListening(d);
            d->isListening = true;
            window->monitorImgV()->setImageNamed(QStringLiteral("voiceClose_sel"));
            if (!st.isInLiewShowVC) {
                page_.calls().pauseAudio(d);
                d->isPauseAudioWhenLeaveLiveShowIsRecording = true;
            }
            st.listeningCam = d;
        }
        d->needForCameraNextTimeToListening = false;
        // The alarm icon shows when the alarm state holds and
        // getIfNowUserIsAdminNeedStateLogin(true) returns false.
        if (d->isDeviceAlarmMessageState && !d->getIfNowUserIsAdminNeedStateLogin(true))
            window->alertImgV()->setImageNamed(QStringLiteral("alarm_isAlarm"));
        if (d->isRecording) window->recordImgV()->setImageNamed(QStringLiteral("videoRec_sel"));
    });
    // Set before the deferred block runs; dealPlayStateStartWithCamera clears it on the stored
    // camera when the first picture arrives.
    d->isNotRealPlaying = true;
}

void LiveReplies::dealStopLiveResponseWithCamera(const std::shared_ptr<MyDefCamera> &c, int status) {
    LivePageState &st = page_.state();
    if (setHolds(page_.needConnectCameras(), c.get())) {
        // A failed stop only asks the camera to stop again; flags and window stay as they were.
        if (status < 0) {
            page_.calls().stopLiveShow(c);
        } else {
            if (sameUid(st.singleLiveShowViewCam, c->uid())) st.singleLiveShowViewCam.reset();
            if (sameUid(st.douClickToLiveCam, c->uid())) st.douClickToLiveCam.reset();
            c->isBeenToDouClickToLive = false;
            st.startsFromTree.remove(c->uid());
            // Only a manual close clears isLiveShow and leaves the live-show set; otherwise the
            // camera stays marked to show live video.
            if (c->manualCloseLiveShow) {
                c->isLiveShow = false;
                page_.store().LiveShowCameras_QmrSet().removeObjectForItemArrayObject(c);
            }
            c->isNowLiveShow = false;
            if (LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid())) {
                const auto d = w->camera();
                // The window's own camera gets the same manual-close rule.
                if (d->manualCloseLiveShow) d->isLiveShow = false;
                d->isNowLiveShow = false;
                QPointer<LiveShowSingleView> window(w);
                // Deferred: recording, talk and listening marks end, the window shows no video,
                // and only a manual close detaches the camera.
                page_.onMain([this, window, d] {
                    if (!window) return;
                    d->isRecording = false;
                    d->isRecordToLiveShowRecording = false;
                    d->isTalking = false;
                    d->isListening = false;
                    window->resetStatusIcons();
                    window->devUIDLabel()->setText(wz::shell::localizedString("无视频"));
                    window->setShowLabelWithStr(QString(), QString());
                    window->liveShowImgV()->hide();
                    d->hasHiddenLiveShowImgV = true;
                    if (d->manualCloseLiveShow) {
                        d->isCloseOnlinePlay = true;
                        window->isNeedLiveShow = false;
                        d->nowSingleShowViewNeedLiveShow = false;
                        window->setCamera(nullptr);
                    }
                    page_.checkAndRefrenshTheViewsOfBarV();
                });
            }
            // The page-level stop runs after the window handling has been scheduled.
            page_.stopLiveShowForTheCamera(c);
        }
    }
    page_.reloadTree();
}

// ------------------------------------------------------------------ play states

void LiveReplies::dealPlayStateStartWithCamera(const std::shared_ptr<MyDefCamera> &c) {
    // The first picture of a stream the page has stopped since.
    if (c->isLiveStopRequested) return;
    LivePageState &st = page_.state();
    // True when the online-search set is empty; only then is the window set up and the
    // double-clicked camera released.
    const bool noBorrowed = page_.store().onlineSearchArr_QmrSet().count() == 0;
    if (setHolds(page_.needConnectCameras(), c.get())) {
        c->isLiveShow = true;
        c->isNowLiveShow = true;
        c->isNotRealPlaying = false;
        c->isInOnlinePlay = true;
        // The stored camera joins the live-show set on its first picture, not on the start reply.
        page_.store().LiveShowCameras_QmrSet().addObjectForItemArrayObject(c);
        if (sameUid(st.douClickToLiveCam, c->uid()) && noBorrowed) st.douClickToLiveCam.reset();
        c->isBeenToDouClickToLive = false;
        st.startsFromTree.remove(c->uid());
    }
    if (noBorrowed) {
        if (LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid())) {
            const auto d = w->camera();
            d->isLiveShow = true;
            d->isNowLiveShow = true;
            QPointer<LiveShowSingleView> window(w);
            page_.onMain([this, window, d] {
                if (window) page_.setTheUIDLabelForTheSingleViewWithCameraUIDStr(window, d->uid());
            });
            // Recording resumes on the first picture when the camera was recording or was marked
            // to keep recording.
            if (d->isRecording) page_.startRecordWithTheCameraAndSingleView(d, w);
            if (d->isNeedToKeepCameraToRecordVideo) {
                page_.startRecordWithTheCameraAndSingleView(d, w);
                page_.onMain([this] { page_.checkAndRefrenshTheViewsOfBarV(); });
                // The keep mark is used once.
                d->isNeedToKeepCameraToRecordVideo = false;
            }
            page_.onMain([this, window, d] {
                if (!window) return;
                // Runs with an empty UID, and marks the window and its camera as needing live
                // video before the fit is recomputed.
                page_.dealWhenStartLiveshowForLiveShowSingleViewWithDoubleClickCameraUID(window, QString());
                window->isNeedLiveShow = true;
                d->nowSingleShowViewNeedLiveShow = true;
                page_.singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(window);
            });
        }
    }
    page_.reloadTree();
}

// The failed file was decided already (kept when it plays, never simply
// deleted): this ends the recording's marks.
void LiveReplies::dealRecordErrorWithCamera(const std::shared_ptr<MyDefCamera> &c) {
    // Applies only to need-connect cameras; the failed file itself was handled by
    // recordingFileEnded.
    if (!setHolds(page_.needConnectCameras(), c.get())) return;
    page_.calls().stopRecording(c);
    c->isRecording = false;
    c->isRecordToLiveShowRecording = false;
    c->isNeedToKeepCameraToRecordVideo = false;
    if (LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid()))
        w->recordImgV()->setImageNamed(QStringLiteral("videoRec_nor"));
    page_.checkAndRefrenshTheViewsOfBarV();
    page_.reloadTree();
}

void LiveReplies::dealPictureSizeWithCamera(const std::shared_ptr<MyDefCamera> &c, int width, int height) {
    // Zero or negative sizes are ignored, so an earlier good size stays.
    if (width <= 0 || height <= 0) return;
    const auto apply = [&](const std::shared_ptr<MyDefCamera> &cam) {
        if (!cam) return;
        cam->u32VideoWidth = uint32_t(width);
        cam->u32VideoHeight = uint32_t(height);
    };
    // Both camera objects get the size; the window's fit is recomputed only when a window shows
    // this UID.
    apply(cameraWithUid(page_.needConnectCameras(), c->uid()));
    LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid());
    if (!w) return;
    apply(w->camera());
    page_.singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(w);
}

void LiveReplies::dealInitFailedWithCamera(const std::shared_ptr<MyDefCamera> &c) {
    // The stored camera's start is dropped; the window's camera is cleared and detached whether or
    // not it is in the set.
    if (setHolds(page_.needConnectCameras(), c.get())) {
        c->isLiveShow = false;
        c->isNowLiveShow = false;
        forgetFailedStart(c, true);
    }
    if (LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), c->uid())) {
        if (const auto d = w->camera()) {
            d->isCloseOnlinePlay = true;
            d->isLiveShow = false;
            d->isNowLiveShow = false;
        }
        w->setCamera(nullptr);
    }
    page_.reloadTree();
}
