/*
 * Turns raw picture bytes into an RgbImage of packed R, G, B bytes. RGB24 input is copied as it
 * is. YUV 4:2:0 input goes one of two ways: through the table converter to RGB565 and then widened
 * to 8 bits a channel, or straight to RGB24 through libyuv. A flag shared by the whole process
 * lets another thread abandon the RGB565 path. YUV420ToImage clears that flag when it starts.
 */
#include "WzP2PSDK/data/Rgb565ToUIImage.h"

#include <atomic>
#include <memory>
#include <new>

#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/data/Yuv420ToRgb565.h"
#include "base/ByteStream.h"

namespace {

// Set by Stopyuvtoimage and cleared at the start of each YUV420ToImage. Only the widening loop
// reads it, once per row and once at the end; the converter's own stop member is separate.
std::atomic<int> g_stopYuvToImage{0};

}  // namespace

RgbImage Rgb565ToUIImage::RGB24ToImage(const uint8_t *rgb24, int w, int h)
{
    return RGB888toImage(rgb24, w, h);
}

RgbImage Rgb565ToUIImage::RGB888toImage(const uint8_t *rgb24, int w, int h)
{
    RgbImage image;
    // A null pointer, or a size that yuvPlaneLayout rejects, gives a null image.
    if (!rgb24 || !wz::yuvPlaneLayout(w, h).valid())
        return image;
    image.width = w;
    image.height = h;
    // The caller must supply w * 3 * h readable bytes.
    image.rgb.assign(rgb24, rgb24 + size_t(w) * 3 * size_t(h));
    return image;
}

RgbImage Rgb565ToUIImage::YUV420ToImage(const uint8_t *yuv, int w, int h)
{
    // Because the flag is cleared here, a stop requested before this call has no effect on it.
    g_stopYuvToImage = 0;
    if (!yuv || !wz::yuvPlaneLayout(w, h).valid())
        return {};
    auto converter = std::make_unique<Yuv420ToRgb565>();
    std::vector<uint8_t> rgb565(size_t(w) * 2 * size_t(h));
    converter->YUV4202RGB565(yuv, rgb565.data(), w, h);
    std::vector<uint8_t> rgb(size_t(w) * 3 * size_t(h));
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        if ((i % size_t(w)) == 0 && g_stopYuvToImage)
            return {};
        // Reads the pixel as two bytes, low byte first, which is the order the converter writes.
        const uint16_t v = wz::rl16(&rgb565[2 * i]);
        // Widens each field by shifting in zero bits, so the low bits stay empty. For example,
        // 0xFFFF (white) becomes 248, 252, 248, not 255, 255, 255.
        rgb[3 * i] = uint8_t((v >> 11) << 3);
        rgb[3 * i + 1] = uint8_t(((v >> 5) & 0x3F) << 2);
        rgb[3 * i + 2] = uint8_t((v & 0x1F) << 3);
    }
    if (g_stopYuvToImage)
        return {};
    return RGB888toImage(rgb.data(), w, h);
}

RgbImage Rgb565ToUIImage::libYUV420ToImage(const uint8_t *yuv, int w, int h)
{
    if (!yuv || !wz::yuvPlaneLayout(w, h).valid())
        return {};
    std::vector<uint8_t> rgb(size_t(w) * 3 * size_t(h));
    Yuv420ToRgb565().libYUV4202RGB24(yuv, rgb.data(), w, h);
    return RGB888toImage(rgb.data(), w, h);
}

void Rgb565ToUIImage::Stopyuvtoimage() { g_stopYuvToImage = 1; }
