// The remote playback page against the simulated camera over real sockets:
// a search lists the card's recordings in the order they came, without
// those under 1 s or over 1000 s; an empty range says so; a session that
// ends mid-search ends the wait; a played recording shows ffmpeg's pictures
// of the camera's file, pauses on the camera, seeks to the key frame before
// the position and, at its end marker, resets its texts; pictures of every
// size fill the tile, whatever size the camera announces. A download of a
// 3 MiB recording lands byte for byte in the day folder with one row, once;
// an early end and a killed session leave nothing behind; a password change
// reaches the camera in either form and is stored on its reply.
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/onlineplayback/DownloadWindowController.h"
#include "WZP2PForMac/onlineplayback/OnlineDownload.h"
#include "WZP2PForMac/onlineplayback/OnlinePasswordChange.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackShowImageView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/OnlineSearch.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WZP2PForMac/onlineplayback/PictureButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tests/WZP2PForMac/onlineplayback/OnlinePageTestSupport.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
#include "tools/camsim/SdCardStore.h"
#include "tools/camsim/SimCamera.h"

#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <mutex>

namespace {

constexpr const char *kUid = "WZSIM-100400-ONLPB";
constexpr int kWidth = 320, kHeight = 240;

// ffmpeg's pictures of a file as NV12: the Y plane, then Cb, Cr pairs.
std::vector<std::vector<uint8_t>> ffmpegNv12(const std::string &file)
{
    wztest::TempDir dir;
    const std::string out = dir.str() + "/raw.nv12";
    if (wztest::run("ffmpeg -hide_banner -loglevel error -y -i '" + file + "' -f rawvideo -pix_fmt nv12 '" + out + "'") != 0)
        return {};
    const std::vector<uint8_t> raw = wztest::readFile(out);
    const size_t size = size_t(kWidth) * kHeight * 3 / 2;
    std::vector<std::vector<uint8_t>> pictures;
    for (size_t at = 0; at + size <= raw.size(); at += size)
        pictures.emplace_back(raw.begin() + long(at), raw.begin() + long(at + size));
    return pictures;
}

// A pixel buffer's planes, rows packed.
std::vector<uint8_t> packed(const CVPixelBuffer &b)
{
    std::vector<uint8_t> out;
    for (int plane = 0; plane < b.planeCount(); ++plane) {
        const int rowBytes = plane == 0 ? b.planeWidth(0) : b.planeWidth(plane) * 2;
        for (int row = 0; row < b.planeHeight(plane); ++row) {
            const uint8_t *p = b.baseAddress(plane) + size_t(row) * b.bytesPerRow(plane);
            out.insert(out.end(), p, p + rowBytes);
        }
    }
    return out;
}

// The camera's play-time stamps, as the decode thread reports them.
class StampLog : public CameraIOSessionProtocol {
public:
    void receivePlayUTC(WzCamera *, int time) override
    {
        std::lock_guard<std::mutex> g(lock_);
        stamps_.push_back(time);
    }
    std::vector<int> stamps()
    {
        std::lock_guard<std::mutex> g(lock_);
        return stamps_;
    }

private:
    std::mutex lock_;
    std::vector<int> stamps_;
};

// The card these tests read: the camera's file once (3 s) for each of the
// three recordings, on 2024-05-20.
std::shared_ptr<camsim::SdCardStore> shortCard(const camsim::SimCamera &sim)
{
    TimeDay day;
    day.year = 2024;
    day.month = 5;
    day.day = 20;
    return camsim::SdCardStore::make(sim, {day}, 0);
}

}  // namespace

