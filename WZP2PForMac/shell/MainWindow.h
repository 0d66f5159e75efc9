#pragma once
// The client's single main window: a frameless top-level window (its own
// title-bar buttons replace the standard ones) holding the ViewController.
// On its first appearance it shows the launch splash at a fixed size, then
// takes 0.95 of the screen's visible frame with a minimum of 1200 x 800.
// Window-state changes reach MainWindowState as will-enter / will-exit /
// will-miniaturise / did-de-miniaturise reports.
#include <QWidget>

#include <chrono>

class QShortcut;
class QSizeGrip;
class ViewController;

namespace wz {
class UserDefaults;
}

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(wz::UserDefaults &defaults, QWidget *parent = nullptr);
    ~MainWindow() override;

    ViewController *viewController() const { return vc_; }
    bool isNotFirstTimeIntoVC() const { return isNotFirstTimeIntoVC_; }
    bool splashEnded() const { return splashEnded_; }

    // How long the launch splash stays (5 s).
    static std::chrono::milliseconds launchSplashDuration();
    static void setLaunchSplashDuration(std::chrono::milliseconds d);

    // The visible frame of the window's screen, in its own coordinates.
    QSizeF visibleSize() const;

signals:
    void launchSplashEnded();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // Without a system title bar the window moves by its title and top
    // bars: from a press there to the release.
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void firstAppearance();
    void showSplashSize();
    void endLaunchSplash(QSizeF firstVisible);
    void toggleFullScreen();
    // The resize indicator in the bottom-right corner, above the pages.
    void placeResizeIndicator();

    ViewController *vc_;
    bool isNotFirstTimeIntoVC_ = false;
    bool splashEnded_ = false;
    QSizeGrip *resizeIndicator_ = nullptr;
    QShortcut *escape_ = nullptr;
    bool dragging_ = false;
    QPoint dragOffset_;  // the pointer from the window's corner
};
