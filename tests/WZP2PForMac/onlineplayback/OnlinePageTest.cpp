// The remote playback page without pixels, against client cameras without
// a session: the search road's checks in their order, the list packets as
// a camera's receive thread delivers them (short ones refused), the ends of
// a search (last packet, lost session, time-out), the double-click's checks,
// the elapsed time and progress, and the control bar's commands.
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackShowImageView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/OnlineSearch.h"
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "base/ByteStream.h"
#include "tests/WZP2PForMac/onlineplayback/OnlinePageTestSupport.h"
#include "tests/WZP2PForMac/shell/SliderProbe.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include <thread>

namespace {

constexpr const char *kUid = "WZPA-000001-ABCDE";

// Builds a stamp on the same day that search() asks for, so listed ranges fall inside the searched
// day; the clock fields are cast to bytes unchecked, so callers keep them in range.
TimeDay at(int h, int m, int s)
{
    TimeDay t;
    t.year = 2024;
    t.month = 5;
    t.day = 20;
    t.hour = uint8_t(h);
    t.minute = uint8_t(m);
    t.second = uint8_t(s);
    return t;
}

// Lays out one list reply: a 12-byte header (32-bit total, 32-bit zero, last-packet byte,
// entry-count byte, 16-bit zero), then 24 bytes per range (8-byte start, 8-byte end, 32-bit size
// 4096, event byte, three zero bytes). Two ranges give 12 + 48 = 60 bytes, with the count at index
// 9.
std::vector<uint8_t> listPacket(uint32_t total, bool last, const std::vector<std::pair<TimeDay, TimeDay>> &ranges,
                                int8_t event = 3)
{
    wz::ByteBuffer b;
    b.wl32(total);
    b.wl32(0);
    b.u8(last ? 1 : 0);
    // The count is the real number of ranges; a test that wants a packet to claim more overwrites
    // this byte afterwards.
    b.u8(uint8_t(ranges.size()));
    b.wl16(0);
    for (const auto &[from, to] : ranges) {
        uint8_t d[8];
        // Each time goes through the same 8-byte scratch buffer, which is reused for the end time.
        from.write(d, 8);
        b.write(d, 8);
        to.write(d, 8);
        b.write(d, 8);
        b.wl32(4096);
        b.u8(uint8_t(event));
        b.zeros(3);
    }
    return b.bytes();
}

// A reply delivered on a thread of its own, as the receive thread does.
void replyFromCameraThread(const std::shared_ptr<PageCamera> &camera, uint32_t code, const std::vector<uint8_t> &bytes,
                           int status = 0, int size = -1)
{
    // The lambda captures by reference, and the join before returning keeps camera and bytes alive
    // for the whole call. A negative size sends the vector's full length, so -1000 with an empty
    // vector delivers zero bytes.
    std::thread([&] {
        camera->callbackIOCtrl(int(code), bytes.data(), size < 0 ? int(bytes.size()) : size, status);
    }).join();
}

}  // namespace

// Fixture for the search and list tests: the page's search entry, a logged-in camera and the
// table's row count.
class OnlinePage : public OnlinePageFixture {
protected:
    // Searches the first device on the day and range given.
    void search(const QString &start = QStringLiteral("00:00:00"), const QString &end = QStringLiteral("23:59:59"),
                int64_t type = 0)
    {
        // Date and times go in as text; the argument after the type picks the stored device, 0 for
        // the first and 1 where a second device has been added.
        page->search().clickToSearch(QStringLiteral("2024-05-20"), start, end, type, 0, page->storedDevices());
    }
    // The camera's own NTP query is drained before returning, so a test's first sent() holds only
    // commands the page queued.
    std::shared_ptr<PageCamera> loggedIn(const QString &password = QStringLiteral("pw"))
    {
        auto camera = addCamera(QString::fromLatin1(kUid), password);
        camera->becomeLoggedIn();
        return camera;
    }
    int rows() const { return page->tableV()->model()->rowCount(); }
};

