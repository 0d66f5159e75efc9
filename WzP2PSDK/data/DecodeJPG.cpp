/*
 * Scales and converts decoded YuvFrameBuffers (planar 4:2:0, V before U, chroma rounded down) and
 * decodes JPEG/MJPEG files into them, with FFmpeg's demuxer, decoder and swscale, and libyuv for
 * an unfiltered path. Each scaler first rebuilds FFmpeg-style I420 planes through yuvFrameToI420,
 * then either packs RGB rows or copies the scaled planes back with copyPlanesToYuvFrame.
 * JPGDecoderContext and ScaleYUVContext are handles kept between calls: Init makes one, the
 * working call may remake its inner FFmpeg objects, and Uninit frees them. Each returned picture
 * is a new calloc or malloc buffer that the caller frees.
 */
#include "WzP2PSDK/data/DecodeJPG.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/tools/Wz_Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

namespace {

using wz::PlaneView;
using wz::YuvPlaneLayout;

// Fills a dw x dh plane from src, repeating its last column and row where
// src is smaller (odd sizes: FFmpeg and libyuv round chroma up, the
// YuvFrameBuffer rounds down) and using `fallback` when src is empty.
void expandPlane(const PlaneView &src, uint8_t *dst, int dstStride, int dw, int dh,
                 uint8_t fallback)
{
    // Each destination row is written in full, so dst needs dh rows of at least dw bytes.
    for (int r = 0; r < dh; ++r) {
        uint8_t *d = dst + int64_t(r) * dstStride;
        if (!src.data || src.width <= 0 || src.height <= 0) {
            std::memset(d, fallback, size_t(dw));
            continue;
        }
        // Rows past the source's last one repeat that last row.
        const uint8_t *s = src.data + int64_t(r < src.height ? r : src.height - 1) * src.stride;
        const int n = src.width < dw ? src.width : dw;
        std::memcpy(d, s, size_t(n));
        // The last source byte s[n - 1] pads the rest of the row.
        if (n < dw)
            std::memset(d + n, s[n - 1], size_t(dw - n));
    }
}

// Writes a YuvFrameBuffer into I420 planes whose chroma is (w + 1) / 2 by
// (h + 1) / 2, as FFmpeg and libyuv lay out odd sizes. dst[1] is U, dst[2] V.
void yuvFrameToI420(const uint8_t *src, const YuvPlaneLayout &l, uint8_t *const dst[3],
                    const int stride[3])
{
    const wz::YuvFramePlanes p = wz::yuvFramePlanes(src, l);
    // Example: a 5 x 3 buffer has 2 x 1 chroma, but I420 wants 3 x 2, so the third column repeats
    // the second and the second row repeats the first.
    const int cw = (l.width + 1) / 2, ch = (l.height + 1) / 2;
    expandPlane(p.y, dst[0], stride[0], l.width, l.height, 16);
    expandPlane(p.u, dst[1], stride[1], cw, ch, 128);
    expandPlane(p.v, dst[2], stride[2], cw, ch, 128);
}

AVFrame *makeFrame(AVPixelFormat format, int w, int h)
{
    // Alignment 0 lets FFmpeg choose; on a failed buffer av_frame_free nulls f, so callers see
    // null.
    AVFrame *f = av_frame_alloc();
    if (!f)
        return nullptr;
    f->format = format;
    f->width = w;
    f->height = h;
    if (av_frame_get_buffer(f, 0) < 0)
        av_frame_free(&f);
    return f;
}

// A new YuvFrameBuffer holding a planar 4:2:0 frame.
uint8_t *frameToNewYuvFrame(const AVFrame *f, const YuvPlaneLayout &l)
{
    // calloc zeroes the few bytes of bufferSize beyond totalSize that copyPlanesToYuvFrame leaves
    // unwritten for odd sizes.
    auto *out = static_cast<uint8_t *>(std::calloc(size_t(l.bufferSize), 1));
    if (!out)
        return nullptr;
    // The frame's chroma is rounded up; copyPlanesToYuvFrame reads only its top-left chromaWidth x
    // chromaHeight, dropping the extra column and row.
    const int cw = (f->width + 1) / 2, ch = (f->height + 1) / 2;
    wz::copyPlanesToYuvFrame({f->data[0], f->linesize[0], f->width, f->height},
                             {f->data[1], f->linesize[1], cw, ch},
                             {f->data[2], f->linesize[2], cw, ch}, l, out);
    return out;
}

}  // namespace

