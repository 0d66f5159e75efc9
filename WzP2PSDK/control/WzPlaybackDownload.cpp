/*
 * Writes a downloaded recording to a local file. open picks the path from the form, the raw flag
 * and the codec. For MP4 it also sets up the frame buffers, a ring and, for G.726, a decoder.
 * block drops every block before the stream-information block. After that it either writes each
 * payload unchanged or converts it. Conversion appends payloads to the ring. drain cuts the ring
 * into frame records, gathering each payload into frame_. frame() then sends it on as video, as an
 * assembled key sample, or as decoded PCM. The parse state persists across blocks, so one frame
 * record may span several. close must run to end the MP4 file.
 */
#include "WzP2PSDK/control/WzPlaybackDownload.h"

#include <algorithm>
#include <new>

#include "WzP2PSDK/audio/codec_g726.h"
#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/control/RingBuffer.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/video/RecFileIo.h"
#include "WzP2PSDK/video/wz_rec_264.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "base/ByteStream.h"

namespace {

// beginMp4 reads width and height at block offsets 16 and 20, inside the 16 bytes skipped here.
constexpr int kInfoOffset = P2P_DOWNLOAD_HEADER_SIZE + 16;  // frame records behind the raw file header
// convertBlock drains first when the ring's free space is below the block's length plus this
// margin.
constexpr int kRingMargin = 512;
constexpr int kG726FrameBytes = 40;
constexpr int kG711FrameBytes = 160;
constexpr int kAudioPrefix = 4;  // some cameras put a 4-byte head in front of an audio frame

// The kind is the low byte of the header's little-endian word at offset 8.
uint8_t blockKind(const uint8_t *data) { return uint8_t(wz::rl32(data + 8)); }

}  // namespace

WzPlaybackDownload::~WzPlaybackDownload() { close(); }

int WzPlaybackDownload::open(const Options &options)
{
    o_ = options;
    const std::string base = o_.dir + o_.file;
    // Any other form returns 0 with path_ left empty, so block then skips every block.
    if (o_.form == 1)
        path_ = base + ".avi";
    else if (o_.form == 0 && o_.raw)
        path_ = base + (o_.h265 ? ".h265" : ".h264");
    else if (o_.form == 0)
        path_ = base + ".mp4";
    else
        return 0;  // a form we cannot write: nothing is kept
    if (o_.form == 0 && !o_.raw) {
        try {
            frame_.assign(kFrameBufferSize, 0);
            key_.assign(kFrameBufferSize, 0);
            pcm_.assign(kPcmSamples, 0);
        } catch (const std::bad_alloc &) {
            return -1;
        }
        // Allocation failure of the buffers, the ring or the G.726 state reports -1. The decoder
        // is made only for audioType 1.
        if (ring_buffer_create(&ring_, kRingSize) != 0)
            return -1;
        if (o_.audioType == 1 && g726_state_create(G726_16, AUDIO_ENCODING_LINEAR, &g726_) != 1)
            return -1;
    }
    // "wb+" creates or truncates the file. On failure path_ is already set, so the caller can
    // report it.
    file_ = std::fopen(path_.c_str(), "wb+");
    if (!file_)
        return 1;
    if (o_.form == 0 && !o_.raw) {
        // The MP4 writer makes the file again once the stream's size is known.
        std::fclose(file_);
        file_ = nullptr;
    }
    return 0;
}

WzDownloadStep WzPlaybackDownload::block(const uint8_t *data, int length)
{
    // Blocks shorter than their 12-byte header are skipped, as is everything when open chose no
    // output.
    if (!data || length < P2P_DOWNLOAD_HEADER_SIZE || path_.empty())
        return WzDownloadStep::Skipped;
    const int kind = blockKind(data);
    // Once the stream-information block has come, every later block passes, whatever its kind.
    if (!started_) {
        if (kind != P2P_DOWNLOAD_BLOCK_STREAM_INFO)
            return WzDownloadStep::Skipped;
        started_ = true;
    }
    if (o_.form == 0 && !o_.raw)
        return convertBlock(data, length, kind);
    return writeBlock(data, length, kind);
}

WzDownloadStep WzPlaybackDownload::writeBlock(const uint8_t *data, int length, int kind)
{
    const bool last = kind == P2P_DOWNLOAD_BLOCK_LAST;
    // The AVI file is whole before its last block; the raw stream's last
    // block still carries bytes of the file.
    if (last && o_.form == 1)
        return WzDownloadStep::Finished;
    // The raw stream's last block is written but not counted in bytes_.
    const size_t n = size_t(length - P2P_DOWNLOAD_HEADER_SIZE);
    // A failed flush counts as a file error at the block that caused it.
    if (!file_ || !wzrec::writeAll(file_, data + P2P_DOWNLOAD_HEADER_SIZE, n) || std::fflush(file_) != 0)
        return WzDownloadStep::FileError;
    if (last)
        return WzDownloadStep::Finished;
    bytes_ += int64_t(n);
    return WzDownloadStep::Progress;
}

