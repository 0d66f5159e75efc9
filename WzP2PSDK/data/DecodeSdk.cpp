#include "WzP2PSDK/data/DecodeSdk.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/tools/Wz_Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

struct DecoderContext {
    const AVCodec *codec = nullptr;
    AVCodecContext *codecCtx = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    AVBufferRef *input = nullptr;  // the frame as the decoder gets it (see fillInput)
    int writePos = 0;
    int openWidth = 0;
    int openHeight = 0;
    std::mutex lock;
};

namespace {

// The open size of a context that DecodePicture opened for any size.
constexpr int kAnySize = -1;

void freeCodecObjects(DecoderContext *ctx)
{
    av_frame_free(&ctx->frame);
    avcodec_free_context(&ctx->codecCtx);
    av_packet_free(&ctx->packet);
    av_buffer_unref(&ctx->input);
    ctx->codec = nullptr;
    ctx->openWidth = 0;
    ctx->openHeight = 0;
}

// A new size gets a fresh codec context: the old one is freed rather than
// closed and reopened, which FFmpeg no longer supports.
int reopen(DecoderContext *ctx, int w, int h)
{
    avcodec_free_context(&ctx->codecCtx);
    ctx->openWidth = w;
    ctx->openHeight = h;
    ctx->codecCtx = avcodec_alloc_context3(ctx->codec);
    if (!ctx->codecCtx) {
        WZ_LOG(Wz_LogE, "avcodec_alloc_context3 failed", 1, 1);
        return AVERROR(ENOMEM);
    }
    ctx->codecCtx->width = w;
    ctx->codecCtx->height = h;
    ctx->codecCtx->pix_fmt = AV_PIX_FMT_YUV420P;
    const int ret = avcodec_open2(ctx->codecCtx, ctx->codec, nullptr);
    WZ_LOG(Wz_LogE1, "avcodec_open2", ret, 0, 1, ret < 0 ? 1 : 0);
    WZ_LOG(Wz_LogE1, "pix_fmt", ctx->codecCtx->pix_fmt, 0, 1, 0);
    if (ret < 0)
        avcodec_free_context(&ctx->codecCtx);
    return ret;
}

// Puts the frame into the packet in a reference-counted buffer of the
// decoder context's own, with the zeroed padding the decoder's readers may
// touch. Given a plain pointer, the decoder would allocate and copy a buffer
// for every frame; this one is filled again whenever the decoder holds no
// reference to it, and replaced (larger when needed) only when it does.
bool fillInput(DecoderContext *ctx, const uint8_t *data, int size)
{
    const size_t need = size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!ctx->input || !av_buffer_is_writable(ctx->input) || size_t(ctx->input->size) < need) {
        const size_t had = ctx->input ? size_t(ctx->input->size) : 0;
        av_buffer_unref(&ctx->input);
        ctx->input = av_buffer_alloc(std::max(need, had));
        if (!ctx->input)
            return false;
    }
    std::memcpy(ctx->input->data, data, size_t(size));
    std::memset(ctx->input->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return true;
}

// One packet in, at most one picture out: the decoder is drained of a
// picture per call, so it never holds back more than the stream's delay.
bool decodeOne(DecoderContext *ctx)
{
    int ret = avcodec_send_packet(ctx->codecCtx, ctx->packet);
    if (ret == AVERROR(EAGAIN)) {
        // A picture from an earlier packet is still queued: drop it so this
        // packet can go in.
        avcodec_receive_frame(ctx->codecCtx, ctx->frame);
        av_frame_unref(ctx->frame);
        ret = avcodec_send_packet(ctx->codecCtx, ctx->packet);
    }
    if (ret < 0)
        return false;
    av_frame_unref(ctx->frame);
    return avcodec_receive_frame(ctx->codecCtx, ctx->frame) == 0;
}

bool is420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// The planes of a decoded 4:2:0 picture, chroma rounded up for odd sizes.
wz::YuvFramePlanes planesOf(const AVFrame &f)
{
    const int cw = (f.width + 1) / 2;
    const int ch = (f.height + 1) / 2;
    wz::YuvFramePlanes p;
    p.y = {f.data[0], f.linesize[0], f.width, f.height};
    p.u = {f.data[1], f.linesize[1], cw, ch};
    p.v = {f.data[2], f.linesize[2], cw, ch};
    return p;
}

// Hands the frame to the decoder and takes one picture out. The context's
// lock is held.
bool decodeUnit(DecoderContext *ctx, const uint8_t *data, int size)
{
    if (!fillInput(ctx, data, size)) {
        WZ_LOG(Wz_LogE, "out of memory", 1, 1);
        return false;
    }
    // The packet lends the context's reference: the decoder takes its own.
    ctx->packet->buf = ctx->input;
    ctx->packet->data = ctx->input->data;
    ctx->packet->size = size;
    const bool gotPicture = decodeOne(ctx);
    ctx->packet->buf = nullptr;
    ctx->packet->data = nullptr;
    ctx->packet->size = 0;
    if (!gotPicture)
        WZ_LOG(Wz_LogE, "no picture", 1, 1);
    return gotPicture;
}

}  // namespace

