#pragma once
// The hardware decoder: fed one Annex-B NAL unit at a time, it keeps the
// parameter sets, builds its decoding session at the first IDR unit and
// hands back each decoded picture as a planar 4:2:0 pixel buffer. On Linux
// the session is FFmpeg's decoder configured from the parameter sets, with
// VAAPI when a device exists and in software otherwise.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// A decoded picture in the planar 4:2:0 layout 'y420': plane 0 Y, plane 1
// Cb, plane 2 Cr. Owned by its reference; the last one to go frees it.
class VTPixelBuffer {
public:
    explicit VTPixelBuffer(AVFrame *frame);  // takes ownership
    ~VTPixelBuffer();
    VTPixelBuffer(const VTPixelBuffer &) = delete;
    VTPixelBuffer &operator=(const VTPixelBuffer &) = delete;

    int width() const;
    int height() const;
    const uint8_t *plane(int index) const;
    int bytesPerRow(int index) const;
    int planeWidth(int index) const;
    int planeHeight(int index) const;

private:
    AVFrame *frame_;
};
using VTPixelBufferRef = std::shared_ptr<VTPixelBuffer>;

// Copies a pixel buffer into a w x h YuvFrameBuffer (Y, then Cr as V, then
// Cb as U), padding with black where the picture is smaller and cropping
// where it is larger. 0 on success, -1 on bad arguments or a short buffer.
int VTPixelBufferToYuvFrame(const VTPixelBuffer &buffer, uint8_t *out, int64_t outSize, int w,
                            int h);

class VTDecode {
public:
    VTDecode();
    ~VTDecode();
    VTDecode(const VTDecode &) = delete;
    VTDecode &operator=(const VTDecode &) = delete;

    // A new decoder with no parameter sets and no session.
    static std::shared_ptr<VTDecode> initWith();

    // Index i (start <= i < end) of the first 0x01 preceded by 00 00 00, the
    // last byte of a 4-byte start code; end when there is none. The bytes
    // from start - 3 up to the match must be readable; start is raised to 3.
    static int FindHead(const uint8_t *buf, int start, int end);

    // Decodes one NAL unit that begins with its 4-byte start code (size
    // counts the start code). The start code is overwritten in place with
    // the unit's length, big-endian. Type 5 is H.265, anything else H.264.
    // Returns the picture, or null for parameter sets, units that give no
    // picture and failures.
    VTPixelBufferRef decodeData(uint8_t *buf, int64_t size, int type);

    // Builds the session from the stored parameter sets for "264" or "265"
    // unless one exists. False only when H.265 cannot be decoded at all.
    bool initVTDecoder(const char *codec);

    // Decodes one length-prefixed unit with the session.
    VTPixelBufferRef decodeWithLength(int64_t length, uint8_t *bytes);

    // Drops the session, the format description and the parameter sets.
    void clearVTDeocder();

    // Whether the session decodes on a VAAPI device.
    bool usesHardware() const;

private:
    bool initLocked(bool h265);
    VTPixelBufferRef decodeLocked(int64_t length, uint8_t *bytes);

    std::mutex lock_;
    std::vector<uint8_t> _vps, _sps, _pps;
    AVCodecContext *_deocderSession = nullptr;
    // The decoder configuration record (avcC/hvcC) the session was made from.
    std::vector<uint8_t> _decoderFormatDescription;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    bool hardware_ = false;
};

// Which decoder an owner uses for a stream.
enum class VideoDecoderKind { Software, Hardware };
struct VideoDecoderChoice {
    int videoType = 4;    // 4 H.264 or 5 H.265, after normalising
    int decoderType = 0;  // 0 software or 1 hardware, after normalising
    VideoDecoderKind kind = VideoDecoderKind::Software;
};

// The owner's rule: a decoder type other than 1 counts as 0, a video type
// other than 5 as 4; hardware for H.264 from system version 109 and for
// H.265 from 1013 when hardware is asked for, software otherwise.
VideoDecoderChoice chooseVideoDecoder(int videoType, int decoderType, int systemVersion);
