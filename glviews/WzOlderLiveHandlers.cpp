/*
 * Handles a client camera's session states, play states and start/stop-live replies for the live
 * page. Each receive callback runs on the camera's thread: it resolves the camera to a shared
 * MyDefCamera, logs, copies what it needs and posts the handling to the main thread through the
 * page, holding the handlers only weakly. On the main thread the handlers update up to two camera
 * records for the uid, the page's stored camera and the one held by the window showing it
 * (possibly the same object), along with that window's icons, the device tree and the loading
 * list. Each path that ends a load calls dealWhenFinishTheCameraLoadWorkWithTheCameraUID, which
 * takes the camera off mySelCam_Arr and stops its progress animation.
 */
#include "glviews/WzOlderLiveHandlers.h"

#include <algorithm>

#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/imageview/WzOlderLog.h"
#include "base/ByteStream.h"
#include "glviews/WzClientVariant.h"

namespace {

// IO control codes of the start-live and stop-live replies; receiveIOCtrl logs every code but
// forwards only these two.
constexpr int kStartLive = 0x1001;
constexpr int kStopLive = 0x1002;
// Saved positions 0..8 are searched for a free slot when a one-key-added camera logs in.
constexpr int kSavedPositions = 9;
// Largest width or height a start reply may report; each side must lie in 1..4999.
constexpr uint32_t kLargestSide = 4999;

// A null camera never matches, so empty windows and empty loading entries never match any uid.
bool sameUid(const OlderLivePage::Camera &c, const QString &uid) { return c && c->uid() == uid; }

std::shared_ptr<MyDefCamera> clientCamera(WzCamera *camera)
{
    // Callbacks from cameras that are not MyDefCamera are ignored.
    auto *client = dynamic_cast<MyDefCamera *>(camera);
    if (!client)
        return nullptr;
    // Gives the posted task its own owner of the camera, so the camera outlives the callback.
    // shared_from_this requires that a shared_ptr already owns the camera.
    return std::static_pointer_cast<MyDefCamera>(client->shared_from_this());
}

}  // namespace

// ---- delegate callbacks: copy on the camera's thread, handle on the main one

void WzOlderLiveHandlers::receiveSessionState(WzCamera *camera, int state)
{
    auto c = clientCamera(camera);
    if (!c)
        return;
    WZ_OLDER_LOG(QStringLiteral("uid:%1 state:%2 %3")
                     .arg(c->uid())
                     .arg(state)
                     .arg(page_.chipIsGoke(c) ? QStringLiteral("Goke") : QStringLiteral("Haisi")));
    // Only a weak reference to the handlers is captured: if they are destroyed before the task
    // runs, the work is dropped, while the camera copy stays alive.
    page_.onMain([self = weak_from_this(), c, state] {
        if (auto h = self.lock())
            h->handleSessionState(c, state);
    });
}

void WzOlderLiveHandlers::receivePlayState(WzCamera *camera, int state, int width, int height)
{
    auto c = clientCamera(camera);
    if (!c)
        return;
    WZ_OLDER_LOG(QStringLiteral("uid:%1 play state:%2 %3x%4").arg(c->uid()).arg(state).arg(width).arg(height));
    // A report of a run stopped (or restarted) before it is handled belongs
    // to no stream any more.
    const uint64_t run = c->streamRun();
    // The run number is read on the camera's thread and compared on the main thread. Example: a
    // report taken during run 3 arrives after the stream was restarted as run 4, so it is dropped.
    // Only states that isStreamReport accepts are checked this way; other states always pass.
    page_.onMain([self = weak_from_this(), c, state, width, height, run] {
        if (MyDefCamera::isStreamReport(state) && c->streamRun() != run)
            return;
        if (auto h = self.lock())
            h->handlePlayState(c, state, width, height);
    });
}