int InitDecoder(DecoderContext **out, int videoType)
{
    if (!out)
        return -1;
    auto *ctx = new (std::nothrow) DecoderContext;
    if (!ctx) {
        WZ_LOG(Wz_LogE, "out of memory", 1, 1);
        return -1;
    }
    bool ok;
    {
        std::lock_guard<std::mutex> guard(ctx->lock);
        ctx->packet = av_packet_alloc();
        ctx->codec = avcodec_find_decoder(videoType == kVideoTypeH264 ? AV_CODEC_ID_H264
                                                                      : AV_CODEC_ID_HEVC);
        if (ctx->codec) {
            ctx->codecCtx = avcodec_alloc_context3(ctx->codec);
            ctx->frame = av_frame_alloc();
        }
        ok = ctx->packet && ctx->codec && ctx->codecCtx && ctx->frame;
        if (!ok) {
            WZ_LOG(Wz_LogE, "decoder set-up failed", 1, 1);
            freeCodecObjects(ctx);
        }
    }
    if (!ok) {
        delete ctx;
        return -1;
    }
    WZ_LOG(Wz_LogE, "InitDecoder", 1, 0);
    *out = ctx;
    return 0;
}

int Decode(DecoderContext *ctx, const uint8_t *data, int size, int w, int h, uint8_t *out,
           int outSize)
{
    if (!ctx || !data || !out || size <= 0) {
        WZ_LOG(Wz_LogE, "bad argument", 1, 1);
        return kDecodeFailed;
    }
    std::lock_guard<std::mutex> guard(ctx->lock);
    // 64-bit, so that a huge width and height cannot wrap past the check.
    if (w < 0 || h < 0 || int64_t(outSize) < int64_t(w) * h * 3 / 2) {
        WZ_LOG(Wz_LogE, "output buffer too small", 1, 1);
        return kDecodeFailed;
    }
    if (w != ctx->openWidth || h != ctx->openHeight) {
        if (w > kDecodeMaxSide || h > kDecodeMaxSide) {
            WZ_LOG(Wz_LogE, "size refused", 1, 1);
            return kDecodeSizeRefused;
        }
        const int ret = reopen(ctx, w, h);
        if (ret < 0)
            return ret;
    }
    // Until a first non-zero size opens it, the codec stays closed.
    if (!ctx->codecCtx || !avcodec_is_open(ctx->codecCtx)) {
        WZ_LOG(Wz_LogE, "codec not open", 1, 1);
        return kDecodeFailed;
    }

    if (!decodeUnit(ctx, data, size))
        return kDecodeFailed;

    const AVFrame *f = ctx->frame;
    if (f->height > h || f->width > w) {
        WZ_LOG(Wz_LogE, "picture larger than the buffer", 1, 1);
        return kDecodePictureTooLarge;
    }
    // Only 8-bit 4:2:0 fits the output layout; anything else (monochrome,
    // 4:2:2, 10-bit) would be misread.
    if (!is420(f->format)) {
        WZ_LOG(Wz_LogE1, "unsupported picture format", f->format, 0, 1, 1);
        return kDecodeFailed;
    }
    const wz::YuvPlaneLayout layout = wz::yuvPlaneLayout(w, h);
    const wz::YuvFramePlanes p = planesOf(*f);
    wz::copyPlanesToYuvFrame(p.y, p.u, p.v, layout, out);
    ctx->writePos = int(layout.totalSize);
    return 0;
}

int DecodePicture(DecoderContext *ctx, const uint8_t *data, int size, wz::YuvFramePlanes *picture)
{
    if (!ctx || !data || size <= 0 || !picture) {
        WZ_LOG(Wz_LogE, "bad argument", 1, 1);
        return kDecodeFailed;
    }
    std::lock_guard<std::mutex> guard(ctx->lock);
    *picture = {};
    // The decoder takes the size from the stream; the context is opened
    // once, marked with a size that Decode never asks for.
    if (ctx->openWidth != kAnySize || ctx->openHeight != kAnySize || !ctx->codecCtx ||
        !avcodec_is_open(ctx->codecCtx)) {
        const int ret = reopen(ctx, 0, 0);
        ctx->openWidth = ctx->openHeight = kAnySize;
        if (ret < 0)
            return kDecodeFailed;
    }
    if (!decodeUnit(ctx, data, size))
        return kDecodeFailed;
    const AVFrame *f = ctx->frame;
    if (f->width > kDecodeMaxSide || f->height > kDecodeMaxSide) {
        WZ_LOG(Wz_LogE, "size refused", 1, 1);
        return kDecodeSizeRefused;
    }
    if (!is420(f->format) || f->width <= 0 || f->height <= 0) {
        WZ_LOG(Wz_LogE1, "unsupported picture format", f->format, 0, 1, 1);
        return kDecodeFailed;
    }
    *picture = planesOf(*f);
    return 0;
}

void UninitDecoder(DecoderContext *ctx)
{
    if (!ctx)
        return;
    WZ_LOG(Wz_LogE, "UninitDecoder", 1, 0);
    {
        std::lock_guard<std::mutex> guard(ctx->lock);
        freeCodecObjects(ctx);
    }
    delete ctx;
}
