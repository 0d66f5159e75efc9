// The live page of the OpenGL build: the older handlers follow its cameras
// (played to cameras that never connect), the page's own handlers take only
// the answer its password form waits for, pictures go to the cameras' image
// views in the windows' hosts, the page keeps its own foreground flag, and
// the grid keeps to square layouts.
#include "tests/WZP2PForMac/liveview/LivePageTestSupport.h"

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

TEST(OlderPageLayouts, ACameraStartsInItsSavedWindowOfASmallerLayout) {
    // The grid is made for the default three by three and shows two by two:
    // the handlers find the saved window by the number the layout shows.
    setClientVariant(kOpenGLBuild);
    installImageViewDisplayPath();
    const auto restore = qScopeGuard([] {
        WzImageViewPath::setMaker(nullptr);
        setClientVariant(kNewerBuild);
    });
    for (const int saved : {0, 1, 2, 3}) {
        SCOPED_TRACE("window " + std::to_string(saved));
        PageHarness h;
        h.defaults().setInteger(1, wz::keys::kSaved_Local_Picture_Number_Mode);
        h.addDevice({A, QStringLiteral("a")});
        h.assign(A, saved);
        h.enter();
        h.settle(400);
        ASSERT_EQ(h.grid()->pictureNumMod(), 1);
        const auto a = h.camera(A);
        a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        h.settle();
        const auto path = std::dynamic_pointer_cast<GlImageViewPath>(a->imageViewPath());
        ASSERT_TRUE(path && path->m_showImg());
        EXPECT_EQ(path->m_showImg()->parentWidget(), h.window(saved)->liveShowImgV());
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(h.window(w)->camera() == a, w == saved) << "window " << w;
        EXPECT_EQ(a->nowPlayIndex.toInt(), saved);
    }
}

TEST(OlderPageLayouts, TheIrregularLayoutsAreRefusedInTheOpenGLBuildOnly) {
    const auto restore = qScopeGuard([] { setClientVariant(kNewerBuild); });
    for (const WzClientVariant *variant : {&kNewerBuild, &kOpenGLBuild}) {
        setClientVariant(*variant);
        for (const int layout : {2, 3, 5}) {
            PageHarness h;
            h.enter();
            ASSERT_EQ(h.grid()->pictureNumMod(), 4);
            h.page->layouts().choseWinNumMode(layout);
            h.settle(400);
            const bool refused = variant->squareLayoutsOnly && layout != 5;
            EXPECT_EQ(h.grid()->pictureNumMod(), refused ? 4 : layout)
                << "layout " << layout << ", square only " << variant->squareLayoutsOnly;
        }
    }
}

TEST(OlderPageLayouts, TheHandlersWindowRuleMatchesTheGridsNumbering) {
    // Every window of every layout with windows gets the number the grid gives it.
    for (int layout = 0; layout < 8; ++layout) {
        const int n = wz::livegrid::regularPerRow(layout);
        if (layout != 0 && n == 0) {
            EXPECT_EQ(olderGridPosition(LiveOlderPage::olderLayoutNumber(layout), 1, 1), 0) << layout;
            continue;
        }
        for (int r = 0; r < std::max(n, 1); ++r)
            for (int c = 0; c < std::max(n, 1); ++c)
                EXPECT_EQ(olderGridPosition(LiveOlderPage::olderLayoutNumber(layout), r, c),
                          wz::livegrid::windowNumber(layout, r, c))
                    << "layout " << layout << " row " << r << " column " << c;
    }
}

}  // namespace