TEST_F(OnlinePage, SearchChecksInTheirOrder)
{
    show();
    // No device at all: only the notice.
    search();
    EXPECT_EQ(notices.texts(), QStringList({"当前无设备"}));

    // addCamera does not log the camera in, so the later search finds it offline; here the end
    // before the start is refused first and nothing is queued.
    auto camera = addCamera(QString::fromLatin1(kUid));
    notices.notices.clear();
    // An end one second before the start is refused; equal times are accepted in a later test.
    search(QStringLiteral("10:00:00"), QStringLiteral("09:59:59"));
    EXPECT_EQ(notices.texts(), QStringList({"结束时间不能小于开始时间"}));
    EXPECT_TRUE(camera->sent().empty());

    // Offline camera; then a logged-in camera still on the factory password.
    notices.notices.clear();
    search();
    EXPECT_EQ(notices.texts(), QStringList({"设备未连接！"}));
    // A refused search still records the camera it chose, so the page's camera is set before the
    // connection check.
    EXPECT_EQ(page->wzCamera(), camera);
    EXPECT_TRUE(camera->sent().empty());

    auto factory = PageCamera::make(QStringLiteral("WZPA-000002-BBBBB"), QStringLiteral("mirel"));
    factory->becomeLoggedIn();
    // The camera store now holds only this camera while the device list holds both rows, hence
    // index 1 below.
    store->setCameras_QmrSet({factory});
    store->insertIntoDevicesListWithAnDevice(*DevItem::initWithdev_uid(
        factory->uid(), {}, {}, QStringLiteral("mirel"), {}, {}, {}, 0, {}, 0, {}, 0));
    notices.notices.clear();
    page->search().clickToSearch(QStringLiteral("2024-05-20"), QStringLiteral("00:00:00"),
                                 QStringLiteral("23:59:59"), 0, 1, page->storedDevices());
    // A logged-in camera on this password still gets no query: exactly one long warning, whose OK
    // is not pressed since pressSure stays false.
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].kind, MessageWindowKind::LongWarning);
    EXPECT_EQ(notices.notices[0].text, "为了隐私安全，请修改摄像机密码");
    EXPECT_TRUE(factory->sent().empty());
    factory->setConnectState(WZ_CONNECT_STATE_OFFLINE);

    // A device whose camera object is gone.
    notices.notices.clear();
    // The device rows stay but no camera object matches them, so the search reports offline and
    // the page's camera becomes null.
    store->setCameras_QmrSet({});
    search();
    EXPECT_EQ(notices.texts(), QStringList({"设备未连接！"}));
    EXPECT_FALSE(page->wzCamera());
}

