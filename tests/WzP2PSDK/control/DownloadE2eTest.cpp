// Recording downloads and searches against the simulated camera over real
// sockets: the raw and AVI files arrive as the camera served them, the MP4
// conversion reads back in ffprobe, progress runs from the start state to
// the end state, and a frame no camera makes ends with the stream error.
#include "tests/WzP2PSDK/control/PlaybackTestSupport.h"

#include <QString>

#include "WzP2PSDK/p2p/P2PFraming.h"

namespace {

std::string probe(const std::string &path)
{
    std::string out;
    wztest::run("ffprobe -v error -count_packets -select_streams v -show_entries "
                "stream=codec_name,width,height,nb_read_packets -of csv=p=0 '" + path + "'",
                &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

int videoFrames(const camsim::SdRecording &r)
{
    return int(std::count_if(r.frames.begin(), r.frames.end(),
                             [](const camsim::SdFrame &f) { return f.flag == WZ_P2P_VIDEO_FRAME_FLAG; }));
}

}  // namespace

TEST_F(SdCardE2e, DownloadsKeepTheServedFileOrConvertIt)
{
    connect();
    ASSERT_EQ(card_->recordings.size(), 6u);  // three on each of two days
    enum Call { Raw, Converted };
    const struct {
        const char *name;
        size_t recording;
        Call call;
        const char *extension;
        bool sameBytes;
    } cases[] = {
        {"raw stream kept", 0, Raw, ".h264", true},
        {"raw stream converted to MP4", 1, Converted, ".mp4", false},
        {"AVI recording kept", 2, Converted, ".avi", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const camsim::SdRecording &served = card_->recordings[c.recording];
        wztest::TempDir dir;
        const QString folder = QString::fromStdString(dir.str() + "/");
        rec_->clear();
        if (c.call == Raw)
            cam_->startDownloadRecording3(served.start, folder, "clip", 2);
        else
            cam_->startDownloadRecording2(served.start, folder, "clip");
        ASSERT_TRUE(rec_->waitDownloadEnd()) << rec_->describeDownloads();
        const std::vector<SdRecorder::Download> states = rec_->downloads();
        const std::string path = dir.str() + "/clip" + c.extension;
        ASSERT_GE(states.size(), 3u);
        EXPECT_EQ(states.front().state, WZ_DOWNLOAD_STATE_STARTED);
        EXPECT_EQ(states.front().cur, 0);
        EXPECT_EQ(states.back().state, WZ_DOWNLOAD_STATE_FINISHED);
        EXPECT_EQ(states.back().path, path);
        int before = 0;
        for (size_t i = 1; i + 1 < states.size(); ++i) {
            EXPECT_EQ(states[i].state, WZ_DOWNLOAD_STATE_PROGRESS);
            EXPECT_GT(states[i].cur, before);
            before = states[i].cur;
            // A recording under 1 MiB counts as 1 MiB.
            EXPECT_EQ(states[i].total, 1048576);
        }
        if (c.sameBytes) {
            EXPECT_EQ(states.back().cur, int(served.file.size()));
            EXPECT_TRUE(wztest::readFile(path) == served.file);
        }
        // ffprobe reads what the client keeps as a video file.
        if (c.call == Converted) {
            EXPECT_EQ(probe(path), "h264,320,240," + std::to_string(videoFrames(served)));
        }
        cam_->stopDownloadRecording();
    }
}

TEST_F(SdCardE2e, AnOversizeFrameEndsTheDownloadWithTheStreamError)
{
    // The camera's first recording with one video frame larger than any
    // picture a camera sends.
    connect();
    auto card = std::make_shared<camsim::SdCardStore>();
    camsim::SdRecording r = card_->recordings[0];
    camsim::SdFrame huge;
    huge.flag = WZ_P2P_VIDEO_FRAME_FLAG;
    huge.stamp = r.durationMs + 40;
    huge.bytes.assign(2200000, 0x5a);
    r.frames.push_back(huge);
    ASSERT_EQ(camsim::SdCardStore::finish(r), 0);
    card->recordings.push_back(r);
    // The served session takes up its card at its first SD-card command.
    camsim::SdCardStore::install(kUid, card);

    wztest::TempDir dir;
    rec_->clear();
    cam_->startDownloadRecording2(r.start, QString::fromStdString(dir.str() + "/"), "clip");
    ASSERT_TRUE(rec_->waitDownloadEnd()) << rec_->describeDownloads();
    const auto states = rec_->downloads();
    EXPECT_EQ(states.back().state, WZ_DOWNLOAD_STATE_STREAM_ERROR);
    for (const auto &s : states)
        EXPECT_NE(s.state, WZ_DOWNLOAD_STATE_FINISHED);
    cam_->stopDownloadRecording();
}

TEST_F(SdCardE2e, AStopDuringTheDownloadTellsTheCameraAndReportsNoEnd)
{
    connect();
    const camsim::SdRecording &served = card_->recordings[0];
    wztest::TempDir dir;
    rec_->clear();
    // The client stops at the first block written (from the report itself,
    // so the stop comes before the end whatever the speed of the link).
    rec_->setOnDownload([](WzCamera *camera, int state) {
        if (state == WZ_DOWNLOAD_STATE_PROGRESS)
            camera->stopDownloadRecording();
    });
    cam_->startDownloadRecording3(served.start, QString::fromStdString(dir.str() + "/"), "clip", 2);
    ASSERT_TRUE(waitFor([&] { return !rec_->repliesOf(WZ_P2P_PB_DOWNLOAD_STOP).empty(); }));
    EXPECT_EQ(rec_->repliesOf(WZ_P2P_PB_DOWNLOAD_STOP)[0].size, 0);
    EXPECT_FALSE(cam_->started());
    const auto states = rec_->downloads();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1].state, WZ_DOWNLOAD_STATE_PROGRESS);
    EXPECT_LT(wztest::readFile(dir.str() + "/clip.h264").size(), served.file.size());
    rec_->setOnDownload(nullptr);
}

TEST_F(SdCardE2e, ASessionLostDuringTheDownloadEndsWithTheStreamError)
{
    connect();
    const camsim::SdRecording &served = card_->recordings[0];
    wztest::TempDir dir;
    rec_->clear();
    camsim::SimCamera *sim = sim_.get();
    rec_->setOnDownload([sim](WzCamera *, int state) {
        if (state == WZ_DOWNLOAD_STATE_PROGRESS)
            sim->dropSessions();
    });
    cam_->startDownloadRecording3(served.start, QString::fromStdString(dir.str() + "/"), "clip", 2);
    ASSERT_TRUE(rec_->waitDownloadEnd()) << rec_->describeDownloads();
    rec_->setOnDownload(nullptr);
    const auto states = rec_->downloads();
    EXPECT_EQ(states.back().state, WZ_DOWNLOAD_STATE_STREAM_ERROR);
    EXPECT_LT(states.back().cur, int(served.file.size()));
    cam_->stopDownloadRecording();
}

TEST_F(SdCardE2e, SearchAnswersTheDayInPages)
{
    connect();
    auto request = [&](uint8_t fromHour, uint8_t toHour) {
        TimeDay from = card_->recordings[0].start, to = from;
        from.hour = fromHour, from.minute = 0, from.second = 0;
        to.hour = toHour, to.minute = 59, to.second = 59;
        std::vector<uint8_t> model(24, 0);
        from.write(model.data() + 4, 8);
        to.write(model.data() + 12, 8);
        rec_->clear();
        cam_->sendIOCtrl(WZ_P2P_PB_QUERY_START, model.data(), int(model.size()));
        EXPECT_TRUE(waitFor([&] {
            for (const auto &r : rec_->repliesOf(WZ_P2P_PB_QUERY_START))
                if (r.size >= 12 && r.data[8] == 1)
                    return true;
            return false;
        }));
        return rec_->repliesOf(WZ_P2P_PB_QUERY_START);
    };
    // Three recordings, two to a packet, the end flag on the last.
    const auto day = request(0, 23);
    ASSERT_EQ(day.size(), 2u);
    std::vector<TimeDay> starts;
    for (const auto &p : day) {
        EXPECT_EQ(wz::rl32(p.data.data()), 3u);
        for (int i = 0; i < p.data[9]; ++i) {
            ASSERT_GE(p.data.size(), size_t(12 + 24 * (i + 1)));
            TimeDay t;
            t.read(p.data.data() + 12 + 24 * i, 8);
            starts.push_back(t);
        }
    }
    EXPECT_EQ(day[0].data[8], 0);
    ASSERT_EQ(starts.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(starts[i].hour, card_->recordings[i].start.hour);
    // Nothing in the evening: one packet, total 0.
    const auto evening = request(18, 23);
    ASSERT_EQ(evening.size(), 1u);
    EXPECT_EQ(wz::rl32(evening[0].data.data()), 0u);
}
