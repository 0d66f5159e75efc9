/*
 * Creates the tool's single window with the root view controller filling it, and lets the app
 * delegate create, centre and show that window at launch. Each resize re-applies the controller's
 * geometry and constraints.
 */
#include "Lanscout/MainWindowController.h"

#include <QGuiApplication>
#include <QScreen>

namespace lanscout::ui {

MainWindowController::MainWindowController(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Lanscout"));
    // The root controller is a child widget, so the window deletes it.
    rootVC_ = new rootViewController(this);
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
}

void MainWindowController::resizeEvent(QResizeEvent *)
{
    // The controller always covers the whole window; its constraints are updated after each size
    // change.
    rootVC_->setGeometry(rect());
    rootVC_->updateViewConstraints();
}

void MainWindowController::center()
{
    // Falls back to the primary screen before the window is placed on one; with no screen at all
    // the window stays where it is.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Uses the available area, so the window is centred clear of task bars and docks.
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void AppDelegate::applicationDidFinishLaunching() { initMainWindow(); }

void AppDelegate::initMainWindow()
{
    // The delegate owns the window; destroying the delegate closes it.
    mainWindowC_ = std::make_unique<MainWindowController>();
    mainWindowC_->center();
    mainWindowC_->show();
    mainWindowC_->raise();
    mainWindowC_->activateWindow();
}

}  // namespace lanscout::ui
