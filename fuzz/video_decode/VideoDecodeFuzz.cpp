// Arbitrary bytes as one video frame: through the software decoder at a
// size picked by the input, and unit by unit through the hardware decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/data/DecodeSdk.h"
#include "WzP2PSDK/data/VTDecode.h"

namespace {

struct Size {
    int w, h;
};
// The fixtures' own size, smaller and larger ones, and an odd one.
constexpr Size kSizes[] = {{320, 240}, {64, 64}, {640, 480}, {101, 51}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    av_log_set_level(AV_LOG_QUIET);
    const int videoType = (data[0] & 1) ? kVideoTypeH265 : kVideoTypeH264;
    const Size s = kSizes[data[1] % (sizeof kSizes / sizeof kSizes[0])];
    const uint8_t *frame = data + 2;
    const size_t frameSize = size - 2;

    DecoderContext *dec = nullptr;
    if (InitDecoder(&dec, videoType) == 0) {
        std::vector<uint8_t> out(size_t(s.w) * s.h * 3 / 2);
        Decode(dec, frame, int(frameSize), s.w, s.h, out.data(), int(out.size()));
        UninitDecoder(dec);
    }

    auto vt = VTDecode::initWith();
    std::vector<uint8_t> yuv(size_t(s.w) * s.h * 3 / 2);
    for (const wz::NalUnit &u : wz::splitNalUnits(frame, frameSize, videoType)) {
        // The hardware decoder takes units with a 4-byte start code.
        std::vector<uint8_t> unit = {0, 0, 0, 1};
        unit.insert(unit.end(), frame + u.offset + u.startCodeSize, frame + u.offset + u.size);
        if (VTPixelBufferRef pic = vt->decodeData(unit.data(), int64_t(unit.size()), videoType))
            VTPixelBufferToYuvFrame(*pic, yuv.data(), int64_t(yuv.size()), s.w, s.h);
    }
    return 0;
}
