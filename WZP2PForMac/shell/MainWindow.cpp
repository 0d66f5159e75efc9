#include "WZP2PForMac/shell/MainWindow.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MainWindowState.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "platform/foundation/Dispatch.h"
#include "uikit/DisabledLook.h"

#include <QEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QSizeGrip>
#include <QWindow>
#include <QPointer>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include <atomic>

namespace {

std::atomic<long long> g_splashMs{5000};

// The corner that resizes the frameless window. It draws nothing, as a Mac
// window's corner does: the pages' own controls reach into the corner (the
// live view's layout button) and stay whole; the pointer still turns into
// the resize arrows over it.
class ResizeCorner : public QSizeGrip {
public:
    using QSizeGrip::QSizeGrip;

protected:
    void paintEvent(QPaintEvent *) override {}
};

QSize pixels(const QSizeF &s) { return QSize(qRound(s.width()), qRound(s.height())); }

}  // namespace

std::chrono::milliseconds MainWindow::launchSplashDuration() { return std::chrono::milliseconds(g_splashMs.load()); }

void MainWindow::setLaunchSplashDuration(std::chrono::milliseconds d) { g_splashMs = d.count(); }

MainWindow::MainWindow(wz::UserDefaults &defaults, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), vc_(new ViewController(defaults, this)) {
    setWindowTitle(ViewController::windowTitleText());
    setObjectName(QStringLiteral("MainWindow"));
    // Every disabled control of the client, the pages just built and the
    // windows to come, looks disabled.
    wz::ui::installDisabledLook();
    connect(vc_, &ViewController::toggleFullScreenRequested, this, &MainWindow::toggleFullScreen);
    connect(vc_, &ViewController::miniaturizeRequested, this, &QWidget::showMinimized);
    connect(vc_, &ViewController::launchSplashSizeRequested, this, &MainWindow::showSplashSize);
    // Escape leaves full screen, as the pages' own full-screen items do; it
    // is taken only while the window is in full screen.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, [this] { vc_->mainWindowState().escapeFullScreen(); });
}

MainWindow::~MainWindow() = default;

QSizeF MainWindow::visibleSize() const {
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? QSizeF(s->availableGeometry().size()) : QSizeF(1920, 1080);
}

void MainWindow::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    vc_->setGeometry(rect());
    placeResizeIndicator();
}

void MainWindow::placeResizeIndicator() {
    if (!resizeIndicator_) return;
    const QSize hint = resizeIndicator_->sizeHint();
    resizeIndicator_->setGeometry(width() - hint.width(), height() - hint.height(), hint.width(), hint.height());
    resizeIndicator_->raise();
}

// The move is the window's own, not the window manager's: a manager's move
// started by a press that ends before it takes over goes on until the next
// click. Presses that reach the window elsewhere (an empty spot of a page, a
// disabled control) move nothing.
void MainWindow::mousePressEvent(QMouseEvent *e) {
    dragging_ = false;
    const QPoint at = e->position().toPoint();
    if (splashEnded_ && !vc_->isShowingLaunchImg() && e->button() == Qt::LeftButton && !isFullScreen() &&
        vc_->windowDragArea().contains(vc_->mapFrom(this, at))) {
        dragging_ = true;
        dragOffset_ = e->globalPosition().toPoint() - pos();
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void MainWindow::mouseMoveEvent(QMouseEvent *e) {
    if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        move(e->globalPosition().toPoint() - dragOffset_);
        e->accept();
        return;
    }
    dragging_ = false;
    QWidget::mouseMoveEvent(e);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) dragging_ = false;
    QWidget::mouseReleaseEvent(e);
}

void MainWindow::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    vc_->viewWillAppear();
    if (!isNotFirstTimeIntoVC_) firstAppearance();
}

void MainWindow::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    if (!isMinimized()) vc_->viewWillDisappear();
}

void MainWindow::firstAppearance() {
    const QSizeF visible = visibleSize();
    vc_->showLaunchImgVIfIsStart(true);
    QPointer<MainWindow> weak(this);
    wz::dispatchMainAfter(launchSplashDuration(), [weak, visible] {
        if (weak) weak->endLaunchSplash(visible);
    });
    isNotFirstTimeIntoVC_ = true;
}

// The splash at its own size and proportions, at start and while quitting:
// the window leaves full screen and shrinks to it.
void MainWindow::showSplashSize() {
    dragging_ = false;
    if (isFullScreen()) showNormal();
    if (resizeIndicator_) resizeIndicator_->hide();
    const QSizeF visible = visibleSize();
    const QRectF frame = wz::mainwindow::splashFrame(visible);
    setFixedSize(pixels(frame.size()));
    wz::geo::setFrame(this, frame);
}

void MainWindow::endLaunchSplash(QSizeF firstVisible) {
    vc_->dismissLaunchImgV();
    vc_->pages().liveShowVC->setIsNotInAppLaunchState(true);
    const QRectF frame = wz::mainwindow::workingFrame(firstVisible);
    // The window goes from the splash straight to its working frame: the
    // maximum first, then the frame, then the minimum, which the frame
    // already meets on any display the working size fits. Raising the
    // minimum first would grow the small splash to the minimum size as a
    // step of its own, a second resize that the display reports back after
    // the frame's and that shows for a moment as the window's size.
    setMaximumSize(pixels(wz::mainwindow::maximumWorkingSize(visibleSize())));
    wz::geo::setFrame(this, frame);
    setMinimumSize(pixels(wz::mainwindow::minimumWorkingSize()));
    if (!resizeIndicator_) resizeIndicator_ = new ResizeCorner(this);
    // the window may have taken its working size already: no resize to come
    placeResizeIndicator();
    resizeIndicator_->show();
    splashEnded_ = true;
    emit launchSplashEnded();
}

void MainWindow::toggleFullScreen() {
    if (isFullScreen()) showNormal();
    else showFullScreen();
}

void MainWindow::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    // Qt reports the change once made; the page handshake expects to hear
    // of it first, which is the same thing on one thread.
    const Qt::WindowStates oldState = static_cast<QWindowStateChangeEvent *>(e)->oldState();
    const Qt::WindowStates newState = windowState();
    escape_->setEnabled(newState & Qt::WindowFullScreen);
    MainWindowState &state = vc_->mainWindowState();
    if (!(oldState & Qt::WindowFullScreen) && (newState & Qt::WindowFullScreen)) state.windowWillEnterFullScreen();
    if ((oldState & Qt::WindowFullScreen) && !(newState & Qt::WindowFullScreen)) state.windowWillExitFullScreen();
    if (!(oldState & Qt::WindowMinimized) && (newState & Qt::WindowMinimized)) state.windowWillMiniaturize();
    if ((oldState & Qt::WindowMinimized) && !(newState & Qt::WindowMinimized)) state.windowDidDeminiaturize();
}
