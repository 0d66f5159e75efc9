#pragma once
// The live page as the OpenGL build's older handlers see it: their window
// numbers are the grid's windows in grid order, their lists the page's and
// the store's, their camera calls the page's serial camera calls. The page
// also keeps its own foreground flag in this build, from the application's
// activity notifications.
#include <memory>

#include "glviews/WzOlderLiveHandlers.h"
#include "platform/foundation/NotificationCenter.h"

class LiveShowSingleView;
class LiveShowViewController;

class LiveOlderPage : public OlderLivePage {
public:
    explicit LiveOlderPage(LiveShowViewController &page);
    ~LiveOlderPage() override;

    // The handlers a camera reports to (registered as its session delegate).
    const std::shared_ptr<WzOlderLiveHandlers> &handlers() const { return handlers_; }

    // Follows "WillBecomeActive" and "WillResignActive" while the page is shown.
    void followActivity(bool on);

    Camera storedCamera(const QString &uid) override;

    int windowCount() override;
    Camera windowCamera(int w) override;
    void setWindowCamera(int w, Camera camera) override;
    bool windowNeedsLive(int w) override;
    void setWindowNeedsLive(int w, bool on) override;
    int windowRow(int w) override;
    int windowColumn(int w) override;
    int pictureNumMod() override;

    SqlRows needLiveShowDev_Arr() override;
    bool insertSavedPosition(const QString &uid, int position) override;
    void deleteSavedPosition(const QString &uid) override;
    bool isInLiveShowCameras(const QString &uid) override;
    void addToLiveShowCameras(const Camera &camera) override;
    void removeFromLiveShowCameras(const QString &uid) override;
    bool removeFromDisconnectList(const QString &uid) override;

    Camera talkingCam() override;
    void setTalkingCam(Camera camera) override;
    Camera listeningCam() override;
    void setListeningCam(Camera camera) override;
    Camera douClickToLiveCam() override;
    void setDouClickToLiveCam(Camera camera) override;
    Camera singleLiveShowViewCam() override;

    void refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(const QString &uid, int state) override;
    void reloadTree() override;
    void stopRecordingForTheCamera(const Camera &camera) override;
    void startRecordWithTheCamera(const Camera &camera, int window) override;
    void stopLiveShowForTheCamera(const Camera &camera) override;
    void setTheUIDLabelForTheSingleView(int w, const QString &uid) override;
    void checkAndRefrenshTheViewsOfBarV() override;
    void singleViewSetImgViewFrameToLiveShow(int w) override;
    void stopTheProgressAnimation(const QString &uid) override;
    void removeBlockingOverlay() override;

    void setWindowIcons(int w, const char *talk, const char *listen, const char *record) override;
    void checkStatusOfItemTalkAndMonitor(int w) override;
    void showNoVideo(int w) override;
    void setHostVisible(int w, bool visible) override;
    void startLiveInWindow(int w, const Camera &camera, int quality) override;

    void stopCameraLive(const Camera &camera) override;
    void connectCamera(const Camera &camera) override;
    void startTalk(const Camera &camera) override;
    void startListening(const Camera &camera) override;
    void setDecoding(const Camera &camera, bool on) override;
    void syncWithPhoneTime(const Camera &camera) override;
    bool chipIsGoke(const Camera &camera) override;

    void onMain(std::function<void()> step) override;

private:
    // The window numbered w, or null outside the grid.
    LiveShowSingleView *window(int w) const;
    struct GridPlace {
        int row = 0, column = 0;
    };
    // Where window w sits in the layout shown.
    GridPlace placeInLayout(int w) const;
    void activityChanged(bool active);

    LiveShowViewController &page_;
    std::shared_ptr<WzOlderLiveHandlers> handlers_;
    wz::NotificationCenter::Token activeToken_ = 0, resignToken_ = 0;
};
