/*
 * Builds the main window's content and wires it together. The constructor makes five pages, each
 * from its registered maker or else from the matching Placeholder class, and moves their views
 * into the page area. It hands raw page pointers to PageNavigation and MainWindowState, while
 * ownedPages_ keeps ownership. Top-bar clicks go to the navigation, which calls back into
 * switchPage to swap the visible page view. Window-chrome changes come back through the
 * MainWindowState hooks and set the shown flags that layoutViews reads. viewWillAppear and
 * viewWillDisappear pair the current page's appear calls with adding and removing the notification
 * observers.
 */
#include "WZP2PForMac/shell/ViewController.h"

#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/ShellPageFactory.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TopBar.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WZP2PForMac/shell/ViewControllerPages.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Title-bar buttons: sizes and the gap to the right edge, in points.
constexpr double kCloseWidth = 43.289474, kOtherWidth = 37.105263, kButtonHeight = 23.5;

// The normal image fills the Normal/Off slot. The selected image fills both the checked (On) slot
// and the Active mode. NoFocus keeps a click from pulling keyboard focus away from the pages.
QPushButton *makeWindowButton(QWidget *parent, const QString &normal, const QString &selected) {
    auto *b = new QPushButton(parent);
    QIcon icon;
    icon.addPixmap(wz::topbar::imageNamed(normal), QIcon::Normal, QIcon::Off);
    icon.addPixmap(wz::topbar::imageNamed(selected), QIcon::Normal, QIcon::On);
    icon.addPixmap(wz::topbar::imageNamed(selected), QIcon::Active, QIcon::Off);
    b->setIcon(icon);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid gray; border-radius: 3px; background: transparent; padding: 0; }"));
    return b;
}

}  // namespace

// One maker table for the whole process, built on the first call. Makers registered in it before a
// ViewController is constructed take the place of the Placeholder pages.
ShellPageFactory &shellPageFactory() {
    static ShellPageFactory makers;
    return makers;
}

QString ViewController::windowTitleText() {
    // With a display name "App" and version "2.0" this gives "App-v2.0".
    return QStringLiteral("%1-v%2").arg(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationVersion());
}

