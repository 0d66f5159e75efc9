// Playback through OpenAL Soft's wave-file backend: what the players play
// is mixed, in real time, into a WAV file that ffmpeg then reads back.
#include "WzP2PSDK/audio/OpenALPlayer.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "AudioTestUtil.h"
#include "WaveOutput.h"
#include "tests/support/TestSupport.h"

using namespace audiotest;

namespace {

constexpr int kBlock = 160;  // samples of one 20 ms block
constexpr double kAmplitude = 8000;

[[maybe_unused]] testing::Environment *const waveOutput = testing::AddGlobalTestEnvironment(new WaveOutput);

void feed(OpenALPlayer &p, double hz, int blocks, int *phase) {
    for (int b = 0; b < blocks; ++b) {
        std::vector<int16_t> s(kBlock);
        for (int i = 0; i < kBlock; ++i, ++*phase)
            s[size_t(i)] = int16_t(std::lround(kAmplitude * std::sin(2 * M_PI * hz * *phase / 8000.0)));
        const std::vector<uint8_t> bytes = bytesOf(s);
        p.openAudioFromQueue(bytes.data(), bytes.size());
    }
}

// Waits (without asserting on time) until the source has played its queue.
void waitUntilDry(const OpenALPlayer &p) {
    for (int i = 0; i < 1000; ++i) {
        ALint state = 0;
        alGetSourcei(p.outSourceID(), AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the source never ran dry";
}

// The written output, as 8000 Hz mono samples.
std::vector<int16_t> writtenOutput() {
    std::string raw;
    EXPECT_EQ(0, wztest::run("ffmpeg -v error -i " + WaveOutput::file() + " -f s16le -ac 1 -ar 8000 -", &raw));
    return samplesOf(raw);
}

// Per 20 ms window: the level of hz.
std::vector<double> levels(const std::vector<int16_t> &s, double hz) {
    std::vector<double> v;
    for (size_t at = 0; at + kBlock <= s.size(); at += kBlock) v.push_back(toneLevel(s, at, kBlock, hz, 8000));
    return v;
}

int windowsAbove(const std::vector<double> &lv, double threshold) {
    int n = 0;
    for (double l : lv) n += l > threshold;
    return n;
}

class OpenALPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        if (!wztest::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    }
};

}  // namespace

TEST_F(OpenALPlayerTest, PlaysTheToneForItsDuration) {
    OpenALPlayer p;
    p.initOpenAL(AL_FORMAT_MONO16, 8000);
    ASSERT_NE(nullptr, p.mContext());
    int phase = 0;
    feed(p, 440, 50, &phase);  // one second, queued at once
    waitUntilDry(p);
    p.cleanUpOpenAL();
    EXPECT_EQ(nullptr, p.mContext());

    const std::vector<int16_t> out = writtenOutput();
    const std::vector<double> at440 = levels(out, 440), at1000 = levels(out, 1000);
    const int toneWindows = windowsAbove(at440, kAmplitude / 2);
    EXPECT_NEAR(50, toneWindows, 2);
    double peak = 0;
    for (double l : at440) peak = std::max(peak, l);
    EXPECT_NEAR(kAmplitude, peak, kAmplitude * 0.1);
    EXPECT_EQ(0, windowsAbove(at1000, kAmplitude / 20));
}

// After the queue ran dry the next block restarts the source; the blocks
// already heard are not played a second time.
TEST_F(OpenALPlayerTest, RestartAfterUnderrunPlaysOnlyTheNewBlocks) {
    OpenALPlayer p;
    p.initOpenAL(AL_FORMAT_MONO16, 8000);
    int phase = 0;
    feed(p, 440, 10, &phase);
    waitUntilDry(p);
    feed(p, 1000, 10, &phase);
    waitUntilDry(p);
    p.cleanUpOpenAL();

    const std::vector<int16_t> out = writtenOutput();
    const std::vector<double> at440 = levels(out, 440), at1000 = levels(out, 1000);
    EXPECT_NEAR(10, windowsAbove(at440, kAmplitude / 2), 1);
    EXPECT_NEAR(10, windowsAbove(at1000, kAmplitude / 2), 1);
    // every 440 Hz window comes before the first 1000 Hz window
    size_t last440 = 0, first1000 = at1000.size();
    for (size_t i = 0; i < at440.size(); ++i)
        if (at440[i] > kAmplitude / 2) last440 = i;
    for (size_t i = at1000.size(); i-- > 0;)
        if (at1000[i] > kAmplitude / 2) first1000 = i;
    EXPECT_LT(last440, first1000);
}

TEST_F(OpenALPlayerTest, OutputGainIsTheApplicationVolume) {
    OpenALPlayer::setOutputGain(3.0f);
    EXPECT_FLOAT_EQ(1.0f, OpenALPlayer::outputGain());
    OpenALPlayer::setOutputGain(0.25f);  // before any player: kept for the next device
    OpenALPlayer p;
    p.initOpenAL(AL_FORMAT_MONO16, 8000);
    int phase = 0;
    feed(p, 440, 15, &phase);
    waitUntilDry(p);
    p.cleanUpOpenAL();
    OpenALPlayer::setOutputGain(1.0f);

    double peak = 0;
    for (double l : levels(writtenOutput(), 440)) peak = std::max(peak, l);
    EXPECT_NEAR(kAmplitude * 0.25, peak, kAmplitude * 0.03);
}

// Two players share the output; one stops and cleans up with blocks still
// queued while the other keeps playing.
TEST_F(OpenALPlayerTest, CleanupWithQueuedBlocksLeavesOtherPlayersPlaying) {
    OpenALPlayer a, b;
    a.initOpenAL(AL_FORMAT_MONO16, 8000);
    b.initOpenAL(AL_FORMAT_MONO16, 8000);
    ASSERT_EQ(a.mContext(), b.mContext());
    int pa = 0, pb = 0;
    feed(b, 1000, 25, &pb);
    b.stopSound();
    b.cleanUpOpenAL();
    EXPECT_EQ(AL_NO_ERROR, alGetError());
    EXPECT_EQ(nullptr, b.mContext());
    b.openAudioFromQueue(nullptr, 0);  // a closed player ignores blocks
    feed(b, 1000, 1, &pb);
    ASSERT_NE(nullptr, a.mContext());
    feed(a, 440, 10, &pa);
    waitUntilDry(a);
    EXPECT_EQ(AL_NO_ERROR, alGetError());
    a.cleanUpOpenAL();
    EXPECT_NEAR(10, windowsAbove(levels(writtenOutput(), 440), kAmplitude / 2), 1);
}

// Camera audio threads each open, feed and close their own player at the
// same time; both streams reach the one output.
TEST_F(OpenALPlayerTest, PlayersOnSeveralThreadsShareTheOutput) {
    auto stream = [](double hz) {
        OpenALPlayer p;
        p.initOpenAL(AL_FORMAT_MONO16, 8000);
        int phase = 0;
        feed(p, hz, 15, &phase);
        waitUntilDry(p);
        p.stopSound();
        p.cleanUpOpenAL();
    };
    OpenALPlayer keeper;  // holds the device open so both streams land in one file
    keeper.initOpenAL(AL_FORMAT_MONO16, 8000);
    std::thread a(stream, 440.0), b(stream, 1000.0);
    a.join();
    b.join();
    keeper.cleanUpOpenAL();
    const std::vector<int16_t> out = writtenOutput();
    EXPECT_GE(windowsAbove(levels(out, 440), kAmplitude / 2), 13);
    EXPECT_GE(windowsAbove(levels(out, 1000), kAmplitude / 2), 13);
}

TEST(OpenALAudioFile, SizeOfTheAudioData) {
    if (!wztest::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    wztest::TempDir dir;
    const std::string wav = dir.str() + "/half.wav";
    ASSERT_EQ(0, wztest::run("ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.5 "
                             "-ac 1 -c:a pcm_s16le " + wav));
    AudioFileHandle *f = OpenALPlayer::openAudioFile(wav);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(8000, OpenALPlayer::audioFileSize(f));
    EXPECT_EQ(8000, OpenALPlayer::audioFileSize(f));  // rewinds for the next caller
    OpenALPlayer::closeAudioFile(f);
    EXPECT_EQ(nullptr, OpenALPlayer::openAudioFile(dir.str() + "/missing.wav"));
    EXPECT_EQ(nullptr, OpenALPlayer::openAudioFile("http://127.0.0.1:9/a.wav"));  // local files only
    EXPECT_EQ(-1, OpenALPlayer::audioFileSize(nullptr));
}