void WzOlderLiveHandlers::receiveIOCtrl(WzCamera *camera, int type, const uint8_t *data, int size, int status)
{
    auto c = clientCamera(camera);
    if (!c)
        return;
    WZ_OLDER_LOG(QStringLiteral("uid:%1 code:0x%2 size:%3 status:%4 %5")
                     .arg(c->uid())
                     .arg(type, 0, 16)
                     .arg(size)
                     .arg(status)
                     .arg(page_.chipIsGoke(c) ? QStringLiteral("Goke") : QStringLiteral("Haisi")));
    // The filter runs before the copy, so ignored codes never have their bytes copied.
    if (type != kStartLive && type != kStopLive)
        return;
    // The reply's bytes are valid only during this call.
    const QByteArray bytes = data && size > 0 ? QByteArray(reinterpret_cast<const char *>(data), size) : QByteArray();
    page_.onMain([self = weak_from_this(), c, type, bytes, size, status] {
        if (auto h = self.lock())
            h->handleIOCtrl(c, type, bytes, size, status);
    });
}

// ---- shared rules

int WzOlderLiveHandlers::windowOf(const QString &uid)
{
    // Returns the first window, in the range 0..windowCount-1, whose camera has this uid, or -1
    // when none does. A returned window therefore always holds a non-null camera.
    for (int w = 0; w < page_.windowCount(); ++w)
        if (sameUid(page_.windowCamera(w), uid))
            return w;
    return -1;
}

// Reads the saved rows afresh on each call. A negative position matches any row for the uid;
// otherwise the row's num_inLiveShowV must equal the position.
bool WzOlderLiveHandlers::hasSavedRow(const QString &uid, int position)
{
    const SqlRows rows = page_.needLiveShowDev_Arr();
    return std::any_of(rows.begin(), rows.end(), [&](const QVariantMap &r) {
        return r.value(QStringLiteral("dev_uid")).toString() == uid &&
               (position < 0 || r.value(QStringLiteral("num_inLiveShowV")).toInt() == position);
    });
}

// The saved-position number of window w, from the layout mode and the window's row and column.
int WzOlderLiveHandlers::getTheInsertNumIntoLiveShowForLiveShowSingleView(int w)
{
    return olderGridPosition(page_.pictureNumMod(), page_.windowRow(w), page_.windowColumn(w));
}

// Asks for quality 1 only for a camera without isHighDefinition on a layout whose pictureNumMod is
// not 0; every other case gets 0.
int WzOlderLiveHandlers::liveQuality(const Camera &camera)
{
    return !camera->isHighDefinition && page_.pictureNumMod() != 0 ? 1 : 0;
}

// The page's talking and listening camera is cleared only when it is this camera, but the camera's
// own flags are always cleared.
void WzOlderLiveHandlers::releaseTalkAndListen(const Camera &camera)
{
    if (page_.talkingCam() == camera)
        page_.setTalkingCam(nullptr);
    camera->isTalking = false;
    if (page_.listeningCam() == camera)
        page_.setListeningCam(nullptr);
    camera->isListening = false;
}

// resumeLater is stored only when a recording was actually stopped; otherwise
// isNeedToKeepCameraToRecordVideo keeps its value.
void WzOlderLiveHandlers::endRecording(const Camera &camera, bool resumeLater)
{
    if (camera->isRecording) {
        page_.stopRecordingForTheCamera(camera);
        camera->isNeedToKeepCameraToRecordVideo = resumeLater;
    }
    camera->isRecording = false;
}

// Does nothing for a null camera or one without isOneKeyAdded; otherwise deletes any saved row for
// the uid and clears the flag.
void WzOlderLiveHandlers::forgetOneKeyPosition(const Camera &stored)
{
    if (!stored || !stored->isOneKeyAdded)
        return;
    if (hasSavedRow(stored->uid()))
        page_.deleteSavedPosition(stored->uid());
    stored->isOneKeyAdded = false;
}

// ---- loading list

void WzOlderLiveHandlers::addToLoadingList(const Camera &camera)
{
    // Takes at most one entry per uid and blocks double-click into single view until the load
    // finishes.
    if (!camera || isLoading(camera->uid()))
        return;
    mySelCam_Arr.push_back({camera, 0});
    camera->canDoubleClickForOneSingleView = false;
}

bool WzOlderLiveHandlers::isLoading(const QString &uid) const
{
    return std::any_of(mySelCam_Arr.begin(), mySelCam_Arr.end(),
                       [&](const Loading &l) { return sameUid(l.camera, uid); });
}

// 0 for a uid that is not loading.
int WzOlderLiveHandlers::countDisconnectNum(const QString &uid) const
{
    for (const Loading &l : mySelCam_Arr)
        if (sameUid(l.camera, uid))
            return l.countDisconnectNum;
    return 0;
}

