// Bytes as a picture file (JPEG, MJPEG) opened by path, as the snapshot and
// player paths open one, decoded and scaled for showing. The decoder is the
// one a caller keeps across files.
#include <cstdint>
#include <cstdlib>

#include "WzP2PSDK/data/DecodeJPG.h"
#include "fuzz/support/InputFile.h"
#include "fuzz/support/QuietFfmpeg.h"

namespace {

const fuzzsupport::QuietFfmpeg quiet;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzzsupport::InputFile file;
    static JPGDecoderContext *decoder = [] {
        JPGDecoderContext *d = nullptr;
        return InitJPGDecoder(&d) == 0 ? d : nullptr;
    }();
    const char *path = file.set(data, size);
    if (!decoder || !path)
        return 0;
    int w = 0, h = 0, n = 0;
    uint8_t *picture = JPGDecode(decoder, path, &w, &h, &n);
    if (!picture)
        return 0;
    if (w <= 0 || h <= 0 || n <= 0)
        __builtin_trap();
    std::free(sws_scaleYUVToRGB24(picture, w, h, 64, 48));
    std::free(libyuv_YUVToRGB24(picture, w, h, 32, 24));
    std::free(picture);
    return 0;
}
