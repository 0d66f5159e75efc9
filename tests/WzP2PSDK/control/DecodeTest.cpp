// The video decode thread fed straight through the session's video queue:
// pictures equal to ffmpeg's decode of the same stream, play states, the
// catch-up and display switches, the playback information frame and frames
// too large for the buffer, the unit-by-unit hardware path; snapshots
// against ffmpeg's RGB conversion; the start-code search and the JPEG check.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "base/ByteStream.h"
#include "tests/WzP2PSDK/control/LiveFakeCamera.h"
#include "tools/camsim/SimCamera.h"

namespace {

// A fixture under video/ and the stream type that goes both to LoadVideoUnits and to setStream;
// the tests pair 4 with the .h264 files and 5 with the .h265 one.
struct Stream {
    const char *file;
    int type;
};

// Tests fill the session's video queue, before or after startDecoderOnly, then wait on the
// recorder rec until the expected pictures, sizes and play states have arrived.
class Decode : public LiveFakeCamera {
protected:
    // The per-stream loops below call SetUp again after TearDown, so each stream goes through this
    // whole sequence.
    void SetUp() override
    {
        LiveFakeCamera::SetUp();
        // An open session and the started flag keep the decode thread waiting
        // for frames instead of ending on an empty queue.
        connect();
        cam->setStarted(true);
        cam->SetCallBackYUV(true);
        // The queues exist from here on, so a test can fill cam->video() before any decode thread
        // runs and the thread finds every frame waiting.
        cam->makeQueues();
    }

    // EXPECT_EQ is used because ASSERT_EQ needs a void function; a failed load marks the test
    // failed and returns whatever units were read.
    std::vector<camsim::SimCamera::Unit> units(const Stream &s)
    {
        std::vector<camsim::SimCamera::Unit> u;
        EXPECT_EQ(camsim::LoadVideoUnits(wztest::fixture(std::string("video/") + s.file), s.type, &u), 0);
        return u;
    }
    // An ASSERT failure here ends only this helper, not the calling test.
    void queue(uint32_t flag, const std::vector<uint8_t> &payload, bool key)
    {
        const auto f = mediaFrame(flag, payload, key);
        ASSERT_EQ(cam->video()->addCtrl(f.data(), int(f.size())), 0);
    }
    // Half-open range [from, to); every unit goes in as a video frame with the unit's own key
    // flag.
    void queueUnits(const std::vector<camsim::SimCamera::Unit> &u, size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            queue(WZ_P2P_VIDEO_FRAME_FLAG, u[i].bytes, u[i].key);
    }
    // An empty queue means the thread has taken every frame off, not that it has decoded them, so
    // the tests still wait on the recorder afterwards.
    bool drained()
    {
        return waitFor([&] { return cam->video()->isEmpty(); });
    }
};

}  // namespace

// Both codecs must give one picture per unit, equal to ffmpeg's decode of the same file.
TEST_F(Decode, PicturesEqualFfmpegsDecodeAndTheFirstIsReportedOnTheMainQueue)
{
    for (const Stream s : {Stream{"h264_main.h264", 4}, Stream{"h265_main.h265", 5}}) {
        SCOPED_TRACE(s.file);
        SetUp();
        const auto u = units(s);
        const auto want = ffmpegPictures(wztest::fixture(std::string("video/") + s.file), 320, 240);
        ASSERT_EQ(want.size(), u.size());
        cam->setStream(s.type, 320, 240);
        queueUnits(u, 0, u.size());
        cam->startDecoderOnly();
        // waitWithEvents is needed here because the play state reaches rec only while the main
        // queue runs.
        ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() == want.size() && !rec->playsNow().empty(); }));
        const auto got = rec->picturesNow();
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(got[i] == want[i]) << "picture " << i;
        const auto plays = rec->playsNow();
        // However many pictures arrive, PLAYING is reported exactly once, carrying the picture
        // size.
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].state, WZ_PLAY_STATE_PLAYING);
        EXPECT_EQ(plays[0].width, 320);
        EXPECT_EQ(plays[0].height, 240);
        TearDown();
    }
}