WzDownloadStep WzPlaybackDownload::convertBlock(const uint8_t *data, int length, int kind)
{
    // A block of any other kind keeps the offset of the block before it.
    if (kind == P2P_DOWNLOAD_BLOCK_STREAM_INFO)
        payloadOffset_ = kInfoOffset;
    else if (kind == P2P_DOWNLOAD_BLOCK_DATA || kind == P2P_DOWNLOAD_BLOCK_LAST)
        payloadOffset_ = P2P_DOWNLOAD_HEADER_SIZE;
    // The writer is made from the first stream-information block only. A later one goes straight
    // to the ring.
    if (kind == P2P_DOWNLOAD_BLOCK_STREAM_INFO && !writer_) {
        const WzDownloadStep s = beginMp4(data, length);
        if (s != WzDownloadStep::Progress)
            return s;
    }
    if (kind == P2P_DOWNLOAD_BLOCK_LAST)
        last_ = true;
    // After a drain that returns Progress, fewer than 16 bytes stay in the ring, so the block then
    // fits. A Finished drain, at the index head, ends the download even before the last block.
    if (last_ || ring_buffer_free_space(ring_) < length + kRingMargin) {
        const WzDownloadStep s = drain();
        if (s != WzDownloadStep::Progress)
            return s;
    }
    if (payloadOffset_ < length) {
        if (ring_buffer_write(ring_, data + payloadOffset_, uint32_t(length - payloadOffset_)) != 0)
            return WzDownloadStep::StreamError;
    }
    // The stream-information block counts its 16 info bytes too.
    bytes_ += length - P2P_DOWNLOAD_HEADER_SIZE;
    if (!last_)
        return WzDownloadStep::Progress;
    // The last block's own records are converted too; a recording whose
    // index head never comes is complete once they are.
    const WzDownloadStep s = drain();
    return s == WzDownloadStep::Progress ? WzDownloadStep::Finished : s;
}

WzDownloadStep WzPlaybackDownload::beginMp4(const uint8_t *data, int length)
{
    if (length < kInfoOffset)
        return WzDownloadStep::StreamError;
    // The sides come from the info bytes. The audio and video parameters below are fixed values
    // and are not read from the stream.
    const uint32_t width = wz::rl32(data + 16), height = wz::rl32(data + 20);
    if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide)
        return WzDownloadStep::StreamError;
    MP4AudioStreamParams a;
    a.audioType = 2;
    a.sampleRate = 8000;
    MP4VideoStreamParams v;
    v.codec = 0;
    v.frameRate = 25;
    v.width = width;
    v.height = height;
    if (MP4_CreateWriter(&writer_, path_.c_str(), o_.chipVersion) != 0)
        return WzDownloadStep::FileError;
    if (MP4_SetAudioStreamParams(writer_, a) != 0 || MP4_SetVideoStreamParams(writer_, v) != 0 ||
        MP4_BeginWriting(writer_) != 0)
        return WzDownloadStep::FileError;
    return WzDownloadStep::Progress;
}

WzDownloadStep WzPlaybackDownload::drain()
{
    for (;;) {
        if (!pending_) {
            // Fewer than the 16 header bytes means a record is not yet complete. The rest waits
            // for the next block.
            if (ring_buffer_used(ring_) < P2P_FRAME_HEADER_SIZE)
                return WzDownloadStep::Progress;
            uint8_t h[P2P_FRAME_HEADER_SIZE];
            if (ring_buffer_read(ring_, h, sizeof h) != 0)
                return WzDownloadStep::StreamError;
            FrameHeader fh;
            FrameHeader_Read(&fh, h, sizeof h);
            type_ = fh.u32FrameFlag;
            length_ = fh.u32FrameLen;
            stamp_ = fh.u32TimeStamp;
            keyFlag_ = fh.u32KeyFrame;
            if (type_ == kRawIndexMagic)
                return WzDownloadStep::Finished;  // the index head: every frame is in
            if (type_ != WZ_P2P_VIDEO_FRAME_FLAG && type_ != WZ_P2P_AUDIO_FRAME_FLAG)
                return WzDownloadStep::StreamError;
            if (length_ > uint32_t(kFrameBufferSize))
                return WzDownloadStep::StreamError;  // no frame of a camera is that large
            // pending_ and got_ carry over between calls. With length_ 300000 and 131000 bytes in
            // the ring, got_ becomes 131000 and Progress returns. The next block supplies the
            // rest.
            pending_ = true;
            got_ = 0;
        }
        // The payload is gathered as it comes, so a large frame never needs
        // the ring's whole room at once.
        const uint32_t n = std::min<uint32_t>(uint32_t(ring_buffer_used(ring_)), length_ - got_);
        if (n > 0 && ring_buffer_read(ring_, frame_.data() + got_, n) != 0)
            return WzDownloadStep::StreamError;
        got_ += n;
        if (got_ < length_)
            return WzDownloadStep::Progress;
        pending_ = false;
        const WzDownloadStep s = frame();
        if (s != WzDownloadStep::Progress)
            return s;
    }
}

