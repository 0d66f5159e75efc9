// The contract every device page keeps, on a small page of its own: the
// camera is observed only while the page is shown, replies reach the page
// on the main thread and only within the appearance they belong to, the
// factory-password lock and its road to the login page, a page without a
// camera, and a miniaturised window that changes nothing.
#include "WZP2PForMac/settings/DeviceSettingsPage.h"

#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace settingstest;

class ProbePage : public DeviceSettingsPage {
public:
    // One entry per delivered reply: the reply code and its first payload byte, or -1 when the
    // reply carried no bytes, as a refused request does.
    std::vector<std::pair<int, int>> seen;  // code, first byte (or -1)
    int builds = 0;
    bool lockedSeen = false;
    QPushButton *button = nullptr;

    // Sends only when the page reports a logged-in camera; otherwise loggedInOrToast shows the
    // "设备未连接!" toast, as the camera-less test checks.
    void act() {
        if (loggedInOrToast()) send(0x1234);
    }

protected:
    // Counts builds and creates child widgets plus one request per appearance, so the tests can
    // tell whether an appearance really rebuilt the page.
    void pageWillAppear() override {
        ++builds;
        button = new QPushButton(QStringLiteral("act"), this);
        new QLineEdit(this);
        send(0x7777);
    }
    // The page's direct children are gone after a disappearance (the first test expects none), so
    // the pointer is cleared rather than left dangling.
    void pageWillDisappear() override { button = nullptr; }
    ReplyHandler replyHandler() const override {
        // Code 0x9999 yields an empty step, so that reply is ignored; every other reply is applied
        // to the page through onPage. For example, 0x1111 with payload {7} records (0x1111, 7).
        return [](const Reply &r) -> PageStep {
            if (r.code == 0x9999) return {};
            const int first = r.size > 0 ? r.data[0] : -1;
            const int code = r.code;
            return onPage<ProbePage>([code, first](ProbePage &p) { p.seen.emplace_back(code, first); });
        };
    }
    // Records the latest lock state so the test can check that the hook ran.
    void factoryPasswordLockApplied(bool locked) override { lockedSeen = locked; }
};

// Installs a notice log and a modal session that does not block as the shared instances for each
// test.
class DevicePageContract : public ::testing::Test {
protected:
    void SetUp() override {
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
        camera = std::make_shared<FakeCamera>();
        page.resize(800, 600);
    }
    void TearDown() override {
        PageNotices::setShared(nullptr);
        ModalSession::setShared(nullptr);
        // The miniaturise flag lives in a singleton, so it is cleared here; otherwise a failed
        // miniaturise test would leak the state into later tests.
        GeneralSetsSingleClass::shareGeneralSetsSingleClass().setIsInMiniaturizeState(false);
    }
    NoticeLog notices;
    InstantModalSession modal;
    std::shared_ptr<FakeCamera> camera;
    ProbePage page;
};

TEST_F(DevicePageContract, RepliesReachTheShownPageOnTheMainThread) {
    page.setMyCamera(std::static_pointer_cast<SettingsCamera>(camera));
    EXPECT_EQ(camera->observers(), 0u);
    page.viewWillAppear();
    page.viewWillAppear();  // a second appearance registers nothing more
    // Each appearance registers two observers on the camera; a repeated appearance adds none and
    // does not rebuild.
    EXPECT_EQ(camera->observers(), 2u);
    EXPECT_EQ(page.builds, 1);
    EXPECT_EQ(camera->codes(), std::vector<uint32_t>{0x7777});

    // from another thread, as the camera's receive thread calls
    std::thread receiver([&] {
        // 0x1111 is the only reply expected to be recorded, since the handler drops 0x9999.
        camera->reply(0x1111, {7});
        camera->reply(0x9999, {1});
    });
    receiver.join();
    // Replies are queued to the main thread, so nothing is recorded until the event loop is spun.
    EXPECT_TRUE(page.seen.empty());  // nothing until the main queue runs
    ASSERT_TRUE(spinUntil([&] { return !page.seen.empty(); }));
    EXPECT_EQ(page.seen, (std::vector<std::pair<int, int>>{{0x1111, 7}}));

    // a reply parsed before the page went is dropped with its appearance
    camera->reply(0x2222, {8});
    page.viewWillDisappear();
    EXPECT_EQ(camera->observers(), 0u);
    EXPECT_EQ(page.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 0);
    camera->reply(0x3333, {9});
    spinFor(50);
    EXPECT_EQ(page.seen.size(), 1u);

    page.viewWillAppear();
    // A refusal has no payload, so it is recorded with first byte -1.
    camera->refuse(0x4444);
    ASSERT_TRUE(spinUntil([&] { return page.seen.size() == 2; }));
    EXPECT_EQ(page.seen.back(), std::make_pair(0x4444, -1));
    EXPECT_EQ(page.builds, 2);
}

