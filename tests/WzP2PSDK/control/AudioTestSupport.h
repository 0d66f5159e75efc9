#pragma once
// What the session's audio tests share: a microphone that yields a sine tone
// in real time, the session with its stream state in reach, a delegate that
// keeps connect and audio-send reports, ffmpeg's A-law decoding, and what the
// players wrote to the wave output.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WzP2PSDK/audio/AudioRecorder.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "tests/WzP2PSDK/audio/AudioTestUtil.h"
#include "tests/WzP2PSDK/audio/WaveOutput.h"
#include "tests/support/TestSupport.h"

// Yields the tone as a microphone would: 8000 Hz mono 16-bit, in real time,
// so talk and the recorded audio file run at a microphone's pace.

class ToneMicrophone : public AudioCaptureSource {
public:
    ToneMicrophone(double hz, double amplitude, std::shared_ptr<std::atomic<int>> starts)
        : hz_(hz), amplitude_(amplitude), starts_(std::move(starts))
    {
    }
    int start(const AudioCaptureFormat &, int) override
    {
        start_ = std::chrono::steady_clock::now();
        ++*starts_;
        return 0;
    }
    int available() override
    {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        return int(int64_t(s * 8000) - taken_);
    }
    void take(uint8_t *dst, int frames) override
    {
        std::vector<int16_t> s(static_cast<size_t>(frames));
        for (auto &v : s)
            v = int16_t(std::lround(amplitude_ * std::sin(2 * M_PI * hz_ * double(taken_++) / 8000.0)));
        std::memcpy(dst, s.data(), s.size() * 2);
    }
    void stop() override {}

    // A factory for WzCamera::setAudioCaptureSource; `starts` counts captures.
    static AudioCaptureSourceFactory factory(double hz, double amplitude, std::shared_ptr<std::atomic<int>> starts)
    {
        return [=] { return std::make_unique<ToneMicrophone>(hz, amplitude, starts); };
    }

private:
    double hz_, amplitude_;
    std::shared_ptr<std::atomic<int>> starts_;
    std::chrono::steady_clock::time_point start_;
    int64_t taken_ = 0;
};

// The session with the stream state that the reader and the video decoder
// would set in reach.
class AudioCamera : public WzCamera {
public:
    static std::shared_ptr<AudioCamera> make(const std::string &uid, const std::string &password = "pw")
    {
        return std::shared_ptr<AudioCamera>(
            new AudioCamera(QString::fromStdString(uid), "admin", QString::fromStdString(password)));
    }
    // The workers stop before this object goes, so none sees it half torn down.
    ~AudioCamera() override { stopWorkersAndJoin(); }

    // Decoded audio blocks then land in q as the recording would take them.
    void recordInto(std::shared_ptr<WzFrameQueue> q)
    {
        setRecordQueue(std::move(q));
        isRecording = true;
    }
    using WzCamera::audioQueue;
    using WzCamera::changeStreamFormat;
    using WzCamera::avStartPl;
    using WzCamera::isListening;
    using WzCamera::recordQueue;

private:
    using WzCamera::WzCamera;
};

struct AudioEvents : CameraIOSessionProtocol {
    void receiveSessionState(WzCamera *, int s) override { state = s; }
    void CallBackAudioSendState(WzCamera *, int total, int cur, int state, const std::string &) override
    {
        std::lock_guard<std::mutex> lk(lock);
        sends.push_back({total, cur, state});
    }
    std::vector<std::vector<int>> sendStates()
    {
        std::lock_guard<std::mutex> lk(lock);
        return sends;
    }
    std::atomic<int> state{0};
    std::mutex lock;
    std::vector<std::vector<int>> sends;  // {total, bytes, state}
};

inline std::vector<int16_t> ffmpegAlaw(const std::vector<uint8_t> &alaw, const wztest::TempDir &dir)
{
    const std::string in = dir.str() + "/in.alaw";
    wztest::writeFile(in, alaw);
    std::string raw;
    EXPECT_EQ(0, wztest::run("ffmpeg -v error -f alaw -ar 8000 -ac 1 -i " + in + " -f s16le -", &raw));
    return audiotest::samplesOf(raw);
}

// 20 ms windows of 8000 Hz samples that carry hz above `level`.
inline int toneWindows(const std::vector<int16_t> &samples, double hz, double level)
{
    int n = 0;
    for (size_t at = 0; at + 160 <= samples.size(); at += 160)
        n += audiotest::toneLevel(samples, at, 160, hz, 8000) > level;
    return n;
}

// 20 ms windows of the wave output that carry hz above `level`; read once
// the last player has closed the output.
inline int playedToneWindows(double hz, double level)
{
    std::string raw;
    EXPECT_EQ(0, wztest::run("ffmpeg -v error -i " + audiotest::WaveOutput::file() + " -f s16le -ac 1 -ar 8000 -",
                             &raw));
    return toneWindows(audiotest::samplesOf(raw), hz, level);
}

// The same while a player still writes the output (its header not final
// yet): the 16-bit mono samples written so far after the "data" tag.
inline int toneWindowsPlayingNow(double hz, double level)
{
    const std::vector<uint8_t> file = wztest::readFile(audiotest::WaveOutput::file());
    const std::string text(file.begin(), file.end());
    const size_t data = text.find("data");
    if (data == std::string::npos)
        return 0;
    return toneWindows(audiotest::samplesOf(text.substr(std::min(text.size(), data + 8))), hz, level);
}