TEST_F(OnlinePage, ListPacketsAccumulateUntilTheLastAndShortOnesAreRefused)
{
    auto camera = loggedIn();
    show();
    search();
    // sent() drains the queue, so this holds exactly what search() queued after loggedIn drained
    // the NTP query.
    const auto sent = camera->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, int(WZ_P2P_PB_QUERY_START));  // nothing marked yet
    // The query payload is 24 bytes; byte 22 carries the time-zone code derived from the machine's
    // current offset from GMT.
    ASSERT_EQ(sent[0].payload.size(), 24u);
    EXPECT_EQ(sent[0].payload[22], listTimeZoneCode(currentOffsetFromGmt()));
    // While waiting, the camera's searching flag is set, the search button disabled and a progress
    // box shown.
    EXPECT_TRUE(camera->isSerachingOnlinePlayBack);
    EXPECT_FALSE(page->bottomV()->search_Btn()->isEnabled());
    EXPECT_NE(AddProgressView::noticeBox(), nullptr);

    // Not the last packet: 08:00:00–08:05:00 is 300 s and kept, 08:10:00–08:10:00 is 0 s and
    // dropped, 08:20:00–08:36:41 is 16 min 41 s = 1001 s and dropped.
    replyFromCameraThread(camera, WZ_P2P_PB_QUERY_START,
                          listPacket(5, false, {{at(8, 0, 0), at(8, 5, 0)}, {at(8, 10, 0), at(8, 10, 0)},
                                                {at(8, 20, 0), at(8, 36, 41)}}));
    // A packet that claims more entries than it holds gives what it holds.
    auto truncated = listPacket(5, false, {{at(9, 0, 0), at(9, 0, 30)}, {at(9, 1, 0), at(9, 2, 0)}});
    // Byte 9 is the entry count; it now claims 40 while two 24-byte entries follow, and both 09:00
    // records still appear in the titles.
    truncated[9] = 40;
    replyFromCameraThread(camera, WZ_P2P_PB_QUERY_START, truncated);
    // Eleven bytes is one short of the 12-byte header; this packet adds nothing and does not end
    // the search.
    replyFromCameraThread(camera, WZ_P2P_PB_QUERY_START, std::vector<uint8_t>(truncated.begin(), truncated.begin() + 11));
    // spinQuietFor succeeds when the condition stays false for the whole 50 ms, so the table must
    // stay empty while packets keep arriving.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(50), [&] { return rows() != 0; }))
        << "rows shown before the last packet";

    // The last packet comes under the NODST code, which is accepted too: 10:00:00–10:16:40 is 1000
    // s and kept, 11:00:00–11:16:41 is 1001 s and dropped.
    replyFromCameraThread(camera, WZ_P2P_PB_QUERY_START_NODST,
                          listPacket(5, true, {{at(10, 0, 0), at(10, 16, 40)}, {at(11, 0, 0), at(11, 16, 41)}}));
    ASSERT_TRUE(spinUntil([&] { return !camera->isSerachingOnlinePlayBack; }));
    // In arrival order, without the 0 s and the 1001 s records.
    QStringList titles;
    for (const auto &item : page->items())
        titles << item->titleStr();
    // Each title is the day, then the start and end clock times.
    EXPECT_EQ(titles, QStringList({"20240520_080000_080500", "20240520_090000_090030", "20240520_090100_090200",
                                   "20240520_100000_101640"}));
    // Four rows: one from the first packet, two from the over-claiming one, none from the short
    // one, one from the last.
    EXPECT_EQ(rows(), 4);
    EXPECT_TRUE(page->bottomV()->search_Btn()->isEnabled());
    EXPECT_EQ(AddProgressView::noticeBox(), nullptr);
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(OnlinePage, AnEmptyCardEndsTheSearchWithItsNotice)
{
    auto camera = loggedIn();
    show();
    // Type 1 with an entry of event 3 leaves nothing after filtering, and the empty list ends the
    // search with the empty-card notice instead of rows.
    search(QStringLiteral("00:00:00"), QStringLiteral("23:59:59"), 1);
    // Alarm recordings only: a plan recording leaves the list empty.
    replyFromCameraThread(camera, WZ_P2P_PB_QUERY_START, listPacket(1, true, {{at(8, 0, 0), at(8, 5, 0)}}, 3));
    ASSERT_TRUE(spinUntil([&] { return !notices.notices.empty(); }));
    EXPECT_EQ(notices.texts(), QStringList({"SD卡录像文件不存在！"}));

    notices.notices.clear();
    search(QStringLiteral("08:00:00"), QStringLiteral("08:00:00"));  // equal times are searched
    // Two query codes show because the first search's query was never drained; the second is
    // queued like the first.
    ASSERT_EQ(camera->sentCodes(), std::vector<int>({int(WZ_P2P_PB_QUERY_START), int(WZ_P2P_PB_QUERY_START)}));
    // A last packet with total 0 and no entries ends the search the same way.
    replyFromCameraThread(camera, WZ_P2P_PB_QUERY_START, listPacket(0, true, {}));
    ASSERT_TRUE(spinUntil([&] { return !notices.notices.empty(); }));
    EXPECT_EQ(notices.texts(), QStringList({"SD卡录像文件不存在！"}));
    EXPECT_FALSE(camera->isSerachingOnlinePlayBack);
}

