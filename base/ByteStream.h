#pragma once
// Explicit byte readers and writers for every packet, record and file format.
// No packed structs and no casts of buffers to structs: each field is read
// or written at its offset with its byte order. Reader and Writer check every
// access against the span's length; a short read sets the error flag and
// yields zeros, so a parser reads on and checks ok() once at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace wz {

// Unchecked helpers at a pointer: callers have checked the length already.
inline uint16_t rb16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint16_t rl16(const uint8_t *p) { return uint16_t(p[1] << 8 | p[0]); }
inline uint32_t rb24(const uint8_t *p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t rl24(const uint8_t *p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
inline uint32_t rb32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
inline uint32_t rl32(const uint8_t *p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
inline uint64_t rb64(const uint8_t *p) { return uint64_t(rb32(p)) << 32 | rb32(p + 4); }
inline uint64_t rl64(const uint8_t *p) { return uint64_t(rl32(p + 4)) << 32 | rl32(p); }

inline void wb16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void wl16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void wb24(uint8_t *p, uint32_t v) { p[0] = uint8_t(v >> 16); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v); }
inline void wl24(uint8_t *p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); }
inline void wb32(uint8_t *p, uint32_t v) { wb16(p, uint16_t(v >> 16)); wb16(p + 2, uint16_t(v)); }
inline void wl32(uint8_t *p, uint32_t v) { wl16(p, uint16_t(v)); wl16(p + 2, uint16_t(v >> 16)); }
inline void wb64(uint8_t *p, uint64_t v) { wb32(p, uint32_t(v >> 32)); wb32(p + 4, uint32_t(v)); }
inline void wl64(uint8_t *p, uint64_t v) { wl32(p, uint32_t(v)); wl32(p + 4, uint32_t(v >> 32)); }

// Bounds-checked reader over a span of bytes it does not own.
class ByteReader {
public:
    ByteReader(const void *data, size_t size) : p_(static_cast<const uint8_t *>(data)), n_(size) {}

    size_t size() const { return n_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return n_ - pos_; }
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == n_; }
    const uint8_t *data() const { return p_; }

    uint8_t u8() { const uint8_t *q = take(1); return q ? q[0] : 0; }
    int8_t s8() { return int8_t(u8()); }
    uint16_t rb16() { const uint8_t *q = take(2); return q ? wz::rb16(q) : 0; }
    uint16_t rl16() { const uint8_t *q = take(2); return q ? wz::rl16(q) : 0; }
    uint32_t rb24() { const uint8_t *q = take(3); return q ? wz::rb24(q) : 0; }
    uint32_t rl24() { const uint8_t *q = take(3); return q ? wz::rl24(q) : 0; }
    uint32_t rb32() { const uint8_t *q = take(4); return q ? wz::rb32(q) : 0; }
    uint32_t rl32() { const uint8_t *q = take(4); return q ? wz::rl32(q) : 0; }
    uint64_t rb64() { const uint8_t *q = take(8); return q ? wz::rb64(q) : 0; }
    uint64_t rl64() { const uint8_t *q = take(8); return q ? wz::rl64(q) : 0; }
    int16_t sl16() { return int16_t(rl16()); }
    int32_t sl32() { return int32_t(rl32()); }
    int32_t sb32() { return int32_t(rb32()); }

    // Copies n bytes; on a short span copies nothing, zero-fills and fails.
    bool read(void *dst, size_t n) {
        const uint8_t *q = take(n);
        if (!q) { std::memset(dst, 0, n); return false; }
        std::memcpy(dst, q, n);
        return true;
    }
    // A fixed-size text field: up to the first zero byte, at most n bytes.
    std::string text(size_t n) {
        const uint8_t *q = take(n);
        if (!q) return {};
        size_t len = 0;
        while (len < n && q[len]) ++len;
        return std::string(reinterpret_cast<const char *>(q), len);
    }
    // Pointer to the next n bytes and advance, or nullptr (and fail) if short.
    const uint8_t *take(size_t n) {
        if (!ok_ || n > n_ - pos_) { ok_ = false; return nullptr; }
        const uint8_t *q = p_ + pos_;
        pos_ += n;
        return q;
    }
    bool skip(size_t n) { return take(n) != nullptr; }
    bool seek(size_t pos) {
        if (pos > n_) { ok_ = false; return false; }
        pos_ = pos;
        return true;
    }

private:
    const uint8_t *p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Writer into a fixed span (a record of known wire size); a write past the
// end writes nothing and fails.
class ByteWriter {
public:
    ByteWriter(void *data, size_t size) : p_(static_cast<uint8_t *>(data)), n_(size) {}

    size_t pos() const { return pos_; }
    size_t remaining() const { return n_ - pos_; }
    bool ok() const { return ok_; }

    void u8(uint8_t v) { if (uint8_t *q = room(1)) q[0] = v; }
    void wb16(uint16_t v) { if (uint8_t *q = room(2)) wz::wb16(q, v); }
    void wl16(uint16_t v) { if (uint8_t *q = room(2)) wz::wl16(q, v); }
    void wb24(uint32_t v) { if (uint8_t *q = room(3)) wz::wb24(q, v); }
    void wl24(uint32_t v) { if (uint8_t *q = room(3)) wz::wl24(q, v); }
    void wb32(uint32_t v) { if (uint8_t *q = room(4)) wz::wb32(q, v); }
    void wl32(uint32_t v) { if (uint8_t *q = room(4)) wz::wl32(q, v); }
    void wb64(uint64_t v) { if (uint8_t *q = room(8)) wz::wb64(q, v); }
    void wl64(uint64_t v) { if (uint8_t *q = room(8)) wz::wl64(q, v); }
    void write(const void *src, size_t n) { if (uint8_t *q = room(n)) std::memcpy(q, src, n); }
    void zeros(size_t n) { if (uint8_t *q = room(n)) std::memset(q, 0, n); }
    // A fixed-size text field, cut to n bytes and zero-padded.
    void text(std::string_view s, size_t n) {
        if (uint8_t *q = room(n)) {
            size_t k = s.size() < n ? s.size() : n;
            std::memcpy(q, s.data(), k);
            std::memset(q + k, 0, n - k);
        }
    }
    bool seek(size_t pos) {
        if (pos > n_) { ok_ = false; return false; }
        pos_ = pos;
        return true;
    }

private:
    uint8_t *room(size_t n) {
        if (!ok_ || n > n_ - pos_) { ok_ = false; return nullptr; }
        uint8_t *q = p_ + pos_;
        pos_ += n;
        return q;
    }
    uint8_t *p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Writer that grows a byte vector (files, variable-length messages).
class ByteBuffer {
public:
    std::vector<uint8_t> &bytes() { return b_; }
    const std::vector<uint8_t> &bytes() const { return b_; }
    size_t size() const { return b_.size(); }

    void u8(uint8_t v) { b_.push_back(v); }
    void wb16(uint16_t v) { wz::wb16(grow(2), v); }
    void wl16(uint16_t v) { wz::wl16(grow(2), v); }
    void wb24(uint32_t v) { wz::wb24(grow(3), v); }
    void wl24(uint32_t v) { wz::wl24(grow(3), v); }
    void wb32(uint32_t v) { wz::wb32(grow(4), v); }
    void wl32(uint32_t v) { wz::wl32(grow(4), v); }
    void wb64(uint64_t v) { wz::wb64(grow(8), v); }
    void wl64(uint64_t v) { wz::wl64(grow(8), v); }
    void write(const void *src, size_t n) { if (n) std::memcpy(grow(n), src, n); }
    void zeros(size_t n) { b_.insert(b_.end(), n, 0); }
    void fourcc(const char tag[4]) { write(tag, 4); }
    // Patch a big- or little-endian 32-bit value written earlier (box sizes).
    void patchB32(size_t at, uint32_t v) { wz::wb32(b_.data() + at, v); }
    void patchL32(size_t at, uint32_t v) { wz::wl32(b_.data() + at, v); }

private:
    uint8_t *grow(size_t n) {
        size_t at = b_.size();
        b_.resize(at + n);
        return b_.data() + at;
    }
    std::vector<uint8_t> b_;
};

}  // namespace wz
