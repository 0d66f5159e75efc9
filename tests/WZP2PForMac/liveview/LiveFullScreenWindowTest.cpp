// The live page's full screen with the real main window on the display: the
// menu item puts the window into full screen and the page hides its side
// parts; the item again brings both back; a full screen the user entered
// with the window's own button keeps the side parts, and the item then only
// hides and shows them; Escape leaves as the item does.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveShowPageMaker.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/MainWindow.h"
#include "WZP2PForMac/shell/MainWindowState.h"
#include "WZP2PForMac/shell/ShellPageFactory.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/QtWait.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class LiveFullScreenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        shellPageFactory().liveShow = makeLiveShowPage;
        MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(50));
        window = std::make_unique<MainWindow>(wz::UserDefaults::standardUserDefaults());
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->splashEnded(); }, 15000));
        page = dynamic_cast<LiveShowViewController *>(window->viewController()->pages().liveShowVC);
        ASSERT_TRUE(page) << "the live page is a stand-in";
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->liveTotal_V() && page->liveTotal_V()->isVisible(); }, 15000));
    }
    void TearDown() override {
        window.reset();
        shellPageFactory().liveShow = nullptr;
    }
    MainWindowState &state() { return window->viewController()->mainWindowState(); }
    bool sidePartsShown() {
        return page->tree().leftAreaRight() > 0 && page->rightArea().barShown() &&
               page->fullScreen().closeShowWidth() > 0;
    }

    std::unique_ptr<MainWindow> window;
    LiveShowViewController *page = nullptr;
};

TEST_F(LiveFullScreenWindow, TheMenuItemTakesTheWindowInAndOutOfFullScreen) {
    EXPECT_TRUE(sidePartsShown());
    page->clickFullScreenForLiveShowView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, 10000));
    EXPECT_TRUE(state().isFullScreen());
    EXPECT_FALSE(state().isFullScreenFromButton());
    EXPECT_TRUE(page->isFullScreenItemState());
    EXPECT_FALSE(page->isDealingFullScreenBlock());
    EXPECT_FALSE(sidePartsShown());
    // The grid fills the page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->liveTotal_V()->size() == page->pageView()->size(); }, 10000));

    page->clickFullScreenForLiveShowView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, 10000));
    EXPECT_FALSE(state().isFullScreen());
    EXPECT_FALSE(page->isFullScreenItemState());
    EXPECT_TRUE(sidePartsShown());
}

TEST_F(LiveFullScreenWindow, InsideTheWindowsOwnFullScreenTheItemOnlyHidesAndShowsTheSideParts) {
    state().clickCustomZoomBtn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, 10000));
    EXPECT_TRUE(state().isFullScreenFromButton());
    EXPECT_TRUE(sidePartsShown());
    // The window stays in its full screen (a change would show within 200 ms).
    const auto leftFullScreen = [&] { return !window->isFullScreen(); };
    page->clickFullScreenForLiveShowView();
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(200), leftFullScreen));
    EXPECT_TRUE(page->isFullScreenItemState());
    EXPECT_FALSE(sidePartsShown());
    page->clickFullScreenForLiveShowView();
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(200), leftFullScreen));
    EXPECT_TRUE(sidePartsShown());
    // Leaving the system's full screen by any means returns to normal.
    page->clickFullScreenForLiveShowView();
    ASSERT_TRUE(wztest::runPostedSteps());
    page->showControlPanelForLiveShowView();
    ASSERT_TRUE(page->panTilt().controlPanelWindowC());
    state().clickCustomZoomBtn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, 10000));
    EXPECT_FALSE(page->isFullScreenItemState());
    EXPECT_TRUE(sidePartsShown());
    EXPECT_FALSE(page->panTilt().controlPanelWindowC());
}

// Escape, pressed on the window, leaves the page's full screen as the menu
// item does: the window comes out and the side parts come back.
TEST_F(LiveFullScreenWindow, EscapeLeavesThePagesFullScreen) {
    page->clickFullScreenForLiveShowView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, 10000));
    ASSERT_FALSE(sidePartsShown());
    ASSERT_TRUE(wztest::activate(window.get()));
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, 10000));
    EXPECT_FALSE(page->isFullScreenItemState());
    EXPECT_TRUE(sidePartsShown());
}

}  // namespace