TEST_F(OnlinePage, ALostSessionOrATimeOutEndsTheWait)
{
    auto camera = loggedIn();
    show();
    search();
    // The loss is reported from another thread; spinUntil runs the main loop so the page's
    // reaction can show.
    std::thread([&] { camera->callbackSessionState(WZ_CONNECT_STATE_SESSION_LOST); }).join();
    ASSERT_TRUE(spinUntil([&] { return !notices.notices.empty(); }));
    EXPECT_EQ(notices.texts(), QStringList({"设备未连接！"}));
    EXPECT_FALSE(camera->isSerachingOnlinePlayBack);
    // A lost session undoes the waiting state just as the last packet does.
    EXPECT_TRUE(page->bottomV()->search_Btn()->isEnabled());
    EXPECT_EQ(AddProgressView::noticeBox(), nullptr);
    // A packet after the end is not taken for a search.
    replyFromCameraThread(camera, WZ_P2P_PB_QUERY_START, listPacket(1, true, {{at(8, 0, 0), at(8, 5, 0)}}));
    // The condition must stay false for 50 ms: the late packet adds no row.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(50), [&] { return rows() != 0; }))
        << "a packet after the end was listed";

    // The search time-out is a static setting; it is shortened to 100 ms for this wait and put
    // back before the checks, so later tests see the usual value.
    const auto before = OnlineSearch::searchTimeout();
    OnlineSearch::setSearchTimeout(std::chrono::milliseconds(100));
    notices.notices.clear();
    search();
    ASSERT_TRUE(spinUntil([&] { return !notices.notices.empty(); }));
    OnlineSearch::setSearchTimeout(before);
    EXPECT_EQ(notices.texts(), QStringList({"设备未连接！"}));
    EXPECT_EQ(AddProgressView::noticeBox(), nullptr);
    EXPECT_FALSE(camera->isSerachingOnlinePlayBack);
}

namespace {

// A page with one listed recording of `seconds`, playing from its first picture.
class OnlinePlaying : public OnlinePage {
protected:
    // Each test gets a logged-in camera on a shown page; list and play build on that.
    void SetUp() override
    {
        OnlinePage::SetUp();
        camera = loggedIn();
        show();
    }
    // Lists one recording from 08:00:00; 125 gives at(8, 2, 5), 08:02:05. Minutes come from
    // seconds / 60, so lengths stay under an hour.
    void list(int seconds)
    {
        search();
        const TimeDay from = at(8, 0, 0);
        const TimeDay to = at(8, seconds / 60, seconds % 60);
        replyFromCameraThread(camera, WZ_P2P_PB_QUERY_START, listPacket(1, true, {{from, to}}));
        ASSERT_TRUE(spinUntil([&] { return rows() == 1; }));
        // Drains the search's query so the next sent() holds only playback commands.
        camera->sent();
    }
    void play(int seconds)
    {
        list(seconds);
        page->playback().tableViewDoubleClick(0);
        // The playing state with a 320×240 picture comes from another thread; play() returns once
        // the page counts itself playing.
        std::thread([&] { camera->callbackPlayState(WZ_PLAY_STATE_PLAYING, 320, 240); }).join();
        ASSERT_TRUE(spinUntil([&] { return page->playback().isPlaying(); }));
    }
    void stamp(uint32_t t)
    {
        std::thread([&] { camera->callbackUTCTime(int(t)); }).join();
        // Running the posted steps lets the checks see the stamp's handling without waiting.
        ASSERT_TRUE(wztest::runPostedSteps());
    }
    OnlinePlayBackControlBarView &bar() { return *page->onlinePlayBackContBarV(); }
    QString timeText() { return bar().playTimeLabel()->text(); }

    std::shared_ptr<PageCamera> camera;
};

}  // namespace