ViewController::ViewController(wz::UserDefaults &defaults, QWidget *parent) : QWidget(parent), defaults_(defaults) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    // No client user is logged in when the window opens.
    defaults_.setBool(false, wz::keys::kUserHasLogined);

    // Pages, in the order live view, local, remote, settings, logs.
    const ShellPageFactory &makers = shellPageFactory();
    // The ViewController itself is passed as the page parent (context.parent), which the
    // placeholder branch of make uses.
    const ShellPageContext context{this, &defaults_, this};
    // A page without a registered maker is a stand-in.
    auto make = [&context](const auto &maker, auto placeholder) -> decltype(maker(context)) {
        // The lambda's return type is the maker's, so the placeholder's unique_ptr must convert to
        // it. An empty std::function maker falls through to the placeholder, built on
        // context.parent.
        if (maker) return maker(context);
        return placeholder(context.parent);
    };
    auto live = make(makers.liveShow, [](QWidget *p) { return std::make_unique<PlaceholderLiveShowPage>(p); });
    auto local = make(makers.localPlay, [](QWidget *p) { return std::make_unique<PlaceholderLocalPlayBackPage>(p); });
    auto online = make(makers.onlinePlay, [](QWidget *p) { return std::make_unique<PlaceholderOnlinePlayBackPage>(p); });
    auto setting = make(makers.setting, [](QWidget *p) { return std::make_unique<PlaceholderSettingPage>(p); });
    auto logs = make(makers.devLogs, [](QWidget *p) { return std::make_unique<PlaceholderDevLogsPage>(p); });
    // The raw pointers are taken before the unique_ptrs move into ownedPages_. Moving a unique_ptr
    // keeps the object it points to, so pages_ stays valid for as long as ownedPages_ lives.
    pages_ = ShellPages{live.get(), local.get(), online.get(), setting.get(), logs.get()};
    ownedPages_.push_back(std::move(live));
    ownedPages_.push_back(std::move(local));
    ownedPages_.push_back(std::move(online));
    ownedPages_.push_back(std::move(setting));
    ownedPages_.push_back(std::move(logs));

    // Title bar: the strip image and the title text.
    titleBar_ = new QLabel(this);
    // titleBar_ is declared as QWidget but was created as a QLabel on the line above, which is
    // what makes these casts valid.
    static_cast<QLabel *>(titleBar_)->setPixmap(wz::topbar::imageNamed(QStringLiteral("titleBar_Image")));
    static_cast<QLabel *>(titleBar_)->setScaledContents(true);
    titleLabel_ = new QLabel(windowTitleText(), titleBar_);
    titleLabel_->setStyleSheet(QStringLiteral("color: rgb(204,204,204); background: transparent;"));

    topV_ = new TopBar(this);

    bottomTotalV_ = new QWidget(this);
    bottomTotalV_->setObjectName(QStringLiteral("bottomTotalV"));
    // The page views move from this widget into the page area and all start hidden, so only a page
    // that is shown explicitly later becomes visible.
    for (const auto &page : ownedPages_) {
        page->pageView()->setParent(bottomTotalV_);
        page->pageView()->hide();
    }

    messageHost_ = std::make_unique<MessageWindowHost>(this);

    // The navigation gets no widgets, only these hooks. Each hook forwards to this class, to
    // AddProgressView (over this window or over the online page's view), or to the top bar.
    PageNavigation::Hooks nav;
    nav.switchPage = [this](ShellPage *from, ShellPage *to) { switchPage(from, to); };
    nav.prensentToWindowForUserLogin = [this] { prensentToWindowForUserLogin(); };
    nav.addAllDeivcesCanBeSearched = [this] { addAllDeivcesCanBeSearched(); };
    nav.prensentToWindowForUserLogout = [this] { prensentToWindowForUserLogout(); };
    nav.prensentToWindowForQuitApp = [this] { prensentToWindowForQuitApp(); };
    nav.addBlockingOverlay = [this](const QString &text) { AddProgressView::addProgressViewIsCanTouch(this, false, text); };
    nav.deleteBlockingOverlay = [this] { AddProgressView::deleteProgressViewIsCanTouch(this, false); };
    nav.deleteOnlinePageProgress = [this] {
        AddProgressView::deleteProgressViewIsCanTouch(pages_.onlinePlayVC->pageView(), false);
    };
    nav.setUserNameText = [this](const QString &text) { topV_->setUserNameText(text); };
    navigation_ = std::make_unique<PageNavigation>(pages_, defaults_, std::move(nav));

    connect(topV_, &TopBar::clickTheButton, this, [this](int tag) {
        // One-key add, logout and quit are actions rather than pages, so their buttons are
        // switched back off instead of becoming the selected tab. Every tag still goes on to the
        // navigation.
        if (tag == kNavOneKeyAdd || tag == kNavLogout || tag == kNavQuit) topV_->setButtonOff(tag);
        else topV_->setSelectedTag(tag);
        navigation_->clickTheButton(tag);
    });
    // Tag changes the navigation makes by itself are mirrored into the top bar, so the bar and the
    // current page agree.
    connect(navigation_.get(), &PageNavigation::selectedTagChanged, topV_, &TopBar::setSelectedTag);

    MainWindowState::Hooks win;
    win.toggleFullScreen = [this] { emit toggleFullScreenRequested(); };
    win.miniaturize = [this] { emit miniaturizeRequested(); };
    // The window buttons, the title bar and the top bar are shown or hidden together. Each setter
    // relays out the content.
    win.showChrome = [this](bool show) {
        hideOrShowThreeButtonsIsShow(show);
        hideOrShowTitleBarIsShow(show);
        hideOrShowTopVIsShow(show);
    };
    win.setTitleVisible = [this](bool visible) { emit titleVisibilityChanged(visible); };
    win.clearKeyboardFocus = [this] {
        // Focus is cleared only when it sits inside this content, so focus held by another window
        // is left alone.
        if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
    };
    win.setIsInMiniaturizeState = [](bool v) { GeneralSetsSingleClass::shareGeneralSetsSingleClass().setIsInMiniaturizeState(v); };
    // The window state reads the current page through this callback each time, so it follows page
    // switches without being told about them.
    windowState_ = std::make_unique<MainWindowState>(pages_, [this] { return navigation_->currentVC(); }, std::move(win));

    // These are wired only after windowState_ exists, because the lambdas dereference it when a
    // page asks for item full screen.
    pages_.liveShowVC->setClickTheItemFullScreen([this] { windowState_->liveShowRequestedFullScreen(); });
    pages_.localPlayVC->setClickTheItemFullScreen([this] { windowState_->localPlayRequestedFullScreen(); });
    navigation_->setUpBottomTotalView();
    // pageAppeared_ is still false here, so the live page's appear calls are held back until
    // viewWillAppear.
    pages_.liveShowVC->pageView()->show();

    closeBtn_ = makeWindowButton(this, QStringLiteral("app_Window_close_nor"), QStringLiteral("app_Window_close_sel"));
    zoomBtn_ = makeWindowButton(this, QStringLiteral("app_Window_max_nor"), QStringLiteral("app_Window_max_sel"));
    miniBtn_ = makeWindowButton(this, QStringLiteral("app_Window_min_nor"), QStringLiteral("app_Window_min_sel"));
    closeBtn_->setAccessibleName(QStringLiteral("close"));
    zoomBtn_->setAccessibleName(QStringLiteral("zoom"));
    miniBtn_->setAccessibleName(QStringLiteral("miniaturize"));
    // The close button goes to the quit flow rather than closing the widget itself.
    connect(closeBtn_, &QPushButton::clicked, this, &ViewController::clickCustomCloseBtn);
    connect(zoomBtn_, &QPushButton::clicked, this, [this] { windowState_->clickCustomZoomBtn(); });
    connect(miniBtn_, &QPushButton::clicked, this, [this] { windowState_->clickCustomMiniaturizeBtn(); });

    layoutViews();
}

