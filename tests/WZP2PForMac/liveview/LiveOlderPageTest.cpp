// The live page of the OpenGL build: the older handlers follow its cameras
// (played to cameras that never connect), the page's own handlers take only
// the answer its password form waits for, pictures go to the cameras' image
// views in the windows' hosts, the page keeps its own foreground flag, a
// window shown alone shows its camera's next picture, and the grid, the
// chooser and the handlers number the layouts as this build does.
#include "tests/WZP2PForMac/liveview/LivePageTestSupport.h"

#include "WZP2PForMac/liveview/LiveArt.h"
#include "WZP2PForMac/liveview/LiveDialogs.h"
#include "WZP2PForMac/liveview/LiveGridGeometry.h"
#include "WZP2PForMac/liveview/LiveOlderPage.h"
#include "WZP2PForMac/liveview/LiveReplies.h"
#include "glviews/WzClientVariant.h"
#include "glviews/WzImageView.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace livetest;

namespace {

const QString A = QStringLiteral("WZSIM-100001-AAAAA");

// Cameras made from here on have image views; the page is made as the
// OpenGL build's.
class OlderPage : public ::testing::Test {
protected:
    void SetUp() override {
        setClientVariant(kOpenGLBuild);
        installImageViewDisplayPath();
        h = std::make_unique<PageHarness>();
        // The three by three of this build's numbering.
        h->defaults().setInteger(2, wz::keys::kSaved_Local_Picture_Number_Mode);
        h->addDevice({A, QStringLiteral("a")});
        h->assign(A, 0);
        h->enter();
        a = h->camera(A);
        ASSERT_TRUE(a && a->imageViewPath());
        ASSERT_TRUE(h->page->links().older());
        h->log->take();
    }
    void TearDown() override {
        a.reset();
        h.reset();
        WzImageViewPath::setMaker(nullptr);
        setClientVariant(kNewerBuild);
    }
    WzImageView *imageView() const {
        auto path = std::dynamic_pointer_cast<GlImageViewPath>(a->imageViewPath());
        return path ? path->m_showImg() : nullptr;
    }
    void logIn() {
        a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        h->settle();
    }
    std::unique_ptr<PageHarness> h;
    std::shared_ptr<MyDefCamera> a;
};

TEST_F(OlderPage, ALoginStartsTheSavedWindowAndThePicturesGoToItsImageView) {
    logIn();
    LiveShowSingleView *w = h->window(0);
    ASSERT_EQ(w->camera(), a);
    EXPECT_TRUE(h->log->has("decode " + A.toStdString() + " 1"));
    EXPECT_TRUE(h->log->has("start " + A.toStdString() + " 1"));  // fluency in a 3 x 3 grid
    ASSERT_TRUE(imageView());
    EXPECT_EQ(imageView()->parentWidget(), w->liveShowImgV());
    EXPECT_FALSE(a->mwzsubmtkview) << "no video view in this build";

    // Started: the host waits hidden for the first picture, then shows it
    // with the image view letter-boxed inside.
    reply(a, WZ_P2P_START_LIVE, startReply(640, 360));
    h->settle();
    EXPECT_EQ(a->u32VideoWidth.load(), 640u);
    EXPECT_TRUE(w->liveShowImgV()->isHidden());
    a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
    h->settle();
    EXPECT_FALSE(w->liveShowImgV()->isHidden());
    EXPECT_TRUE(a->isNowLiveShow);
    const QRect view = imageView()->geometry();
    EXPECT_TRUE(w->liveShowImgV()->rect().contains(view)) << view.x() << "," << view.y();
    EXPECT_FALSE(view.isEmpty());

    // The page takes the camera's view out when it leaves the window.
    h->page->links().removeVideoView(a);
    EXPECT_FALSE(a->imageViewPath()->hasImgview());
}

// The window shown alone after a double-click, and every window after the
// double-click back, show the camera's next picture: this build's pages get
// no pictures of their own, so the image view's display step tells them.
TEST_F(OlderPage, AWindowShownAloneShowsTheCamerasNextPicture) {
    logIn();
    reply(a, WZ_P2P_START_LIVE, startReply(640, 360));
    a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
    h->settle();
    LiveShowSingleView *w = h->window(0);
    ASSERT_FALSE(w->liveShowImgV()->isHidden());
    for (const int expected : {0, 2}) {
        h->page->layouts().leftMouseDoubleClick(w);
        h->settle(700);
        ASSERT_EQ(h->grid()->pictureNumMod(), expected);
        EXPECT_TRUE(w->liveShowImgV()->isHidden()) << "until the next picture";
        a->imageViewPath()->pictureShown();
        EXPECT_FALSE(w->liveShowImgV()->isHidden()) << "layout " << expected;
        EXPECT_EQ(imageView()->parentWidget(), w->liveShowImgV());
    }
}

// The decode thread's first-picture report and the receive thread's start
// reply reach the main thread in either order. Whichever comes last, the
// camera's next picture shows the window's host; a picture still on its way
// after the stream stopped does not.
TEST_F(OlderPage, TheNextPictureShowsTheHostWhicheverStartReportComesFirst) {
    logIn();
    LiveShowSingleView *w = h->window(0);
    ASSERT_EQ(w->camera(), a);
    for (const bool pictureFirst : {true, false}) {
        SCOPED_TRACE(pictureFirst ? "first picture, then start reply" : "start reply, then first picture");
        if (pictureFirst) a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
        reply(a, WZ_P2P_START_LIVE, startReply(640, 360));
        if (!pictureFirst) a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
        h->settle();
        ASSERT_EQ(w->camera(), a);
        a->imageViewPath()->pictureShown();
        EXPECT_FALSE(w->liveShowImgV()->isHidden());
        EXPECT_TRUE(a->isNowLiveShow);
    }
    // Stopped: "无视频", and a late picture leaves the host hidden.
    reply(a, WZ_P2P_STOP_LIVE, QByteArray());
    h->settle();
    ASSERT_TRUE(w->liveShowImgV()->isHidden());
    a->imageViewPath()->pictureShown();
    EXPECT_TRUE(w->liveShowImgV()->isHidden());
}

// While its start is still loading, a camera's window refuses a double-click.
TEST_F(OlderPage, ALoadingCamerasWindowRefusesADoubleClick) {
    logIn();
    reply(a, WZ_P2P_START_LIVE, startReply(640, 360));
    a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
    h->settle();
    const auto handlers = h->page->links().older()->handlers();
    handlers->addToLoadingList(a);
    h->page->layouts().leftMouseDoubleClick(h->window(0));
    h->settle(700);
    EXPECT_EQ(h->grid()->pictureNumMod(), 2) << "entered single-window mode while loading";
    handlers->dealWhenFinishTheCameraLoadWorkWithTheCameraUID(A, false);
    h->page->layouts().leftMouseDoubleClick(h->window(0));
    h->settle(700);
    EXPECT_EQ(h->grid()->pictureNumMod(), 0);
    // The way back is refused as well while a start loads.
    handlers->addToLoadingList(a);
    h->page->layouts().leftMouseDoubleClick(h->window(0));
    h->settle(700);
    EXPECT_EQ(h->grid()->pictureNumMod(), 0);
}

TEST_F(OlderPage, ThePageFollowsTheApplicationsActivityWhileShown) {
    const std::string decodeOff = "decode " + A.toStdString() + " 0";
    const std::string decodeOn = "decode " + A.toStdString() + " 1";
    auto &center = wz::NotificationCenter::defaultCenter();
    logIn();
    reply(a, WZ_P2P_START_LIVE, startReply(640, 360));
    h->settle();
    h->log->take();

    center.post(QStringLiteral("WillResignActive"));
    EXPECT_TRUE(h->log->has(decodeOff));
    EXPECT_FALSE(h->page->links().older()->handlers()->isInTheFrontGround());
    // The first picture while the application is inactive keeps decoding off.
    h->log->take();
    a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
    h->settle();
    EXPECT_TRUE(h->log->has(decodeOff));
    EXPECT_FALSE(h->log->has(decodeOn));

    center.post(QStringLiteral("WillBecomeActive"));
    EXPECT_TRUE(h->log->has(decodeOn));
    EXPECT_TRUE(h->page->links().older()->handlers()->isInTheFrontGround());

    // Hidden, the page no longer follows.
    h->page->viewWillDisappear();
    h->settle();
    h->log->take();
    center.post(QStringLiteral("WillResignActive"));
    EXPECT_EQ(h->log->count("decode "), 0);
}

TEST_F(OlderPage, ATreeStartIsLoadingUntilItsFirstPicture) {
    logIn();
    // The camera leaves its saved window, then the tree starts it again.
    h->page->stopLiveShowForOneLiveShowSingleView(h->window(0));
    reply(a, WZ_P2P_STOP_LIVE, QByteArray());
    h->settle(1000);
    ASSERT_FALSE(h->window(0)->camera());
    h->page->tree().setNowHighLightItem(h->page->tree().deviceItemOfUid(A));
    h->page->doubleClickToStartPlayDeviceForLiveShow();
    h->settle(1000);
    const auto handlers = h->page->links().older()->handlers();
    EXPECT_TRUE(handlers->isLoading(A));
    EXPECT_FALSE(a->canDoubleClickForOneSingleView.load());
    a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
    h->settle();
    EXPECT_FALSE(handlers->isLoading(A));
    EXPECT_TRUE(a->canDoubleClickForOneSingleView.load());
    EXPECT_FALSE(h->page->state().startsFromTree.contains(A)) << "the tree may start it again";
}

TEST_F(OlderPage, OtherRepliesReachThePageOnlyForItsOwnPasswordForm) {
    logIn();
    LiveShowSingleView *w = h->window(0);
    ASSERT_EQ(w->camera(), a);
    // A refused stream setting before the first picture, then an alarm
    // event while playing: the window stays as it is.
    a->callbackIOCtrl(WZ_P2P_SET_VIDEO_PARAM_EXT, nullptr, -1000, -1);
    h->settle();
    EXPECT_EQ(w->camera(), a);
    reply(a, WZ_P2P_START_LIVE, startReply(640, 360));
    a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
    h->settle();
    reply(a, LiveReplies::kAlarmEvent, QByteArray(8, '\0'));
    h->settle();
    EXPECT_FALSE(a->isDeviceAlarmMessageState);
    EXPECT_EQ(w->alertImgV()->imageName(), QStringLiteral("alarm_nor"));

    // The password the page's own form sent is stored on the camera's answer.
    h->page->dialogs().setFormRunner([](const LiveDialogs::PasswordForm &form) {
        form.onSure(QStringLiteral("s3cret"), QStringLiteral("Abcdefg1"), QStringLiteral("Abcdefg1"));
    });
    h->page->creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(a);
    ASSERT_TRUE(h->page->dialogs().isPasswordChangePending(A));
    reply(a, WZ_P2P_SET_USER_PARAM, QByteArray(4, '\0'));
    h->settle();
    EXPECT_EQ(a->password(), QStringLiteral("Abcdefg1"));
    EXPECT_FALSE(h->page->dialogs().isPasswordChangePending(A));
}

// The OpenGL build is made with its own variant and image views; restored
// to the newer build's when the scope ends.
auto asOpenGLBuild() {
    setClientVariant(kOpenGLBuild);
    installImageViewDisplayPath();
    return qScopeGuard([] {
        WzImageViewPath::setMaker(nullptr);
        setClientVariant(kNewerBuild);
    });
}

TEST(OlderPageLayouts, ACameraStartsInItsSavedWindowOfASmallerLayout) {
    // The grid is made for the widest layout the default style offers (four
    // by four) and shows a smaller one: the handlers find the saved window by
    // the number the layout shows.
    const auto restore = asOpenGLBuild();
    struct Case {
        int layout, saved;
    } cases[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 5}, {2, 8}, {3, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", window " + std::to_string(c.saved));
        PageHarness h;
        h.defaults().setInteger(c.layout, wz::keys::kSaved_Local_Picture_Number_Mode);
        h.addDevice({A, QStringLiteral("a")});
        h.assign(A, c.saved);
        h.enter();
        h.settle(400);
        ASSERT_EQ(h.grid()->pictureNumMod(), c.layout);
        const auto a = h.camera(A);
        a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        h.settle();
        const auto path = std::dynamic_pointer_cast<GlImageViewPath>(a->imageViewPath());
        ASSERT_TRUE(path && path->m_showImg());
        EXPECT_EQ(path->m_showImg()->parentWidget(), h.window(c.saved)->liveShowImgV());
        const int shown = h.grid()->getNowTotalNumberOfPictures();
        for (int w = 0; w < shown; ++w)
            EXPECT_EQ(h.window(w)->camera() == a, w == c.saved) << "window " << w;
        EXPECT_EQ(a->nowPlayIndex.toInt(), c.saved);
    }
}