// Example: the first OFFLINE during a load raises the count from 0 to 1 and keeps the entry. A
// second OFFLINE, or any finish that is not a disconnect, removes the entry, re-enables
// double-click and stops the animation. An unknown uid changes nothing.
void WzOlderLiveHandlers::dealWhenFinishTheCameraLoadWorkWithTheCameraUID(const QString &uid, bool isTheDisconnectDeal)
{
    const auto it = std::find_if(mySelCam_Arr.begin(), mySelCam_Arr.end(),
                                 [&](const Loading &l) { return sameUid(l.camera, uid); });
    if (it == mySelCam_Arr.end())
        return;
    // A camera survives one disconnect during its load and leaves at the second.
    if (isTheDisconnectDeal && it->countDisconnectNum == 0) {
        ++it->countDisconnectNum;
        return;
    }
    it->camera->canDoubleClickForOneSingleView = true;
    mySelCam_Arr.erase(it);
    page_.stopTheProgressAnimation(uid);
}

void WzOlderLiveHandlers::dealWhenStartLiveshowForLiveShowSingleView(int w)
{
    // Re-applies the talk, listen and record state of window w's camera after its live starts;
    // each setWindowIcons call here names one of the three icons.
    const Camera c = page_.windowCamera(w);
    if (!c)
        return;
    if (c->isTalking) {
        page_.startTalk(c);
        page_.setWindowIcons(w, "talk_Sel", nullptr, nullptr);
    }
    if (c->isListening) {
        page_.startListening(c);
        page_.setWindowIcons(w, nullptr, "voiceClose_sel", nullptr);
    }
    if (c->isRecording)
        page_.setWindowIcons(w, nullptr, nullptr, "videoRec_sel");
}

// ---- session states

void WzOlderLiveHandlers::handleSessionState(const Camera &camera, int state)
{
    const QString uid = camera->uid();
    // States not listed here are ignored.
    switch (state) {
    // A server or connection failure changes only the outline list's status.
    case WZ_CONNECT_STATE_NO_SERVER:
    case WZ_CONNECT_STATE_CONNECT_FAILED:
        page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(uid, state);
        return;
    case WZ_CONNECT_STATE_OFFLINE:
        sessionDisconnected(camera);
        return;
    case WZ_CONNECT_STATE_CONNECTING: {
        page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(uid, state);
        const int w = windowOf(uid);
        if (w >= 0) {
            page_.setWindowIcons(w, nullptr, nullptr, "videoRec_nor");
            page_.checkStatusOfItemTalkAndMonitor(w);
        }
        return;
    }
    case WZ_CONNECT_STATE_WRONG_PASSWORD:
        sessionWrongPassword(camera);
        return;
    case WZ_CONNECT_STATE_LOGGED_IN:
        sessionLoggedIn(camera);
        return;
    case WZ_CONNECT_STATE_SESSION_LOST:
        sessionStreamError(camera);
        return;
    default:
        return;
    }
}