uint8_t *sws_scaleYUVToRGB24(const uint8_t *src, int w, int h, int ow, int oh)
{
    const YuvPlaneLayout in = wz::yuvPlaneLayout(w, h);
    if (!src || !in.valid() || !wz::yuvPlaneLayout(ow, oh).valid())
        return nullptr;
    const size_t rowBytes = size_t(ow) * 3;
    // Zeroed, so when a frame or the scaler cannot be made the caller still gets a black picture
    // instead of null.
    auto *out = static_cast<uint8_t *>(std::calloc(rowBytes * size_t(oh), 1));
    if (!out)
        return nullptr;

    AVFrame *inFrame = makeFrame(AV_PIX_FMT_YUV420P, w, h);
    AVFrame *outFrame = makeFrame(AV_PIX_FMT_RGB24, ow, oh);
    WZ_LOG(Wz_LogE, "frames made", 1, 0);
    SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, ow, oh, AV_PIX_FMT_RGB24,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (sws && inFrame && outFrame) {
        yuvFrameToI420(src, in, inFrame->data, inFrame->linesize);
        // The whole source height goes through as one slice.
        sws_scale(sws, inFrame->data, inFrame->linesize, 0, h, outFrame->data,
                  outFrame->linesize);
        // outFrame's linesize may be padded past 3 * ow, so rows are copied one by one into the
        // packed result.
        for (int r = 0; r < oh; ++r)
            std::memcpy(out + rowBytes * size_t(r), outFrame->data[0] + int64_t(r) * outFrame->linesize[0],
                        rowBytes);
        WZ_LOG(Wz_LogE, "scaled", 1, 0);
    }
    // Both free calls accept null, so cleanup runs whichever allocation failed.
    sws_freeContext(sws);
    av_frame_free(&inFrame);
    av_frame_free(&outFrame);
    WZ_LOG(Wz_LogE, "freed", 1, 0);
    return out;
}

// ---- JPEG/MJPEG pictures ----------------------------------------------------

struct JPGDecoderContext {
    // format and codecCtx last one JPGDecode call and are closed by closeFile; frame and packet
    // live as long as the handle.
    AVFormatContext *format = nullptr;
    const AVCodec *codec = nullptr;
    AVCodecContext *codecCtx = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    int width = 0;
    int height = 0;
};

int InitJPGDecoder(JPGDecoderContext **out)
{
    if (!out)
        return -1;
    // nothrow new keeps a failed allocation a -1 result rather than an exception.
    auto *ctx = new (std::nothrow) JPGDecoderContext;
    if (!ctx)
        return -1;
    ctx->packet = av_packet_alloc();
    ctx->frame = av_frame_alloc();
    if (!ctx->packet || !ctx->frame) {
        // Frees whichever of packet and frame was made, and the context.
        UninitJPGDecoder(ctx);
        return -1;
    }
    *out = ctx;
    return 0;
}

