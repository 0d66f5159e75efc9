#pragma once
// The OpenGL build's live-page handlers: the page is one of each camera's
// session delegates and follows connect states, play states and the start-
// and stop-live replies itself, keeping a loading list of the cameras it
// started at the user's request. The page behind them is reached through
// OlderLivePage, so that the rules here are the same for the real page and
// for a test's stand-in.
//
// Threads: the delegate callbacks copy the report on the camera's thread and
// post it to the main thread, where every handler runs (page and view state
// are main-thread only); a camera's reports keep their order.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"

class MyDefCamera;

// Rows of the data store as the page hands them over: the store's SqlRows,
// declared again here so that the views need not link the store.
using SqlRows = QList<QVariantMap>;

// What the handlers use of the live page, its grid and the data store.
// Windows are numbered in grid order.
class OlderLivePage {
public:
    using Camera = std::shared_ptr<MyDefCamera>;
    virtual ~OlderLivePage() = default;

    // The first client camera with this UID among the cameras to connect.
    virtual Camera storedCamera(const QString &uid) = 0;

    // ---- the grid
    virtual int windowCount() = 0;
    virtual Camera windowCamera(int w) = 0;
    virtual void setWindowCamera(int w, Camera camera) = 0;
    virtual bool windowNeedsLive(int w) = 0;
    virtual void setWindowNeedsLive(int w, bool on) = 0;
    // Row (0 the bottom one) and column of window w in the layout shown.
    virtual int windowRow(int w) = 0;
    virtual int windowColumn(int w) = 0;
    virtual int pictureNumMod() = 0;

    // ---- saved window assignment and the playing cameras
    virtual SqlRows needLiveShowDev_Arr() = 0;
    // Inserts (UID, position) and reloads the assignment; whether it worked.
    virtual bool insertSavedPosition(const QString &uid, int position) = 0;
    virtual void deleteSavedPosition(const QString &uid) = 0;
    virtual bool isInLiveShowCameras(const QString &uid) = 0;
    virtual void addToLiveShowCameras(const Camera &camera) = 0;
    virtual void removeFromLiveShowCameras(const QString &uid) = 0;
    // Takes the first entry with this UID off the disconnect list; whether
    // the list is empty afterwards.
    virtual bool removeFromDisconnectList(const QString &uid) = 0;

    // ---- page properties
    virtual Camera talkingCam() = 0;
    virtual void setTalkingCam(Camera camera) = 0;
    virtual Camera listeningCam() = 0;
    virtual void setListeningCam(Camera camera) = 0;
    virtual Camera douClickToLiveCam() = 0;
    virtual void setDouClickToLiveCam(Camera camera) = 0;
    virtual Camera singleLiveShowViewCam() = 0;

    // ---- page operations
    virtual void refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(const QString &uid, int state) = 0;
    virtual void reloadTree() = 0;
    virtual void stopRecordingForTheCamera(const Camera &camera) = 0;
    // `window` -1: no window.
    virtual void startRecordWithTheCamera(const Camera &camera, int window) = 0;
    virtual void stopLiveShowForTheCamera(const Camera &camera) = 0;
    virtual void setTheUIDLabelForTheSingleView(int w, const QString &uid) = 0;
    virtual void checkAndRefrenshTheViewsOfBarV() = 0;
    virtual void singleViewSetImgViewFrameToLiveShow(int w) = 0;
    // The load of this camera ended: the grid's busy indicator stops.
    virtual void stopTheProgressAnimation(const QString &uid) = 0;
    virtual void removeBlockingOverlay() = 0;

    // ---- a window's views; a null icon name leaves that icon as it is
    virtual void setWindowIcons(int w, const char *talk, const char *listen, const char *record) = 0;
    virtual void checkStatusOfItemTalkAndMonitor(int w) = 0;
    // "无视频" in the label and the host view hidden.
    virtual void showNoVideo(int w) = 0;
    // A host hidden here shows again with the camera's next picture.
    virtual void setHostVisible(int w, bool visible) = 0;
    // The camera's image view in the window's host, then live view at `quality`.
    virtual void startLiveInWindow(int w, const Camera &camera, int quality) = 0;

    // ---- the camera
    virtual void stopCameraLive(const Camera &camera) = 0;
    virtual void connectCamera(const Camera &camera) = 0;
    virtual void startTalk(const Camera &camera) = 0;
    virtual void startListening(const Camera &camera) = 0;
    virtual void setDecoding(const Camera &camera, bool on) = 0;
    virtual void syncWithPhoneTime(const Camera &camera) = 0;
    virtual bool chipIsGoke(const Camera &camera) = 0;

    // Posts to the main thread.
    virtual void onMain(std::function<void()> step) = 0;
};

class WzOlderLiveHandlers : public CameraIOSessionProtocol,
                            public std::enable_shared_from_this<WzOlderLiveHandlers> {
public:
    using Camera = OlderLivePage::Camera;
    explicit WzOlderLiveHandlers(OlderLivePage &page) : page_(page) {}

    // ---- the delegate callbacks (camera threads): copied and posted
    void receiveSessionState(WzCamera *camera, int state) override;
    void receivePlayState(WzCamera *camera, int state, int width, int height) override;
    void receiveIOCtrl(WzCamera *camera, int type, const uint8_t *data, int size, int status) override;

    // ---- the handlers (main thread)
    void handleSessionState(const Camera &camera, int state);
    void handlePlayState(const Camera &camera, int state, int width, int height);
    void handleIOCtrl(const Camera &camera, int type, const QByteArray &data, int size, int status);

    // The loading list: cameras started at the user's request.
    void addToLoadingList(const Camera &camera);
    bool isLoading(const QString &uid) const;
    int countDisconnectNum(const QString &uid) const;
    void dealWhenFinishTheCameraLoadWorkWithTheCameraUID(const QString &uid, bool isTheDisconnectDeal);
    void dealWhenStartLiveshowForLiveShowSingleView(int w);

    // Position of window w in the saved assignment.
    int getTheInsertNumIntoLiveShowForLiveShowSingleView(int w);

    // The page's foreground flag (its own in this build, starting NO).
    bool isInTheFrontGround() const { return isInTheFrontGround_; }
    void setIsInTheFrontGround(bool on) { isInTheFrontGround_ = on; }

private:
    struct Loading {
        Camera camera;
        int countDisconnectNum = 0;
    };
    int windowOf(const QString &uid);
    bool hasSavedRow(const QString &uid, int position = -1);
    int liveQuality(const Camera &camera);
    // Recording ended (with or without resume later), talk and listen released.
    void endRecording(const Camera &camera, bool resumeLater);
    void releaseTalkAndListen(const Camera &camera);
    void forgetOneKeyPosition(const Camera &stored);

    void sessionDisconnected(const Camera &camera);
    void sessionWrongPassword(const Camera &camera);
    void sessionLoggedIn(const Camera &camera);
    void sessionStreamError(const Camera &camera);
    void startLiveReply(const Camera &camera, const QByteArray &data, int size, int status);
    void stopLiveReply(const Camera &camera, int status);

    OlderLivePage &page_;
    std::vector<Loading> mySelCam_Arr;
    bool isInTheFrontGround_ = false;
};
