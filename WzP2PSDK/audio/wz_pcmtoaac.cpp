/*
 * Wraps a libavcodec AAC encoder behind the PCMToAACState C interface. Init opens an 8000 Hz mono
 * LC encoder and allocates a one-frame input buffer plus an output buffer for the largest frame
 * and its header. PCMToAcc gathers 320-byte blocks into that frame and encodes it when a block
 * overflows it. encodeFrame converts the samples to float, runs one send/receive round and puts an
 * ADTS header before the raw data.
 */
#include "WzP2PSDK/audio/wz_pcmtoaac.h"

#include <cstring>
#include <new>

#include "WzP2PSDK/tools/Wz_Log.h"
#include "base/ByteStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

constexpr int kSampleRate = 8000;
constexpr int kSampleRateIndex = 11;  // 8000 Hz in the MPEG-4 sampling-frequency table
constexpr int kChannels = 1;
constexpr int kBitRate = 48000;
constexpr int kAdtsHeaderBytes = 7;
// An AAC raw data block carries at most 6144 bits per channel.
constexpr int kMaxRawFrameBytes = 6144 / 8 * kChannels;

// Owns the three libavcodec objects. nextPts counts the samples sent, so each frame's timestamp
// follows the last in the 1/8000 time base.
struct AacEncoder {
    AVCodecContext *ctx = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *pkt = nullptr;
    int64_t nextPts = 0;
};

void freeEncoder(AacEncoder *e) {
    if (!e) return;
    av_packet_free(&e->pkt);
    av_frame_free(&e->frame);
    avcodec_free_context(&e->ctx);
    delete e;
}

AacEncoder *openEncoder() {
    const AVCodec *codec = avcodec_find_encoder_by_name("aac");
    if (!codec) return nullptr;
    auto *e = new (std::nothrow) AacEncoder;
    if (!e) return nullptr;
    e->ctx = avcodec_alloc_context3(codec);
    e->frame = av_frame_alloc();
    e->pkt = av_packet_alloc();
    if (!e->ctx || !e->frame || !e->pkt) {
        freeEncoder(e);
        return nullptr;
    }
    AVCodecContext *c = e->ctx;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = kSampleRate;
    c->time_base = AVRational{1, kSampleRate};
    av_channel_layout_default(&c->ch_layout, kChannels);
    c->bit_rate = kBitRate;
    c->profile = FF_PROFILE_AAC_LOW;
    c->cutoff = 0;  // the encoder picks the bandwidth
    // LC with temporal noise shaping on and mid/side off, as the recordings
    // have always been made.
    av_opt_set_int(c->priv_data, "aac_tns", 1, 0);
    av_opt_set_int(c->priv_data, "aac_ms", 0, 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        freeEncoder(e);
        return nullptr;
    }
    // The frame is sized from the opened encoder's frame_size, the same figure Init copies into
    // inputSamples, so inBuf and the float frame hold the same sample count.
    e->frame->nb_samples = c->frame_size;
    e->frame->format = c->sample_fmt;
    if (av_channel_layout_copy(&e->frame->ch_layout, &c->ch_layout) < 0 ||
        av_frame_get_buffer(e->frame, 0) < 0) {
        freeEncoder(e);
        return nullptr;
    }
    return e;
}

// 7-byte ADTS header without CRC: MPEG-4, AAC LC, one raw data block.
void writeAdtsHeader(uint8_t *out, int frameLength) {
    const int profile = 1;  // object type 2 (LC) minus one
    wz::ByteWriter w(out, kAdtsHeaderBytes);
    w.u8(0xFF);
    w.u8(0xF1);  // sync low nibble, MPEG-4, layer 0, no CRC
    w.u8(uint8_t(profile << 6 | kSampleRateIndex << 2 | kChannels >> 2));
    // frameLength is 13 bits spread over three bytes. For 200 bytes, byte 4 is 0x40 (the channel
    // bits, no high length bits), byte 5 is 200 >> 3 = 25 and byte 6 is 0x1F.
    w.u8(uint8_t((kChannels & 3) << 6 | (frameLength >> 11)));
    w.u8(uint8_t(frameLength >> 3));
    w.u8(uint8_t((frameLength & 7) << 5 | 0x1F));  // buffer fullness 0x7FF (VBR)
    w.u8(0xFC);
}