class OnlinePageE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SimServerForSuite::start();
        server_ = &SimServerForSuite::server();
    }
    static void TearDownTestSuite() { SimServerForSuite::stop(); }

    // The camera's media; the tests read a card of 3 s recordings unless
    // it says otherwise.
    virtual camsim::CameraConfig media()
    {
        camsim::CameraConfig cfg;
        cfg.videoFile = wztest::fixture("recording/h264_320x240.h264");
        cfg.width = kWidth;
        cfg.height = kHeight;
        cfg.fps = 25;
        return cfg;
    }
    virtual bool shortRecordings() { return true; }

    void SetUp() override
    {
        ModalSession::setShared(&notices);
        camsim::CameraConfig cfg = media();
        cfg.uid = kUid;
        cfg.password = "s3cret";
        cfg.serverString = server_->serverString();
        sim = std::make_unique<camsim::SimCamera>(cfg);
        ASSERT_EQ(sim->start(), 0);
        ASSERT_TRUE(server_->waitDeviceLogin(cfg.uid, 5000));
        camsim::forgetPlaybackCommands(kUid);
        if (shortRecordings())
            camsim::SdCardStore::install(kUid, shortCard(*sim));

        store = DataBase::openAtPath(QString::fromStdString(dir.str() + "/quendal.sqlite"));
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(*DevItem::initWithdev_uid(
            kUid, {}, QStringLiteral("Gate"), QStringLiteral("s3cret"), QStringLiteral("admin"),
            QStringLiteral("s3cret"), QStringLiteral("0"), 0, {}, 0, {}, 1)));
        camera = MyDefCamera::initWithUid(kUid, "admin", "s3cret");
        camera->setReconnectTimes(1);
        store->setCameras_QmrSet({camera});
        camera->connect();
        ASSERT_TRUE(spinUntil([&] { return camera->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));

        defaults = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir.str() + "/defaults.ini"));
        defaults->setBool(true, wz::keys::kIsSupportMetal);
        window.resize(1200, 800);
        page = std::make_unique<OnlinePlayBackViewController>(&window, *defaults, store.get());
        page->pageView()->resize(1200, 800);
        window.show();
        page->pageView()->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        page.reset();
        if (camera) {
            camera->disconnect();
            camera->SetDisable2CVPBR();
        }
        camera.reset();
        if (sim)
            sim->stop();
        camsim::SdCardStore::install(kUid, nullptr);
        ModalSession::setShared(nullptr);
    }

    void search(const QString &start = QStringLiteral("00:00:00"), const QString &end = QStringLiteral("23:59:59"),
                const QString &day = QStringLiteral("2024-05-20"))
    {
        page->search().clickToSearch(day, start, end, 0, 0, page->storedDevices());
    }
    QStringList titles()
    {
        QStringList t;
        for (const auto &item : page->items())
            t << item->titleStr();
        return t;
    }

    static inline camsim::P2PServer *server_ = nullptr;
    wztest::TempDir dir;
    NoticeLog notices;
    std::unique_ptr<camsim::SimCamera> sim;
    std::unique_ptr<DataBase> store;
    std::shared_ptr<MyDefCamera> camera;
    std::unique_ptr<wz::UserDefaults> defaults;
    QWidget window;
    std::unique_ptr<OnlinePlayBackViewController> page;
};

TEST_F(OnlinePageE2e, SearchListsTheCardInArrivalOrderWithoutTooShortOrTooLongRecordings)
{
    // The card's own three, then 0 s, 1001 s and 1000 s ones: three packets of two.
    auto card = shortCard(*sim);
    ASSERT_EQ(card->recordings.size(), 3u);
    const auto extra = [&](uint8_t hour, uint32_t seconds) {
        camsim::SdRecording r = card->recordings[0];
        r.start.hour = hour;
        r.end = r.start;
        r.end.minute = uint8_t(seconds / 60);
        r.end.second = uint8_t(seconds % 60);
        card->recordings.push_back(r);
    };
    extra(11, 0);
    extra(12, 1001);
    extra(13, 1000);
    camsim::SdCardStore::install(kUid, card);

    search();
    ASSERT_TRUE(spinUntil([&] { return !page->search().isSearching(); }));
    EXPECT_EQ(titles(), QStringList({"20240520_080000_080003", "20240520_093000_093003", "20240520_101500_101503",
                                     "20240520_130000_131640"}));
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_EQ(AddProgressView::noticeBox(), nullptr);

    // Nothing in the first hour of the day.
    search(QStringLiteral("00:00:00"), QStringLiteral("01:00:00"));
    ASSERT_TRUE(spinUntil([&] { return !notices.notices.empty(); }));
    EXPECT_EQ(notices.texts(), QStringList({"SD卡录像文件不存在！"}));
    EXPECT_TRUE(page->items().empty());
}

