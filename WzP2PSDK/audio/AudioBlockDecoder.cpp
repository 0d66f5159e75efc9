/*
 * Turns camera audio into 160-sample PCM blocks held in one internal buffer. decode handles a
 * single G.711 or G.726 block. decodeFrame splits a frame into parts, decodes each and hands pcm_
 * to the sink. That buffer is reused for every block, so the sink must use it before returning.
 */
#include "WzP2PSDK/audio/AudioBlockDecoder.h"

#include <algorithm>
#include <cstring>

#include "WzP2PSDK/audio/codec_g726.h"
#include "WzP2PSDK/audio/g711.h"

AudioBlockDecoder::~AudioBlockDecoder() { g726_state_destroy(&g726_); }

bool AudioBlockDecoder::decode(int type, const uint8_t *data, int size)
{
    size = data ? std::max(size, 0) : 0;
    int samples = 0;
    if (type == kG711) {
        samples = std::min(size, kBlockSamples);
        int16_t out[kBlockSamples];
        if (samples > 0)
            G711ToPCM(out, data, samples, 0);
        // Copying samples * 2 bytes replaces only the decoded part; the line below silences the
        // rest.
        std::memcpy(pcm_, out, size_t(samples) * 2);
    } else if (type == kG726) {
        // Made here, so a stream whose type turns to G.726 midway decodes too.
        if (!g726_ && g726_state_create(G726_16, AUDIO_ENCODING_LINEAR, &g726_) != 1)
            return false;
        int outLen = 0;
        if (size > 0)
            g726_decode(g726_, data, std::min(size, kG726Block), pcm_, kPcmBytes, &outLen);
        samples = outLen / 2;
    } else {
        return false;
    }
    // Silence pads the tail: a 100-byte G.711 block yields 100 samples, and the last 120 bytes are
    // zeroed.
    std::memset(pcm_ + samples * 2, 0, size_t(kPcmBytes - samples * 2));
    return true;
}

void AudioBlockDecoder::decodeFrame(int type, const uint8_t *frame, int length, bool fiveBlocks, int maxBytes,
                                    const BlockSink &block)
{
    if (!frame || length <= 0)
        return;
    const int one = blockBytes(type);
    const bool prefixed = (type == kG711 || type == kG726) && length == one + kPrefix;
    constexpr int kOwnStackBlocks = 5;
    // In five-block mode a 800-byte G.711 frame gives five parts of 160 bytes, and the last length
    // % 5 bytes of a frame go unread.
    int count = kOwnStackBlocks, partSize = length / kOwnStackBlocks;
    if (!fiveBlocks) {
        const bool single = prefixed || length <= one;
        partSize = single ? length : one;
        // Worked: a 400-byte G.711 frame with maxBytes 320 gives min(3, 2) = 2 blocks of 160, and
        // a 164-byte frame is a single prefixed block.
        count = single ? 1 : std::min((length + one - 1) / one, maxBytes / one);
    }
    for (int k = 1; k <= count; ++k) {
        const int at = (k - 1) * partSize;
        int size = std::min(partSize, length - at);
        const uint8_t *p = frame + at;
        if (prefixed && size > kPrefix) {
            p += kPrefix;
            size -= kPrefix;
        }
        // A block that fails to decode is skipped, and a sink answering false ends the frame.
        if (size > 0 && decode(type, p, size) && !block(pcm_, k, count))
            return;
    }
}
