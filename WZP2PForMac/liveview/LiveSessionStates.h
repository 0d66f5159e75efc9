#pragma once
// What the live page does with each connect state a camera reports: the
// tree row, the camera's flags, the window that shows it, reconnects, and
// starting a camera that has just logged in in its saved window. Every
// handler runs on the main thread (the camera's report is posted there).
#include <memory>

class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;

class LiveSessionStates {
public:
    explicit LiveSessionStates(LiveShowViewController &page) : page_(page) {}

    void handleSessionState(const std::shared_ptr<MyDefCamera> &camera, int state);
    void dealDisconnectWithCamera(const std::shared_ptr<MyDefCamera> &camera);
    void dealConnectingWithCamera(const std::shared_ptr<MyDefCamera> &camera);
    void dealWrongPasswordWithCamera(const std::shared_ptr<MyDefCamera> &camera);
    void dealLoginedWithConnectCamera(const std::shared_ptr<MyDefCamera> &camera, int status);
    void dealChannelStreamErrorWithCamera(const std::shared_ptr<MyDefCamera> &camera);

    // The window emptied: no camera, "无视频", idle icons, host hidden.
    void emptyWindow(LiveShowSingleView *window);
    // The window's record icon idle and its talk and listen icons from its camera.
    void refreshRecordState(LiveShowSingleView *window);
    // The page forgets the camera's talk and listen (nothing is sent).
    void releaseTalkAndListen(const std::shared_ptr<MyDefCamera> &camera);
    // Starts `camera` in `window`, or shows the factory-password text.
    void startWindowWithCamera(LiveShowSingleView *window, const std::shared_ptr<MyDefCamera> &camera);

private:
    // Recording ended without resume, talk and listen released, connect
    // again, no pictures: the wrong-password step on one camera.
    void refusedCamera(const std::shared_ptr<MyDefCamera> &camera);
    // Lost while playing: stream and recording stopped (resumed later),
    // talk and listen released, connect again.
    void lostWhilePlaying(const std::shared_ptr<MyDefCamera> &camera);

    LiveShowViewController &page_;
};
