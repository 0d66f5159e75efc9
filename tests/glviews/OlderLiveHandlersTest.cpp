// The OpenGL build's live-page handlers against a stand-in page: connect
// states, play states, the start- and stop-live replies, the loading list
// and the grid index rule.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include "WzP2PSDK/control/MyDefCamera.h"
#include "base/ByteStream.h"
#include "glviews/WzClientVariant.h"
#include "glviews/WzOlderLiveHandlers.h"

namespace {

using Camera = OlderLivePage::Camera;

// One grid window as the fake page keeps it; the handlers reach these fields only through the
// page's overrides, and the tests read them directly.
struct Window {
    Camera camera;
    bool needLive = false;
    int row = 0, column = 0;
    // hostVisible is what setHostVisible last set; showNoVideo sets noVideo and also clears
    // hostVisible.
    bool hostVisible = false, noVideo = false;
    // Each icon name holds what setWindowIcons last gave for that non-null argument; label holds
    // the uid passed to setTheUIDLabelForTheSingleView.
    QString talk, listen, record, label;
};

// Keeps the page's state in plain members and logs each operation.
class FakePage : public OlderLivePage {
public:
    // Cameras that storedCamera searches by uid, returning the first match or nullptr, so a camera
    // missing here cannot be found from its uid.
    std::vector<Camera> stored;
    std::vector<Window> windows;
    // Layout number given back by pictureNumMod; grid() sets it together with the windows.
    int mode = 1;
    // Rows of dev_uid and num_inLiveShowV, returned whole by needLiveShowDev_Arr; save and
    // insertSavedPosition append without checking for an existing uid or position.
    SqlRows saved;
    std::vector<Camera> liveShowCameras;
    // Uids still awaited; see removeFromDisconnectList for when the list counts as done.
    QStringList disconnectList;
    Camera talking, listening, douClick, single;
    // Page calls recorded as text, such as "start:<uid>:<window>:<quality>", and counted by
    // countOf.
    QStringList log;
    // Last state passed for each uid; a uid the handlers never touched is absent, which the no-op
    // test checks.
    QHash<QString, int> treeState;

    // Replaces every window with n * n empty ones indexed row-major as r * n + c, so in the 2 x 2
    // grid window 1 is row 0, column 1 and window 2 is row 1, column 0.
    void grid(int n, int pictureNumMod)
    {
        mode = pictureNumMod;
        windows.assign(size_t(n * n), {});
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                windows[size_t(r * n + c)].row = r;
                windows[size_t(r * n + c)].column = c;
            }
    }
    void save(const QString &uid, int position)
    {
        saved.append({{QStringLiteral("dev_uid"), uid}, {QStringLiteral("num_inLiveShowV"), position}});
    }
    // Counts only entries equal to the whole text, so an entry that merely starts with it does not
    // count.
    int countOf(const QString &entry) const { return int(log.count(entry)); }