// The reporting camera's live is stopped first, then the stored camera is handled in one of two
// ways. For a manual close it is cleaned up fully and taken off the live list. For an unplanned
// drop it keeps isLiveShow and its recording intent, so it resumes later.
void WzOlderLiveHandlers::sessionDisconnected(const Camera &camera)
{
    const QString uid = camera->uid();
    page_.stopCameraLive(camera);
    const Camera stored = page_.storedCamera(uid);
    if (stored && stored->manualCloseLiveShow && page_.isInLiveShowCameras(uid))
        page_.removeFromLiveShowCameras(uid);
    const int w = windowOf(uid);
    if (stored) {
        stored->isOnLine = false;
        if (stored->manualCloseLiveShow) {
            page_.stopCameraLive(stored);
            stored->isLiveShow = false;
            stored->isNowLiveShow = false;
            if (stored->isRecording) {
                page_.stopRecordingForTheCamera(stored);
                stored->isRecordToLiveShowRecording = false;
                stored->isNeedToKeepCameraToRecordVideo = false;
            }
            stored->isRecording = false;
            releaseTalkAndListen(stored);
            stored->manualCloseLiveShow = false;
        } else if (stored->isLiveShow) {
            page_.stopCameraLive(stored);
            stored->isNowLiveShow = false;
            endRecording(stored, true);
        }
        // w was found through its camera, so shown is non-null here.
        if (w >= 0) {
            const Camera shown = page_.windowCamera(w);
            // Tested after the changes above: a window holding the stored
            // camera itself keeps it, its flag having just been cleared.
            if (shown->manualCloseLiveShow) {
                page_.setWindowNeedsLive(w, false);
                shown->nowSingleShowViewNeedLiveShow = false;
                // Emptying the window means the lookup after these steps no longer finds it.
                page_.setWindowCamera(w, nullptr);
                page_.reloadTree();
                page_.showNoVideo(w);
                page_.setWindowIcons(w, "talk_nor", "voiceClose_nor", "videoRec_nor");
                page_.checkAndRefrenshTheViewsOfBarV();
            } else {
                page_.setWindowNeedsLive(w, true);
                shown->nowSingleShowViewNeedLiveShow = true;
                if (isLoading(uid)) {
                    page_.reloadTree();
                    page_.setWindowIcons(w, nullptr, nullptr, "videoRec_nor");
                    page_.checkAndRefrenshTheViewsOfBarV();
                }
            }
        }
    }
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(uid, WZ_CONNECT_STATE_OFFLINE);
    // The blocking overlay is removed only when the uid was actually on the disconnect list.
    if (page_.removeFromDisconnectList(uid))
        page_.removeBlockingOverlay();
    // Looked up again because the branch above may have emptied the window.
    const int after = windowOf(uid);
    if (after >= 0) {
        page_.setWindowIcons(after, nullptr, nullptr, "videoRec_nor");
        page_.checkStatusOfItemTalkAndMonitor(after);
    }
    // Counts as a disconnect, so a loading camera survives the first one.
    dealWhenFinishTheCameraLoadWorkWithTheCameraUID(uid, true);
}

void WzOlderLiveHandlers::sessionWrongPassword(const Camera &camera)
{
    const QString uid = camera->uid();
    // Applied to the stored camera and to the window's camera, which may be the same object and
    // then is handled twice. The recording is dropped without resuming.
    auto refuse = [this](const Camera &c) {
        endRecording(c, false);
        releaseTalkAndListen(c);
        page_.connectCamera(c);
        c->isNowLiveShow = false;
    };
    if (const Camera stored = page_.storedCamera(uid))
        refuse(stored);
    const int w = windowOf(uid);
    if (w >= 0) {
        const Camera shown = page_.windowCamera(w);
        refuse(shown);
        page_.setWindowNeedsLive(w, true);
        shown->nowSingleShowViewNeedLiveShow = true;
        page_.reloadTree();
        page_.setWindowIcons(w, "talk_nor", "voiceClose_nor", "videoRec_nor");
        page_.checkAndRefrenshTheViewsOfBarV();
    }
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(uid, WZ_CONNECT_STATE_WRONG_PASSWORD);
    if (w >= 0) {
        page_.setWindowIcons(w, nullptr, nullptr, "videoRec_nor");
        page_.checkStatusOfItemTalkAndMonitor(w);
    }
    // Not a disconnect, so a loading entry is removed at once.
    dealWhenFinishTheCameraLoadWorkWithTheCameraUID(uid, false);
}