TEST_F(OnlinePageE2e, ASessionKilledMidSearchEndsTheWait)
{
    auto card = shortCard(*sim);
    card->holdsLists = true;
    camsim::SdCardStore::install(kUid, card);
    search();
    ASSERT_TRUE(page->search().isSearching());
    ASSERT_NE(AddProgressView::noticeBox(), nullptr);
    sim->dropSessions();
    ASSERT_TRUE(spinUntil([&] { return !notices.notices.empty(); }));
    EXPECT_EQ(notices.texts(), QStringList({"设备未连接！"}));
    EXPECT_EQ(AddProgressView::noticeBox(), nullptr);
    EXPECT_FALSE(camera->isSerachingOnlinePlayBack);
    EXPECT_TRUE(page->bottomV()->search_Btn()->isEnabled());
}

namespace {

// The recording's pictures `times` over, each pass's stamps after the last's.
camsim::SdRecording repeated(const camsim::SdRecording &one, int times)
{
    camsim::SdRecording r = one;
    r.frames.clear();
    uint32_t offset = 0;
    for (int pass = 0; pass < times; ++pass) {
        for (camsim::SdFrame f : one.frames) {
            f.stamp += offset;
            r.frames.push_back(f);
        }
        offset = r.frames.back().stamp + 40;
    }
    EXPECT_EQ(camsim::SdCardStore::finish(r), 0);
    return r;
}

// The short card with its first recording played ten times over (30 s),
// for tests that need it to play on for a while. The camera sends a
// recording at its own pace, and the first picture is reported a moment
// after it is shown: a decoder that starts late on a loaded machine works
// through a 3 s recording's backlog and reaches its end marker before that
// report, and the page then takes the late report as no playback's.
void installLongFirstRecording(const camsim::SimCamera &sim)
{
    auto card = shortCard(sim);
    card->recordings[0] = repeated(card->recordings[0], 10);
    camsim::SdCardStore::install(kUid, card);
}

}  // namespace

TEST_F(OnlinePageE2e, PlaysFfmpegsPicturesPausesSeeksAndEnds)
{
    const auto pictures = ffmpegNv12(wztest::fixture("recording/h264_320x240.h264"));
    ASSERT_EQ(pictures.size(), 75u);
    // The card's first recording is the fixture's 3 s played three times
    // over, and in a sanitizer build three times as many times as that build
    // is slower, so that ten pictures, the pause and the seek still come
    // while it plays when a loaded machine makes the decoder skip to key
    // frames (three key frames a pass) and the main thread draw only some
    // of them: under the thread checker with the machine's load near 23 on
    // 8 cores, 15 s of it showed 6 pictures before its end.
    const int passes = 3 * wztest::kSlowBuild;
    auto card = std::make_shared<camsim::SdCardStore>(*camsim::SdCardStore::forCamera(*sim));
    card->recordings[0] = repeated(card->recordings[0], passes);
    const camsim::SdRecording &played = card->recordings[0];
    camsim::SdCardStore::install(kUid, card);
    std::vector<std::vector<uint8_t>> want;
    for (int pass = 0; pass < passes; ++pass)
        want.insert(want.end(), pictures.begin(), pictures.end());
    auto stamps = std::make_shared<StampLog>();
    camera->registerIOSessionDelegate(stamps);

    search();
    ASSERT_TRUE(spinUntil([&] { return !page->search().isSearching(); }));
    ASSERT_EQ(page->items().size(), 3u);

    std::vector<std::vector<uint8_t>> shown;
    page->playback().frameDrawnHook = [&](const CVPixelBufferRef &b) {
        if (b && b->width() == kWidth && b->height() == kHeight)
            shown.push_back(packed(*b));
    };
    page->playback().tableViewDoubleClick(0);
    ASSERT_TRUE(spinUntil([&] { return page->playback().isPlaying() && shown.size() >= 10; }))
        << "playing " << page->playback().isPlaying() << ", pictures shown " << shown.size();
    // Every picture is one of ffmpeg's, in the recording's order (a decoder
    // that falls behind skips to key frames).
    long previous = -1;
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto at = std::find(want.begin() + (previous + 1), want.end(), shown[i]);
        ASSERT_NE(at, want.end()) << "picture " << i << " is none of ffmpeg's, or out of order";
        previous = long(at - want.begin());
    }
    page->playback().frameDrawnHook = nullptr;
    EXPECT_EQ(page->play_ImgV()->myCam(), camera);
    EXPECT_FALSE(page->play_ImgV()->showImgV()->isHidden());

    // Pause and resume reach the camera as its pause command.
    OnlinePlayBackControlBarView *bar = page->onlinePlayBackContBarV();
    bar->pauseOrPlayBtn()->click();
    EXPECT_TRUE(page->playback().isPaused());
    bar->pauseOrPlayBtn()->click();
    ASSERT_TRUE(spinUntil([&] {
        const auto seen = camsim::PlaybackCommandsSeen(kUid);
        return std::count(seen.begin(), seen.end(), WZ_P2P_PB_PLAY_CMD_PAUSE) == 2;
    }));
    EXPECT_EQ(camsim::PlaybackCommandsSeen(kUid).front(), WZ_P2P_PB_PLAY_CMD_START);

    // A second past the key frame before the middle (1 s of a single pass),
    // a seek to the middle goes back to that key frame.
    const uint32_t landing = played.frames[played.seekIndex(50)].stamp;
    ASSERT_TRUE(spinUntil([&] {
        const auto s = stamps->stamps();
        return !s.empty() && s.back() >= int(landing) + 1000;
    }));
    const size_t before = stamps->stamps().size();
    page->playback().sendSliderValue(1, 50);
    ASSERT_TRUE(spinUntil([&] {
        const auto s = stamps->stamps();
        return std::find(s.begin() + long(before), s.end(), int(landing)) != s.end();
    })) << "no picture of " << landing << " ms after the seek";
    const auto s = stamps->stamps();
    const auto landed = std::find(s.begin() + long(before), s.end(), int(landing));
    EXPECT_GT(*(landed - 1), int(landing));  // a jump back, onto the key frame itself

    // The end marker stops the playback and resets the texts.
    ASSERT_TRUE(spinUntil([&] { return !page->playback().isPlaying(); }, 30));
    EXPECT_EQ(bar->playTimeLabel()->text(), "00:00:00/00:00:00");
    EXPECT_FALSE(page->playback().playingOnlineVidItem());
    EXPECT_TRUE(page->play_ImgV()->showImgV()->isHidden());
}