// The 22 non-key frames cycle through units 1 to 9 (i % 9 gives 0..8) and yield no picture. The
// two markers still give their play states, in queue order. Decoding restarts at unit 10, so three
// play states and two pictures (ffmpeg's 10 and 11) are expected.
TEST_F(Decode, CatchUpSkipsToTheKeyFrameButActsOnEndMarkers)
{
    const auto u = units({"h264_main.h264", 4});
    const auto want = ffmpegPictures(wztest::fixture("video/h264_main.h264"), 320, 240);
    cam->setStream(4, 320, 240);
    for (int i = 0; i < 22; ++i)
        queue(WZ_P2P_VIDEO_FRAME_FLAG, u[1 + i % 9].bytes, false);  // pictures without their reference
    for (uint32_t marker : {WZ_P2P_DEV_PLAYBACK_END_FLAG, WZ_P2P_DEV_UPLOAD_END_FLAG2}) {
        uint8_t header[16] = {};
        // The marker fills the first four bytes; the other twelve stay zero, so the frame has a
        // header and no payload.
        wz::wl32(header, marker);
        ASSERT_EQ(cam->video()->addCtrl(header, 16), 0);
    }
    queueUnits(u, 10, 12);  // the next key frame and one after it
    cam->startDecoderOnly();
    ASSERT_TRUE(drained());
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() == 2 && rec->playsNow().size() == 3; }));
    const auto plays = rec->playsNow();
    EXPECT_EQ(plays[0].state, WZ_PLAY_STATE_PLAYBACK_END);
    EXPECT_EQ(plays[1].state, WZ_PLAY_STATE_MARKER_END);
    EXPECT_EQ(plays[2].state, WZ_PLAY_STATE_PLAYING);
    const auto got = rec->picturesNow();
    EXPECT_TRUE(got[0] == want[10]);
    EXPECT_TRUE(got[1] == want[11]);
}

// With decoding off, units 0..2 are taken and dropped. Switched back on mid-stream, the thread
// skips units 3..9, and the first picture equals ffmpeg's picture 10. The 10 expected pictures are
// the ones from unit 10 onwards.
TEST_F(Decode, DecodingSwitchedBackOnResumesAtTheNextKeyFrame)
{
    const auto u = units({"h264_main.h264", 4});
    const auto want = ffmpegPictures(wztest::fixture("video/h264_main.h264"), 320, 240);
    cam->setStream(4, 320, 240);
    cam->SetDecode_Ing(0);
    queueUnits(u, 0, 3);
    cam->startDecoderOnly();
    ASSERT_TRUE(drained());
    cam->SetDecode_Ing(1);
    queueUnits(u, 3, u.size());
    ASSERT_TRUE(drained());
    ASSERT_TRUE(waitFor([&] { return rec->pictureCount() == 10; }));
    const auto got = rec->picturesNow();
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == want[10 + i]) << "picture " << i;
}

TEST_F(Decode, PlaybackInformationFrameResizesAndOversizeFramesAreDropped)
{
    const auto u = units({"h264_main.h264", 4});
    const auto want = ffmpegPictures(wztest::fixture("video/h264_main.h264"), 320, 240);
    cam->setStream(4, 1920, 1080);
    // The payload is 20 bytes: width, height, a third word of 99, then zeros. The reply must echo
    // it unchanged.
    const auto info = [](uint32_t w, uint32_t h) {
        std::vector<uint8_t> p(20, 0);
        wz::wl32(p.data(), w);
        wz::wl32(p.data() + 4, h);
        wz::wl32(p.data() + 8, 99);
        return p;
    };
    queue(WZ_P2P_DEV_PLAYBACK_START_FLAG, info(1280, 720), false);
    cam->startDecoderOnly();
    ASSERT_TRUE(drained());
    ASSERT_TRUE(waitFor([&] { return rec->repliesTo(int(WZ_P2P_DEV_PLAYBACK_START_FLAG)).size() == 1; }));
    const auto first = rec->repliesTo(int(WZ_P2P_DEV_PLAYBACK_START_FLAG))[0];
    EXPECT_EQ(first.data, info(1280, 720));
    // The size is the new one already while the reply is told.
    EXPECT_EQ(first.widthThen, 1280);
    EXPECT_EQ(first.heightThen, 720);

    // An absurd size is reported but never taken.
    queue(WZ_P2P_DEV_PLAYBACK_START_FLAG, info(100000, 100000), false);
    // The second reply still sees width 1280: the 100000x100000 announcement is reported but never
    // applied.
    ASSERT_TRUE(waitFor([&] { return rec->repliesTo(int(WZ_P2P_DEV_PLAYBACK_START_FLAG)).size() == 2; }));
    EXPECT_EQ(rec->repliesTo(int(WZ_P2P_DEV_PLAYBACK_START_FLAG))[1].widthThen, 1280);

    // The frame buffer holds what the reader takes for a 1920-wide stream
    // (1 MiB), whatever size a playback announces: a larger frame is taken
    // off the queue and dropped, and the next one decodes, at its own size.
    queue(WZ_P2P_DEV_PLAYBACK_START_FLAG, info(100, 50), false);
    // 0x100001 bytes is one byte over 1 MiB, the smallest frame that cannot fit.
    queue(WZ_P2P_VIDEO_FRAME_FLAG, std::vector<uint8_t>(0x100001, 0x5A), true);
    queueUnits(u, 0, 2);
    ASSERT_TRUE(drained());
    ASSERT_TRUE(waitFor([&] { return rec->pictureCount() == 2; }));
    EXPECT_TRUE(rec->picturesNow()[0] == want[0]);
    EXPECT_TRUE(rec->picturesNow()[1] == want[1]);
    // The third field is the index of the first picture with that size. Only 320x240 appears: the
    // 100x50 announcement never becomes a picture size, and the decoded size wins.
    EXPECT_EQ(rec->sizesNow(), (std::vector<LiveRecorder::Size>{{320, 240, 0}}));
    EXPECT_EQ(cam->videoWidthValue(), 320);
}