    Camera storedCamera(const QString &uid) override
    {
        for (const Camera &c : stored)
            if (c->uid() == uid)
                return c;
        return nullptr;
    }
    int windowCount() override { return int(windows.size()); }
    Camera windowCamera(int w) override { return windows[size_t(w)].camera; }
    void setWindowCamera(int w, Camera c) override { windows[size_t(w)].camera = std::move(c); }
    bool windowNeedsLive(int w) override { return windows[size_t(w)].needLive; }
    void setWindowNeedsLive(int w, bool on) override { windows[size_t(w)].needLive = on; }
    int windowRow(int w) override { return windows[size_t(w)].row; }
    int windowColumn(int w) override { return windows[size_t(w)].column; }
    int pictureNumMod() override { return mode; }
    SqlRows needLiveShowDev_Arr() override { return saved; }
    // Stores the row and always reports success.
    bool insertSavedPosition(const QString &uid, int position) override
    {
        save(uid, position);
        return true;
    }
    // Removes every row with this uid, so a uid saved twice loses both rows.
    void deleteSavedPosition(const QString &uid) override
    {
        saved.removeIf([&](const QVariantMap &r) { return r.value("dev_uid").toString() == uid; });
    }
    bool isInLiveShowCameras(const QString &uid) override
    {
        return std::any_of(liveShowCameras.begin(), liveShowCameras.end(), [&](const Camera &c) { return c->uid() == uid; });
    }
    void addToLiveShowCameras(const Camera &c) override { liveShowCameras.push_back(c); }
    void removeFromLiveShowCameras(const QString &uid) override
    {
        std::erase_if(liveShowCameras, [&](const Camera &c) { return c->uid() == uid; });
    }
    // Reports true whenever the list is empty after the removal, also when the uid was not in it;
    // the overlay test relies on that.
    bool removeFromDisconnectList(const QString &uid) override
    {
        disconnectList.removeOne(uid);
        return disconnectList.isEmpty();
    }
    Camera talkingCam() override { return talking; }
    void setTalkingCam(Camera c) override { talking = std::move(c); }
    Camera listeningCam() override { return listening; }
    void setListeningCam(Camera c) override { listening = std::move(c); }
    Camera douClickToLiveCam() override { return douClick; }
    void setDouClickToLiveCam(Camera c) override { douClick = std::move(c); }
    Camera singleLiveShowViewCam() override { return single; }
    void refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(const QString &uid, int state) override
    {
        treeState[uid] = state;
    }
    void reloadTree() override { log << "reloadTree"; }
    void stopRecordingForTheCamera(const Camera &) override { log << "stopRecording"; }
    void startRecordWithTheCamera(const Camera &, int w) override { log << QStringLiteral("startRecord:%1").arg(w); }
    void stopLiveShowForTheCamera(const Camera &) override { log << "stopLiveExtras"; }
    void setTheUIDLabelForTheSingleView(int w, const QString &uid) override { windows[size_t(w)].label = uid; }
    void checkAndRefrenshTheViewsOfBarV() override { log << "bar"; }
    void singleViewSetImgViewFrameToLiveShow(int w) override { log << QStringLiteral("fit:%1").arg(w); }
    void stopTheProgressAnimation(const QString &) override { log << "progressStopped"; }
    void removeBlockingOverlay() override { log << "overlayRemoved"; }
    // A null name leaves that icon as it was, so one call can change a single icon.
    void setWindowIcons(int w, const char *talk, const char *listen, const char *record) override
    {
        Window &win = windows[size_t(w)];
        if (talk) win.talk = talk;
        if (listen) win.listen = listen;
        if (record) win.record = record;
    }
    void checkStatusOfItemTalkAndMonitor(int) override {}
    void showNoVideo(int w) override
    {
        windows[size_t(w)].noVideo = true;
        windows[size_t(w)].hostVisible = false;
    }
    void setHostVisible(int w, bool visible) override { windows[size_t(w)].hostVisible = visible; }
    // Only records the request as "start:<uid>:<window>:<quality>"; no stream starts.
    void startLiveInWindow(int w, const Camera &c, int quality) override
    {
        log << QStringLiteral("start:%1:%2:%3").arg(c->uid()).arg(w).arg(quality);
    }
    void stopCameraLive(const Camera &c) override { log << "stopLive:" + c->uid(); }
    void connectCamera(const Camera &c) override { log << "connect:" + c->uid(); }
    void startTalk(const Camera &) override { log << "talk"; }
    void startListening(const Camera &) override { log << "listen"; }
    void setDecoding(const Camera &c, bool on) override { log << QStringLiteral("decode:%1:%2").arg(c->uid()).arg(on); }
    void syncWithPhoneTime(const Camera &) override { log << "syncTime"; }
    // Reports false for every camera.
    bool chipIsGoke(const Camera &) override { return false; }
    // Runs the step at once on the calling thread, so each handler call's effects are visible as
    // soon as it returns.
    void onMain(std::function<void()> step) override { step(); }
};

// Builds a 16-byte start-live reply: codec byte at offset 0, width at offset 4 and height at
// offset 8, each written with wz::wl32; every other byte stays zero.
QByteArray startReply(uint8_t codec, uint32_t w, uint32_t h)
{
    QByteArray b(16, 0);
    auto *p = reinterpret_cast<uint8_t *>(b.data());
    p[0] = codec;
    wz::wl32(p + 4, w);
    wz::wl32(p + 8, h);
    return b;
}

class OlderHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Assigns a fresh page so SetUp can run again inside a test, as StartLiveReplies does per
        // case, without state left from the case before.
        page = FakePage();
        // New cameras on each call, so flags set in one case do not carry into the next.
        a = MyDefCamera::initWithUid("TSTA-000001-AAAAA", "admin", "pw");
        b = MyDefCamera::initWithUid("TSTB-000002-BBBBB", "admin", "pw");
        page.stored = {a, b};
        // A 2 x 2 grid in layout 1, all four windows empty.
        page.grid(2, 1);
        h = std::make_shared<WzOlderLiveHandlers>(page);
    }
    FakePage page;
    Camera a, b;
    std::shared_ptr<WzOlderLiveHandlers> h;
};

}  // namespace

