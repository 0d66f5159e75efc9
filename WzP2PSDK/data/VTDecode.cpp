/*
 * Decodes H.264 or H.265 NAL units with FFmpeg. decodeData rewrites each unit's start code as a
 * 4-byte length and keeps the parameter sets it sees. At an IDR unit, initLocked builds a codec
 * context from an avcC or hvcC record made of those sets, on the VAAPI device when one was found.
 * decodeLocked sends the unit as a packet and receives at most one frame, and toPlanar turns that
 * frame into planar 4:2:0 owned by a VTPixelBuffer. One mutex guards the session and the sets: the
 * public methods take it and call the Locked helpers, which must not lock again.
 */
#include "WzP2PSDK/data/VTDecode.h"

#include <cstring>

#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "base/ByteStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}
#include <libyuv/convert.h>

namespace {

// Status values of the decoding session, as the log lines report them.
constexpr int kStatusBadData = -12909;
constexpr int kStatusInvalidSession = -12903;
constexpr int kStatusNoFormat = -12712;

// The video type value that both decodeData and chooseVideoDecoder treat as H.265.
constexpr int kH265 = 5;

// The VAAPI device, probed once per process; null when there is none.
AVBufferRef *vaapiDevice()
{
    // A function-local static is initialised only once, even with several threads. A failed probe
    // is stored as null and is never retried, and the device reference is kept for the life of the
    // process.
    static AVBufferRef *device = [] {
        AVBufferRef *d = nullptr;
        if (av_hwdevice_ctx_create(&d, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0)
            d = nullptr;
        return d;
    }();
    return device;
}

// FFmpeg's get_format callback. It offers VAAPI first, then the first format that is not a
// hardware one. NONE makes format negotiation fail.
AVPixelFormat pickVaapi(AVCodecContext *, const AVPixelFormat *formats)
{
    for (const AVPixelFormat *f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_VAAPI)
            return *f;
    // No VAAPI path for this stream: take the software format on offer.
    for (const AVPixelFormat *f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(*f);
        if (d && !(d->flags & AV_PIX_FMT_FLAG_HWACCEL))
            return *f;
    }
    return AV_PIX_FMT_NONE;
}

// Appends a 16-bit length followed by the unit, which is the form of each NAL entry in both
// records.
void putSet(std::vector<uint8_t> &rec, const std::vector<uint8_t> &set)
{
    const size_t at = rec.size();
    rec.resize(at + 2 + set.size());
    wz::wb16(rec.data() + at, uint16_t(set.size()));
    std::memcpy(rec.data() + at + 2, set.data(), set.size());
}

// avcC with 4-byte length prefixes, one SPS and one PPS.
bool makeAvcC(const std::vector<uint8_t> &sps, const std::vector<uint8_t> &pps,
              std::vector<uint8_t> &rec)
{
    // The SPS needs at least 4 bytes because bytes 1 to 3 are copied into the header. Sizes are
    // capped because putSet writes a 16-bit length.
    if (sps.size() < 4 || pps.empty() || sps.size() > 0xFFFF || pps.size() > 0xFFFF)
        return false;
    // Byte 0 of the SPS is its NAL header, so bytes 1 to 3 are profile, compatibility and level.
    // 0xFC | 3 declares 4-byte lengths, which matches the wb32 prefix that decodeData writes. 0xE0
    // | 1 declares one SPS.
    rec = {1, sps[1], sps[2], sps[3], 0xFC | 3, 0xE0 | 1};
    putSet(rec, sps);
    // The number of PPS entries.
    rec.push_back(1);
    putSet(rec, pps);
    return true;
}

// hvcC with 4-byte length prefixes and one array each of VPS, SPS and PPS.
// The profile fields are left zero: only the decoder reads this record.
bool makeHvcC(const std::vector<uint8_t> &vps, const std::vector<uint8_t> &sps,
              const std::vector<uint8_t> &pps, std::vector<uint8_t> &rec)
{
    for (const auto *s : {&vps, &sps, &pps})
        if (s->empty() || s->size() > 0xFFFF)
            return false;
    // The fixed 23-byte hvcC header; every field that is not set stays zero.
    rec.assign(23, 0);
    rec[0] = 1;            // configurationVersion
    rec[21] = 0xFC | 3;    // lengthSizeMinusOne
    rec[22] = 3;           // numOfArrays
    // The same NAL types that decodeData stores as VPS, SPS and PPS.
    const uint8_t types[3] = {32, 33, 34};
    const std::vector<uint8_t> *sets[3] = {&vps, &sps, &pps};
    for (int i = 0; i < 3; ++i) {
        rec.push_back(0x80 | types[i]);  // array_completeness
        // numNalus is written as two bytes, 0 and 1: one unit in each array.
        rec.push_back(0);
        rec.push_back(1);
        putSet(rec, *sets[i]);
    }
    return true;
}

bool isPlanar420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// The session's output as a 'y420' picture: software pictures are passed on
// as they are, VAAPI surfaces are downloaded and NV12 is split into planes.
AVFrame *toPlanar(AVFrame *decoded)
{
    AVFrame *sw = av_frame_alloc();
    if (!sw)
        return nullptr;
    // VAAPI surfaces must be copied to system memory. A software frame is moved instead, which
    // leaves decoded empty.
    if (decoded->format == AV_PIX_FMT_VAAPI) {
        if (av_hwframe_transfer_data(sw, decoded, 0) < 0) {
            av_frame_free(&sw);
            return nullptr;
        }
    } else {
        av_frame_move_ref(sw, decoded);
    }
    if (isPlanar420(sw->format))
        return sw;
    AVFrame *out = nullptr;
    // Only NV12 is converted. Any other format, or a failed allocation or conversion, leaves out
    // null, so the result is null after sw is freed.
    if (sw->format == AV_PIX_FMT_NV12 && (out = av_frame_alloc())) {
        out->format = AV_PIX_FMT_YUV420P;
        out->width = sw->width;
        out->height = sw->height;
        if (av_frame_get_buffer(out, 0) < 0 ||
            libyuv::NV12ToI420(sw->data[0], sw->linesize[0], sw->data[1], sw->linesize[1],
                               out->data[0], out->linesize[0], out->data[1], out->linesize[1],
                               out->data[2], out->linesize[2], sw->width, sw->height) != 0)
            av_frame_free(&out);
    }
    av_frame_free(&sw);
    return out;
}

}  // namespace

VTPixelBuffer::VTPixelBuffer(AVFrame *frame) : frame_(frame) {}
VTPixelBuffer::~VTPixelBuffer() { av_frame_free(&frame_); }
int VTPixelBuffer::width() const { return frame_->width; }
int VTPixelBuffer::height() const { return frame_->height; }

const uint8_t *VTPixelBuffer::plane(int index) const
{
    return index >= 0 && index < 3 ? frame_->data[index] : nullptr;
}

int VTPixelBuffer::bytesPerRow(int index) const
{
    return index >= 0 && index < 3 ? frame_->linesize[index] : 0;
}

int VTPixelBuffer::planeWidth(int index) const
{
    // Chroma planes are half size, rounded up. For example, a width of 1281 gives 641.
    return index == 0 ? frame_->width : (index > 0 && index < 3 ? (frame_->width + 1) / 2 : 0);
}

int VTPixelBuffer::planeHeight(int index) const
{
    return index == 0 ? frame_->height : (index > 0 && index < 3 ? (frame_->height + 1) / 2 : 0);
}

int VTPixelBufferToYuvFrame(const VTPixelBuffer &b, uint8_t *out, int64_t outSize, int w, int h)
{
    const wz::YuvPlaneLayout layout = wz::yuvPlaneLayout(w, h);
    // The buffer must hold the whole layout for w x h, whatever size the picture is.
    if (!out || !layout.valid() || outSize < layout.totalSize)
        return -1;
    auto view = [&b](int i) {
        return wz::PlaneView{b.plane(i), b.bytesPerRow(i), b.planeWidth(i), b.planeHeight(i)};
    };
    wz::copyPlanesToYuvFrame(view(0), view(1), view(2), layout, out);
    return 0;
}

VTDecode::VTDecode()
{
    // Either allocation may fail. Only initWith checks for that.
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

VTDecode::~VTDecode()
{
    clearVTDeocder();
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

std::shared_ptr<VTDecode> VTDecode::initWith()
{
    auto d = std::make_shared<VTDecode>();
    // Null when either allocation failed. A decoder constructed directly gets no such check.
    if (!d->frame_ || !d->packet_)
        return nullptr;
    return d;
}

int VTDecode::FindHead(const uint8_t *buf, int start, int end)
{
    if (!buf)
        return end;
    // Starting at 3 keeps buf[i - 3] in range. For 00 00 00 01 65, the result is 3.
    for (int i = start < 3 ? 3 : start; i < end; ++i)
        if (buf[i] == 1 && buf[i - 1] == 0 && buf[i - 2] == 0 && buf[i - 3] == 0)
            return i;
    return end;
}

VTPixelBufferRef VTDecode::decodeData(uint8_t *buf, int64_t size, int type)
{
    // The lock is held across both session building and decoding, so a unit is never decoded
    // against a half-built session.
    std::lock_guard<std::mutex> guard(lock_);
    // A unit needs its start code and at least its header.
    if (!buf || size < 6 || size - 4 > int64_t(UINT32_MAX))
        return nullptr;
    // The caller's buffer is changed in place. The length excludes the start code: a size of 10
    // becomes 00 00 00 06. This matches the 4-byte length size declared in the record.
    wz::wb32(buf, uint32_t(size - 4));
    const bool h265 = type == kH265;
    // In H.265 the type is bits 1 to 6 of the first header byte, so 0x40 gives 32 (VPS). In H.264
    // it is the low 5 bits, so 0x67 gives 7 (SPS).
    const int nalType = h265 ? (buf[4] >> 1) & 0x3F : buf[4] & 0x1F;
    WZ_LOG(Wz_LogE1, "nal type", nalType, 0, 1, 0);

    std::vector<uint8_t> *set = nullptr;
    if (h265)
        set = nalType == 32 ? &_vps : nalType == 33 ? &_sps : nalType == 34 ? &_pps : nullptr;
    else
        set = nalType == 7 ? &_sps : nalType == 8 ? &_pps : nullptr;
    if (set) {
        // Each set is stored without its prefix, and a later unit replaces an earlier one. A
        // session that already exists is not rebuilt from the new set.
        set->assign(buf + 4, buf + size);
        return nullptr;
    }
    // Both IDR kinds of H.265 start a session: cameras send IDR_N_LP as well
    // as IDR_W_RADL key frames.
    const bool idr = h265 ? (nalType == 19 || nalType == 20) : nalType == 5;
    // Units that arrive before any session reach decodeLocked and are logged as an invalid
    // session.
    if (idr && !initLocked(h265))
        return nullptr;
    return decodeLocked(size, buf);
}

bool VTDecode::initVTDecoder(const char *codec)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Any value other than exactly "264", null included, selects H.265.
    return initLocked(!(codec && std::strcmp(codec, "264") == 0));
}

bool VTDecode::initLocked(bool h265)
{
    // An existing session is kept as it is. Only clearVTDeocder lets a new one be built.
    if (_deocderSession)
        return true;
    WZ_LOG(Wz_LogE, "initVTDecoder", 1, 0);
    const AVCodec *codec = avcodec_find_decoder(h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    // A missing H.264 decoder does not return false. It falls through to the no-format path and
    // returns true without a session.
    if (h265 && !codec)
        return false;
    std::vector<uint8_t> record;
    const bool described = codec && (h265 ? makeHvcC(_vps, _sps, _pps, record)
                                          : makeAvcC(_sps, _pps, record));
    // Returning true with no session lets the next IDR try again, once the parameter sets have
    // arrived.
    if (!described) {
        WZ_LOG(Wz_LogE1, "initVTDecoder IOS8VT: reset decoder session failed status=", kStatusNoFormat, 0, 1, 1);
        return true;
    }
    _decoderFormatDescription = record;

    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return true;
    // av_mallocz zeroes the padding that FFmpeg reads past the end of extradata.
    ctx->extradata = static_cast<uint8_t *>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (ctx->extradata) {
        std::memcpy(ctx->extradata, record.data(), record.size());
        ctx->extradata_size = int(record.size());
    }
    hardware_ = false;
    if (AVBufferRef *device = vaapiDevice()) {
        ctx->hw_device_ctx = av_buffer_ref(device);
        ctx->get_format = pickVaapi;
        // This records only that a device was attached. pickVaapi may still pick a software
        // format.
        hardware_ = ctx->hw_device_ctx != nullptr;
    }
    // When opening fails, ctx becomes null, so the session stays absent and the next IDR retries.
    if (!ctx->extradata || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        hardware_ = false;
    }
    _deocderSession = ctx;
    return true;
}

VTPixelBufferRef VTDecode::decodeWithLength(int64_t length, uint8_t *bytes)
{
    std::lock_guard<std::mutex> guard(lock_);
    return decodeLocked(length, bytes);
}

VTPixelBufferRef VTDecode::decodeLocked(int64_t length, uint8_t *bytes)
{
    int status = 0;
    AVFrame *picture = nullptr;
    if (!_deocderSession) {
        status = kStatusInvalidSession;
    } else if (!bytes || length <= 0 || length > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) {
        status = kStatusBadData;
    } else {
        // The packet borrows the caller's bytes. It is emptied straight after sending, so it never
        // holds on to them.
        packet_->data = bytes;
        packet_->size = int(length);
        int ret = avcodec_send_packet(_deocderSession, packet_);
        packet_->data = nullptr;
        packet_->size = 0;
        if (ret >= 0) {
            av_frame_unref(frame_);
            // There is only one receive per send. A decoder that delays its output hands over
            // queued pictures on later calls.
            ret = avcodec_receive_frame(_deocderSession, frame_);
            // EAGAIN means the decoder needs more input, which is not a failure.
            if (ret == AVERROR(EAGAIN))
                ret = 0;  // a unit without a picture of its own
            else if (ret >= 0 && !(picture = toPlanar(frame_)))
                ret = AVERROR(EINVAL);
        }
        if (ret < 0)
            status = ret == AVERROR_INVALIDDATA ? kStatusBadData : ret;
    }
    if (status == kStatusBadData)
        WZ_LOG(Wz_LogE1, "decodeWithLength OS8VT:kVTVideoDecoderBadDataErr  decode failed status=",
                     status, 0, 1, 1);
    else if (status == kStatusInvalidSession)
        WZ_LOG(Wz_LogE1, "decodeWithLength IOS8VT: Invalid session, reset decoder session", status, 0, 1, 1);
    else if (status != 0)
        WZ_LOG(Wz_LogE1, "decodeWithLength IOS8VT: noErr  decode failed status", status, 0, 1, 1);
    if (!picture)
        return nullptr;
    // The buffer takes ownership of picture and frees it when the last reference goes.
    return std::make_shared<VTPixelBuffer>(picture);
}

void VTDecode::clearVTDeocder()
{
    WZ_LOG(Wz_LogE, "clearVTDeocder", 1, 0);
    // The pointer is set to null, so the next IDR builds a new session.
    avcodec_free_context(&_deocderSession);
    _decoderFormatDescription.clear();
    // The sets are cleared too, so a new session waits for fresh VPS, SPS and PPS units.
    _vps.clear();
    _sps.clear();
    _pps.clear();
    hardware_ = false;
    WZ_LOG(Wz_LogE, "clearVTDeocder", 1, 0);
}

bool VTDecode::usesHardware() const { return hardware_; }

VideoDecoderChoice chooseVideoDecoder(int videoType, int decoderType, int systemVersion)
{
    VideoDecoderChoice c;
    c.decoderType = decoderType == 1 ? 1 : 0;
    c.videoType = videoType == kH265 ? kH265 : 4;
    // For example, a type 5 stream with decoder type 1 gets Software at version 1012 and Hardware
    // at 1013.
    const int minVersion = c.videoType == kH265 ? 1013 : 109;
    c.kind = c.decoderType == 1 && systemVersion >= minVersion ? VideoDecoderKind::Hardware
                                                               : VideoDecoderKind::Software;
    return c;
}