// Removes the notification observers and, if the current page had appeared, tells it that it
// disappears.
ViewController::~ViewController() { viewWillDisappear(); }

void ViewController::viewWillAppear() {
    // The current page appears with the window (once: de-miniaturising is
    // the window state's business).
    if (!pageAppeared_) {
        // The flag stops a second call from sending the appear pair to the page again.
        pageAppeared_ = true;
        if (ShellPage *page = navigation_->currentVC()) {
            page->viewWillAppear();
            page->viewDidAppear();
        }
    }
    // Observers are added only while none are registered, so repeated appearances do not stack
    // handlers.
    if (!observers_.empty()) return;
    auto &center = wz::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(QStringLiteral("DidChangeOcclusionState"), [](const wz::Notification &) {}));
    // Becoming active and resigning active set the shared foreground flag that the other shell
    // code reads.
    observers_.push_back(center.addObserver(QStringLiteral("WillBecomeActive"), [](const wz::Notification &) {
        GeneralSetsSingleClass::shareGeneralSetsSingleClass().setIsInTheFrontGround(true);
    }));
    observers_.push_back(center.addObserver(QStringLiteral("WillResignActive"), [](const wz::Notification &) {
        GeneralSetsSingleClass::shareGeneralSetsSingleClass().setIsInTheFrontGround(false);
    }));
}

