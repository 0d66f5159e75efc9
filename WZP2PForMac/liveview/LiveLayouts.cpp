/*
 * Carries out the layout chooser's choice and the double-click into and out of single-window mode
 * on the page's grid. Each handler reads and writes the page state (picturesMod, the window shown
 * alone and its camera) and the grid's own layout number and double-clicked window. It then lays
 * the grid out again through relayout and restarts streams through restart. Entering single-window
 * mode stops the other cameras and, after kFollowUpMs, marks the selected window to show live
 * again. Leaving clears that state and restores the layout still held in picturesMod.
 */
#include "WZP2PForMac/liveview/LiveLayouts.h"

#include "WZP2PForMac/liveview/LiveGridGeometry.h"
#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "glviews/WzClientVariant.h"

#include <QPointer>

using wz::liveview::sameUid;

namespace {

bool loggedIn(const std::shared_ptr<MyDefCamera> &c) { return c && c->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }

// Pictures count as showing only when the camera is logged in and both live-show flags are set; a
// null camera shows nothing.
bool showingPictures(const std::shared_ptr<MyDefCamera> &c) { return loggedIn(c) && c->isLiveShow && c->isNowLiveShow; }

// Two cameras with one UID; a missing camera matches none.
bool sameCamera(const std::shared_ptr<MyDefCamera> &a, const std::shared_ptr<MyDefCamera> &b) {
    return a && b && a->uid() == b->uid();
}

LiveShowSingleView *windowZero(const LiveTotalView *grid) { return grid->windowWithNumber(0); }

}  // namespace

// The lambda reads picturesMod when it runs, not when relayout is called, so a later change to
// picturesMod in the same handler is the one the grid gets; with no grid at that time nothing is
// laid out.
void LiveLayouts::relayout() {
    page_.onMain([this] {
        if (LiveTotalView *grid = page_.liveTotal_V()) grid->creatTotalLiveShowViewWithPicNumType(page_.state().picturesMod);
    });
}

void LiveLayouts::restart() { page_.startPlayWithLittleDelayZeroPointZeroFiveSecWithPictureNumStyle(page_.state().picturesMod); }

// The camera must not be null. Only the stream and decoding stop: isNowLiveShow is left to the
// caller.
void LiveLayouts::stopStream(const std::shared_ptr<MyDefCamera> &c) {
    c->isCloseOnlinePlay = true;
    page_.calls().stopLiveShow(c);
    page_.calls().setDecode(c, 0);
    c->isLiveShow = false;
}

// The fisheye check runs before isHighDefinition is read, so the quality follows whatever that
// check leaves: 0 for high definition, 1 otherwise.
void LiveLayouts::startSingle(const std::shared_ptr<MyDefCamera> &c) {
    if (!c) return;
    page_.makeFishDevToHighDefinitionByCheckingIfFishCamera(c);
    const bool hd = c->isHighDefinition;
    page_.calls().enableFrames(c);
    page_.links().registerPage(c);
    page_.calls().setDecode(c, 1);
    page_.calls().startLiveShow(c, hd ? 0 : 1);
}

// ------------------------------------------------------------------ the chooser