namespace {

// Converts one decoded picture to yuv420p at the file's size and stores it.
bool storePicture(JPGDecoderContext *ctx, SwsContext **sws, AVFrame *yuv, const YuvPlaneLayout &l,
                  uint8_t *out)
{
    // sws_getCachedContext reuses the scaler while source size and format stay the same; the
    // target is always the stream's size l, so a picture of another size is scaled to it.
    const AVFrame *f = ctx->frame;
    *sws = sws_getCachedContext(*sws, f->width, f->height, AVPixelFormat(f->format), l.width,
                                l.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                nullptr);
    if (!*sws)
        return false;
    // Each picture overwrites out, which is why the last one wins.
    sws_scale(*sws, f->data, f->linesize, 0, f->height, yuv->data, yuv->linesize);
    const int cw = (l.width + 1) / 2, ch = (l.height + 1) / 2;
    wz::copyPlanesToYuvFrame({yuv->data[0], yuv->linesize[0], l.width, l.height},
                             {yuv->data[1], yuv->linesize[1], cw, ch},
                             {yuv->data[2], yuv->linesize[2], cw, ch}, l, out);
    return true;
}

// Takes every picture the decoder has ready. False on a decoding error.
bool receivePictures(JPGDecoderContext *ctx, SwsContext **sws, AVFrame *yuv,
                     const YuvPlaneLayout &l, uint8_t *out)
{
    // EAGAIN (more input needed) and EOF (drained) both end the loop as success.
    for (;;) {
        const int ret = avcodec_receive_frame(ctx->codecCtx, ctx->frame);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return false;
        const bool stored = storePicture(ctx, sws, yuv, l, out);
        // Unreferenced before the result is checked, so the frame is empty for the next receive.
        av_frame_unref(ctx->frame);
        if (!stored)
            return false;
    }
}

void closeFile(JPGDecoderContext *ctx)
{
    // Both calls null their pointers, so closeFile is harmless on a handle with nothing open and
    // can run on every exit path.
    avcodec_free_context(&ctx->codecCtx);
    avformat_close_input(&ctx->format);
    ctx->codec = nullptr;
}

}  // namespace

uint8_t *JPGDecode(JPGDecoderContext *ctx, const char *path, int *width, int *height, int *size)
{
    if (!ctx || !path)
        return nullptr;
    // Every call starts from a handle with no open file.
    closeFile(ctx);
    int ret = avformat_open_input(&ctx->format, path, nullptr, nullptr);
    if (ret < 0) {
        WZ_LOG(Wz_LogE, path, 1, 1);
        WZ_LOG(Wz_LogE1, "avformat_open_input", ret, 0, 1, 1);
        return nullptr;
    }
    int stream = -1;
    if (avformat_find_stream_info(ctx->format, nullptr) >= 0)
        stream = av_find_best_stream(ctx->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        WZ_LOG(Wz_LogE, "----找不到视频流", 1, 1);
        closeFile(ctx);
        return nullptr;
    }
    const AVCodecParameters *par = ctx->format->streams[stream]->codecpar;
    // The size comes from the file: check it before anything is sized by it.
    const YuvPlaneLayout l = wz::yuvPlaneLayout(par->width, par->height);
    if (!l.valid() || l.bufferSize > INT32_MAX) {
        WZ_LOG(Wz_LogE1, "picture size refused", par->width, 0, 1, 1);
        closeFile(ctx);
        return nullptr;
    }
    ctx->width = l.width;
    ctx->height = l.height;
    if (width)
        *width = l.width;
    if (height)
        *height = l.height;

    ctx->codec = avcodec_find_decoder(par->codec_id);
    if (!ctx->codec) {
        WZ_LOG(Wz_LogE, "找不到解码器\n", 1, 1);
        closeFile(ctx);
        return nullptr;
    }
    ctx->codecCtx = avcodec_alloc_context3(ctx->codec);
    // The scaler's target; copied from here into out.
    AVFrame *yuv = makeFrame(AV_PIX_FMT_YUV420P, l.width, l.height);
    if (!ctx->codecCtx || !yuv || avcodec_parameters_to_context(ctx->codecCtx, par) < 0 ||
        avcodec_open2(ctx->codecCtx, ctx->codec, nullptr) < 0) {
        WZ_LOG(Wz_LogE, "解码器无法打开\n", 1, 1);
        av_frame_free(&yuv);
        closeFile(ctx);
        return nullptr;
    }

    auto *out = static_cast<uint8_t *>(std::calloc(size_t(l.bufferSize), 1));
    // Set before decoding starts; 0 when the buffer could not be allocated.
    if (size)
        *size = out ? int(l.bufferSize) : 0;
    SwsContext *sws = nullptr;
    bool ok = out != nullptr;
    // Reads until end of file or the first failure; packets of other streams are only released.
    while (ok && av_read_frame(ctx->format, ctx->packet) >= 0) {
        if (ctx->packet->stream_index == stream)
            ok = avcodec_send_packet(ctx->codecCtx, ctx->packet) >= 0 &&
                 receivePictures(ctx, &sws, yuv, l, out);
        av_packet_unref(ctx->packet);
    }
    if (ok) {
        // A null packet puts the decoder into draining, so pictures it still holds come out.
        avcodec_send_packet(ctx->codecCtx, nullptr);
        ok = receivePictures(ctx, &sws, yuv, l, out);
    }
    // Any failure discards the partly written picture.
    if (!ok && out) {
        WZ_LOG(Wz_LogE, "解码错误", 1, 1);
        std::free(out);
        out = nullptr;
    }
    sws_freeContext(sws);
    av_frame_free(&yuv);
    closeFile(ctx);
    return out;
}

