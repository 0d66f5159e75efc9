// Bytes as the sound of a camera and of a local recording: each frame is
// decoded block by block as live view and playback do (G.711 or G.726, as
// the own stack's five-block frames and as the kit's frames), and as AAC as
// the local player decodes an MP4 recording's sound. The first byte picks
// the audio type; then each frame is a u16 length and that many bytes, in a
// buffer of exactly that size.
#include <cstdint>
#include <vector>

#include "WzP2PSDK/audio/AudioBlockDecoder.h"
#include "WzP2PSDK/tools/player/PlayerAacDecoder.h"
#include "base/ByteStream.h"

namespace {

constexpr int kLiveFrameBuffer = 1024;

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 40000)
        return 0;
    const int type = data[0] % 3;  // G.711, G.726, a type without a decoder
    AudioBlockDecoder own, kit;
    PlayerAacDecoder aac;
    bool aacEnded = false;
    size_t at = 1;
    while (at + 2 <= size) {
        const size_t n = std::min<size_t>(wz::rl16(data + at), size - at - 2);
        const std::vector<uint8_t> frame(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        const uint8_t *p = frame.empty() ? nullptr : frame.data();
        for (AudioBlockDecoder *d : {&own, &kit}) {
            int blocks = 0;
            d->decodeFrame(type, p, int(n), d == &own, kLiveFrameBuffer, [&](const uint8_t *pcm, int k, int count) {
                check(pcm && k == ++blocks && k <= count);
                return true;
            });
        }
        if (!aacEnded) {
            int16_t mono[PlayerAacDecoder::kMaxSamples];
            const int count = aac.decode(p, n, mono);
            check(count <= int(PlayerAacDecoder::kMaxSamples));
            aacEnded = count < 0;
        }
    }
    return 0;
}
