#pragma once
// Helpers shared by the command payload records. A reply reaches a parser as
// (bytes, size); a refused command arrives with a negative size, so every
// parser looks at the size before it reads a byte, and reads only what the
// reply holds. Request payloads are built as vectors of the record's exact
// wire size; an empty vector means there is nothing to send.
#include "base/ByteStream.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace wz::records {

// Whether a reply that is not refused holds at least `need` bytes.
inline bool replyHolds(const uint8_t *data, int size, size_t need) {
    return size >= 0 && data != nullptr && size_t(size) >= need;
}

// The NUL-terminated UTF-8 text of a fixed-width field; a field without a NUL
// ends at its width. Text that is not valid UTF-8 gives a null QString.
QString readText(ByteReader &r, size_t width);

// Writes at most `maxBytes` bytes of the UTF-8 text of `text` into a field of
// `width` bytes, the rest zero. A null text writes an all-zero field.
void writeText(ByteWriter &w, const QString &text, size_t maxBytes, size_t width);

// Reads consecutive little-endian 32-bit words into the given fields.
template <class... F>
void readWords(ByteReader &r, F &...fields) {
    ((fields = static_cast<F>(r.rl32())), ...);
}

// A payload of `size` bytes that starts with the given fields as
// little-endian 32-bit words; the rest is zero.
template <class... F>
std::vector<uint8_t> wordsModel(size_t size, const F &...fields) {
    std::vector<uint8_t> out(size, 0);
    ByteWriter w(out.data(), out.size());
    (w.wl32(static_cast<uint32_t>(fields)), ...);
    return out;
}

inline float bitsToFloat(uint32_t v) {
    float f;
    static_assert(sizeof f == sizeof v);
    std::memcpy(&f, &v, sizeof f);
    return f;
}
inline uint32_t floatToBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

}  // namespace wz::records