void ViewController::viewWillDisappear() {
    if (pageAppeared_) {
        pageAppeared_ = false;
        // navigation_ is null-checked before the current page is asked for.
        if (ShellPage *page = navigation_ ? navigation_->currentVC() : nullptr) page->viewWillDisappear();
    }
    // Every stored token is removed, then the list is cleared, so a later viewWillAppear registers
    // the observers again.
    for (auto token : observers_) wz::NotificationCenter::defaultCenter().removeObserver(token);
    observers_.clear();
}

void ViewController::switchPage(ShellPage *from, ShellPage *to) {
    // Appear calls go out only while the content has appeared and the page really changes.
    // Switching to the same page only resizes and shows it. Example, live to settings with
    // pageAppeared_ true: live willDisappear, settings willAppear, settings resized and shown,
    // live hidden, settings didAppear.
    const bool tell = pageAppeared_ && from != to;
    if (tell && from) from->viewWillDisappear();
    if (tell && to) to->viewWillAppear();
    if (to) {
        to->pageView()->setGeometry(bottomTotalV_->rect());
        to->pageView()->show();
    }
    if (from && from != to) from->pageView()->hide();
    if (tell && to) to->viewDidAppear();
}

void ViewController::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    layoutViews();
}

// Stacks title bar, top bar and page area from the top down. Example, 800x600 with both bars shown
// and top-bar height H: title at y 0 with height 27, top bar at y 27 with height H, page area at y
// 29+H with height 571-H. Heights are clamped at 0.
void ViewController::layoutViews() {
    const int w = width();
    // A hidden bar gets height 0, so the page area grows into its space.
    const int titleH = titleShown_ ? int(kTitleBarHeight) : 0;
    const int topH = topShown_ ? int(wz::topbar::kHeight) : 0;
    titleBar_->setGeometry(0, 0, w, titleH);
    titleLabel_->setGeometry(3, 7, qMax(0, w - 3), qMax(0, titleH - 7));
    topV_->setGeometry(0, titleH, w, topH);
    topV_->setVisible(topH > 0);
    bottomTotalV_->setGeometry(0, titleH + topH + 2, w, qMax(0, height() - titleH - topH - 2));
    // Only the current page view is resized. Other page views get their size when switchPage shows
    // them.
    if (ShellPage *current = navigation_ ? navigation_->currentVC() : nullptr)
        current->pageView()->setGeometry(bottomTotalV_->rect());

    // Window buttons hang from the top-right corner, one point above the edge.
    const double right = w - 5;
    // Each button's rect ends at trailing, one point above the top edge. The return value is its
    // left edge minus 1, so the next button sits 1 point further left. Example at w = 800: close
    // spans about 751.7 to 795, and zoom ends at about 750.7.
    const auto place = [](QPushButton *b, double trailing, double width) {
        const QRect r = wz::geo::toPixels(QRectF(trailing - width, -1, width, kButtonHeight));
        b->setGeometry(r);
        b->setIconSize(r.size());
        return trailing - width - 1;
    };
    double trailing = place(closeBtn_, right, kCloseWidth);
    trailing = place(zoomBtn_, trailing, kOtherWidth);
    place(miniBtn_, trailing, kOtherWidth);
    // Visibility and raise are applied on every layout, so the buttons stay above the bars and the
    // page area.
    for (QPushButton *b : {closeBtn_, zoomBtn_, miniBtn_}) {
        b->setVisible(buttonsShown_);
        b->raise();
    }

    // Raised in this order, the splash ends up topmost with the flat button directly beneath it,
    // both covering the whole content.
    if (launchView_) {
        canNot_Btn_->setGeometry(rect());
        launchView_->setGeometry(rect());
        canNot_Btn_->raise();
        launchView_->raise();
    }
}

void ViewController::hideOrShowThreeButtonsIsShow(bool show) {
    buttonsShown_ = show;
    layoutViews();
}

void ViewController::hideOrShowTitleBarIsShow(bool show) {
    titleShown_ = show;
    layoutViews();
}

