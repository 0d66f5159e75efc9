#pragma once
// A microphone for the session's audio tests: a capture source that yields a
// sine tone in real time (8000 Hz mono 16-bit), so talk and the recorded
// audio file run at the pace a real microphone gives them.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "WzP2PSDK/audio/AudioRecorder.h"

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
