#pragma once
// Pan-tilt, lens and preset commands for the camera of the grid's selected
// window, from the panel under the device tree and from the floating
// control-panel window, and that window's life. The commands only queue on
// the camera's command channel; no reply is awaited. Main thread.
#include <QPointer>

#include <memory>

class ControlPanelWindowController;
class LiveShowViewController;
class MyDefCamera;
class QAbstractButton;

class LivePanTilt {
public:
    // Where a click came from: the panel refuses a camera on its factory
    // password, the window does not.
    enum class Source { Panel, Window };
    static constexpr int kLensStopMs = 150;

    explicit LivePanTilt(LiveShowViewController &page) : page_(page) {}
    ~LivePanTilt();

    void showControlPanelForLiveShowView();
    // Closes the window (its remembered list offset dropped first).
    void closeControlPanelWindow();
    ControlPanelWindowController *controlPanelWindowC() const;

    void directionNineButton(int number, QAbstractButton *sender, Source from = Source::Panel);
    void functionButton(int number, Source from = Source::Panel);
    void callsOfPrePostion(int action, int selectRowNum, Source from = Source::Panel);

private:
    // The camera a click acts on, or null when a guard refuses it (the
    // login window opens for a missing client login).
    std::shared_ptr<MyDefCamera> target(Source from);
    void windowWillClose();

    LiveShowViewController &page_;
    QPointer<ControlPanelWindowController> controlPanelWindowC_;
};