// The table fits position = (n - 1 - row) * n + column, rows counted from the bottom, with n = 2,
// 3, 4 for layouts 1 to 3, 5 for layout 6 and 6 for layout 7; layout 0 gives 0, and layouts 4, 5
// and 9 give 0 for the cells tried. Example: layout 1, row 0, column 1 gives (2 - 1 - 0) * 2 + 1 =
// 3.
TEST(OlderGridIndex, PositionByLayoutRowAndColumn)
{
    struct Case {
        int mode, row, column, position;
    } cases[] = {
        {0, 0, 0, 0}, {1, 0, 1, 3}, {1, 1, 0, 0}, {1, 0, 0, 2}, {2, 0, 0, 6}, {2, 2, 2, 2},
        {3, 0, 3, 15}, {6, 4, 4, 4}, {7, 0, 5, 35}, {4, 1, 1, 0}, {5, 0, 1, 0}, {9, 0, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(olderGridPosition(c.mode, c.row, c.column), c.position)
            << "layout " << c.mode << " row " << c.row << " column " << c.column;
}

TEST_F(OlderHandlers, LoginPlacesTheCameraInItsSavedWindowAtLowQuality)
{
    page.save(a->uid(), 3);  // row 0, column 1 of the 2 x 2 grid
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h->handleSessionState(a, WZ_CONNECT_STATE_LOGGED_IN);
    // Position 3 is row 0, column 1, which grid() put at index 0 * 2 + 1 = 1, so window 1 gets the
    // camera.
    EXPECT_EQ(page.windows[1].camera, a);
    EXPECT_TRUE(page.windows[1].needLive);
    EXPECT_TRUE(page.windows[1].hostVisible);
    // The entry names window 1 and quality 1, the low quality of the test's name.
    EXPECT_EQ(page.countOf("start:" + a->uid() + ":1:1"), 1);
    // The camera records the saved position 3, not the window index 1.
    EXPECT_EQ(a->nowPlayIndex.toInt(), 3);
    EXPECT_TRUE(a->isOnLine);
    EXPECT_EQ(page.treeState[a->uid()], 4);
    // Windows 0, 2 and 3 stay empty: only the saved position is filled.
    for (int w : {0, 2, 3})
        EXPECT_FALSE(page.windows[size_t(w)].camera);

    // High definition, or the single-window layout, start at quality 0.
    FakePage one;
    one.stored = {b};
    // A single window in layout 0.
    one.grid(1, 0);
    one.save(b->uid(), 0);
    // High definition is off here, so quality 0 comes from the single-window layout alone.
    b->isHighDefinition = false;
    b->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    // A second handler set over its own page, leaving the fixture's page as it was.
    WzOlderLiveHandlers single(one);
    single.handleSessionState(b, WZ_CONNECT_STATE_LOGGED_IN);
    EXPECT_EQ(one.countOf("start:" + b->uid() + ":0:0"), 1);
}

TEST_F(OlderHandlers, LoginOfAOneKeyAddedCameraTakesTheFirstFreePosition)
{
    a->isOneKeyAdded = true;
    // b's rows hold positions 0 and 1, so 2 is the first free one; a has no row yet.
    page.save(b->uid(), 0);
    page.save(b->uid(), 1);
    h->handleSessionState(a, WZ_CONNECT_STATE_LOGGED_IN);
    ASSERT_EQ(page.saved.size(), 3);
    EXPECT_EQ(page.saved.back().value("num_inLiveShowV").toInt(), 2);
    EXPECT_FALSE(a->isOneKeyAdded);

    // All nine positions taken: nothing is saved, the flag is still cleared.
    page.saved.clear();
    // Positions 0 to 8 are all held by b.
    for (int p = 0; p < 9; ++p)
        page.save(b->uid(), p);
    const Camera c = MyDefCamera::initWithUid("TSTC-000003-CCCCC", "admin", "pw");
    c->isOneKeyAdded = true;
    // c has to be stored so the handlers can look it up by uid.
    page.stored = {a, b, c};
    h->handleSessionState(c, WZ_CONNECT_STATE_LOGGED_IN);
    // No tenth row is added.
    EXPECT_EQ(page.saved.size(), 9);
    EXPECT_FALSE(c->isOneKeyAdded);
}

TEST_F(OlderHandlers, TheLoadingListSurvivesOneDisconnectAndEndsAtTheSecond)
{
    // Loading also turns off the camera's double click into a single view until the load ends.
    h->addToLoadingList(a);
    EXPECT_FALSE(a->canDoubleClickForOneSingleView.load());
    // First offline event: the load goes on and one disconnect is counted.
    h->handleSessionState(a, WZ_CONNECT_STATE_OFFLINE);
    EXPECT_TRUE(h->isLoading(a->uid()));
    EXPECT_EQ(h->countDisconnectNum(a->uid()), 1);
    // The second one ends the load, enables the double click again and stops the progress
    // animation once.
    h->handleSessionState(a, WZ_CONNECT_STATE_OFFLINE);
    EXPECT_FALSE(h->isLoading(a->uid()));
    EXPECT_TRUE(a->canDoubleClickForOneSingleView.load());
    EXPECT_EQ(page.countOf("progressStopped"), 1);

    // A first picture, a wrong password or a stream error end a load at once.
    for (const auto &[kind, event] :
         std::vector<std::pair<const char *, std::function<void()>>>{
             {"picture", [&] { h->handlePlayState(b, WZ_PLAY_STATE_PLAYING, 640, 360); }},
             {"password", [&] { h->handleSessionState(b, WZ_CONNECT_STATE_WRONG_PASSWORD); }},
             {"stream", [&] { h->handleSessionState(b, WZ_CONNECT_STATE_SESSION_LOST); }}}) {
        // b is added again on each pass, since every event removes it from the list.
        h->addToLoadingList(b);
        event();
        EXPECT_FALSE(h->isLoading(b->uid())) << kind;
    }
}

TEST_F(OlderHandlers, TheLastDisconnectAwaitedRemovesTheOverlay)
{
    // Two uids awaited; only the second offline event empties the list.
    page.disconnectList = {a->uid(), b->uid()};
    h->handleSessionState(a, WZ_CONNECT_STATE_OFFLINE);
    EXPECT_EQ(page.countOf("overlayRemoved"), 0);
    h->handleSessionState(b, WZ_CONNECT_STATE_OFFLINE);
    EXPECT_EQ(page.countOf("overlayRemoved"), 1);
    // A camera not in the list, with the list empty, also removes it.
    h->handleSessionState(a, WZ_CONNECT_STATE_OFFLINE);
    EXPECT_EQ(page.countOf("overlayRemoved"), 2);
}

TEST_F(OlderHandlers, DisconnectKeepsTheWindowWaitingUnlessTheUserClosedTheVideo)
{
    // a shown in window 0, live and recording.
    page.windows[0].camera = a;
    a->isLiveShow = true;
    a->isRecording = true;
    h->handleSessionState(a, WZ_CONNECT_STATE_OFFLINE);
    EXPECT_EQ(page.windows[0].camera, a);
    EXPECT_TRUE(page.windows[0].needLive);
    EXPECT_TRUE(a->isNeedToKeepCameraToRecordVideo);  // resumes with the video
    EXPECT_FALSE(a->isRecording);
    EXPECT_FALSE(a->isOnLine);

    // The window holding the stored camera itself keeps it: the flag was
    // cleared before the window's test.
    a->manualCloseLiveShow = true;
    // a is also the talking camera, to check that the offline event clears it.
    page.talking = a;
    h->handleSessionState(a, WZ_CONNECT_STATE_OFFLINE);
    EXPECT_EQ(page.windows[0].camera, a);
    EXPECT_FALSE(page.talking);
    EXPECT_FALSE(a->manualCloseLiveShow);
}

TEST_F(OlderHandlers, WrongPasswordAndStreamErrorReconnect)
{
    // a in window 2 with recording and live show on.
    page.windows[2].camera = a;
    a->isRecording = true;
    a->isLiveShow = true;
    h->handleSessionState(a, WZ_CONNECT_STATE_WRONG_PASSWORD);
    // Unlike a lost session, a wrong password does not keep the recording for a resume.
    EXPECT_FALSE(a->isNeedToKeepCameraToRecordVideo);
    // EXPECT_GE lets more than one connect through; at least one reconnect must be logged.
    EXPECT_GE(page.countOf("connect:" + a->uid()), 1);
    EXPECT_TRUE(page.windows[2].needLive);
    // The talk icon goes back to its normal name.
    EXPECT_EQ(page.windows[2].talk, "talk_nor");
    EXPECT_EQ(page.treeState[a->uid()], 3);

    // Cleared so the next connect count covers only the session-lost event.
    page.log.clear();
    a->isRecording = true;
    h->handleSessionState(a, WZ_CONNECT_STATE_SESSION_LOST);
    // A lost session keeps the recording to resume, since the camera was recording.
    EXPECT_TRUE(a->isNeedToKeepCameraToRecordVideo);
    EXPECT_GE(page.countOf("connect:" + a->uid()), 1);
    EXPECT_FALSE(a->isNowLiveShow);
    EXPECT_EQ(page.treeState[a->uid()], 5);
}

TEST_F(OlderHandlers, StartLiveReplies)
{
    // Per case: the reply bytes, the size and status passed along with them, whether the reply is
    // accepted, and the codec text expected when it is.
    struct Case {
        const char *what;
        QByteArray data;
        int size, status;
        bool ok;
        const char *codec;
    } cases[] = {
        {"h265", startReply(5, 1920, 1080), 16, 0, true, "5"},
        {"codec 7 is h264", startReply(7, 640, 360), 16, 0, true, "4"},
        {"largest sides", startReply(4, 4999, 1), 16, 0, true, "4"},
        {"too wide", startReply(4, 5000, 360), 16, 0, false, ""},
        {"no height", startReply(4, 640, 0), 16, 0, false, ""},
        {"failed status", startReply(4, 640, 360), 16, -1, false, ""},
        {"negative size", QByteArray(), -1, 0, false, ""},
        {"shorter than its fields", startReply(4, 640, 360).left(8), 8, 0, false, ""},
    };
    // Accepted: codec 5 reads "5", codecs 4 and 7 both read "4", width 4999 with height 1 passes;
    // rejected: width 5000, height 0, status -1, size -1, and an 8-byte reply that ends before the
    // height at offset 8.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh page, cameras and handlers for every case.
        SetUp();
        page.windows[0].camera = a;
        page.windows[0].needLive = true;
        // A one-key camera with a saved position, so a rejected reply can be seen removing that
        // row and clearing the flag.
        a->isOneKeyAdded = true;
        page.save(a->uid(), 2);
        // Both outcomes clear the double-click camera.
        page.douClick = a;
        h->addToLoadingList(a);
        // 0x1001 carries the start-live reply; the case's size and status are passed apart from
        // the bytes.
        h->handleIOCtrl(a, 0x1001, c.data, c.size, c.status);
        EXPECT_FALSE(page.douClick);
        if (c.ok) {
            EXPECT_EQ(a->str_H264OrH265(), QString::fromLatin1(c.codec));
            EXPECT_EQ(page.windows[0].camera, a);
            EXPECT_FALSE(page.windows[0].hostVisible);  // until the first picture
            // Accepted: the camera is still loading and not yet playing for real.
            EXPECT_TRUE(a->isNotRealPlaying);
            EXPECT_TRUE(h->isLoading(a->uid()));
        } else {
            // Rejected: the window empties yet still wants a live stream, and shows no video.
            EXPECT_FALSE(page.windows[0].camera);
            EXPECT_TRUE(page.windows[0].needLive);
            EXPECT_TRUE(page.windows[0].noVideo);
            EXPECT_FALSE(a->isLiveShow);
            EXPECT_FALSE(h->isLoading(a->uid()));
            EXPECT_TRUE(page.saved.isEmpty());  // the one-key camera's position goes
            EXPECT_FALSE(a->isOneKeyAdded);
        }
    }
}

TEST_F(OlderHandlers, StopLiveReplyEmptiesAWindowTheUserClosed)
{
    // a in window 1, live, talking, in the live-show list and closed by the user.
    page.windows[1].camera = a;
    page.windows[1].needLive = true;
    page.liveShowCameras = {a};
    a->manualCloseLiveShow = true;
    a->isLiveShow = true;
    a->isTalking = true;
    // 0x1002 carries the stop-live reply, here with status 0 and no data.
    h->handleIOCtrl(a, 0x1002, {}, 0, 0);
    EXPECT_FALSE(page.windows[1].camera);
    EXPECT_FALSE(page.windows[1].needLive);
    EXPECT_TRUE(page.liveShowCameras.empty());
    EXPECT_FALSE(a->isTalking);
    // Window, live-show list, talk flag and extras are all settled by this one call.
    EXPECT_EQ(page.countOf("stopLiveExtras"), 1);

    // Kept for a restart: the extras stay, the window keeps its camera.
    page.windows[1].camera = b;
    page.windows[1].needLive = true;
    b->isNeedToKeepCameraToReLiveShow = true;
    h->handleIOCtrl(b, 0x1002, {}, 0, 0);
    // Kept: the window holds b and the keep flag is used up.
    EXPECT_EQ(page.windows[1].camera, b);
    EXPECT_FALSE(b->isNeedToKeepCameraToReLiveShow);
    // Still 1: a kept camera gets no extras.
    EXPECT_EQ(page.countOf("stopLiveExtras"), 1);

    h->handleIOCtrl(a, 0x1002, {}, 0, -1);  // failed: only the stream stops
    // The successful stop logged no stopLive for a; the failed one logs exactly one.
    EXPECT_EQ(page.countOf("stopLive:" + a->uid()), 1);
}

TEST_F(OlderHandlers, FirstPictureShowsTheWindowAndResumesRecording)
{
    // a in window 3, waiting to resume both recording and talking.
    page.windows[3].camera = a;
    a->isNeedToKeepCameraToRecordVideo = true;
    a->isTalking = true;
    // In the foreground, decoding is left on.
    h->setIsInTheFrontGround(true);
    h->handlePlayState(a, WZ_PLAY_STATE_PLAYING, 640, 360);
    EXPECT_TRUE(page.windows[3].hostVisible);
    EXPECT_EQ(page.windows[3].label, a->uid());
    EXPECT_EQ(page.windows[3].talk, "talk_Sel");
    // Recording resumes in window 3, the window holding a.
    EXPECT_EQ(page.countOf("startRecord:3"), 1);
    EXPECT_EQ(page.countOf("talk"), 1);
    // The keep flag is consumed once recording restarts.
    EXPECT_FALSE(a->isNeedToKeepCameraToRecordVideo);
    EXPECT_EQ(page.liveShowCameras.size(), 1u);
    EXPECT_EQ(page.countOf("decode:" + a->uid() + ":0"), 0);

    // While the application is inactive the camera's decoding goes off.
    h->setIsInTheFrontGround(false);
    // b is in no window, yet still counts as live and joins the live-show list.
    h->handlePlayState(b, WZ_PLAY_STATE_PLAYING, 640, 360);
    EXPECT_EQ(page.countOf("decode:" + b->uid() + ":0"), 1);
    EXPECT_TRUE(b->isLiveShow);
    EXPECT_EQ(page.liveShowCameras.size(), 2u);
}

TEST_F(OlderHandlers, DecoderFailureTakesTheCameraOutOfItsWindow)
{
    // a in window 0, one-key added with saved position 0, and the double-click camera.
    page.windows[0].camera = a;
    a->isOneKeyAdded = true;
    page.save(a->uid(), 0);
    page.douClick = a;
    h->handlePlayState(a, WZ_PLAY_STATE_DECODER_ERROR, 0, 0);
    EXPECT_FALSE(page.windows[0].camera);
    EXPECT_FALSE(page.windows[0].noVideo);  // without a text
    // The one-key camera's saved row goes.
    EXPECT_TRUE(page.saved.isEmpty());
    EXPECT_FALSE(page.douClick);
}

TEST_F(OlderHandlers, OtherStatesCodesAndPlayStatesChangeNothing)
{
    // a in window 0, wanting live; the checks below find it untouched.
    page.windows[0].camera = a;
    page.windows[0].needLive = true;
    // Session states, play states and a reply code outside those the other tests use.
    for (int state : {2, -1, -6})
        h->handleSessionState(a, state);
    for (int play : {1, 2, 3, 5})
        h->handlePlayState(a, play, 0, 0);
    // Code 0x1003 with a well-formed reply body.
    h->handleIOCtrl(a, 0x1003, startReply(4, 10, 10), 16, 0);
    // None of them makes a page call that logs or sets a tree state.
    EXPECT_TRUE(page.log.isEmpty());
    EXPECT_TRUE(page.treeState.isEmpty());
    EXPECT_EQ(page.windows[0].camera, a);
}
