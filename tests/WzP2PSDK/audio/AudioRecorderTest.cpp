/*
 * Tests AudioRecorder against a fake capture source supplied through a factory, so no real audio
 * device is needed. RampSource writes a count that rises by one for each frame it hands out, so
 * gaps or repeats between delivered blocks show up sample by sample. Collector keeps copies of the
 * first 20 blocks, the distinct buffer pointers and the lengths, counts every callback, and wakes
 * threads waiting for blocks. The tests check the capture format and block size, stop and restart,
 * a stop issued from inside the delegate, and starts that fail.
 */
#include "WzP2PSDK/audio/AudioRecorder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A capture source that counts samples up from 0, as fast as it is read.
struct RampSource : AudioCaptureSource {
    // Lives in the test, outside the source the recorder owns, so the test can read what start
    // received and how many start and stop calls were made.
    struct Log {
        std::atomic<int> starts{0}, stops{0};
        AudioCaptureFormat format;
        int blockBytes = 0;
    };
    explicit RampSource(Log *log, int status = 0) : log_(log), status_(status) {}
    int start(const AudioCaptureFormat &format, int blockBytes) override {
        log_->format = format;
        log_->blockBytes = blockBytes;
        ++log_->starts;
        // A nonzero status (the tests use -50) is how a refused start is simulated.
        return status_;
    }
    // Reports 1 << 20 frames, far more than any block needs, so the recorder never waits for data
    // and blocks arrive back to back.
    int available() override { return 1 << 20; }
    // next_ carries on across calls, so one sample lost or repeated between blocks breaks the
    // ramp; 20 blocks of 160 samples reach only 3199, well below the int16 wrap.
    void take(uint8_t *dst, int frames) override {
        for (int i = 0; i < frames; ++i, ++next_) {
            const auto v = int16_t(next_);
            std::memcpy(dst + 2 * i, &v, 2);
        }
    }
    void stop() override { ++log_->stops; }
    Log *log_;
    int status_;
    int next_ = 0;
};

// Keeps the first blocks it receives; can stop the recorder from inside.
struct Collector : AudioRecordDelegate {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<int16_t>> blocks;
    // Distinct data pointers seen, used to count how many buffers the recorder cycles through.
    std::set<const uint8_t *> buffers;
    std::atomic<int> calls{0};
    std::vector<int64_t> lengths;
    AudioRecorder *stopAt3 = nullptr;

    void recvRecording(const uint8_t *data, int64_t length) override {
        // Counts every callback, including those past the 20 kept blocks; the quietFor checks
        // watch this count.
        const int n = ++calls;
        std::lock_guard<std::mutex> g(m);
        // Only the first 20 blocks are kept, which bounds memory while the source runs flat out.
        if (blocks.size() < 20) {
            std::vector<int16_t> s(size_t(length / 2));
            std::memcpy(s.data(), data, size_t(length));
            blocks.push_back(std::move(s));
            buffers.insert(data);
            lengths.push_back(length);
        }
        // Runs on the recorder's delivery thread, so it exercises stop() being called from within
        // its own callback.
        if (stopAt3 && n == 3) stopAt3->stop();
        cv.notify_all();
    }
    void reset() {
        std::lock_guard<std::mutex> g(m);
        blocks.clear();
        buffers.clear();
        lengths.clear();
    }
    // Gives up after 10 s and returns false, so an ASSERT fails instead of the test hanging.
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(10), [&] { return blocks.size() >= n; });
    }
};

// Each call of the returned factory builds a fresh source whose ramp starts at 0.
AudioCaptureSourceFactory ramp(RampSource::Log *log, int status = 0) {
    return [log, status] { return std::make_unique<RampSource>(log, status); };
}

}  // namespace

TEST(AudioRecorder, DeliversContinuousBlocksOfTheGivenSizeFromTwoBuffers) {
    RampSource::Log log;
    Collector c;
    AudioRecorder r(&c, ramp(&log));
    EXPECT_EQ(nullptr, r.audioQueue());
    r.start(320);
    EXPECT_NE(nullptr, r.audioQueue());
    // 20 blocks of 160 samples, so the ramp check below expects the values 0 through 3199 in
    // order.
    ASSERT_TRUE(c.waitFor(20));
    r.stop();
    EXPECT_EQ(nullptr, r.audioQueue());

    EXPECT_EQ(8000.0, log.format.sampleRate);
    EXPECT_EQ(1u, log.format.channelsPerFrame);
    EXPECT_EQ(16u, log.format.bitsPerChannel);
    EXPECT_EQ(12u, log.format.formatFlags);
    EXPECT_EQ(320, log.blockBytes);
    EXPECT_EQ(1, log.stops.load());
    for (int64_t len : c.lengths) EXPECT_EQ(320, len);
    EXPECT_EQ(2u, c.buffers.size());  // two buffers circulate
    int16_t expect = 0;
    for (const auto &b : c.blocks) {
        ASSERT_EQ(160u, b.size());
        for (int16_t v : b) ASSERT_EQ(expect++, v);  // no sample lost or repeated
    }
}

TEST(AudioRecorder, NothingArrivesAfterStopAndARestartCapturesAgain) {
    RampSource::Log log;
    Collector c;
    AudioRecorder r(&c, ramp(&log));
    r.stop();  // never started: nothing happens
    EXPECT_EQ(0, log.stops.load());
    r.start(320);
    ASSERT_TRUE(c.waitFor(2));
    r.stop();
    const int after = c.calls.load();
    // The source hands blocks on back to back: 30 ms would bring many.
    EXPECT_TRUE(wztest::quietFor(30ms, [&] { return c.calls.load() != after; })) << "a block after the stop";
    c.reset();
    r.start(640);
    // Three starts in total: one from start(320) and one from each start(640).
    r.start(640);  // starting again replaces the running capture
    ASSERT_TRUE(c.waitFor(20));
    EXPECT_EQ(3, log.starts.load());
    for (int64_t len : c.lengths) EXPECT_EQ(640, len);
}

TEST(AudioRecorder, DelegateMayStopTheCapture) {
    RampSource::Log log;
    Collector c;
    AudioRecorder r(&c, ramp(&log));
    c.stopAt3 = &r;
    r.start(320);
    ASSERT_TRUE(c.waitFor(3));
    EXPECT_TRUE(wztest::quietFor(30ms, [&] { return c.calls.load() != 3; })) << "a block after the stop";
    EXPECT_EQ(nullptr, r.audioQueue());
    c.stopAt3 = nullptr;
    r.start(320);  // joins the finished capture thread and starts anew
    ASSERT_TRUE(c.waitFor(6));
}

TEST(AudioRecorder, FailuresLeaveItIdleAndTheDelegateUncalled) {
    Collector c;
    RampSource::Log log;
    AudioRecorder refused(&c, ramp(&log, -50));
    refused.start(320);
    EXPECT_EQ(nullptr, refused.audioQueue());
    // Zero, negative and odd sizes are refused; 321 bytes is not a whole number of 16-bit samples.
    for (int bad : {0, -320, 321}) {
        AudioRecorder r(&c, ramp(&log));
        r.start(bad);
        EXPECT_EQ(nullptr, r.audioQueue()) << bad;
    }
    // The microphone through OpenAL: this test process has no capture
    // device (the wave backend only plays), so nothing is captured.
    AudioRecorder mic(&c);
    mic.start(320);
    EXPECT_EQ(nullptr, mic.audioQueue());
    mic.stop();
    // The one Collector serves every recorder here, so zero calls means none of them delivered a
    // block.
    EXPECT_TRUE(wztest::quietFor(30ms, [&] { return c.calls.load() != 0; }));
}