WzDownloadStep WzPlaybackDownload::frame()
{
    if (type_ == WZ_P2P_AUDIO_FRAME_FLAG) {
        audio();
        return WzDownloadStep::Progress;
    }
    // Flag 2 frames are written as plain video samples and flag 1 frames go to key-unit assembly.
    // Video with any other flag is dropped.
    if (keyFlag_ == 2)
        MP4_WriteFrame(writer_, frame_.data(), int(length_), kMp4Video, stamp_);
    else if (keyFlag_ == 1)
        return keyUnit();
    return WzDownloadStep::Progress;
}

// One unit of a key frame: parameter sets and supplemental information are
// gathered until the picture unit, which completes one key sample.
WzDownloadStep WzPlaybackDownload::keyUnit()
{
    const uint8_t *p = frame_.data();
    int start = 0;
    // The length checks ensure the byte after a 4-byte or 3-byte start code exists. A unit without
    // a start code is dropped.
    if (length_ >= 5 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1)
        start = 4;
    else if (length_ >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1)
        start = 3;
    else
        return WzDownloadStep::Progress;
    const uint8_t b = p[start];
    bool gather, picture;
    if (o_.h265) {
        // For H.265, the unit type is bits 1 to 6 of the first header byte: 32 to 34 are VPS, SPS
        // and PPS, and 39 is prefix SEI. For H.264 it is the low five bits: 6 to 8 are SEI, SPS
        // and PPS, and 5 is IDR.
        const int t = (b >> 1) & 0x3F;
        gather = t == 32 || t == 33 || t == 34 || t == 39;
        picture = t >= 16 && t <= 21;  // every random-access picture, not IDR_W_RADL alone
    } else {
        const int t = b & 0x1F;
        gather = t == 6 || t == 7 || t == 8;
        picture = t == 5;
    }
    // A picture unit is kept only after something was gathered. A lone picture without parameter
    // sets is not written.
    if (!gather && !(picture && keyLength_ > 0))
        return WzDownloadStep::Progress;
    // The check is done in 64 bits, so keyLength_ plus length_ cannot wrap past key_'s size.
    if (uint64_t(keyLength_) + length_ > uint64_t(kFrameBufferSize))
        return WzDownloadStep::StreamError;
    std::copy(p, p + length_, key_.begin() + keyLength_);
    keyLength_ += int(length_);
    if (picture) {
        MP4_WriteFrame(writer_, key_.data(), keyLength_, kMp4KeyVideo, stamp_);
        keyLength_ = 0;
    }
    return WzDownloadStep::Progress;
}

void WzPlaybackDownload::audio()
{
    // A 4-byte head is skipped only when the frame is exactly that much longer than one codec
    // frame. A 44-byte G.726 frame yields 40 bytes, and a 164-byte G.711 frame yields 160.
    const int prefix = o_.audioType == 1 ? (length_ == kG726FrameBytes + kAudioPrefix ? kAudioPrefix : 0)
                                         : (length_ == kG711FrameBytes + kAudioPrefix ? kAudioPrefix : 0);
    const uint8_t *in = frame_.data() + prefix;
    const uint32_t n = length_ - uint32_t(prefix);
    if (o_.audioType == 1 && n == kG726FrameBytes && g726_) {
        int out = 0;
        // The 40 coded bytes are decoded into pcm_, whose 320 bytes bound the output. Only the
        // bytes actually produced are written.
        g726_decode(g726_, in, kG726FrameBytes, reinterpret_cast<uint8_t *>(pcm_.data()), kPcmSamples * 2, &out);
        if (out > 0)
            MP4_WriteFrame(writer_, reinterpret_cast<const uint8_t *>(pcm_.data()), out, kMp4Pcm, stamp_);
    } else if (o_.audioType == 0 && n == kG711FrameBytes) {
        // The 160 G.711 bytes become 160 samples, written as 320 bytes. Audio of any other length
        // is dropped.
        G711ToPCM(pcm_.data(), in, kG711FrameBytes, 0);
        MP4_WriteFrame(writer_, reinterpret_cast<const uint8_t *>(pcm_.data()), kPcmSamples * 2, kMp4Pcm, stamp_);
    }
}

void WzPlaybackDownload::close()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (writer_) {
        // Ending before destroying writes the MP4 trailer.
        MP4_EndWriting(writer_);
        MP4_DestroyWriter(writer_);
        writer_ = nullptr;
    }
    if (g726_)
        g726_state_destroy(&g726_);
    if (ring_) {
        ring_buffer_destroy(ring_);
        ring_ = nullptr;
    }
    // Swapping with empty vectors releases their memory, which clear() would keep.
    std::vector<uint8_t>().swap(frame_);
    std::vector<uint8_t>().swap(key_);
    std::vector<int16_t>().swap(pcm_);
}
