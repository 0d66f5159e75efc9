/*
 * Wraps one FAAD2 decoder, set up from the first payload given to decode, which then decodes one
 * ADTS frame per call. Only the first channel of each interleaved sample group is kept.
 * findAdtsFrame finds the frame by its sync bytes and length field, so bytes before the sync are
 * skipped.
 */
#include "WzP2PSDK/tools/player/PlayerAacDecoder.h"

#include <neaacdec.h>

#include <algorithm>

namespace {

// One ADTS frame inside `p`: its offset and length, or false.
bool findAdtsFrame(const uint8_t *p, size_t n, size_t *at, size_t *len)
{
    for (size_t i = 0; n - i >= 7 && i < n; ++i) {
        if (p[i] != 0xFF || p[i + 1] < 0xF0) continue;
        // 13-bit frame length, header included: the low 2 bits of byte 3, all of byte 4 and the
        // top 3 bits of byte 5. The bytes 0x01 0x40 0x20 give 2048 + 512 + 1 = 2561.
        const size_t frame = size_t(p[i + 3] & 0x03) << 11 | size_t(p[i + 4]) << 3 | size_t(p[i + 5]) >> 5;
        // The first sync found decides: a length shorter than the header or reaching past the
        // buffer ends the search, and later bytes are not tried.
        if (frame < 7 || frame > n - i) return false;
        *at = i;
        *len = frame;
        return true;
    }
    return false;
}

}  // namespace

PlayerAacDecoder::PlayerAacDecoder()
{
    NeAACDecHandle h = NeAACDecOpen();
    if (!h) return;
    NeAACDecConfigurationPtr cfg = NeAACDecGetCurrentConfiguration(h);
    // Keeps the output at the stream's base sample rate instead of doubling it for implicit SBR.
    cfg->dontUpSampleImplicitSBR = 1;
    NeAACDecSetConfiguration(h, cfg);
    handle_ = h;
}

PlayerAacDecoder::~PlayerAacDecoder()
{
    if (handle_) NeAACDecClose(static_cast<NeAACDecHandle>(handle_));
}

int PlayerAacDecoder::decode(const uint8_t *payload, size_t size, int16_t *mono)
{
    if (!handle_ || !payload) return 0;
    auto *h = static_cast<NeAACDecHandle>(handle_);
    if (!started_) {
        unsigned long rate = 0;
        unsigned char channels = 0;
        // Only the first payload sets up the decoder; later payloads go straight to decoding.
        if (NeAACDecInit(h, const_cast<uint8_t *>(payload), static_cast<unsigned long>(size), &rate, &channels) < 0)
            return -1;
        started_ = true;
    }
    size_t at = 0, frame = 0;
    if (!findAdtsFrame(payload, size, &at, &frame)) return 0;
    NeAACDecFrameInfo info{};
    const auto *out = static_cast<const int16_t *>(
        NeAACDecDecode(h, &info, const_cast<uint8_t *>(payload + at), static_cast<unsigned long>(frame)));
    if (info.error != 0 || !out || info.samples == 0) return 0;
    const size_t channels = info.channels > 0 ? info.channels : 1;
    // info.samples counts all channels: 2048 samples of two channels give 1024 mono samples,
    // capped at kMaxSamples.
    const size_t count = std::min<size_t>(info.samples / channels, kMaxSamples);
    for (size_t i = 0; i < count; ++i) mono[i] = out[i * channels];
    return int(count);
}