// The 12 units are 6 pictures at 320x240 followed by 6 at 480x272. ffmpegPictures takes one output
// size per call, so each half is written to its own file and decoded separately.
TEST_F(Decode, PicturesKeepTheirOwnSizeWhateverTheStreamAnnounced)
{
    // Announced 640x360; the pictures are 320x240, then 480x272.
    const auto u = units({"h264_switch.h264", 4});
    ASSERT_EQ(u.size(), 12u);
    wztest::TempDir dir;
    const auto partPictures = [&](size_t from, size_t to, int w, int h) {
        std::vector<uint8_t> bytes;
        for (size_t i = from; i < to; ++i)
            bytes.insert(bytes.end(), u[i].bytes.begin(), u[i].bytes.end());
        // The name carries the first unit's index, so the two halves do not overwrite each other
        // in the shared temp dir.
        const std::string path = dir.str() + "/part" + std::to_string(from) + ".h264";
        wztest::writeFile(path, bytes);
        return ffmpegPictures(path, w, h);
    };
    auto want = partPictures(0, 6, 320, 240);
    const auto after = partPictures(6, 12, 480, 272);
    ASSERT_EQ(want.size(), 6u);
    ASSERT_EQ(after.size(), 6u);
    want.insert(want.end(), after.begin(), after.end());

    cam->setStream(4, 640, 360);
    queueUnits(u, 0, u.size());
    cam->startDecoderOnly();
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() == 12 && !rec->playsNow().empty(); }));
    const auto got = rec->picturesNow();
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(got[i] == want[i]) << "picture " << i;
    // Each size is told before the first picture that has it.
    EXPECT_EQ(rec->sizesNow(), (std::vector<LiveRecorder::Size>{{320, 240, 0}, {480, 272, 6}}));
    // After the run, the camera's width, height, decoded size and snapshot all follow the last
    // picture, not the 640x360 announcement.
    EXPECT_EQ(cam->videoWidthValue(), 480);
    EXPECT_EQ(cam->videoHeightValue(), 272);
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(cam->decodedPictureSize(w, h));
    EXPECT_EQ(w, 480u);
    const QImage shot = cam->getSnapshot();
    EXPECT_EQ(shot.size(), QSize(480, 272));

    // A small picture in a stream announced far larger is kept whole.
    cam->stopDecoder();
    // Stopping the decoder drops the current picture, so there is neither a size nor a snapshot
    // until the next run decodes one.
    EXPECT_FALSE(cam->decodedPictureSize(w, h)) << "the run's end lets its picture go";
    EXPECT_TRUE(cam->getSnapshot().isNull());
    const auto small = units({"live_quads_100x50.h264", 4});
    const auto smallWant = ffmpegPictures(wztest::fixture("video/live_quads_100x50.h264"), 100, 50);
    cam->setStream(4, 1920, 1080);
    queueUnits(small, 0, 3);
    cam->startDecoderOnly();
    // rec keeps counting across runs: 12 earlier pictures plus 3 gives 15, so the new ones sit at
    // indices 12 to 14.
    ASSERT_TRUE(waitFor([&] { return rec->pictureCount() == 15; }));
    EXPECT_TRUE(rec->picturesNow()[12] == smallWant[0]);
    EXPECT_TRUE(rec->picturesNow()[14] == smallWant[2]);
    EXPECT_EQ(rec->sizesNow().back(), (LiveRecorder::Size{100, 50, 12}));
    EXPECT_EQ(cam->getSnapshot().size(), QSize(100, 50));
}