void UninitJPGDecoder(JPGDecoderContext *ctx)
{
    if (!ctx)
        return;
    closeFile(ctx);
    av_frame_free(&ctx->frame);
    av_packet_free(&ctx->packet);
    delete ctx;
}

// ---- YUV scaling ------------------------------------------------------------

struct ScaleYUVContext {
    // Frames and scaler for one (w, h) to (ow, oh) pair; sizes stay 0 while nothing is made.
    AVFrame *in = nullptr;
    AVFrame *out = nullptr;
    SwsContext *sws = nullptr;
    int w = 0, h = 0, ow = 0, oh = 0;
};

namespace {

void freeScaler(ScaleYUVContext *ctx)
{
    av_frame_free(&ctx->in);
    av_frame_free(&ctx->out);
    sws_freeContext(ctx->sws);
    ctx->sws = nullptr;
    // Zeroed sizes never match valid ones, so after a failed makeScaler the next DoSws_scaleYUV
    // rebuilds.
    ctx->w = ctx->h = ctx->ow = ctx->oh = 0;
}

bool makeScaler(ScaleYUVContext *ctx, int w, int h, int ow, int oh)
{
    // Freeing first lets a handle switch sizes without keeping the old objects.
    freeScaler(ctx);
    ctx->in = makeFrame(AV_PIX_FMT_YUV420P, w, h);
    ctx->out = makeFrame(AV_PIX_FMT_YUV420P, ow, oh);
    ctx->sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, ow, oh, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (!ctx->in || !ctx->out || !ctx->sws) {
        freeScaler(ctx);
        return false;
    }
    ctx->w = w;
    ctx->h = h;
    ctx->ow = ow;
    ctx->oh = oh;
    return true;
}

bool validSizes(int w, int h, int ow, int oh)
{
    return wz::yuvPlaneLayout(w, h).valid() && wz::yuvPlaneLayout(ow, oh).valid();
}

}  // namespace

int InitSws_ScaleYUV(ScaleYUVContext **out, int w, int h, int ow, int oh)
{
    if (!out || !validSizes(w, h, ow, oh))
        return -1;
    auto *ctx = new (std::nothrow) ScaleYUVContext;
    if (!ctx)
        return -1;
    if (!makeScaler(ctx, w, h, ow, oh)) {
        delete ctx;
        return -1;
    }
    *out = ctx;
    // Success is 1 here, unlike InitJPGDecoder's 0.
    return 1;
}