namespace {

// A camera whose file is `width` x `height` and that announces another size
// (or its own, with 0).
struct PictureCase {
    const char *name;
    const char *file;
    int width, height;
    int announceW, announceH;
    int thenW = 0, thenH = 0;  // the size the stream changes to, if it does
};

}  // namespace

// Remote playback of any picture size: the default card (today's
// recordings of the camera's file); the tile fills with the pictures within
// 3 s of the double-click, whatever size the camera announces, and within
// 3 s of a change of the stream's size.
class OnlinePicturesE2e : public OnlinePageE2e, public ::testing::WithParamInterface<PictureCase> {
protected:
    camsim::CameraConfig media() override
    {
        camsim::CameraConfig cfg;
        cfg.videoFile = wztest::fixture(GetParam().file);
        cfg.width = GetParam().announceW;
        cfg.height = GetParam().announceH;
        return cfg;
    }
    bool shortRecordings() override { return false; }

    // Empty when the tile's video view covers the tile and shows the four
    // coloured quadrants; else what is wrong.
    std::string probe()
    {
        WzSubMTKView *view = camera->onlinePlayBcak_mwzsubmtkview;
        QWidget *host = page->play_ImgV()->showImgV();
        if (!view || host->isHidden() || !view->mtkView()->isVisible())
            return "no picture shown";
        const QRect tile(host->mapTo(&window, QPoint(0, 0)), host->size());
        const QRect v(view->mtkView()->mapTo(&window, QPoint(0, 0)), view->mtkView()->size());
        if ((v & tile).width() < tile.width() - 2 || (v & tile).height() < tile.height() - 2)
            return "the video view does not cover the tile";
        const QImage shot = window.grab().toImage();
        const struct {
            double fx, fy;
            int r, g, b;
        } quadrants[] = {{0.25, 0.25, 255, 0, 0}, {0.75, 0.25, 0, 255, 0}, {0.25, 0.75, 0, 0, 255},
                         {0.75, 0.75, 255, 255, 255}};
        for (const auto &q : quadrants) {
            const QRgb c = shot.pixel(tile.x() + int(tile.width() * q.fx), tile.y() + int(tile.height() * q.fy));
            if (std::abs(qRed(c) - q.r) > 56 || std::abs(qGreen(c) - q.g) > 56 || std::abs(qBlue(c) - q.b) > 56)
                return "quadrant at " + std::to_string(q.fx) + "," + std::to_string(q.fy) + " is " +
                       std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
        }
        return {};
    }
};