TEST_F(Decode, PlaybackFramesWaitForTheStartWord)
{
    const auto u = units({"h264_main.h264", 4});
    const auto want = ffmpegPictures(wztest::fixture("video/h264_main.h264"), 320, 240);
    cam->setStream(4, 320, 240);
    cam->setPlaybackHeaders(true);
    // Each frame carries a FrameHeaderNew written in front of the unit bytes; u32Ext[0] holds the
    // start word.
    const auto queueNew = [&](size_t unit, uint32_t startWord) {
        FrameHeaderNew h;
        h.base.u32FrameFlag = WZ_P2P_VIDEO_FRAME_FLAG;
        h.base.u32FrameLen = uint32_t(u[unit].bytes.size());
        h.base.u32KeyFrame = u[unit].key ? 1 : 0;
        h.u32Ext[0] = startWord;
        // The buffer is sized to the header first, and the unit bytes are appended after it.
        std::vector<uint8_t> f(P2P_FRAME_HEADER_NEW_SIZE);
        FrameHeaderNew_Write(h, f.data(), f.size());
        f.insert(f.end(), u[unit].bytes.begin(), u[unit].bytes.end());
        ASSERT_EQ(cam->video()->addCtrl_New(f.data(), int(f.size())), 0);
    };
    queueNew(0, 0);
    queueNew(1, 0);  // not yet: no frame has said the recording starts
    // Unit 0 is sent again with start word 1; from here the recording counts as started, so this
    // frame and the next two give the three pictures, equal to ffmpeg's 0 to 2.
    queueNew(0, 1);
    queueNew(1, 0);
    queueNew(2, 0);
    cam->startDecoderOnly();
    ASSERT_TRUE(drained());
    ASSERT_TRUE(waitWithEvents([&] { return rec->pictureCount() == 3 && rec->sawPlay(WZ_PLAY_STATE_PLAYING); }));
    const auto got = rec->picturesNow();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(got[i] == want[i]) << "picture " << i;
}

TEST_F(Decode, AThreadStartedWithAnAbsurdSizeEndsWithoutAPicture)
{
    const auto u = units({"h264_main.h264", 4});
    // Three bad starts: far too large, zero width and negative width. In each case the thread ends
    // by itself without producing a snapshot.
    for (const auto &size : {std::pair{100000, 100000}, std::pair{0, 240}, std::pair{-320, 240}}) {
        cam->setStream(4, size.first, size.second);
        queueUnits(u, 0, 1);
        cam->startDecoderOnly();
        ASSERT_TRUE(waitFor([&] { return !cam->decoderRunning(); }));
        EXPECT_TRUE(cam->getSnapshot().isNull());
        // The queue is emptied so that each round starts with only the one unit it queues.
        cam->video()->Enpty();
    }
    EXPECT_EQ(rec->pictureCount(), 0u);
}