uint8_t *DoSws_scaleYUV(ScaleYUVContext *ctx, const uint8_t *src, int w, int h, int ow, int oh)
{
    if (!ctx || !src || !validSizes(w, h, ow, oh))
        return nullptr;
    // Rebuilt only when a size changes or no scaler exists; repeated 640 x 360 to 320 x 180 calls
    // reuse it.
    if ((w != ctx->w || h != ctx->h || ow != ctx->ow || oh != ctx->oh || !ctx->sws) &&
        !makeScaler(ctx, w, h, ow, oh))
        return nullptr;
    // out is yuv420p with chroma rounded up; frameToNewYuvFrame trims it to the buffer's layout.
    yuvFrameToI420(src, wz::yuvPlaneLayout(w, h), ctx->in->data, ctx->in->linesize);
    sws_scale(ctx->sws, ctx->in->data, ctx->in->linesize, 0, h, ctx->out->data,
              ctx->out->linesize);
    return frameToNewYuvFrame(ctx->out, wz::yuvPlaneLayout(ow, oh));
}

void UninitSws_ScaleYUV(ScaleYUVContext *ctx)
{
    if (!ctx)
        return;
    freeScaler(ctx);
    delete ctx;
}

uint8_t *sws_scaleYUV(const uint8_t *src, int w, int h, int ow, int oh)
{
    ScaleYUVContext *ctx = nullptr;
    // One-shot: make, scale once, free.
    if (!src || InitSws_ScaleYUV(&ctx, w, h, ow, oh) < 0)
        return nullptr;
    uint8_t *out = DoSws_scaleYUV(ctx, src, w, h, ow, oh);
    UninitSws_ScaleYUV(ctx);
    return out;
}

// ---- libyuv -----------------------------------------------------------------

namespace {

// I420 planes in libyuv's layout (chroma rounded up), owned here.
struct I420Planes {
    std::vector<uint8_t> y, u, v;
    int width = 0, height = 0, cw = 0, ch = 0;

    // Strides equal the widths, so each plane is packed; a failed allocation throws bad_alloc,
    // caught below.
    explicit I420Planes(int w, int h)
        : y(size_t(w) * size_t(h)), u(size_t((w + 1) / 2) * size_t((h + 1) / 2)), v(u.size()),
          width(w), height(h), cw((w + 1) / 2), ch((h + 1) / 2)
    {
    }
};

}  // namespace

uint8_t *libyuv_YUVToRGB24(const uint8_t *src, int w, int h, int ow, int oh)
{
    if (!src || !validSizes(w, h, ow, oh))
        return nullptr;
    try {
        I420Planes in(w, h), scaled(ow, oh);
        uint8_t *const inPlanes[3] = {in.y.data(), in.u.data(), in.v.data()};
        const int inStrides[3] = {in.width, in.cw, in.cw};
        yuvFrameToI420(src, wz::yuvPlaneLayout(w, h), inPlanes, inStrides);
        // kFilterNone takes the nearest sample; a non-zero return means libyuv refused the
        // arguments.
        if (libyuv::I420Scale(in.y.data(), in.width, in.u.data(), in.cw, in.v.data(), in.cw, w, h,
                              scaled.y.data(), ow, scaled.u.data(), scaled.cw, scaled.v.data(),
                              scaled.cw, ow, oh, libyuv::kFilterNone) != 0)
            return nullptr;
        // Not zeroed: the conversion writes all oh rows of ow * 3 bytes.
        auto *out = static_cast<uint8_t *>(std::malloc(size_t(ow) * 3 * size_t(oh)));
        if (!out)
            return nullptr;
        // libyuv's "RGB24" is B, G, R in memory: with V and U swapped and the
        // swapped matrix it writes R, G, B.
        libyuv::I420ToRGB24Matrix(scaled.y.data(), ow, scaled.v.data(), scaled.cw, scaled.u.data(),
                                  scaled.cw, out, ow * 3, &libyuv::kYvuI601Constants, ow, oh);
        return out;
    } catch (const std::bad_alloc &) {
        // Thrown by the I420Planes vectors when memory runs out.
        return nullptr;
    }
}
