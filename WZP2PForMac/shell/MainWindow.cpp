#include "WZP2PForMac/shell/MainWindow.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MainWindowState.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "platform/foundation/Dispatch.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QWindow>
#include <QPointer>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include <atomic>

namespace {

std::atomic<long long> g_splashMs{5000};

QSize pixels(const QSizeF &s) { return QSize(qRound(s.width()), qRound(s.height())); }

}  // namespace

std::chrono::milliseconds MainWindow::launchSplashDuration() { return std::chrono::milliseconds(g_splashMs.load()); }

void MainWindow::setLaunchSplashDuration(std::chrono::milliseconds d) { g_splashMs = d.count(); }

MainWindow::MainWindow(wz::UserDefaults &defaults, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), vc_(new ViewController(defaults, this)) {
    setWindowTitle(ViewController::windowTitleText());
    setObjectName(QStringLiteral("MainWindow"));
    connect(vc_, &ViewController::toggleFullScreenRequested, this, &MainWindow::toggleFullScreen);
    connect(vc_, &ViewController::miniaturizeRequested, this, &QWidget::showMinimized);
}

MainWindow::~MainWindow() = default;

QSizeF MainWindow::visibleSize() const {
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? QSizeF(s->availableGeometry().size()) : QSizeF(1920, 1080);
}

void MainWindow::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    vc_->setGeometry(rect());
    if (resizeIndicator_) {
        const QSize hint = resizeIndicator_->sizeHint();
        resizeIndicator_->setGeometry(width() - hint.width(), height() - hint.height(), hint.width(), hint.height());
        resizeIndicator_->raise();
    }
}

void MainWindow::mousePressEvent(QMouseEvent *e) {
    // Only once the splash is gone, and never in full screen.
    if (splashEnded_ && e->button() == Qt::LeftButton && !isFullScreen() && windowHandle() &&
        windowHandle()->startSystemMove()) {
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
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
    showSplashSize();
    vc_->showLaunchImgVIfIsStart(true);
    QPointer<MainWindow> weak(this);
    wz::dispatchMainAfter(launchSplashDuration(), [weak, visible] {
        if (weak) weak->endLaunchSplash(visible);
    });
    isNotFirstTimeIntoVC_ = true;
}

void MainWindow::showSplashSize() {
    const QSizeF visible = visibleSize();
    const QRectF frame = wz::mainwindow::splashFrame(visible);
    setFixedSize(pixels(frame.size()));
    wz::geo::setFrame(this, frame);
}

void MainWindow::endLaunchSplash(QSizeF firstVisible) {
    vc_->dismissLaunchImgV();
    vc_->pages().liveShowVC->setIsNotInAppLaunchState(true);
    const QRectF frame = wz::mainwindow::workingFrame(firstVisible);
    setMinimumSize(pixels(wz::mainwindow::minimumWorkingSize()));
    setMaximumSize(pixels(wz::mainwindow::maximumWorkingSize(visibleSize())));
    if (!resizeIndicator_) resizeIndicator_ = new QSizeGrip(this);
    resizeIndicator_->show();
    wz::geo::setFrame(this, frame);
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
    MainWindowState &state = vc_->mainWindowState();
    if (!(oldState & Qt::WindowFullScreen) && (newState & Qt::WindowFullScreen)) state.windowWillEnterFullScreen();
    if ((oldState & Qt::WindowFullScreen) && !(newState & Qt::WindowFullScreen)) state.windowWillExitFullScreen();
    if (!(oldState & Qt::WindowMinimized) && (newState & Qt::WindowMinimized)) state.windowWillMiniaturize();
    if ((oldState & Qt::WindowMinimized) && !(newState & Qt::WindowMinimized)) state.windowDidDeminiaturize();
}