TEST_F(OnlinePlaying, DoubleClickChecks)
{
    list(125);
    // Index -1 is refused without a notice: nothing is sent and the later notice list has only two
    // entries.
    page->playback().tableViewDoubleClick(-1);  // below the last row
    EXPECT_TRUE(camera->sent().empty());

    // With the Metal flag off the double-click stops at the configuration notice; the flag is
    // turned back on before the offline check, so each double-click fails one check.
    defaults->setBool(false, wz::keys::kIsSupportMetal);
    page->playback().tableViewDoubleClick(0);
    defaults->setBool(true, wz::keys::kIsSupportMetal);
    camera->setConnectState(WZ_CONNECT_STATE_OFFLINE);
    page->playback().tableViewDoubleClick(0);
    EXPECT_EQ(notices.texts(), QStringList({"当前配置不支持，请联系技术人员", "当前设备处于离线状态，远程回放失败!"}));
    EXPECT_TRUE(camera->sent().empty());

    // becomeLoggedIn drains the NTP query too, so the next sent() has only the start.
    camera->becomeLoggedIn();
    page->playback().tableViewDoubleClick(0);
    const auto sent = camera->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, int(WZ_P2P_PB_PLAY_CONTROL));
    PlaybackControlRecord start;
    // The start is a 16-byte PlaybackControlRecord whose start time is the row's 08:00:00.
    ASSERT_EQ(start.read(sent[0].payload.data(), sent[0].payload.size()), 16);
    EXPECT_EQ(start.command, WZ_P2P_PB_PLAY_CMD_START);
    EXPECT_EQ(start.start.hour, 8);
    // The total, 125 s = 00:02:05, shows as soon as the start is sent, before any stamp.
    EXPECT_EQ(timeText(), "00:00:00/00:02:05");
    // A second double-click before the start is confirmed is ignored.
    page->playback().tableViewDoubleClick(0);
    EXPECT_TRUE(camera->sent().empty());
    // A 16-byte reply whose 32-bit word at offset 12 is 1 confirms the start and clears the
    // double-click flag.
    std::vector<uint8_t> done(16, 0);
    wz::wl32(done.data() + 12, 1);
    replyFromCameraThread(camera, WZ_P2P_PB_PLAY_CONTROL, done);
    ASSERT_TRUE(spinUntil([&] { return !page->playback().isDealingTheDoubleClickPlayBack(); }));
}

TEST_F(OnlinePlaying, ElapsedTimeAndProgressFollowTheStamps)
{
    play(100);
    // The first stamp is the base: elapsed time is (stamp − 40000) / 1000 s, so 45000 gives 5 s.
    stamp(40000);  // the first stamp
    EXPECT_EQ(timeText(), "00:00:00/00:01:40");
    EXPECT_FALSE(page->playback().isDealingTheDoubleClickPlayBack());
    stamp(45000);
    EXPECT_EQ(timeText(), "00:00:05/00:01:40");
    stamp(39000);  // earlier than the first: nothing
    EXPECT_EQ(timeText(), "00:00:05/00:01:40");
    // 136000 − 40000 = 96000 ms, 96 s; at 960 ms a step that is 96000 / 960 = 100 on the slider.
    stamp(40000 + 96000);
    EXPECT_EQ(timeText(), "00:01:36/00:01:40");
    EXPECT_NEAR(bar().progressSlider()->value(), 100.0, 0.01);  // 960 ms steps
    // 101 s is past the 100 s length, so the stamp is ignored.
    stamp(40000 + 101000);  // beyond the end: texts and slider stay
    EXPECT_EQ(timeText(), "00:01:36/00:01:40");
    // The end marker stops and resets the texts.
    std::thread([&] { camera->callbackPlayState(WZ_PLAY_STATE_PLAYBACK_END, 0, 0); }).join();
    ASSERT_TRUE(spinUntil([&] { return !page->playback().isPlaying(); }));
    EXPECT_EQ(timeText(), "00:00:00/00:00:00");
    EXPECT_EQ(bar().progressSlider()->value(), 0);
    // After the end the playing record is dropped and the camera's close flag set.
    EXPECT_FALSE(page->playback().playingOnlineVidItem());
    EXPECT_EQ(wz::online::pictureOf(bar().pauseOrPlayImgV()), "playPlay");
    EXPECT_TRUE(camera->isCloseOnlinePlayBack);
    // A slow decoder's first picture, told of after the end, starts nothing.
    std::thread([&] { camera->callbackPlayState(WZ_PLAY_STATE_PLAYING, 320, 240); }).join();
    // The page must stay not playing for the whole 100 ms.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(100), [&] { return page->playback().isPlaying(); }));
    EXPECT_EQ(wz::online::pictureOf(bar().pauseOrPlayImgV()), "playPlay");
}

