/*
 * Converts YUV 4:2:0 to RGB565 with lookup tables built in the constructor. Each pixel's colour
 * offsets are looked up from U and V and added to Y. The sums index tables that clamp them and
 * pack them into RGB565 bit fields. DisplayYUV_16 walks two rows at a time and can be abandoned
 * through the atomic stop flag. libYUV4202RGB24 hands the work to the libyuv helper instead.
 */
#include "WzP2PSDK/data/Yuv420ToRgb565.h"

#include <cstdlib>
#include <cstring>

#include "WzP2PSDK/data/DecodeJPG.h"
#include "WzP2PSDK/data/PlaneLayout.h"
#include "base/ByteStream.h"

Yuv420ToRgb565::Yuv420ToRgb565()
{
    for (int i = 0; i < 256; ++i) {
        // Casting to int truncates toward zero. For example, i = 255 gives 225 (from 225.044) and
        // i = 0 gives -226 (from -226.816).
        colortab.u_b_tab[size_t(i)] = int((i - 128) * 1.772);
        colortab.u_g_tab[size_t(i)] = int((i - 128) * 0.34414);
        colortab.v_g_tab[size_t(i)] = int((i - 128) * 0.71414);
        colortab.v_r_tab[size_t(i)] = int((i - 128) * 1.402);
    }
    // All sums stay within -256..511. Y plus the red offset spans -179..433, green -133..390 and
    // blue -226..480.
    for (int i = -256; i < 512; ++i) {
        const size_t at = size_t(i + 256);
        const int c = i < 0 ? 0 : (i > 255 ? 255 : i);
        // Negative values clamp to 0 and values above 255 to the full field. The three fields do
        // not overlap, so adding them together forms the pixel.
        rgb_2_pix.r_2_pix[at] = i > 255 ? 0xF800 : uint16_t((c >> 3) << 11);
        rgb_2_pix.g_2_pix[at] = i > 255 ? 0x07E0 : uint16_t((c >> 2) << 5);
        rgb_2_pix.b_2_pix[at] = i > 255 ? 0x001F : uint16_t(c >> 3);
    }
}

uint16_t Yuv420ToRgb565::pixel(int y, int u, int v) const
{
    const auto &t = colortab;
    const auto &p = rgb_2_pix;
    // Adding 256 moves each sum to the table's origin.
    return uint16_t(p.r_2_pix[size_t(y + t.v_r_tab[size_t(v)] + 256)] +
                    p.g_2_pix[size_t(y - t.u_g_tab[size_t(u)] - t.v_g_tab[size_t(v)] + 256)] +
                    p.b_2_pix[size_t(y + t.u_b_tab[size_t(u)] + 256)]);
}

void Yuv420ToRgb565::DisplayYUV_16(uint8_t *dst, const uint8_t *y, const uint8_t *u,
                                   const uint8_t *v, int width, int height, int src_ystride,
                                   int src_uvstride, int dst_ystride)
{
    if (!dst || !y || !u || !v || width < 2 || height < 2)
        return;
    // Each chroma sample serves a 2 x 2 block, so it is shared by both rows and both pixels of a
    // pair.
    const int pairs = width / 2;
    for (int row = 0; row + 1 < height; row += 2) {
        const uint8_t *uRow = u + int64_t(row / 2) * src_uvstride;
        const uint8_t *vRow = v + int64_t(row / 2) * src_uvstride;
        for (int line = 0; line < 2; ++line) {
            const uint8_t *yRow = y + int64_t(row + line) * src_ystride;
            uint8_t *d = dst + int64_t(row + line) * dst_ystride;
            for (int k = 0; k < pairs; ++k) {
                if (stop)
                    return;
                const uint16_t left = pixel(yRow[2 * k], uRow[k], vRow[k]);
                const uint16_t right = pixel(yRow[2 * k + 1], uRow[k], vRow[k]);
                wz::wl32(d + 4 * k, uint32_t(left) | uint32_t(right) << 16);
            }
            if (width & 1)  // the odd last column repeats its neighbour
                wz::wl16(d + 2 * (width - 1), wz::rl16(d + 2 * (width - 2)));
        }
    }
    if (height & 1) {
        const uint8_t *prev = dst + int64_t(height - 2) * dst_ystride;
        uint8_t *last = dst + int64_t(height - 1) * dst_ystride;
        for (int i = 0; i < 2 * width; ++i)
            last[i] = prev[i];
    }
}

void Yuv420ToRgb565::YUV4202RGB565(const uint8_t *yuv, uint8_t *rgb565, int width, int height)
{
    // Because stop is cleared here, a stop requested before the call is ignored.
    stop = 0;
    const wz::YuvPlaneLayout l = wz::yuvPlaneLayout(width, height);
    if (!yuv || !rgb565 || !l.valid())
        return;
    // The source is tightly packed: the luma stride is width and the chroma stride is chromaWidth.
    // Each output row is 2 * width bytes.
    DisplayYUV_16(rgb565, yuv, yuv + l.uOffset, yuv + l.vOffset, width, height, width,
                  l.chromaWidth, width * 2);
}

void Yuv420ToRgb565::libYUV4202RGB24(const uint8_t *yuv, uint8_t *rgb24, int width, int height)
{
    if (!rgb24)
        return;
    // The helper's buffer is copied into rgb24 and then released with std::free.
    uint8_t *rgb = libyuv_YUVToRGB24(yuv, width, height, width, height);
    if (!rgb)
        return;
    std::memcpy(rgb24, rgb, size_t(width) * 3 * size_t(height));
    std::free(rgb);
}
