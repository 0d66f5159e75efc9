/*
 * A frameless tool window with three checkable tabs along the bottom and totalView_ above them.
 * The constructor sizes the window and then builds everything through windowDidLoad. Every frame
 * is derived from the window's width and height, mostly as bottom-left-origin rectangles converted
 * with the geo helpers. Tab clicks empty totalView_ and rebuild it with the pad or preset helpers.
 * closeEvent reports the first accepted close through windowWillCloseBlock, and presses and drags
 * on the background move the window.
 */
#include "WZP2PForMac/liveview/ControlPanelWindowController.h"

#include "WZP2PForMac/liveview/LiveArt.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace wz::ptz;

ControlPanelWindowController::ControlPanelWindowController(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ControlPanelWindowController"));
    // Closing hides the widget instead of deleting it. closed_ is never reset here, so
    // windowWillCloseBlock fires at most once per object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Must precede windowDidLoad, because every frame built there reads width() and height().
    resize(defaultSize().toSize());
    windowDidLoad();
}

ControlPanelWindowController::~ControlPanelWindowController() = default;

void ControlPanelWindowController::windowDidLoad() {
    // The content fills the whole window: our own title bar is drawn in it.
    setWindowTitle(wz::shell::localizedString("控制面板"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, darkColor());
    setPalette(pal);
    setUpAllViews();
    creatTheCloudDeckViews();
    // The title bar and close button are created after the content, so as later siblings they are
    // stacked on top of it.
    setUpTitleBarV();
    setUpCloseBtn();
}

void ControlPanelWindowController::setUpAllViews() {
    const double W = width(), H = height();
    const char *titles[3] = {"云台", "预置点", ""};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QMRButton(*titles[i] ? wz::shell::localizedString(titles[i]) : QString(), this);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setImage(wz::liveart::imageNamed(QStringLiteral("leftBottom_Btn_nor")));
        b->setAlternateImage(wz::liveart::imageNamed(QStringLiteral("leftBottom_Btn_sel")));
        wz::shell::setTitleColorToColor(b, Qt::white);
        // Tabs split the width evenly: at the default width of 285 they start at x 0, 95 and 190,
        // each 95 wide.
        b->setGeometry(wz::geo::toPixels(wz::geo::toQt(QRectF(i * W / 3, H - kTabsHeight, W / 3, kTitleHeight), H)));
        tabs_[i] = b;
    }
    connect(tabs_[0], &QPushButton::clicked, this, [this] { clickToCreatCludDeckViews(); });
    connect(tabs_[1], &QPushButton::clicked, this, [this] { clickToCreatPrePostionViews(); });
    connect(tabs_[2], &QPushButton::clicked, this, [this] { clickToCreatColorsViews(); });
    totalView_ = new QWidget(this);
    totalView_->setObjectName(QStringLiteral("totalView"));
    totalView_->setAutoFillBackground(true);
    QPalette pal = totalView_->palette();
    pal.setColor(QPalette::Window, darkColor());
    totalView_->setPalette(pal);
    // totalView_ takes the full width and the height left after the tabs' band: 320 − 54 = 266 at
    // the default size.
    totalView_->setGeometry(wz::geo::toPixels(wz::geo::toQt(QRectF(0, 0, W, H - kTabsHeight), H)));
}

void ControlPanelWindowController::setUpTitleBarV() {
    auto *bar = new QLabel(this);
    bar->setPixmap(wz::liveart::imageNamed(QStringLiteral("titleBar_Image")));
    bar->setScaledContents(true);
    bar->setGeometry(0, 0, width(), int(kTitleHeight));
    auto *title = new QLabel(wz::shell::localizedString("控制面板"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(13);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: rgb(128,128,128); background: transparent;"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(3, 7, width() - 3, int(kTitleHeight) - 7);
}

void ControlPanelWindowController::setUpCloseBtn() {
    auto *b = new QMRButton(this);
    b->setObjectName(QStringLiteral("closeBtn"));
    b->setFocusPolicy(Qt::NoFocus);
    b->setImage(wz::liveart::imageNamed(QStringLiteral("app_Window_close_nor")));
    b->setAlternateImage(wz::liveart::imageNamed(QStringLiteral("app_Window_close_sel")));
    const double w = 1645.0 / 38, h = 23.5;
    // Its top 1 point above the window's top, its right edge 5 points in.
    b->setGeometry(wz::geo::toPixels(QRectF(width() - 5 - w, -1, w, h)));
    connect(b, &QPushButton::clicked, this, [this] { clickCustomCloseBtn(); });
    closeBtn_ = b;
}

void ControlPanelWindowController::emptyTotalView() {
    // Only direct children are deleted; their own children go with them through Qt parent
    // ownership.
    for (QWidget *child : totalView_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

void ControlPanelWindowController::clickToCreatCludDeckViews() {
    // Unchecked right after the click, so a tab never stays checked.
    tabs_[0]->setChecked(false);
    // storeOffHeight runs while the current content still exists, before emptyTotalView destroys
    // it.
    storeOffHeight();
    emptyTotalView();
    creatTheCloudDeckViews();
}

void ControlPanelWindowController::clickToCreatPrePostionViews() {
    tabs_[1]->setChecked(false);
    emptyTotalView();
    creatThePrePositionViews();
}

void ControlPanelWindowController::clickToCreatColorsViews() {
    tabs_[2]->setChecked(false);
    // This tab stores the offset but leaves totalView_'s content as it is.
    storeOffHeight();
}

void ControlPanelWindowController::creatTheCloudDeckViews() {
    const double W = width(), Hc = height();
    addPadButtons(totalView_, [W, Hc](int n) { return windowDirectionFrame(n, W, Hc); },
                  [W, Hc](int n) { return windowFunctionFrame(n, W, Hc); });
}

void ControlPanelWindowController::creatThePrePositionViews() {
    const double W = width();
    addPresetButtons(totalView_, [W](int a) { return windowPresetButtonFrame(a, W); });
    const double h = windowPresetButtonFrame(0, W).height();
    // The list starts 10 points past the preset buttons' height and fills the rest of totalView_.
    // The two widths passed are a quarter and 15/22 of the window's width.
    addPresetList(totalView_, QRectF(0, h + 10, totalView_->width(), totalView_->height() - (h + 10)), W / 4,
                  15.0 / 22 * W);
    // Restores the stored offset unless none is stored or it equals listOffset(); otherwise it
    // scrolls to −100.
    if (offHeight_ && *offHeight_ != listOffset()) setScrollViewContentOff(*offHeight_);
    else setScrollViewContentOff(-100);
}

void ControlPanelWindowController::closeEvent(QCloseEvent *e) {
    QWidget::closeEvent(e);
    // The base handler runs first. The block is skipped if the close was ignored or has already
    // been reported.
    if (closed_ || !e->isAccepted()) return;
    closed_ = true;
    if (windowWillCloseBlock) windowWillCloseBlock();
}

// Movable by its background.
void ControlPanelWindowController::mousePressEvent(QMouseEvent *e) {
    // Keeps the cursor's offset from the frame's corner, so mouseMoveEvent moves the window
    // without a jump.
    dragFrom_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(e);
}

void ControlPanelWindowController::mouseMoveEvent(QMouseEvent *e) {
    if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - dragFrom_);
    QWidget::mouseMoveEvent(e);
}
