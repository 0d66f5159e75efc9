#pragma once
// Layout of a YuvFrameBuffer, the decoded picture the whole media pipeline
// passes around: planar 4:2:0, 8 bits, no padding, Y (w x h) first, then
// V/Cr, then U/Cb, each chroma plane (w / 2) x (h / 2) with integer halves.
//
// Every module that sizes, allocates or walks such a buffer takes its
// offsets from here, so no module computes them on its own. Header-only, so
// that any target can use it without linking the decoders.
#include <cstdint>
#include <cstring>

namespace wz {

// Largest side accepted for a picture that comes from outside (a camera, a
// file, a caller). Decoders may apply a tighter limit of their own.
inline constexpr int64_t kMaxPictureSide = 16384;

struct YuvPlaneLayout {
    int width = 0;        // w
    int height = 0;       // h
    int chromaWidth = 0;  // w / 2
    int chromaHeight = 0; // h / 2
    int64_t ySize = 0;      // w * h
    int64_t chromaSize = 0; // (w / 2) * (h / 2)
    int64_t vOffset = 0;    // w * h
    int64_t uOffset = 0;    // w * h + (w / 2) * (h / 2), i.e. w * h * 5 / 4 for even sizes
    int64_t totalSize = 0;  // ySize + 2 * chromaSize: the bytes the planes fill
    // What a buffer for the picture is allocated and checked at: w * h * 3 / 2.
    // Equal to totalSize for even sizes, a few bytes more for odd ones.
    int64_t bufferSize = 0;

    // False for a size that is not positive or exceeds kMaxPictureSide;
    // such a layout has every field 0.
    constexpr bool valid() const { return totalSize > 0; }
};

// The layout of a w x h YuvFrameBuffer, computed in 64 bits. Sizes that are
// not positive or larger than kMaxPictureSide give an invalid layout.
constexpr YuvPlaneLayout yuvPlaneLayout(int64_t w, int64_t h)
{
    YuvPlaneLayout l;
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide)
        return l;
    l.width = int(w);
    l.height = int(h);
    l.chromaWidth = int(w / 2);
    l.chromaHeight = int(h / 2);
    l.ySize = w * h;
    l.chromaSize = (w / 2) * (h / 2);
    l.vOffset = l.ySize;
    l.uOffset = l.ySize + l.chromaSize;
    l.totalSize = l.ySize + 2 * l.chromaSize;
    l.bufferSize = w * h * 3 / 2;
    return l;
}

// Bytes to allocate for a w x h YuvFrameBuffer (w * h * 3 / 2), or -1 for a
// size yuvPlaneLayout refuses.
constexpr int64_t yuvFrameBufferSize(int64_t w, int64_t h)
{
    const YuvPlaneLayout l = yuvPlaneLayout(w, h);
    return l.valid() ? l.bufferSize : -1;
}

// One plane of a picture held elsewhere (a decoder's frame, a pixel buffer):
// `width` x `height` bytes, rows `stride` bytes apart.
struct PlaneView {
    const uint8_t *data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

namespace detail {
inline void copyPlane(const PlaneView &src, uint8_t *dst, int width, int height, uint8_t fill)
{
    const int cols = (src.data && src.width > 0) ? (src.width < width ? src.width : width) : 0;
    const int rows = (src.data && src.height > 0) ? (src.height < height ? src.height : height) : 0;
    int r = 0;
    if (rows > 0 && cols == width && src.stride == width) {
        // Rows that follow one another in the source as in the buffer (a
        // decoder's plane whose stride is its width): one copy for them all.
        std::memcpy(dst, src.data, size_t(rows) * size_t(width));
        r = rows;
    }
    for (; r < height; ++r) {
        uint8_t *d = dst + int64_t(r) * width;
        int done = 0;
        if (r < rows && cols > 0) {
            std::memcpy(d, src.data + int64_t(r) * src.stride, size_t(cols));
            done = cols;
        }
        if (done < width)
            std::memset(d + done, fill, size_t(width - done));
    }
}
}  // namespace detail

// Copies a planar 4:2:0 picture into the YuvFrameBuffer `out` of `layout`
// (writes layout.totalSize bytes). Reads only inside the given planes: where a
// plane is narrower or shorter than the buffer needs, the rest is filled
// with video-range black (Y 16, chroma 128); extra columns or rows of a
// larger plane are left out.
inline void copyPlanesToYuvFrame(const PlaneView &y, const PlaneView &u, const PlaneView &v,
                                 const YuvPlaneLayout &layout, uint8_t *out)
{
    if (!layout.valid() || !out)
        return;
    detail::copyPlane(y, out, layout.width, layout.height, 16);
    detail::copyPlane(v, out + layout.vOffset, layout.chromaWidth, layout.chromaHeight, 128);
    detail::copyPlane(u, out + layout.uOffset, layout.chromaWidth, layout.chromaHeight, 128);
}

// The three planes of a YuvFrameBuffer of `layout`, for reading it.
struct YuvFramePlanes {
    PlaneView y, u, v;
};
inline YuvFramePlanes yuvFramePlanes(const uint8_t *buffer, const YuvPlaneLayout &layout)
{
    YuvFramePlanes p;
    if (!buffer || !layout.valid())
        return p;
    p.y = {buffer, layout.width, layout.width, layout.height};
    p.v = {buffer + layout.vOffset, layout.chromaWidth, layout.chromaWidth, layout.chromaHeight};
    p.u = {buffer + layout.uOffset, layout.chromaWidth, layout.chromaWidth, layout.chromaHeight};
    return p;
}

}  // namespace wz