TEST_F(OnlinePlaying, BarCommandsPauseSeekRestartAndSound)
{
    play(100);
    // Drops the start command so each press reads only its own.
    camera->sent();
    // Clicks the bar button with the given tag and returns what that click queued.
    const auto pressSent = [&](int tag) {
        bar().button(tag)->click();
        return camera->sent();
    };
    auto sent = pressSent(OnlinePlayBackControlBarView::kPauseOrPlay);
    ASSERT_EQ(sent.size(), 1u);
    PlaybackControlRecord r;
    r.read(sent[0].payload.data(), sent[0].payload.size());
    EXPECT_EQ(r.command, WZ_P2P_PB_PLAY_CMD_PAUSE);
    EXPECT_TRUE(page->playback().isPaused());
    pressSent(OnlinePlayBackControlBarView::kPauseOrPlay);
    EXPECT_FALSE(page->playback().isPaused());

    // Each slider release and what it should queue: 0.5 gives a stop then a start, 1.0 and 100.0 a
    // position set to 1 and 100. A position of 0 marks the restart row for the loop.
    const struct {
        float value;
        std::vector<int> codes;
        uint32_t position;
    } releases[] = {{0.5f, {int(WZ_P2P_PB_PLAY_CONTROL), int(WZ_P2P_PB_PLAY_CONTROL)}, 0},
                    {1.0f, {int(WZ_P2P_PB_POS_SET)}, 1},
                    {100.0f, {int(WZ_P2P_PB_POS_SET)}, 100}};
    for (const auto &c : releases) {
        SCOPED_TRACE(c.value);
        // The playing state is reported again when the previous row left the page not playing,
        // since a release with nothing playing only resets the slider.
        if (!page->playback().isPlaying())
            std::thread([&] { camera->callbackPlayState(WZ_PLAY_STATE_PLAYING, 320, 240); }).join();
        ASSERT_TRUE(spinUntil([&] { return page->playback().isPlaying(); }));
        page->playback().sendSliderValue(1, c.value);
        sent = camera->sent();
        std::vector<int> codes;
        for (const auto &s : sent)
            codes.push_back(s.code);
        EXPECT_EQ(codes, c.codes);
        if (c.position) {
            // A position set is 20 bytes: the position as a 32-bit word at offset 4 and a zero
            // word at offset 16.
            ASSERT_EQ(sent[0].payload.size(), 20u);
            EXPECT_EQ(wz::rl32(sent[0].payload.data() + 4), c.position);
            EXPECT_EQ(wz::rl32(sent[0].payload.data() + 16), 0u);
        } else {
            // The restart: stop, then start from the beginning, play/pause locked meanwhile.
            PlaybackControlRecord stop, start;
            stop.read(sent[0].payload.data(), 16);
            start.read(sent[1].payload.data(), 16);
            EXPECT_EQ(stop.command, WZ_P2P_PB_PLAY_CMD_STOP);
            EXPECT_EQ(start.command, WZ_P2P_PB_PLAY_CMD_START);
            // Until the restart is confirmed, play/pause and double-click stay locked.
            EXPECT_TRUE(bar().canNotClickPauseOrPlayBtn);
            EXPECT_TRUE(page->playback().canNotDoubleClickList());
            std::vector<uint8_t> done(16, 0);
            wz::wl32(done.data() + 12, 1);
            // The same status-1 reply as for a start unlocks both.
            replyFromCameraThread(camera, WZ_P2P_PB_PLAY_CONTROL, done);
            ASSERT_TRUE(spinUntil([&] { return !page->playback().canNotDoubleClickList(); }));
            EXPECT_FALSE(bar().canNotClickPauseOrPlayBtn);
        }
    }

    // A reply whose status word is 0 changes nothing; a failed one stops.
    std::vector<uint8_t> notDone(16, 0);
    replyFromCameraThread(camera, WZ_P2P_PB_PLAY_CONTROL, notDone);
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(30), [&] { return !page->playback().isPlaying(); }));
    // An empty payload with status -1 is a failed reply: the page stops playing.
    replyFromCameraThread(camera, WZ_P2P_PB_PLAY_CONTROL, {}, -1, -1000);
    ASSERT_TRUE(spinUntil([&] { return !page->playback().isPlaying(); }));
    EXPECT_TRUE(page->playback().playingOnlineVidItem());  // the record is kept

    // Nothing plays: the slider goes back, play/pause keeps the play picture.
    bar().progressSlider()->setValue(50);
    page->playback().sendSliderValue(1, 50);
    EXPECT_EQ(bar().progressSlider()->value(), 0);
    pressSent(OnlinePlayBackControlBarView::kPauseOrPlay);
    EXPECT_EQ(wz::online::pictureOf(bar().pauseOrPlayImgV()), "playPlay");
    EXPECT_FALSE(bar().pauseOrPlayBtn()->isAccessibilitySelected());
}