// Windows that a layout shows (with an area), by number.
QList<int> shownWindows(LiveTotalView *grid) {
    QList<int> out;
    for (LiveShowSingleView *w : grid->allLiveShowV_Arr())
        if (!w->geometry().isEmpty()) out << w->postionIndexNum();
    return out;
}

TEST(OlderPageLayouts, EachChooserButtonShowsTheWholeGridOfItsBuildsNumbering) {
    const auto restore = qScopeGuard([] { setClientVariant(kNewerBuild); });
    // The default style offers layouts 0 to 4 in both builds.
    struct Case {
        const WzClientVariant *variant;
        int layout, windows, perRow;
    } cases[] = {
        {&kNewerBuild, 1, 4, 2},  {&kNewerBuild, 2, 6, 0},  {&kNewerBuild, 3, 8, 0},  {&kNewerBuild, 4, 9, 3},
        {&kOpenGLBuild, 1, 4, 2}, {&kOpenGLBuild, 2, 9, 3}, {&kOpenGLBuild, 3, 16, 4}, {&kOpenGLBuild, 4, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", square only " +
                     std::to_string(c.variant->squareLayoutsOnly));
        setClientVariant(*c.variant);
        PageHarness h;
        h.defaults().setInteger(1, wz::keys::kSaved_Local_Picture_Number_Mode);
        h.enter();
        h.settle(400);
        h.page->layouts().choseWinNumMode(c.layout);
        h.settle(400);
        ASSERT_EQ(h.grid()->pictureNumMod(), c.layout);
        EXPECT_EQ(h.grid()->getNowTotalNumberOfPictures(), c.windows);
        const QList<int> shown = shownWindows(h.grid());
        ASSERT_EQ(shown.size(), c.windows);
        for (int i = 0; i < c.windows; ++i) EXPECT_EQ(shown[i], i);
        if (c.perRow == 0) continue;
        // A square grid: equal windows, n to a row, numbered row by row from
        // the top-left.
        const QRect first = h.window(0)->geometry();
        for (int i = 0; i < c.windows; ++i) {
            const QRect g = h.window(i)->geometry();
            const int row = i / c.perRow, column = i % c.perRow;
            EXPECT_EQ(g.size(), first.size()) << "window " << i;
            EXPECT_EQ(g.x(), h.window(column)->geometry().x()) << "window " << i;
            EXPECT_EQ(g.y(), h.window(row * c.perRow)->geometry().y()) << "window " << i;
            if (column > 0) EXPECT_GT(g.x(), h.window(i - 1)->geometry().x()) << "window " << i;
            if (row > 0) EXPECT_GT(g.y(), h.window(i - c.perRow)->geometry().y()) << "window " << i;
        }
    }
}

