#pragma once
// Reading the settings pages off the test's X display: colours on screen and
// buttons by their titles.
#include "WZP2PForMac/settings/SettingViewController.h"
#include "WZP2PForMac/shell/MainWindow.h"
#include "WZP2PForMac/shell/PageNavigation.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QList>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace settingstest {

inline bool near(QRgb c, int r, int g, int b, int tolerance = 8) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

// The colour on screen at a point of a widget.
inline QRgb pixelAt(QWidget *w, QPoint p) {
    const QPoint g = w->mapToGlobal(p);
    return w->screen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixel(0, 0);
}

// What the screen shows of the widget.
inline QImage screenOf(QWidget *w) {
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    return w->screen()->grabWindow(0, g.x(), g.y(), w->width(), w->height()).toImage();
}

inline QMRButton *buttonTitled(const QList<QMRButton *> &buttons, const QString &title) {
    for (QMRButton *b : buttons)
        if (b->text() == title) return b;
    return nullptr;
}

// The main window shown with its splash over, a client user logged in, and
// the settings page opened from the top bar.
inline void openSettingsInMainWindow(std::unique_ptr<MainWindow> &window, SettingViewController *&settings) {
    wz::UserDefaults &defaults = wz::UserDefaults::standardUserDefaults();
    MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(50));
    window = std::make_unique<MainWindow>(defaults);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(spinUntil([&] { return window->splashEnded(); }));
    spinFor(300);
    defaults.setBool(true, wz::keys::kUserHasLogined);
    window->viewController()->navigation().clickTheButton(kNavSetting);
    settings = dynamic_cast<SettingViewController *>(window->viewController()->pages().settingVC);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(spinUntil([&] { return settings->isVisible(); }));
}

}  // namespace settingstest