// Encodes the full input frame; returns the frame length stored in the state.
int32_t encodeFrame(PCMToAACState *s) {
    auto *e = static_cast<AacEncoder *>(s->encoder);
    // The encoder may still reference the previous buffer, so the frame is made writable before it
    // is overwritten.
    if (av_frame_make_writable(e->frame) < 0) return -1;
    auto *dst = reinterpret_cast<float *>(e->frame->data[0]);
    for (unsigned long i = 0; i < s->inputSamples; ++i) {
        int16_t v;
        // memcpy reads each sample in host byte order with no alignment demand; dividing by 32768
        // maps -32768 to -1.0.
        std::memcpy(&v, s->inBuf + 2 * i, 2);
        dst[i] = float(v) / 32768.0f;
    }
    e->frame->pts = e->nextPts;
    e->nextPts += long(s->inputSamples);
    if (avcodec_send_frame(e->ctx, e->frame) < 0) return -1;
    int r = avcodec_receive_packet(e->ctx, e->pkt);
    // Only one packet is taken per frame sent; while the encoder is priming it yields none, and
    // the frame length becomes 0.
    if (r == AVERROR(EAGAIN)) return 0;  // still filling the encoder's delay
    if (r < 0) return -1;
    int32_t len = -1;
    // A frame that would not fit is an encoder fault: report it, never overrun.
    if (e->pkt->size > 0 && unsigned(e->pkt->size) + kAdtsHeaderBytes <= s->maxOutputBytes) {
        len = e->pkt->size + kAdtsHeaderBytes;
        writeAdtsHeader(s->outBuf, len);
        std::memcpy(s->outBuf + kAdtsHeaderBytes, e->pkt->data, size_t(e->pkt->size));
    } else {
        WZ_LOG(Wz_LogE1, "", e->pkt->size, 0, 1, 1);
    }
    av_packet_unref(e->pkt);
    return len;
}

}  // namespace

int PCMToAAC_Init(PCMToAACState *state) {
    if (!state) return -1;
    std::memset(state, 0, sizeof *state);
    AacEncoder *e = openEncoder();
    if (!e) {
        WZ_LOG(Wz_LogE, "", 1, 1);
        return -1;
    }
    state->encoder = e;
    // inBuf holds 2 bytes per sample, 2048 bytes for a 1024-sample frame.
    state->inputSamples = (unsigned long)e->ctx->frame_size;
    // 768 + 7 = 775 bytes: the largest one-channel raw block plus the header.
    state->maxOutputBytes = kMaxRawFrameBytes + kAdtsHeaderBytes;
    WZ_LOG(Wz_LogE1, "", int(state->inputSamples), 0, 1, 0);
    WZ_LOG(Wz_LogE1, "", int(state->maxOutputBytes), 0, 1, 0);
    state->inBuf = new (std::nothrow) uint8_t[state->inputSamples * 2]();
    state->outBuf = new (std::nothrow) uint8_t[state->maxOutputBytes]();
    if (!state->inBuf || !state->outBuf) {
        WZ_LOG(Wz_LogE, "", 1, 1);
        PCMToAAC_DeInit(state);
        return -1;
    }
    return 0;
}

int PCMToAcc(PCMToAACState *state, const uint8_t *data, int length) {
    if (!state || !state->inBuf || !state->outBuf || !state->encoder || !data ||
        length != kPCMToAACBlockBytes) {
        WZ_LOG(Wz_LogE, "", 1, 1);
        return -1;
    }
    const uint32_t frameBytes = uint32_t(state->inputSamples * 2);
    const uint32_t room = frameBytes - state->inBytes;
    // A block that fits is only buffered, even one that fills the frame exactly; the encode waits
    // for a block that finds less room than its length. From empty, six blocks reach 1920 bytes
    // and the seventh finds 128 bytes of room: those complete the frame and its other 192 bytes
    // start the next one.
    if (room >= uint32_t(length)) {
        std::memcpy(state->inBuf + state->inBytes, data, size_t(length));
        state->inBytes += uint32_t(length);
        return -1;
    }
    // Cleared first so that a failed or empty encode leaves no stale bytes in outBuf.
    std::memset(state->outBuf, 0, state->maxOutputBytes);
    std::memcpy(state->inBuf + state->inBytes, data, room);
    state->frameLen = encodeFrame(state);
    std::memset(state->inBuf, 0, frameBytes);
    std::memcpy(state->inBuf, data + room, size_t(length) - room);
    state->inBytes = uint32_t(length) - room;
    return 0;
}

int PCMToAAC_DeInit(PCMToAACState *state) {
    if (!state) return -1;
    delete[] state->inBuf;
    state->inBuf = nullptr;
    delete[] state->outBuf;
    state->outBuf = nullptr;
    freeEncoder(static_cast<AacEncoder *>(state->encoder));
    state->encoder = nullptr;
    state->inBytes = 0;
    return 0;
}
