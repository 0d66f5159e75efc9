#pragma once
// Frame descriptors that the recording-file readers fill for the local
// player, and the frame-buffer size every reader and the player choose by
// picture width.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// "KQVF" / "KQAF" as little-endian u32, the media frame types on the wire.
constexpr uint32_t kRecFrameVideo = 0x4656514B;
constexpr uint32_t kRecFrameAudio = 0x4641514B;

struct RecFrameInfo {
    int64_t timestamp = 0;  // ms
    const uint8_t *data = nullptr;  // into the reader's buffer, valid until its next read or seek
    uint32_t length = 0;
    uint32_t type = 0;      // kRecFrameVideo or kRecFrameAudio
    uint32_t key = 0;       // video: 1 key frame; MP4 audio: 3
    uint32_t duration = 0;  // ms (MP4 only)
};

struct AviFrameInfo {
    int64_t time = 0;  // 100 ns units
    uint8_t unused[8] = {};
    const uint8_t *data = nullptr;
    uint32_t length = 0;
    uint32_t type = 0;  // 1 video, 2 audio
    uint32_t key = 0;
};

// Frame-buffer capacity for a picture width.
uint32_t ReaderBufferSize(uint32_t width);

namespace wzrec {
// Readers start with ReaderBufferSize and grow their buffer up to this for
// a frame that does not fit: real streams exceed the table now and then.
constexpr uint32_t kMaxFrameBuffer = 32u << 20;

// A reader's frame buffer: allocated without clearing (every read fills
// what it hands out), grown for a larger frame up to kMaxFrameBuffer.
class FrameBuffer {
public:
    bool reserve(size_t n) {
        if (n <= size_) return true;
        if (n > kMaxFrameBuffer) return false;
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[n]);
        if (!bigger) return false;
        data_ = std::move(bigger);
        size_ = n;
        return true;
    }
    uint8_t *data() { return data_.get(); }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

}  // namespace wzrec