TEST_F(OnlinePlaying, AClickOnTheProgressBarSeeksThereAfterTheRest)
{
    play(100);
    stamp(40000);  // the first time stamp sets the bar's range
    camera->sent();
    wz::online::RealSlider *progress = bar().progressSlider();
    // The bar must be wide enough for a click at 60 % of its width to land clearly between 50 and
    // 70.
    ASSERT_GT(progress->width(), 50);
    sliderprobe::clickPutsHandleThere(progress, 0.6);
    const double clicked = progress->value();
    EXPECT_GT(clicked, 50);
    EXPECT_LT(clicked, 70);
    // The playing recording's time stamps do not move the held handle.
    stamp(40000 + 5000);
    EXPECT_DOUBLE_EQ(progress->value(), clicked);
    std::vector<PageCamera::Sent> sent;
    // The seek is queued after the click rather than at it, so commands are gathered over several
    // spins until one appears.
    ASSERT_TRUE(spinUntil([&] {
        for (auto &s : camera->sent())
            sent.push_back(s);
        return !sent.empty();
    }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, int(WZ_P2P_PB_POS_SET));
    ASSERT_EQ(sent[0].payload.size(), 20u);
    // The position sent is the handle's value cut to a whole number.
    EXPECT_EQ(wz::rl32(sent[0].payload.data() + 4), uint32_t(clicked));
    EXPECT_FALSE(bar().isProgressSliderMoving);
}

TEST_F(OnlinePlaying, AStartThatIsNeverConfirmedEndsAfterItsTimeOut)
{
    const auto before = OnlinePlayback::startTimeout();
    // Shortened to 100 ms; no playing state or reply ever comes, so the double-click flag stays
    // set until the time-out ends it.
    OnlinePlayback::setStartTimeout(std::chrono::milliseconds(100));
    list(30);
    page->playback().tableViewDoubleClick(0);
    EXPECT_TRUE(page->playback().isDealingTheDoubleClickPlayBack());
    ASSERT_TRUE(spinUntil([&] { return !notices.notices.empty(); }));
    // Restored before the checks, as the search time-out is.
    OnlinePlayback::setStartTimeout(before);
    // An unconfirmed start ends with the offline notice, the flag cleared and the picture view
    // hidden.
    EXPECT_EQ(notices.texts(), QStringList({"设备未连接！"}));
    EXPECT_FALSE(page->playback().isDealingTheDoubleClickPlayBack());
    EXPECT_TRUE(page->play_ImgV()->showImgV()->isHidden());
}