TEST_F(Decode, SnapshotsConvertTheCurrentPicture)
{
    EXPECT_TRUE(cam->getSnapshot().isNull()) << "no decode thread, no picture";
    const auto u = units({"bars_h264.h264", 4});
    cam->setStream(4, 320, 240);
    queueUnits(u, 0, u.size());
    cam->startDecoderOnly();
    // The snapshot below is taken after every unit has decoded, so it shows the last picture.
    ASSERT_TRUE(waitFor([&] { return rec->pictureCount() == u.size(); }));

    wztest::TempDir dir;
    const std::string rgbPath = dir.str() + "/bars.rgb";
    ASSERT_EQ(wztest::run("ffmpeg -hide_banner -loglevel error -y -i '" + wztest::fixture("video/bars_h264.h264") +
                          "' -f rawvideo -pix_fmt rgb24 '" + rgbPath + "'"),
              0);
    const auto rgb = wztest::readFile(rgbPath);
    const size_t frameBytes = 320 * 240 * 3;
    ASSERT_EQ(rgb.size(), frameBytes * u.size());
    const QImage shot = cam->getSnapshot();
    ASSERT_EQ(shot.size(), QSize(320, 240));
    ASSERT_EQ(shot.format(), QImage::Format_RGB888);
    int64_t diff = 0;
    for (int y = 0; y < 240; ++y) {
        const uint8_t *row = shot.constScanLine(y);
        // The reference is the last frame of ffmpeg's raw RGB output, which starts at frameBytes ×
        // (count − 1), with 960 bytes per row.
        const uint8_t *ref = rgb.data() + frameBytes * (u.size() - 1) + size_t(y) * 320 * 3;
        for (int x = 0; x < 320 * 3; ++x)
            diff += std::abs(int(row[x]) - int(ref[x]));
    }
    // The snapshot is compared with a tolerance: the mean absolute difference over all 230400
    // channel values must stay under 3.
    EXPECT_LT(double(diff) / double(frameBytes), 3.0) << "mean difference per channel";

    // Expected sizes from getSnapshot_EXT on a 320x240 picture. Mode 1 shrinks to the request but
    // never enlarges (3840x2160 gives 320x240). Mode 2 gives exactly the request, even 3840x2160.
    // Mode 0, and mode 2 with a zero width, give the picture's own size.
    struct Case {
        int mode, ow, oh;
        QSize size;
    } cases[] = {
        {1, 3840, 2160, {320, 240}}, {1, 160, 120, {160, 120}}, {1, 320, 120, {320, 120}},
        {2, 3840, 2160, {3840, 2160}}, {2, 160, 100, {160, 100}}, {0, 160, 120, {320, 240}},
        {2, 0, 120, {320, 240}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cam->getSnapshot_EXT(c.mode, c.ow, c.oh).size(), c.size) << c.mode << " " << c.ow << "x" << c.oh;

    cam->stopDecoder();
    EXPECT_TRUE(cam->getSnapshot().isNull()) << "the picture goes with its thread";
}

// FindHead returns the index of the start code's last byte (a code at 10 gives 13, one at 30 gives
// 33) and returns the end when nothing matches (40).
TEST(DecodeHelpers, FindHeadAndShowPic)
{
    const std::vector<uint8_t> none(40, 0x11);
    EXPECT_EQ(WzCamera::FindHead(none.data(), 3, 40), 40);
    std::vector<uint8_t> two(64, 0x22);
    for (size_t at : {10u, 30u}) {
        two[at] = two[at + 1] = two[at + 2] = 0;
        two[at + 3] = 1;
    }
    EXPECT_EQ(WzCamera::FindHead(two.data(), 5, 64), 13);
    EXPECT_EQ(WzCamera::FindHead(two.data(), 14, 64), 33);
    EXPECT_EQ(WzCamera::FindHead(two.data(), 14, 33), 33);  // the match must lie before the end

    auto cam = WzCamera::initWithUid("TSTP-000123-ABCDE", "admin", "pw");
    // ShowPic returns 1 for a readable JPEG and -1 for an empty path, a missing file, or a file
    // holding only an eight-byte JPEG header.
    EXPECT_EQ(cam->ShowPic(QString::fromStdString(wztest::fixture("video/bars.jpg"))), 1);
    EXPECT_EQ(cam->ShowPic(QString()), -1);
    EXPECT_EQ(cam->ShowPic(QString::fromStdString(wztest::fixture("video/no-such.jpg"))), -1);
    wztest::TempDir dir;
    wztest::writeFile(dir.str() + "/broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'});
    EXPECT_EQ(cam->ShowPic(QString::fromStdString(dir.str() + "/broken.jpg")), -1);
}

// On this path pictures go only to the bridge, so each round enables it before starting and
// disables it before TearDown.
TEST_F(Decode, HardwarePathFeedsUnitByUnitAndMatchesFfmpeg)
{
    for (const Stream s : {Stream{"h264_main.h264", 4}, Stream{"h265_main.h265", 5}}) {
        SCOPED_TRACE(s.file);
        SetUp();
        const auto u = units(s);
        const auto want = ffmpegPictures(wztest::fixture(std::string("video/") + s.file), 320, 240);
        cam->SetEnable2CVPBR();  // the hardware path hands pictures to the bridge only
        cam->SetDecodeVidtoType(1013, 1);
        cam->setStream(s.type, 320, 240);
        queueUnits(u, 0, u.size());
        cam->startDecoderOnly();
        ASSERT_TRUE(drained());
        ASSERT_TRUE(waitWithEvents([&] { return rec->sawPlay(WZ_PLAY_STATE_PLAYING); }));
        cam->stopDecoder();
        const auto got = rec->picturesNow();
        std::vector<int> index;
        for (const auto &p : got) {
            int at = -1;
            // Each received picture is matched to an index among ffmpeg's pictures, keeping the
            // last match; -1 means no ffmpeg picture equals it.
            for (size_t i = 0; i < want.size(); ++i)
                if (want[i] == p)
                    at = int(i);
            index.push_back(at);
        }
        // The encoder's long SEI pushes the first H.264 picture's start code
        // past the 128 bytes the parameter sets may take: that key frame and
        // the pictures that refer to it give none, and with no picture yet
        // nothing is delivered for them. Everything else matches.
        std::vector<int> expected;
        // For H.264 the expected indices run from 10 to the end; for H.265 they run from 0, all in
        // order.
        for (int i = s.type == 4 ? 10 : 0; i < int(want.size()); ++i)
            expected.push_back(i);
        EXPECT_EQ(index, expected);
        cam->SetDisable2CVPBR();
        TearDown();
    }
}