void WzOlderLiveHandlers::sessionLoggedIn(const Camera &camera)
{
    const QString uid = camera->uid();
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(uid, WZ_CONNECT_STATE_LOGGED_IN);
    const Camera stored = page_.storedCamera(uid);
    if (stored) {
        stored->isOnLine = true;
        page_.syncWithPhoneTime(stored);
        // A one-key-added camera with no saved row takes the lowest of positions 0..8 that no row
        // uses. If all nine are taken, nothing is inserted, and the flag is cleared either way.
        if (stored->isOneKeyAdded && !hasSavedRow(uid)) {
            const SqlRows rows = page_.needLiveShowDev_Arr();
            for (int p = 0; p < kSavedPositions; ++p) {
                const bool used = std::any_of(rows.begin(), rows.end(), [p](const QVariantMap &r) {
                    return r.value(QStringLiteral("num_inLiveShowV")).toInt() == p;
                });
                if (used)
                    continue;
                const bool ok = page_.insertSavedPosition(uid, p);
                WZ_OLDER_LOG(QStringLiteral("一键添加》插入需要直播的设备 到数据库  isSuccess:%1").arg(int(ok)));
                break;
            }
        }
        stored->isOneKeyAdded = false;
    }
    page_.reloadTree();
    // Without a stored camera, the reporting camera itself is placed in windows.
    const Camera chosen = stored ? stored : camera;
    auto start = [&](int w, bool showHost) {
        page_.startLiveInWindow(w, chosen, liveQuality(chosen));
        if (showHost)
            page_.setHostVisible(w, true);
    };
    const int count = page_.windowCount();
    for (int w = 0; w < count; ++w) {
        // In single-live view with exactly one window, window 0 gets the camera and the loop ends;
        // the live starts only if the camera is still logged in.
        if (sameUid(page_.singleLiveShowViewCam(), uid) && count == 1) {
            page_.setWindowNeedsLive(w, true);
            page_.setWindowCamera(w, chosen);
            chosen->nowSingleShowViewNeedLiveShow = true;
            if (chosen->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN) {
                start(w, true);
                chosen->nowPlayIndex = 0;
            }
            return;
        }
        const int p = getTheInsertNumIntoLiveShowForLiveShowSingleView(w);
        // A window already needing live stops the search. If it holds this uid, it is restarted
        // when a saved row exists and the camera is logged in; other such windows are skipped.
        if (page_.windowNeedsLive(w)) {
            const Camera shown = page_.windowCamera(w);
            if (!sameUid(shown, uid))
                continue;
            if (hasSavedRow(uid) && shown->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN) {
                page_.startLiveInWindow(w, shown, liveQuality(shown));
                shown->nowPlayIndex = p;
            }
            return;
        }
        // An idle window receives the camera only where a saved row puts this uid at its position.
        // The loop goes on, so each such window before any stop is filled.
        if (!hasSavedRow(uid, p))
            continue;
        page_.setWindowNeedsLive(w, true);
        // The window's previous camera is flagged as needing live before it is replaced.
        if (const Camera held = page_.windowCamera(w))
            held->nowSingleShowViewNeedLiveShow = true;
        page_.setWindowCamera(w, chosen);
        if (chosen->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN) {
            start(w, true);
            chosen->nowPlayIndex = p;
        }
    }
}

void WzOlderLiveHandlers::sessionStreamError(const Camera &camera)
{
    const QString uid = camera->uid();
    page_.stopCameraLive(camera);
    WZ_OLDER_LOG(QStringLiteral("stream error uid:%1").arg(uid));
    // Only a camera that was live is stopped, keeps its recording for later, drops talk and
    // listen, and is passed to connectCamera.
    auto lost = [this](const Camera &c) {
        if (c->isLiveShow) {
            page_.stopCameraLive(c);
            endRecording(c, true);
            releaseTalkAndListen(c);
            page_.connectCamera(c);
        }
    };
    const Camera stored = page_.storedCamera(uid);
    const int w = windowOf(uid);
    // The window's camera is touched only when a stored camera exists.
    if (stored) {
        lost(stored);
        stored->isNowLiveShow = false;
        if (w >= 0) {
            const Camera shown = page_.windowCamera(w);
            lost(shown);
            shown->isNowLiveShow = false;
            page_.setWindowNeedsLive(w, true);
            shown->nowSingleShowViewNeedLiveShow = true;
        }
    }
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(uid, WZ_CONNECT_STATE_SESSION_LOST);
    if (w >= 0) {
        page_.setWindowIcons(w, nullptr, nullptr, "videoRec_nor");
        page_.checkStatusOfItemTalkAndMonitor(w);
    }
    dealWhenFinishTheCameraLoadWorkWithTheCameraUID(uid, false);
}

// ---- play states

