#pragma once
// Decoded pictures as images. The image is plain packed R, G, B bytes; the
// interface layer wraps it in its own image type.
#include <cstdint>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, R, G, B, top row first

    bool isNull() const { return rgb.empty(); }
};

class Rgb565ToUIImage {
public:
    // An image of w x h from packed RGB24 bytes (copied); null image for bad
    // arguments.
    static RgbImage RGB24ToImage(const uint8_t *rgb24, int w, int h);
    static RgbImage RGB888toImage(const uint8_t *rgb24, int w, int h);

    // Through the RGB565 table converter; a null image once Stopyuvtoimage
    // was called during the conversion.
    static RgbImage YUV420ToImage(const uint8_t *yuv, int w, int h);
    // Through libyuv's BT.601 conversion.
    static RgbImage libYUV420ToImage(const uint8_t *yuv, int w, int h);
    static void Stopyuvtoimage();
};
