#pragma once
// The main window's content: title bar with its own window buttons, the top
// bar, the page area showing one page at a time, and the launch splash that
// covers everything at start and while quitting. Page rules live in
// PageNavigation, window-state rules in MainWindowState; this class builds
// the widgets and wires them to both.
#include "WZP2PForMac/shell/MainWindowState.h"
#include "WZP2PForMac/shell/PageNavigation.h"
#include "platform/foundation/NotificationCenter.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class MessageWindowHost;
class TopBar;

namespace wz {
class UserDefaults;
}

class ViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTitleBarHeight = 27;

    // Builds the stand-in pages; the window's own operations (full screen,
    // miniaturise) go to `window`, the top-level widget it sits in.
    ViewController(wz::UserDefaults &defaults, QWidget *parent = nullptr);
    ~ViewController() override;

    // The message-window flows (ViewControllerFlows installs them).
    std::function<void()> userLoginPresenter;
    std::function<void()> userLogoutPresenter;
    std::function<void()> quitAppPresenter;
    std::function<void()> oneKeyAddAction;

    PageNavigation &navigation() { return *navigation_; }
    MainWindowState &mainWindowState() { return *windowState_; }
    TopBar *topV() const { return topV_; }
    QWidget *pageArea() const { return bottomTotalV_; }
    QPushButton *customCloseBtn() const { return closeBtn_; }
    QPushButton *customZoomBtn() const { return zoomBtn_; }
    QPushButton *customMiniaturizeBtn() const { return miniBtn_; }
    QLabel *launchView() const { return launchView_; }
    QLabel *details_Label() const { return details_; }
    MessageWindowHost &messageHost() { return *messageHost_; }
    const ShellPages &pages() const { return pages_; }

    void viewWillAppear();
    void viewWillDisappear();

    void showLaunchImgVIfIsStart(bool starting);
    void dismissLaunchImgV();
    bool isShowingLaunchImg() const;

    void clickCustomCloseBtn();
    void prensentToWindowForUserLogin();
    void prensentToWindowForUserLogout();
    void prensentToWindowForQuitApp();
    void addAllDeivcesCanBeSearched();
    void showNoticeForWrongWithNoticeString(const QString &text);

    void hideOrShowThreeButtonsIsShow(bool show);
    void hideOrShowTitleBarIsShow(bool show);
    void hideOrShowTopVIsShow(bool show);
    bool isTitleBarShown() const { return titleShown_; }
    // Where a press may start moving the window: the title and top bars.
    QRect windowDragArea() const;
    bool isTopVShown() const { return topShown_; }

    // "%@-v%@": the display name and the version.
    static QString windowTitleText();

signals:
    // The window operations the content asks of its window.
    void toggleFullScreenRequested();
    void miniaturizeRequested();
    void titleVisibilityChanged(bool visible);
    // The splash is about to show: the window takes its size first.
    void launchSplashSizeRequested();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutViews();
    void switchPage(ShellPage *from, ShellPage *to);

    wz::UserDefaults &defaults_;
    std::vector<std::unique_ptr<ShellPage>> ownedPages_;
    ShellPages pages_;
    QWidget *titleBar_ = nullptr;
    QLabel *titleLabel_ = nullptr;
    TopBar *topV_ = nullptr;
    QWidget *bottomTotalV_ = nullptr;
    QPushButton *closeBtn_ = nullptr;
    QPushButton *zoomBtn_ = nullptr;
    QPushButton *miniBtn_ = nullptr;
    QPushButton *canNot_Btn_ = nullptr;
    QLabel *launchView_ = nullptr;
    QLabel *details_ = nullptr;
    QLabel *version_ = nullptr;
    bool pageAppeared_ = false;  // the current page has been told it appears
    bool titleShown_ = true;
    bool topShown_ = true;
    bool buttonsShown_ = true;
    std::unique_ptr<PageNavigation> navigation_;
    std::unique_ptr<MainWindowState> windowState_;
    std::unique_ptr<MessageWindowHost> messageHost_;
    std::vector<wz::NotificationCenter::Token> observers_;
};
