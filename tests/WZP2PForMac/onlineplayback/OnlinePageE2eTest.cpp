// The remote playback page against the simulated camera over real sockets:
// a search lists the card's recordings in the order they came, without
// those under 1 s or over 1000 s; an empty range says so; a session that
// ends mid-search ends the wait; a played recording shows ffmpeg's pictures
// of the camera's file, pauses on the camera, seeks to the key frame before
// the position and, at its end marker, resets its texts.
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/OnlineSearch.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "tests/WZP2PForMac/onlineplayback/OnlinePageTestSupport.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
#include "tools/camsim/SdCardStore.h"
#include "tools/camsim/SimCamera.h"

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

}  // namespace

class OnlinePageE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new camsim::P2PServer;
        ASSERT_EQ(server_->start(), 0);
        server_->forceRoad(camsim::P2PRoad::Lan);
        ASSERT_NO_FATAL_FAILURE(useSimServer(*server_, P2P_BACKEND_OWN, 0));
    }
    static void TearDownTestSuite()
    {
        WZ_P2P_DeInit(P2P_BACKEND_OWN);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        ModalSession::setShared(&notices);
        camsim::CameraConfig cfg;
        cfg.uid = kUid;
        cfg.password = "s3cret";
        cfg.serverString = server_->serverString();
        cfg.videoFile = wztest::fixture("recording/h264_320x240.h264");
        cfg.width = kWidth;
        cfg.height = kHeight;
        cfg.fps = 25;
        sim = std::make_unique<camsim::SimCamera>(cfg);
        ASSERT_EQ(sim->start(), 0);
        ASSERT_TRUE(server_->waitDeviceLogin(cfg.uid, 5000));
        camsim::forgetPlaybackCommands(kUid);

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

    void search(const QString &start = QStringLiteral("00:00:00"), const QString &end = QStringLiteral("23:59:59"))
    {
        page->search().clickToSearch(QStringLiteral("2024-05-20"), start, end, 0, 0, page->storedDevices());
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
    auto card = std::make_shared<camsim::SdCardStore>(*camsim::SdCardStore::makeDefault(*sim));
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
    auto card = std::make_shared<camsim::SdCardStore>(*camsim::SdCardStore::makeDefault(*sim));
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

TEST_F(OnlinePageE2e, PlaysFfmpegsPicturesPausesSeeksAndEnds)
{
    const auto want = ffmpegNv12(wztest::fixture("recording/h264_320x240.h264"));
    ASSERT_EQ(want.size(), 75u);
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
    ASSERT_TRUE(spinUntil([&] { return page->playback().isPlaying() && shown.size() >= 10; }));
    EXPECT_EQ(page->play_ImgV()->myCam(), camera);
    EXPECT_FALSE(page->play_ImgV()->showImgV()->isHidden());
    // Every picture is one of ffmpeg's, in the file's order (some may be skipped).
    int previous = -1;
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto at = std::find(want.begin(), want.end(), shown[i]);
        ASSERT_NE(at, want.end()) << "picture " << i << " is none of ffmpeg's";
        EXPECT_GT(int(at - want.begin()), previous) << "picture " << i;
        previous = int(at - want.begin());
    }
    page->playback().frameDrawnHook = nullptr;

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

    // Past two seconds, a seek to the middle goes back to the key frame at 1 s.
    ASSERT_TRUE(spinUntil([&] {
        const auto s = stamps->stamps();
        return !s.empty() && s.back() >= 2000;
    }));
    const size_t before = stamps->stamps().size();
    page->playback().sendSliderValue(1, 50);
    ASSERT_TRUE(spinUntil([&] {
        const auto s = stamps->stamps();
        return std::find(s.begin() + long(before), s.end(), 1000) != s.end();
    }));
    const auto s = stamps->stamps();
    const auto landing = std::find(s.begin() + long(before), s.end(), 1000);
    EXPECT_GT(*(landing - 1), 1000);  // a jump back, onto the key frame itself

    // The end marker stops the playback and resets the texts.
    ASSERT_TRUE(spinUntil([&] { return !page->playback().isPlaying(); }, 30));
    EXPECT_EQ(bar->playTimeLabel()->text(), "00:00:00/00:00:00");
    EXPECT_FALSE(page->playback().playingOnlineVidItem());
    EXPECT_TRUE(page->play_ImgV()->showImgV()->isHidden());
}