void LiveLayouts::choseWinNumMode(int layout) {
    LivePageState &st = page_.state();
    LiveTotalView *grid = page_.liveTotal_V();
    if (!grid) return;
    // The unsigned cast sends negative numbers to the current layout as well: both -1 and 8 keep
    // picturesMod.
    int L = unsigned(layout) >= 8 ? st.picturesMod : layout;
    const int G = grid->pictureNumMod();
    LiveShowSingleView *S = grid->douClickOneLiveSingleV();

    // When the grid already has this layout, the choice matters only while a window is shown
    // alone, and then it ends single-window mode.
    if (L == G) {
        if (!S) return;
        st.picturesMod = L;
        if (G != 0) {
            relayout();
            if (LiveShowSingleView *sel = grid->selectLiveShowV(); sel && sel->camera())
                page_.stopOrStartGetDataDecodeForCamerasIsDecode(true, sel->camera());
            restart();
            grid->setDouClickOneLiveSingleV(nullptr);
            return;
        }
        // One window chosen while a window is shown alone: window 0 takes its place.
        LiveShowSingleView *zero = windowZero(grid);
        st.douClickLiveShowSingleV = zero;
        const auto zeroCam = zero ? zero->camera() : nullptr;
        if (sameCamera(st.singleLiveShowViewCam, zeroCam)) return;
        // The previous single camera keeps streaming only when it is both recording and listening;
        // otherwise its stream stops and it no longer counts as showing.
        if (auto old = st.singleLiveShowViewCam; old && !(old->isRecording && old->isListening)) {
            stopStream(old);
            old->isNowLiveShow = false;
        }
        st.singleLiveShowViewCam = zeroCam;
        // If window 0 is destroyed before the posted step runs, the guarded pointer turns null and
        // that step does nothing.
        QPointer<LiveShowSingleView> alone = st.douClickLiveShowSingleV;
        page_.onMain([this, alone] {
            if (alone && page_.liveTotal_V()) page_.liveTotal_V()->doubleClickToMakeJustOneLiveShowViewForLiveSingleView(alone);
        });
        startSingle(st.singleLiveShowViewCam);
        if (st.singleLiveShowViewCam) page_.stopOrStartGetDataDecodeForCamerasIsDecode(true, st.singleLiveShowViewCam);
        grid->setDouClickOneLiveSingleV(zero);
        return;
    }

    LiveShowSingleView *zero = windowZero(grid);
    // R is the camera to keep: window 0's, or the single window's camera when one is set and the
    // page's layout is not 0.
    std::shared_ptr<MyDefCamera> R = zero ? zero->camera() : nullptr;
    if (st.singleLiveShowViewCam && st.picturesMod != 0) R = st.singleLiveShowViewCam;
    // Any multi-window choice ends single-window mode. Coming from the grid's layout 0 with no
    // camera to keep, every window restarts at once. With a camera to keep, its decoding is
    // switched on and the common end below runs.
    if (L != 0) {
        st.douClickLiveShowSingleV = nullptr;
        st.singleLiveShowViewCam.reset();
        grid->setDouClickOneLiveSingleV(nullptr);
        if (G == 0) {
            st.picturesMod = L;
            if (!R) {
                relayout();
                page_.stopOrStartGetDataDecodeForCamerasIsDecode(true, nullptr);
                restart();
                return;
            }
            page_.stopOrStartGetDataDecodeForCamerasIsDecode(true, R);
        }
    } else if (R && showingPictures(R)) {
        st.picturesMod = 0;
    } else if (R) {
        // Window 0's camera shows nothing: the grid is only laid out for one window.
        st.picturesMod = 0;
        // Window 0's camera shows nothing, so the return skips restart and no stream starts.
        if (S) {
            grid->setPictureNumMod(0);
            grid->setDouClickOneLiveSingleV(nullptr);
        }
        relayout();
        return;
    }
    // Example: with a window shown alone under layout 4 (the grid's number is 0 then), choosing 6
    // clears the single state and switches decoding on for that window's camera. It then lays the
    // grid out and restarts it here for 6.
    st.picturesMod = L;
    if (grid->douClickOneLiveSingleV()) {
        grid->setPictureNumMod(L);
        grid->setDouClickOneLiveSingleV(nullptr);
    }
    relayout();
    restart();
}

// ------------------------------------------------------------------ double-click

void LiveLayouts::leftMouseDoubleClick(LiveShowSingleView *w) {
    LivePageState &st = page_.state();
    LiveTotalView *grid = page_.liveTotal_V();
    if (!w || !grid || st.picturesMod == 0) return;
    const auto K = w->camera();
    // A camera the OpenGL build's page is still starting refuses it until
    // its start is over.
    if (K && !K->canDoubleClickForOneSingleView) return;
    // The grid's number is 0 while a window is shown alone, so the same gesture leaves
    // single-window mode there. Elsewhere it enters that mode, but only for a camera with live
    // pictures and only with isSupportMetal.
    if (grid->pictureNumMod() != 0) {
        if (!showingPictures(K) || !st.isSupportMetal) return;
        enterSingleWindow(w, K);
    } else {
        leaveSingleWindow(w, K);
    }
}