TEST_P(OnlinePicturesE2e, TheTileFillsWithThePicturesWhateverSizeTheCameraAnnounces)
{
    // The default card, its recordings as many times longer as the build is
    // slower: on a loaded machine a sanitizer build's main thread falls
    // seconds behind the camera, and a 10 s recording could end before the
    // tile was seen filled.
    camsim::SdCardStore::install(
        kUid, camsim::SdCardStore::make(*sim, {camsim::SdCardStore::day(1), camsim::SdCardStore::day(0)},
                                        camsim::SdCardStore::kDefaultMinMs * wztest::kSlowBuild));
    search(QStringLiteral("00:00:00"), QStringLiteral("23:59:59"), QDate::currentDate().toString("yyyy-MM-dd"));
    ASSERT_TRUE(spinUntil([&] { return !page->search().isSearching(); }));
    ASSERT_EQ(page->items().size(), 3u) << "the card's three recordings of today";
    // Shared with the hook, which may still run while the page is torn down.
    const auto last = std::make_shared<QSize>();
    page->playback().frameDrawnHook = [last](const CVPixelBufferRef &b) {
        if (b)
            *last = QSize(b->width(), b->height());
    };
    const auto fillsAt = [&](const QSize &size) {
        QElapsedTimer started;
        started.start();
        std::string why = "nothing drawn";
        const bool filled = spinUntil([&] {
            why = probe();
            return why.empty() && *last == size;
        });
        EXPECT_TRUE(filled) << why << "; last picture " << last->width() << "x" << last->height();
        // The 3 s are the client's own: in a sanitizer build the time
        // measures the checker and the machine's load (17-19 s seen under
        // the thread checker with a load of 22 on 8 cores), and the wait
        // above is its limit for a hang.
        if (wztest::kSlowBuild == 1)
            EXPECT_LE(started.elapsed(), 3000);
    };
    page->playback().tableViewDoubleClick(0);
    fillsAt(QSize(GetParam().width, GetParam().height));
    if (GetParam().thenW) {
        // A stream that changes its size keeps filling the tile.
        const QSize then(GetParam().thenW, GetParam().thenH);
        ASSERT_TRUE(spinUntil([&] { return *last == then; })) << "no " << then.width() << "x" << then.height();
        fillsAt(then);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, OnlinePicturesE2e,
    ::testing::Values(PictureCase{"Own100x50", "video/live_quads_100x50.h264", 100, 50, 0, 0},
                      PictureCase{"Tiny100x50Announced720p", "video/live_quads_100x50.h264", 100, 50, 1280, 720},
                      PictureCase{"Own320x240", "video/live_quads_320x240.h264", 320, 240, 0, 0},
                      PictureCase{"Qvga320x240Announced100x50", "video/live_quads_320x240.h264", 320, 240, 100, 50},
                      PictureCase{"Own640x360", "video/live_quads_640x360.h264", 640, 360, 0, 0},
                      PictureCase{"Nhd640x360AnnouncedQvga", "video/live_quads_640x360.h264", 640, 360, 320, 240},
                      PictureCase{"Own1280x720", "video/live_quads_1280x720.h264", 1280, 720, 0, 0},
                      PictureCase{"Hd1280x720Announced640x360", "video/live_quads_1280x720.h264", 1280, 720, 640, 360},
                      PictureCase{"Switch320x240To1280x720", "video/live_quads_switch.h264", 320, 240, 0, 0, 1280, 720}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// A recording of about 3 MiB: the camera's own pictures, pass after pass.
camsim::SdRecording bigRecording(const camsim::SdRecording &one)
{
    const size_t onePass = camsim::SdCardStore::rawFile(one).size();
    int times = int(3u * 1048576 / onePass);
    while (camsim::SdCardStore::rawFile(repeated(one, times)).size() < 3u * 1048576)
        ++times;
    return repeated(one, times);
}

}  // namespace

class OnlineDownloadE2e : public OnlinePageE2e {
protected:
    OwnUserFolders folders{dir.str()};
    // Lists the card and opens the download window for its first recording.
    DownloadWindowController *openWindow()
    {
        search();
        EXPECT_TRUE(spinUntil([&] { return !page->search().isSearching(); }));
        if (page->items().empty())
            return nullptr;
        page->menuPresenter = [](QMenu &menu, const QPoint &) { menu.actions().first()->trigger(); };
        page->tableView(page->tableV(), {0});
        page->rightMouseDown(QPoint(5, 5));
        return page->download().downloadWindowC();
    }
    QString dayFolder() const { return OnlineDownload::cameraFolder(QString::fromLatin1(kUid)) + "/20240520/"; }
    QStringList dayFolderEntries() const
    {
        return QDir(dayFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    std::string sql(const std::string &q) { return dbtest::sqlite(dir.str() + "/quendal.sqlite", q); }
    // The slider's values while the download runs, until the window closes.
    std::vector<double> progressUntilClosed(DownloadWindowController *w)
    {
        std::vector<double> seen;
        QPointer<DownloadWindowController> watched = w;
        spinUntil([&] {
            if (watched && (seen.empty() || seen.back() != watched->downloadProgressSlider()->value()))
                seen.push_back(watched->downloadProgressSlider()->value());
            return !page->download().downloadWindowC();
        }, 60);
        return seen;
    }
};

TEST_F(OnlineDownloadE2e, A3MiBRecordingLandsByteForByteWithOneRowAndTheWindowCloses)
{
    auto card = std::make_shared<camsim::SdCardStore>();
    const camsim::SdRecording big = bigRecording(shortCard(*sim)->recordings[0]);
    card->recordings.push_back(big);
    camsim::SdCardStore::install(kUid, card);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first download" : "the same recording again");
        DownloadWindowController *w = openWindow();
        ASSERT_NE(w, nullptr);
        w->downloadStartBtn()->click();
        if (round == 0) {
            const std::vector<double> seen = progressUntilClosed(w);
            ASSERT_FALSE(page->download().downloadWindowC()) << "the window stayed";
            // The slider moved through values below its end before completion.
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double v) { return v > 0 && v < 1; }));
        } else {
            ASSERT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "下载失败!"; }, 60));
            w->downloadCancelBtn()->click();
        }
        const std::vector<uint8_t> kept = wztest::readFile((dayFolder() + "20240520_080000.h264").toStdString());
        EXPECT_EQ(kept.size(), big.file.size());
        EXPECT_TRUE(kept == big.file);
        EXPECT_EQ(dayFolderEntries(), QStringList({"20240520_080000.h264"}));
        EXPECT_EQ(sql("SELECT dev_uid, dateAndStartTime, videoRecordType, videoType, isDownLoad FROM tab_LocalVideos"),
                  std::string(kUid) + "|20240520080000|2|h264|1\n");
    }
}

