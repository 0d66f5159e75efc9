#pragma once
// Table-driven YUV 4:2:0 to RGB565 conversion (full-range coefficients),
// and libyuv's BT.601 conversion to packed R, G, B.
#include <array>
#include <atomic>
#include <cstdint>

class Yuv420ToRgb565 {
public:
    Yuv420ToRgb565();  // builds the tables

    // Converts a w x h YuvFrameBuffer into w x h RGB565 pixels (2 bytes each,
    // little-endian) at rgb565. Clears `stop` first.
    void YUV4202RGB565(const uint8_t *yuv, uint8_t *rgb565, int width, int height);

    // The core: two rows and two pixels (one 32-bit little-endian word, the
    // left pixel in the low half) at a time. Does nothing for heights below
    // 2; gives up as soon as `stop` is set. Strides are in bytes. The last
    // column and row of an odd size repeat their neighbours.
    void DisplayYUV_16(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                       int width, int height, int src_ystride, int src_uvstride, int dst_ystride);

    // libyuv's I420 to packed R, G, B conversion of a w x h YuvFrameBuffer
    // into w * h * 3 bytes at rgb24.
    void libYUV4202RGB24(const uint8_t *yuv, uint8_t *rgb24, int width, int height);

    void stopyuvtorgb() { stop = 1; }

    std::atomic<int> stop{0};

    // u_b_tab, u_g_tab, v_g_tab, v_r_tab: (i - 128) times 1.772, 0.34414,
    // 0.71414 and 1.402, truncated.
    struct ColorTab {
        std::array<int, 256> u_b_tab, u_g_tab, v_g_tab, v_r_tab;
    };
    // Clamp-and-pack tables for indices -256..511, stored from -256.
    struct Rgb2Pix {
        std::array<uint16_t, 768> r_2_pix, g_2_pix, b_2_pix;
    };
    ColorTab colortab;
    Rgb2Pix rgb_2_pix;

private:
    uint16_t pixel(int y, int u, int v) const;
};
