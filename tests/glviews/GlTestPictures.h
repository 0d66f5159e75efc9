#pragma once
// Test pictures as YuvFrameBuffers (Y, then V, then U), built from RGB in
// BT.601 video range, and libswscale's RGB of a picture at any size.
#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace gltest {

struct Ycc {
    uint8_t y, cb, cr;
};

inline Ycc toYcc(QColor c)
{
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double ey = 0.299 * r + 0.587 * g + 0.114 * b;
    return {uint8_t(std::lround(16 + 219 * ey)), uint8_t(std::lround(128 + 224 * (b - ey) / 1.772)),
            uint8_t(std::lround(128 + 224 * (r - ey) / 1.402))};
}

// A w x h picture whose colour at (x, y) is colourAt(x, y), sampled per 2x2
// block for chroma.
inline std::vector<uint8_t> yuvPicture(int w, int h, const std::function<QColor(int, int)> &colourAt)
{
    std::vector<uint8_t> yuv(size_t(w) * h * 3 / 2);
    uint8_t *y = yuv.data(), *v = y + w * h, *u = v + (w / 2) * (h / 2);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const Ycc c = toYcc(colourAt(col, row));
            y[row * w + col] = c.y;
            if (row % 2 == 0 && col % 2 == 0) {
                u[(row / 2) * (w / 2) + col / 2] = c.cb;
                v[(row / 2) * (w / 2) + col / 2] = c.cr;
            }
        }
    return yuv;
}

// libswscale's RGB of the picture at ow x oh (its plain bicubic scaler and
// default BT.601 conversion), read through proper I420 plane pointers.
inline QImage swscaleRgb(const std::vector<uint8_t> &yuv, int w, int h, int ow, int oh)
{
    QImage out(ow, oh, QImage::Format_RGB888);
    SwsContext *sws =
        sws_getContext(w, h, AV_PIX_FMT_YUV420P, ow, oh, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    const uint8_t *y = yuv.data(), *v = y + w * h, *u = v + (w / 2) * (h / 2);
    const uint8_t *src[3] = {y, u, v};
    const int srcStride[3] = {w, w / 2, w / 2};
    uint8_t *dst[1] = {out.bits()};
    const int dstStride[1] = {int(out.bytesPerLine())};
    sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(sws);
    return out;
}

inline bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace gltest