void WzOlderLiveHandlers::handlePlayState(const Camera &camera, int state, int width, int height)
{
    const QString uid = camera->uid();
    const Camera stored = page_.storedCamera(uid);
    const int w = windowOf(uid);
    // Ignored during online playback or for non-positive sizes.
    if (state == WZ_PLAY_STATE_PICTURE_SIZE) {
        // The window's picture is fitted to the decoded size from now on.
        if (camera->isOnLinePlayingBack || width <= 0 || height <= 0)
            return;
        // Covers the stored camera and the window's camera; a missing one appears as a null Camera
        // and is skipped.
        for (const Camera &c : {stored, w >= 0 ? page_.windowCamera(w) : Camera()}) {
            if (!c)
                continue;
            c->u32VideoWidth = uint32_t(width);
            c->u32VideoHeight = uint32_t(height);
        }
        if (w >= 0)
            page_.singleViewSetImgViewFrameToLiveShow(w);
        return;
    }
    // A decoder error takes the camera out of live and out of its window, and drops its one-key
    // saved position.
    if (state == WZ_PLAY_STATE_DECODER_ERROR || state == WZ_PLAY_STATE_H264_DECODER_ERROR) {
        if (stored) {
            stored->isLiveShow = false;
            stored->isNowLiveShow = false;
        }
        if (w >= 0) {
            const Camera shown = page_.windowCamera(w);
            shown->isLiveShow = false;
            shown->isNowLiveShow = false;
            page_.setWindowCamera(w, nullptr);
        }
        page_.reloadTree();
        forgetOneKeyPosition(stored);
    } else if (state == WZ_PLAY_STATE_PLAYING) {
        // The first picture of a stream the page has stopped since.
        if (camera->isLiveStopRequested)
            return;
        dealWhenFinishTheCameraLoadWorkWithTheCameraUID(uid, false);
        if (stored) {
            stored->isLiveShow = true;
            stored->isNowLiveShow = true;
            stored->isNotRealPlaying = false;
            if (!page_.isInLiveShowCameras(uid))
                page_.addToLiveShowCameras(stored);
        }
        // The window's camera when one shows the uid, otherwise the stored camera.
        const Camera target = w >= 0 ? page_.windowCamera(w) : stored;
        if (target) {
            target->isLiveShow = true;
            target->isNowLiveShow = true;
            // A page in the background keeps the stream without decoding it.
            if (!isInTheFrontGround_)
                page_.setDecoding(target, false);
            if (w >= 0)
                page_.setTheUIDLabelForTheSingleView(w, uid);
            if (target->isRecording)
                page_.startRecordWithTheCamera(target, w);
            if (target->isNeedToKeepCameraToRecordVideo) {
                page_.startRecordWithTheCamera(target, w);
                page_.checkAndRefrenshTheViewsOfBarV();
                target->isNeedToKeepCameraToRecordVideo = false;
            }
            if (w >= 0) {
                page_.setHostVisible(w, true);
                dealWhenStartLiveshowForLiveShowSingleView(w);
                page_.setWindowNeedsLive(w, true);
                target->nowSingleShowViewNeedLiveShow = true;
                page_.singleViewSetImgViewFrameToLiveShow(w);
            }
        }
        page_.reloadTree();
    } else {
        return;
    }
    if (page_.douClickToLiveCam() && sameUid(page_.douClickToLiveCam(), uid))
        page_.setDouClickToLiveCam(nullptr);
}

// ---- replies

void WzOlderLiveHandlers::handleIOCtrl(const Camera &camera, int type, const QByteArray &data, int size, int status)
{
    if (type == kStartLive)
        startLiveReply(camera, data, size, status);
    else if (type == kStopLive)
        stopLiveReply(camera, status);
}