TEST(OlderPageLayouts, TheHandlersWindowPositionIsTheWindowsNumberInEveryLayout) {
    const auto restore = asOpenGLBuild();
    for (const int layout : {0, 1, 2, 3}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        PageHarness h;
        h.defaults().setInteger(layout, wz::keys::kSaved_Local_Picture_Number_Mode);
        h.enter();
        h.settle(400);
        ASSERT_EQ(h.grid()->pictureNumMod(), layout);
        LiveOlderPage *older = h.page->links().older();
        const auto handlers = older->handlers();
        ASSERT_EQ(older->windowCount(), wz::livegrid::windowsOfLayout(layout, wz::livegrid::LayoutNumbering::squareOnly));
        for (int w = 0; w < older->windowCount(); ++w)
            EXPECT_EQ(handlers->getTheInsertNumIntoLiveShowForLiveShowSingleView(w),
                      h.grid()->allLiveShowV_Arr().at(w)->postionIndexNum())
                << "window " << w;
    }
}

// Each chooser button's picture is the grid its button makes.
TEST(OlderPageLayouts, EachChooserPictureShowsItsLayoutsGrid) {
    using wz::liveart::layoutChooserImage;
    const auto newer = wz::livegrid::LayoutNumbering::newer, sq = wz::livegrid::LayoutNumbering::squareOnly;
    const auto picture = [](int layout, wz::livegrid::LayoutNumbering n) { return layoutChooserImage(layout, n).toImage(); };
    // Six and eight windows are not the three by three and four by four.
    EXPECT_NE(picture(2, newer), picture(4, newer));
    EXPECT_NE(picture(3, newer), picture(5, newer));
    EXPECT_NE(picture(2, newer), picture(3, newer));
    // The OpenGL build's 2 and 3 are the newer build's 4 and 5; 4 and 5 show
    // an empty frame, as does no other picture.
    EXPECT_EQ(picture(2, sq), picture(4, newer));
    EXPECT_EQ(picture(3, sq), picture(5, newer));
    EXPECT_EQ(picture(4, sq), picture(5, sq));
    for (int layout : {0, 1, 2, 3, 6, 7}) {
        EXPECT_EQ(picture(layout, sq), picture(layout == 2 ? 4 : layout == 3 ? 5 : layout, newer)) << layout;
        EXPECT_NE(picture(layout, sq), picture(4, sq)) << layout;
    }
    EXPECT_TRUE(layoutChooserImage(8, sq).isNull());
}

}  // namespace
