#pragma once
// A page shown in the right-hand area of the settings page or of the
// parameters page. The host runs the page's appearance before it shows the
// view and its disappearance when it takes it away; a page builds its views
// at every appearance and drops them at every disappearance. Main thread only.
#include <QWidget>

#include <memory>

class MyDefCamera;
class SettingsCamera;

class SettingsChildPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsChildPage(QWidget *parent = nullptr);

    virtual void viewWillAppear() {}
    virtual void viewWillDisappear() {}

    // Ends text editing on the page: the window's focus goes.
    void allTextFieldBecomeInValid();

    // Whether the main window is miniaturised: appearance and disappearance
    // then do nothing, so the page keeps its state across it.
    static bool isInMiniaturizeState();
};

// A page of the parameters page's right-hand area: it is given the camera of
// the highlighted device (or none) before it is shown.
class CameraSettingsPage : public SettingsChildPage {
    Q_OBJECT
public:
    using SettingsChildPage::SettingsChildPage;

    virtual void setMyCamera(std::shared_ptr<SettingsCamera> camera) { camera_ = std::move(camera); }
    void setMyCamera(const std::shared_ptr<MyDefCamera> &camera);
    const std::shared_ptr<SettingsCamera> &myCamera() const { return camera_; }

protected:
    std::shared_ptr<SettingsCamera> camera_;
};