// Talk and listen flags are cleared even when they were off. The page's talking or listening
// camera is dropped when it is this one, and the tree reload is posted.
void LiveLayouts::stopForSingleWindow(const std::shared_ptr<MyDefCamera> &c, LiveShowSingleView *v) {
    LivePageState &st = page_.state();
    stopStream(c);
    if (c->isRecording) {
        page_.calls().stopRecording(c);
        c->isRecording = false;
        c->isRecordToLiveShowRecording = false;
        c->isNeedToKeepCameraToRecordVideo = true;
        if (v) {
            v->recordImgV()->setImageNamed(QStringLiteral("videoRec_nor"));
            page_.checkAndRefrenshTheViewsOfBarV();
        } else {
            page_.onMain([this] { page_.checkAndRefrenshTheViewsOfBarV(); });
        }
        page_.stopRecordToSaveVideoItemInfoWithCamera(c);
    }
    if (c->isTalking) {
        page_.calls().stopTalk(c);
        c->needForCameraNextTimeToTalking = true;
    }
    c->isTalking = false;
    if (sameUid(st.talkingCam, c->uid())) st.talkingCam.reset();
    if (v) {
        v->micPhoneImgV()->setImageNamed(QStringLiteral("talk_nor"));
        v->alertImgV()->setImageNamed(QStringLiteral("alarm_nor"));
    }
    if (c->isListening) {
        page_.calls().stopListening(c);
        c->needForCameraNextTimeToListening = true;
    }
    c->isListening = false;
    if (sameUid(st.listeningCam, c->uid())) st.listeningCam.reset();
    if (v) v->monitorImgV()->setImageNamed(QStringLiteral("voiceClose_nor"));
    page_.onMain([this] { page_.reloadTree(); });
}

void LiveLayouts::enterSingleWindow(LiveShowSingleView *w, const std::shared_ptr<MyDefCamera> &K) {
    LivePageState &st = page_.state();
    LiveTotalView *grid = page_.liveTotal_V();
    GeneralSetsSingleClass &general = GeneralSetsSingleClass::shareGeneralSetsSingleClass();
    const QString uid = K->uid();
    if (general.needStopLiveShowWhenDoubleClick()) {
        for (LiveShowSingleView *v : grid->allLiveShowV_Arr()) {
            const auto c = v->camera();
            if (c && c->uid() != uid && c->isLiveShow) stopForSingleWindow(c, v);
        }
    }
    // Cameras streaming in no window shown (a hidden placeholder, a window
    // beyond the layout) are stopped too.
    if (general.needStopLiveShowWhenDoubleClick()) {
        // stopStream clears isLiveShow, so cameras already stopped through their window in the
        // loop above are skipped here.
        for (const auto &c : page_.store().cameras_QmrSet().snapshot())
            if (c && c->uid() != uid && c->isLiveShow) stopForSingleWindow(c, nullptr);
    }
    st.singlOne_liveShowNum = w->postionIndexNum();
    st.douClickLiveShowSingleV = w;
    st.singleLiveShowViewCam = K;
    // The host is hidden and the camera marked so that its next picture shows the host again.
    w->liveShowImgV()->hide();
    K->hasHiddenLiveShowImgV = true;
    grid->doubleClickToMakeJustOneLiveShowViewForLiveSingleView(w);
    if (!loggedIn(K)) return;
    QPointer<LiveShowSingleView> window = w;
    // After kFollowUpMs (500 ms), if the selected window still shows the same camera as the
    // double-clicked one, it is marked to show live and given that camera again. A window
    // destroyed meanwhile yields a null camera and no match. The bar refreshes either way.
    page_.afterMain(std::chrono::milliseconds(kFollowUpMs), [this, window] {
        LiveTotalView *g = page_.liveTotal_V();
        LiveShowSingleView *sel = g ? g->selectLiveShowV() : nullptr;
        const auto wCam = window ? window->camera() : nullptr;
        if (sel && sameCamera(sel->camera(), wCam)) {
            sel->isNeedLiveShow = true;
            sel->camera()->nowSingleShowViewNeedLiveShow = true;
            sel->setCamera(wCam);
        }
        page_.checkAndRefrenshTheViewsOfBarV();
    });
}

void LiveLayouts::leaveSingleWindow(LiveShowSingleView *w, const std::shared_ptr<MyDefCamera> &K) {
    LivePageState &st = page_.state();
    LiveTotalView *grid = page_.liveTotal_V();
    st.douClickLiveShowSingleV = nullptr;
    st.singleLiveShowViewCam.reset();
    if (K) {
        w->liveShowImgV()->hide();
        K->hasHiddenLiveShowImgV = true;
    }
    if (grid->douClickOneLiveSingleV()) grid->setDouClickOneLiveSingleV(nullptr);
    relayout();
    if (LiveShowSingleView *sel = grid->selectLiveShowV(); sel && sel->camera())
        page_.stopOrStartGetDataDecodeForCamerasIsDecode(true, K ? sel->camera() : nullptr);
    restart();
}