void WzOlderLiveHandlers::startLiveReply(const Camera &camera, const QByteArray &data, int size, int status)
{
    const QString uid = camera->uid();
    WZ_OLDER_LOG(QStringLiteral("start live reply uid:%1 size:%2 status:%3").arg(uid).arg(size).arg(status));
    const Camera stored = page_.storedCamera(uid);
    const int w = windowOf(uid);
    // The codec and the picture size; a reply shorter than its fields is a
    // failed start.
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    // The reply carries the codec in byte 0, the width in bytes 4..7 and the height in bytes
    // 8..11. Example: 1920x1080 passes, while a side of 0 or 5000 fails.
    const bool complete = size >= 12 && data.size() >= 12;
    const uint32_t width = complete ? wz::rl32(p + 4) : 0, height = complete ? wz::rl32(p + 8) : 0;
    const bool failed = status < 0 || size < 0 || !complete || width < 1 || width > kLargestSide || height < 1 ||
                        height > kLargestSide;
    if (failed) {
        if (stored) {
            page_.stopCameraLive(stored);
            stored->isLiveShow = false;
            stored->isNowLiveShow = false;
            if (stored->isRecordToLiveShowRecording) {
                stored->isRecordToLiveShowRecording = false;
                stored->isRecording = false;
            }
        }
        if (w >= 0) {
            const Camera shown = page_.windowCamera(w);
            page_.setWindowIcons(w, nullptr, nullptr, "videoRec_nor");
            page_.checkStatusOfItemTalkAndMonitor(w);
            page_.showNoVideo(w);
            shown->isLiveShow = false;
            shown->isNowLiveShow = false;
            page_.setWindowCamera(w, nullptr);
        }
        dealWhenFinishTheCameraLoadWorkWithTheCameraUID(uid, false);
        forgetOneKeyPosition(stored);
    } else {
        // A codec byte of 5 is kept as 5; every other value is recorded as 4.
        const int codec = p[0] == 5 ? 5 : 4;
        WZ_OLDER_LOG(QStringLiteral("videoType:%1").arg(codec));
        const bool goke = page_.chipIsGoke(camera);
        // The reply's size is a first guess; a picture of this start already
        // decoded tells the real one.
        uint32_t pictureWidth = width, pictureHeight = height;
        camera->decodedPictureSize(pictureWidth, pictureHeight);
        auto keep = [&](const Camera &c) {
            c->str_H264OrH265.set(QString::number(codec));
            c->u32VideoWidth = pictureWidth;
            c->u32VideoHeight = pictureHeight;
            c->isGoke = goke;
        };
        // The stored camera takes the values even when a stop was requested; only the window is
        // left alone then.
        if (stored)
            keep(stored);
        // The reply of a stream stopped meanwhile starts nothing.
        if (w >= 0 && !camera->isLiveStopRequested) {
            const Camera shown = page_.windowCamera(w);
            keep(shown);
            page_.setWindowIcons(w, "talk_nor", "voiceClose_nor", "videoRec_nor");
            page_.setTheUIDLabelForTheSingleView(w, uid);
            // Shown again with the first picture.
            page_.setHostVisible(w, false);
            shown->isLiveShow = true;
            shown->isNowLiveShow = true;
            shown->isNotRealPlaying = true;
        }
    }
    // Cleared on success and on failure alike.
    if (sameUid(page_.douClickToLiveCam(), uid))
        page_.setDouClickToLiveCam(nullptr);
    page_.reloadTree();
}

void WzOlderLiveHandlers::stopLiveReply(const Camera &camera, int status)
{
    const QString uid = camera->uid();
    const Camera stored = page_.storedCamera(uid);
    // A failed stop only stops the stored camera's live and refreshes the tree; the double-click
    // camera and the window are left as they are.
    if (status < 0) {
        if (stored)
            page_.stopCameraLive(stored);
        page_.reloadTree();
        return;
    }
    if (sameUid(page_.douClickToLiveCam(), uid))
        page_.setDouClickToLiveCam(nullptr);
    if (stored) {
        if (stored->manualCloseLiveShow) {
            stored->isLiveShow = false;
            if (page_.isInLiveShowCameras(uid))
                page_.removeFromLiveShowCameras(uid);
        }
        stored->isNowLiveShow = false;
        // A pending re-live is consumed once instead of stopping the camera's live show.
        if (stored->isNeedToKeepCameraToReLiveShow)
            stored->isNeedToKeepCameraToReLiveShow = false;
        else
            page_.stopLiveShowForTheCamera(stored);
    }
    const int w = windowOf(uid);
    // Whatever the reason, the window's camera loses talk, listen and recording. Only a manual
    // close also empties the window and stops it from needing live.
    if (w >= 0) {
        const Camera shown = page_.windowCamera(w);
        if (shown->manualCloseLiveShow)
            shown->isLiveShow = false;
        shown->isNowLiveShow = false;
        shown->isRecording = false;
        shown->isRecordToLiveShowRecording = false;
        shown->isNeedToKeepCameraToRecordVideo = false;
        shown->isTalking = false;
        shown->isListening = false;
        page_.setWindowIcons(w, "talk_nor", "voiceClose_nor", "videoRec_nor");
        page_.showNoVideo(w);
        if (shown->manualCloseLiveShow) {
            page_.setWindowNeedsLive(w, false);
            shown->nowSingleShowViewNeedLiveShow = false;
            page_.setWindowCamera(w, nullptr);
        }
        page_.checkAndRefrenshTheViewsOfBarV();
    }
    page_.reloadTree();
}