// The hidden folder a killed run left in the day folder, with its partial
// stream, goes when the next download there starts.
TEST_F(OnlineDownloadE2e, AFolderAKilledRunLeftGoesWithTheNextDownload)
{
    ASSERT_TRUE(QDir().mkpath(dayFolder() + ".part-Ab12Cd"));
    wztest::writeFile((dayFolder() + ".part-Ab12Cd/20240520_080000.h264").toStdString(), std::vector<uint8_t>(5000, 1));
    ASSERT_TRUE(QDir().mkpath(dayFolder() + ".partial-notours"));
    DownloadWindowController *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->downloadStartBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return !page->download().downloadWindowC(); }, 60)) << "the window stayed";
    EXPECT_EQ(dayFolderEntries(), QStringList({".partial-notours", "20240520_080000.h264"}));
}

TEST_F(OnlineDownloadE2e, AnEarlyEndFailsAndLeavesNoTemporaryFile)
{
    // The camera breaks the file off and falls silent; the client gives up
    // on the stalled stream.
    auto card = std::make_shared<camsim::SdCardStore>();
    card->recordings.push_back(bigRecording(shortCard(*sim)->recordings[0]));
    card->downloadCutAt = 1048576;
    camsim::SdCardStore::install(kUid, card);

    DownloadWindowController *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->downloadStartBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "下载失败!"; }, 60));
    EXPECT_TRUE(dayFolderEntries().isEmpty());
    w->downloadCancelBtn()->click();
    EXPECT_TRUE(dayFolderEntries().isEmpty());
    EXPECT_EQ(sql("SELECT count(*) FROM tab_LocalVideos"), "0\n");
    // No download of ours went to the shared temporary folder.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"20240520_080000*"}).isEmpty());
}

