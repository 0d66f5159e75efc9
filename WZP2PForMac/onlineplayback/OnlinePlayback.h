#pragma once
// Playing one recording of the list in the picture tile: the double-click's
// checks, the start, the camera's play states and play-time stamps (the
// elapsed time and the progress), pause and resume, seeking and the restart
// from the beginning, stopping, the sound, and the drawing of the frames.
// Main thread; the camera's reports reach it through the page.
#include "WZP2PForMac/onlineplayback/OnlineVideoItem.h"
#include "platform/corevideo/CVPixelBuffer.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class MyDefCamera;
class OnlinePlayBackViewController;

namespace wz {
class RunLoopTimer;
}

class OnlinePlayback {
public:
    explicit OnlinePlayback(OnlinePlayBackViewController &page);
    ~OnlinePlayback();

    const std::shared_ptr<OnlineVideoItem> &playingOnlineVidItem() const { return playing_; }
    bool isPlaying() const { return isPlaying_; }
    bool isPaused() const { return isPaused_; }
    bool isFirstPlayTime() const { return isFirstPlayTime_; }
    bool isDealingTheDoubleClickPlayBack() const { return isDealing_; }
    bool canNotDoubleClickList() const { return canNotDoubleClickList_; }
    bool startPlayInBackGround() const { return startPlayInBackGround_; }
    int64_t firstPlayTime() const { return firstPlayTime_; }
    int64_t totalTime() const { return totalTime_; }
    const QString &endShowStr() const { return endShowStr_; }
    // The page's appearance starts with nothing playing.
    void resetForAppearance();
    void setIsDealingTheDoubleClickPlayBack(bool v) { isDealing_ = v; }
    void clearStartPlayInBackGround() { startPlayInBackGround_ = false; }

    // ---- the user's actions
    void tableViewDoubleClick(int row);
    void startPlayOnlineVideo();
    void pause();
    void stopNowDeivcePlayBackAndIsNeedToCleanList(bool cleanList, bool forgetRecord);
    // The control bar's blocks: (tag - 100, the button's state before the
    // press) and (tag - 10000, the value the slider rested at).
    void clickButton(int64_t index, bool wasSelected);
    void sendSliderValue(int64_t index, float value);
    // Places the camera's remote-playback video view in `host`, making the
    // view at the camera's first playback.
    void setPlayImgViewWithCamera(const std::shared_ptr<MyDefCamera> &camera, QWidget *host);

    // ---- the camera's reports, on the main thread
    void onPlayState(const std::shared_ptr<MyDefCamera> &camera, int state);
    void onPlayTime(uint32_t time);
    // A playback-control reply: read failed, or its status word says done.
    void onControlReply(bool failed, bool done);
    void drawFrame(const std::shared_ptr<MyDefCamera> &camera, const CVPixelBufferRef &pixelBuffer);

    // ---- pure rules
    // "HH:mm:ss" of a length in seconds.
    static QString durationText(int64_t seconds);
    // The progress for stamp t (ms) from the first stamp: whole 960 ms
    // steps over the length, in percent.
    static double progressValue(uint32_t t, uint32_t first, int64_t totalSeconds);

    // How long a start may wait for its first picture or the camera's
    // confirmation (15 s).
    static std::chrono::milliseconds startTimeout();
    static void setStartTimeout(std::chrono::milliseconds timeout);

    // Called after each frame drawn, with its buffer (tests watch pictures).
    std::function<void(const CVPixelBufferRef &)> frameDrawnHook;

private:
    void placeInTile(const std::shared_ptr<MyDefCamera> &camera);
    void applySound(const std::shared_ptr<MyDefCamera> &camera);
    void showPlayTime(int hours, int minutes, int seconds, uint32_t t);
    void clearStartLocks();
    void armStartTimeout();
    void stopStartTimeout();

    OnlinePlayBackViewController &page_;
    std::shared_ptr<OnlineVideoItem> playing_;
    bool isPlaying_ = false;
    bool isPaused_ = false;
    bool isFirstPlayTime_ = false;
    bool isDealing_ = false;
    bool canNotDoubleClickList_ = false;
    bool startPlayInBackGround_ = false;
    int64_t firstPlayTime_ = 0;
    int64_t totalTime_ = 0;
    QString endShowStr_;
    std::shared_ptr<wz::RunLoopTimer> startTimeout_;
};