TEST_F(DevicePageContract, AnotherCameraGivenWhileShownIsObservedInstead) {
    page.setMyCamera(std::static_pointer_cast<SettingsCamera>(camera));
    page.viewWillAppear();
    auto other = std::make_shared<FakeCamera>();
    // Giving a new camera while the page is shown moves both observers: the old camera drops to
    // zero and the new one has two.
    page.setMyCamera(std::static_pointer_cast<SettingsCamera>(other));
    EXPECT_EQ(camera->observers(), 0u);
    EXPECT_EQ(other->observers(), 2u);
    page.viewWillDisappear();
    EXPECT_EQ(other->observers(), 0u);
}

TEST_F(DevicePageContract, FactoryPasswordLockLeadsToTheLoginPage) {
    int posted = 0;
    const auto token = wz::NotificationCenter::defaultCenter().addObserver(
        DeviceSettingsPage::loginInfosNotificationName(), [&](const wz::Notification &) { ++posted; });
    camera->factoryPassword = true;
    page.setMyCamera(std::static_pointer_cast<SettingsCamera>(camera));
    // The camera is logged in with a factory password, so appearing locks the page: the hook sees
    // true and the action button is disabled.
    page.viewWillAppear();
    EXPECT_TRUE(page.isFactoryLocked());
    EXPECT_TRUE(page.lockedSeen);
    EXPECT_FALSE(page.button->isEnabled());
    // The warning is not opened at once, only after a short delay, so it appears only once the
    // loop spins.
    EXPECT_FALSE(page.messageHost().window(MessageWindowKind::LongWarning));  // 0.05 s later
    ASSERT_TRUE(spinUntil([&] { return page.messageHost().window(MessageWindowKind::LongWarning) != nullptr; }));
    MessageWindowController *w = page.messageHost().window(MessageWindowKind::LongWarning);
    EXPECT_EQ(w->tipContentLabel()->text(), DeviceSettingsPage::factoryPasswordWarningText());
    w->sureBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return posted == 1; }));
    EXPECT_FALSE(page.button->isEnabled());

    // "取消": disabled, nothing posted
    page.viewWillDisappear();
    page.viewWillAppear();
    ASSERT_TRUE(spinUntil([&] { return page.messageHost().window(MessageWindowKind::LongWarning) != nullptr; }));
    page.messageHost().window(MessageWindowKind::LongWarning)->cancelBtn()->click();
    // For 150 ms, cancelling must not post another login notice; the count stays at one.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(150), [&] { return posted != 1; })) << "posted after the cancel";
    EXPECT_FALSE(page.button->isEnabled());

    // not logged in: no lock, no warning
    page.viewWillDisappear();
    // The test treats state 1 as not logged in, so the factory password neither locks the page nor
    // raises a warning.
    camera->state = 1;
    page.viewWillAppear();
    EXPECT_FALSE(page.isFactoryLocked());
    EXPECT_TRUE(page.button->isEnabled());
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(150), [&] {
        return page.messageHost().window(MessageWindowKind::LongWarning) != nullptr;
    })) << "a warning while not logged in";
    wz::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(DevicePageContract, APageWithoutACameraIsCompleteAndSaysNotConnected) {
    // Without a camera the page still builds fully and its button stays enabled.
    page.viewWillAppear();
    ASSERT_TRUE(page.button);
    EXPECT_TRUE(page.button->isEnabled());
    page.act();
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"设备未连接!"});
    // The not-connected toast lasts one second.
    EXPECT_DOUBLE_EQ(notices.lastSeconds, 1.0);
    page.viewWillDisappear();
}

TEST_F(DevicePageContract, AMiniaturisedWindowNeitherBuildsNorTearsDown) {
    page.setMyCamera(std::static_pointer_cast<SettingsCamera>(camera));
    page.viewWillAppear();
    auto &state = GeneralSetsSingleClass::shareGeneralSetsSingleClass();
    // While miniaturised, disappearing and reappearing neither tear down nor rebuild the page.
    // Builds stay at one, the two observers remain, and replies still arrive.
    state.setIsInMiniaturizeState(true);
    page.viewWillDisappear();
    page.viewWillAppear();
    EXPECT_EQ(page.builds, 1);
    EXPECT_EQ(camera->observers(), 2u);
    camera->reply(0x1111, {1});
    ASSERT_TRUE(spinUntil([&] { return page.seen.size() == 1; }));
    state.setIsInMiniaturizeState(false);
    // Once the flag is cleared, a disappearance removes the observers again.
    page.viewWillDisappear();
    EXPECT_EQ(camera->observers(), 0u);
}

}  // namespace