TEST_F(OnlineDownloadE2e, AKilledSessionSaysSoAndTheCameraReconnectsAfterTheWindow)
{
    auto card = std::make_shared<camsim::SdCardStore>();
    card->recordings.push_back(bigRecording(shortCard(*sim)->recordings[0]));
    camsim::SdCardStore::install(kUid, card);

    DownloadWindowController *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->downloadStartBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "正在下载，请稍后…"; }, 60));
    sim->dropSessions();
    ASSERT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "设备断线，下载失败!"; }, 60));
    EXPECT_FALSE(page->download().isCanDownload());
    w->downloadCancelBtn()->click();
    EXPECT_TRUE(dayFolderEntries().isEmpty());
    EXPECT_EQ(sql("SELECT count(*) FROM tab_LocalVideos"), "0\n");
    ASSERT_TRUE(spinUntil([&] { return camera->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }, 60));
}

// ------------------------------------------------------------ the password, on the camera

class OnlinePasswordE2e : public OnlinePageE2e {
protected:
    // Runs the road from the warning to a confirmed change of camera `uid`.
    void changeThrough(const std::shared_ptr<MyDefCamera> &cam)
    {
        notices.pressSure = true;
        page->search().clickToSearch(QStringLiteral("2024-05-20"), QStringLiteral("00:00:00"),
                                     QStringLiteral("23:59:59"), 0, 0, page->storedDevices());
        ASSERT_TRUE(spinUntil([&] { return page->passwordChange().modifyDev_WindowC() != nullptr; }));
        ModifyDeviceWindowController *form = page->passwordChange().modifyDev_WindowC();
        form->anewPassWord_TF()->setText("Abcdef12");
        form->surePassWord_TF()->setText("Abcdef12");
        form->sureBtn()->click();
        ASSERT_TRUE(spinUntil([&] { return cam->password() == "Abcdef12"; }));
    }
};

TEST_F(OnlinePasswordE2e, BothFormsReachTheCameraAndTheNewPasswordIsStoredOnItsReply)
{
    for (bool longForm : {false, true}) {
        SCOPED_TRACE(longForm ? "688-byte form" : "264-byte form");
        // A camera still on the factory password, marking both codes or not.
        page.reset();
        camera->disconnect();
        camera.reset();
        sim->stop();
        camsim::CameraConfig cfg = sim->config();
        cfg.password = "mirel";
        if (longForm) {
            cfg.capabilities = camsim::DefaultCapabilities();
            cfg.capabilities.push_back(WZ_P2P_SET_USER_PARAM_EXT);
            cfg.capabilities.push_back(WZ_P2P_FUNC_EXT256);
        }
        sim = std::make_unique<camsim::SimCamera>(cfg);
        ASSERT_EQ(sim->start(), 0);
        ASSERT_TRUE(server_->waitDeviceLogin(cfg.uid, 5000));
        store = DataBase::openAtPath(QString::fromStdString(dir.str() + (longForm ? "/b.sqlite" : "/a.sqlite")));
        for (bool needConnect : {false, true}) {
            const auto row = DevItem::initWithdev_uid(kUid, {}, QStringLiteral("Gate"), QStringLiteral("mirel"),
                                                      QStringLiteral("admin"), QStringLiteral("mirel"),
                                                      QStringLiteral("0"), 0, {}, 0, {}, 1);
            ASSERT_TRUE(needConnect ? store->insertIntoNeedConnectedDevicesListWithAnDevice(*row)
                                    : store->insertIntoDevicesListWithAnDevice(*row));
        }
        camera = MyDefCamera::initWithUid(kUid, "admin", "mirel");
        camera->setReconnectTimes(1);
        store->setCameras_QmrSet({camera});
        camera->connect();
        ASSERT_TRUE(spinUntil([&] { return camera->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));
        ASSERT_TRUE(spinUntil([&] {
            return camera->getCommandFunction(WZ_P2P_SET_USER_PARAM) &&
                   camera->getCommandFunction(WZ_P2P_FUNC_EXT256) == longForm;
        }));
        page = std::make_unique<OnlinePlayBackViewController>(&window, *defaults, store.get());
        page->pageView()->resize(1200, 800);
        page->pageView()->show();
        QApplication::processEvents();

        ASSERT_NO_FATAL_FAILURE(changeThrough(camera));
        // camsim took the request in its form: it now holds the new password.
        EXPECT_EQ(sim->state().password(), "Abcdef12");
        const std::string db = dir.str() + (longForm ? "/b.sqlite" : "/a.sqlite");
        EXPECT_EQ(dbtest::sqlite(db, "SELECT dev_pwd FROM tab_Devices"), "Abcdef12\n");
        EXPECT_EQ(dbtest::sqlite(db, "SELECT dev_pwd FROM tab_DevicesNeedConnect"), "Abcdef12\n");
        // The next login uses it, and the next search passes the lock.
        camera->disconnect();
        camera->connect();
        ASSERT_TRUE(spinUntil([&] { return camera->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));
        EXPECT_FALSE(camera->getIfNowUserIsAdminNeedStateLogin(true));
    }
}

TEST_F(OnlinePageE2e, TheApplicationGoingInactivePausesAndResumesButAUserPauseStays)
{
    installLongFirstRecording(*sim);
    search();
    ASSERT_TRUE(spinUntil([&] { return !page->search().isSearching(); }));
    ASSERT_FALSE(page->items().empty());
    page->playback().tableViewDoubleClick(0);
    ASSERT_TRUE(spinUntil([&] { return page->playback().isPlaying(); }));
    auto pauses = [] {
        const auto seen = camsim::PlaybackCommandsSeen(kUid);
        return std::count(seen.begin(), seen.end(), WZ_P2P_PB_PLAY_CMD_PAUSE);
    };
    auto &center = wz::NotificationCenter::defaultCenter();

    // Inactive while playing: the camera pauses; active again: it plays on.
    center.post(QStringLiteral("WillResignActive"));
    ASSERT_TRUE(spinUntil([&] { return pauses() == 1; }));
    EXPECT_FALSE(page->playback().isPaused());  // only the user's own pause counts as one
    center.post(QStringLiteral("WillBecomeActive"));
    ASSERT_TRUE(spinUntil([&] { return pauses() == 2; }));

    // The user pauses; leaving and coming back leaves the camera paused.
    page->onlinePlayBackContBarV()->pauseOrPlayBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return pauses() == 3; }));
    center.post(QStringLiteral("WillResignActive"));
    center.post(QStringLiteral("WillBecomeActive"));
    // A resume would reach the camera within 500 ms.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(500), [&] { return pauses() != 3; }))
        << "the camera was resumed";
    EXPECT_TRUE(page->playback().isPaused());
}

