#pragma once
// The layout chooser's handler and single-window mode: a double-click on a
// live window in a multi-window layout shows it alone and stops the other
// cameras' streams (their talk, listen and recording resume when their
// pictures return); a double-click on the window shown alone restores the
// chosen layout and restarts its windows. Main thread.
#include <memory>

class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;

class LiveLayouts {
public:
    explicit LiveLayouts(LiveShowViewController &page) : page_(page) {}

    // The chooser's report: a layout number (8 or more: the chosen layout).
    void choseWinNumMode(int layout);
    // The grid's double-click on a window.
    void leftMouseDoubleClick(LiveShowSingleView *window);

    static constexpr int kFollowUpMs = 500;

private:
    // The grid laid out again for the chosen layout, once the handler returned.
    void relayout();
    void restart();
    void stopStream(const std::shared_ptr<MyDefCamera> &camera);
    void startSingle(const std::shared_ptr<MyDefCamera> &camera);
    // A camera other than the one double-clicked: stream, recording, talk
    // and listen stopped and marked to resume; `window` shows it, or null.
    void stopForSingleWindow(const std::shared_ptr<MyDefCamera> &camera, LiveShowSingleView *window);
    void enterSingleWindow(LiveShowSingleView *window, const std::shared_ptr<MyDefCamera> &camera);
    void leaveSingleWindow(LiveShowSingleView *window, const std::shared_ptr<MyDefCamera> &camera);

    LiveShowViewController &page_;
};
