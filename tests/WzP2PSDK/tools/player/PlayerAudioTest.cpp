// Sound of the local file player through OpenAL Soft's wave-file backend:
// three players at once, each file carrying its own tone (AAC in MP4, G.711
// in a raw stream, G.726 in AVI), and a muted fourth; ffmpeg reads the mix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "PlayerTestUtil.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"
#include "tests/WzP2PSDK/audio/WaveOutput.h"
#include "tests/support/TestSupport.h"

using namespace playertest;
using audiotest::WaveOutput;

namespace {

[[maybe_unused]] testing::Environment *const waveOutput = testing::AddGlobalTestEnvironment(new WaveOutput);

// Goertzel level of hz over s[from, from + len), about the amplitude of a sine.
double level(const std::vector<int16_t> &s, size_t from, size_t len, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / 8000.0);
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < len; ++i) {
        const double p0 = s[from + i] + c * p1 - p2;
        p2 = p1;
        p1 = p0;
    }
    return 2 * std::sqrt(p1 * p1 + p2 * p2 - c * p1 * p2) / double(len);
}

int windowsWithTone(const std::vector<int16_t> &s, double hz, double threshold)
{
    int n = 0;
    for (size_t at = 0; at + 160 <= s.size(); at += 160) n += level(s, at, 160, hz) > threshold;
    return n;
}

}  // namespace

TEST(PlayerAudio, EachFilePlaysItsToneAndAMutedPlayerNothing) {
    if (!wztest::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    wztest::TempDir dir;
    const auto units = loadUnits(h264Fixture(), 4);
    const std::string mp4 = dir.str() + "/a.mp4", raw = dir.str() + "/a.264", avi = dir.str() + "/a.avi",
                      muted = dir.str() + "/m.264";
    writeMp4(mp4, units, 500);
    writeRaw(raw, units, 4, 1000);
    writeAvi(avi, units, 4, 1500);
    writeRaw(muted, units, 4, 2000);

    struct Tile {
        std::string path;
        double hz;
        std::shared_ptr<WzPlayer> player = WzPlayer::init();
        std::shared_ptr<StateRecorder> states = std::make_shared<StateRecorder>();
    };
    std::vector<Tile> tiles = {{mp4, 500}, {raw, 1000}, {avi, 1500}, {muted, 2000}};
    for (Tile &t : tiles) {
        t.player->setDelegate(t.states);
        t.player->setFrameSink(std::make_shared<FrameCollector>());
    }
    tiles[3].states->hook = [](WzPlayer *p, const StateCall &call) {
        if (call.state == 0) p->PausePlayAudio();
    };
    for (Tile &t : tiles) t.player->startPlayLocalFile(t.path);
    for (Tile &t : tiles) {
        ASSERT_TRUE(t.states->waitForEnd()) << t.path;
        ASSERT_TRUE(t.player->waitUntilIdle(5000));
        EXPECT_EQ(3, t.states->folded().back());
        EXPECT_FALSE(t.player->hasAudioOutput()) << "the output ends with the run";
    }
    EXPECT_FALSE(tiles[3].player->isPlayAudio());

    std::string bytes;
    ASSERT_EQ(0, wztest::run("ffmpeg -v error -i " + WaveOutput::file() + " -f s16le -ac 1 -ar 8000 -", &bytes));
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    // Each file holds 4 s of its tone (200 windows of 20 ms) at amplitude 8000.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(windowsWithTone(out, tiles[size_t(i)].hz, 2000), 150) << tiles[size_t(i)].path;
    EXPECT_EQ(0, windowsWithTone(out, 2000, 500)) << "the muted player";
}