TEST_F(OnlinePageE2e, SnapshotsOfThePlayedPictureGoUnderTheSearchedDay)
{
    OwnUserFolders folders(dir.str());
    page->takePhoto();  // nothing plays: nothing happens
    EXPECT_FALSE(defaults->boolForKey(wz::keys::kNotFirstTime_SnapShot_OnlinePlay));

    installLongFirstRecording(*sim);
    search();
    ASSERT_TRUE(spinUntil([&] { return !page->search().isSearching(); }));
    ASSERT_FALSE(page->items().empty());
    bool drawn = false;
    page->playback().frameDrawnHook = [&](const CVPixelBufferRef &) { drawn = true; };
    page->playback().tableViewDoubleClick(0);
    ASSERT_TRUE(spinUntil([&] { return page->playback().isPlaying() && drawn; }));
    page->playback().frameDrawnHook = nullptr;

    // The first snapshot ever names its folder once; the day is the panel's.
    const QString folder = wz::picturesFolder() + "/Folder_TakePhoto_OnlineVideo/" + kUid + "/" +
                           page->bottomV()->choseDate_Btn()->datePicker()->date().toString("yyyyMMdd");
    page->takePhoto();
    EXPECT_TRUE(defaults->boolForKey(wz::keys::kNotFirstTime_SnapShot_OnlinePlay));
    auto *toast = qobject_cast<QLabel *>(AddProgressView::noticeText());
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->text().startsWith("远程回放抓拍路径:")) << toast->text().toStdString();
    const QStringList shots = QDir(folder).entryList({"PIC_*.png"});
    ASSERT_EQ(shots.size(), 1) << folder.toStdString();
    // JPEG data under the ".png" name, a picture of the camera's size.
    QFile f(folder + "/" + shots[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.peek(3) == QByteArray("\xFF\xD8\xFF", 3));
    const QImage read = QImage::fromData(f.readAll(), "JPEG");
    EXPECT_EQ(read.size(), QSize(kWidth, kHeight));
}