void ViewController::hideOrShowTopVIsShow(bool show) {
    topShown_ = show;
    layoutViews();
}

// The union of the visible bars' rectangles. It is empty when both bars are hidden, because OR-ing
// onto an empty QRect yields the other rect.
QRect ViewController::windowDragArea() const {
    QRect area;
    if (titleShown_) area |= titleBar_->geometry();
    if (topShown_) area |= topV_->geometry();
    return area;
}

void ViewController::showLaunchImgVIfIsStart(bool starting) {
    // The signal goes out first, so the window can take its size before the labels are placed from
    // it.
    emit launchSplashSizeRequested();
    // The widgets are created on the first call only. Later calls just update texts, placement and
    // visibility.
    if (!launchView_) {
        canNot_Btn_ = new QPushButton(this);
        canNot_Btn_->setFlat(true);
        launchView_ = new QLabel(this);
        launchView_->setObjectName(QStringLiteral("launchView"));
        launchView_->setAutoFillBackground(true);
        QPalette p = launchView_->palette();
        p.setColor(QPalette::Window, Qt::red);
        launchView_->setPalette(p);
        launchView_->setPixmap(wz::topbar::imageNamed(QStringLiteral("splashLaunchImg")));
        launchView_->setScaledContents(true);
        details_ = new QLabel(launchView_);
        details_->setFont(wz::shell::systemFont(15, true));
        details_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        details_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        version_ = new QLabel(launchView_);
        version_->setFont(wz::shell::systemFont(15, true));
        version_->setStyleSheet(QStringLiteral("color: rgb(0,255,0); background: transparent;"));
        version_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The labels are placed from the splash width of the moment.
    const QSize size = parentWidget() ? parentWidget()->size() : this->size();
    // Label frames come from the parent's size when there is a parent, otherwise from this
    // widget's size. They are computed from the width and converted to Qt coordinates with the
    // height.
    const double w = size.width();
    details_->setGeometry(wz::geo::toPixels(wz::geo::toQt(wz::mainwindow::detailsLabelFrame(w), size.height())));
    version_->setGeometry(wz::geo::toPixels(wz::geo::toQt(wz::mainwindow::versionLabelFrame(w), size.height())));
    version_->setText(QStringLiteral("%1v%2").arg(wz::shell::localizedString("软件版本："), QCoreApplication::applicationVersion()));
    // starting picks the first message, false picks the second.
    details_->setText(starting ? wz::shell::localizedString("数据正在加载，请稍后…")
                               : wz::shell::localizedString("正在退出，请稍后…"));
    canNot_Btn_->show();
    launchView_->show();
    layoutViews();
}

void ViewController::dismissLaunchImgV() {
    // Hiding keeps the widgets for the next showLaunchImgVIfIsStart call, and isShowingLaunchImg
    // then reports false.
    if (!launchView_) return;
    canNot_Btn_->hide();
    launchView_->hide();
}

bool ViewController::isShowingLaunchImg() const { return launchView_ && launchView_->isVisible(); }

void ViewController::clickCustomCloseBtn() {
    closeBtn_->setChecked(false);
    prensentToWindowForQuitApp();
}

void ViewController::prensentToWindowForUserLogin() {
    // Without an installed presenter the login request is only logged as an error. The other three
    // actions below do nothing when unset.
    if (userLoginPresenter) {
        userLoginPresenter();
        return;
    }
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("no login window installed"), 1, 0);
}

void ViewController::prensentToWindowForUserLogout() {
    if (userLogoutPresenter) userLogoutPresenter();
}

void ViewController::addAllDeivcesCanBeSearched() {
    if (oneKeyAddAction) oneKeyAddAction();
}

void ViewController::prensentToWindowForQuitApp() {
    if (quitAppPresenter) quitAppPresenter();
}

void ViewController::showNoticeForWrongWithNoticeString(const QString &text) {
    messageHost_->showNoticeForWrongWithNoticeString(text);
}
