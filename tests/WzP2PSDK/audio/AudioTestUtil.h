#pragma once
// Signals and measures shared by the audio tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace audiotest {

inline std::vector<int16_t> tone(double hz, int samples, double amplitude = 12000.0, int rate = 8000) {
    std::vector<int16_t> v(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        v[size_t(i)] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return v;
}

inline std::vector<uint8_t> bytesOf(const std::vector<int16_t> &s) {
    std::vector<uint8_t> b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

inline std::vector<int16_t> samplesOf(const std::string &bytes) {
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// SNR in dB of `got` against `ref` over `len` samples, `got` shifted by `lag`.
inline double snrAt(const std::vector<int16_t> &ref, size_t refFrom, const std::vector<int16_t> &got,
                    size_t gotFrom, size_t len) {
    double sig = 0, err = 0;
    for (size_t i = 0; i < len; ++i) {
        double a = ref[refFrom + i], b = got[gotFrom + i];
        sig += a * a;
        err += (a - b) * (a - b);
    }
    return err == 0 ? 200.0 : 10 * std::log10(sig / err);
}

// Best SNR of `got` against the middle of `ref` over decoder delays up to
// maxLag samples (codecs prepend priming samples).
inline double bestSnr(const std::vector<int16_t> &ref, const std::vector<int16_t> &got, size_t maxLag,
                      size_t *bestLag = nullptr) {
    const size_t from = ref.size() / 4, len = ref.size() / 2;
    double best = -200;
    for (size_t lag = 0; lag <= maxLag && from + lag + len <= got.size(); ++lag) {
        double s = snrAt(ref, from, got, from + lag, len);
        if (s > best) {
            best = s;
            if (bestLag) *bestLag = lag;
        }
    }
    return best;
}

// Amplitude of frequency hz in s[from, from+len) (Goertzel), normalised so a
// full-length sine of amplitude A gives about A.
inline double toneLevel(const std::vector<int16_t> &s, size_t from, size_t len, double hz, int rate) {
    const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < len; ++i) {
        double p0 = s[from + i] + c * p1 - p2;
        p2 = p1;
        p1 = p0;
    }
    double power = p1 * p1 + p2 * p2 - c * p1 * p2;
    return 2 * std::sqrt(power) / double(len);
}

}  // namespace audiotest
