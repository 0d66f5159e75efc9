#pragma once
// The player's queued records: a 16-byte little-endian frame header (type,
// payload length, time stamp in ms, key flag) and the payload, and the NAL
// checks the read loops use to hold parameter sets for the picture after them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "WzP2PSDK/video/RecFrameInfo.h"
#include "base/ByteStream.h"

namespace wzplayer::records {

constexpr size_t kFrameHeaderSize = 16;
constexpr size_t kAudioPrefix = 4;  // in front of every camera audio frame

struct FrameHeaderFields {
    uint32_t type = 0, length = 0, timestamp = 0, key = 0;
};

inline void writeFrameHeader(uint8_t *p, uint32_t type, uint32_t length, uint32_t ts, uint32_t key)
{
    wz::wl32(p, type);
    wz::wl32(p + 4, length);
    wz::wl32(p + 8, ts);
    wz::wl32(p + 12, key);
}

inline FrameHeaderFields readFrameHeader(const uint8_t *p)
{
    return {wz::rl32(p), wz::rl32(p + 4), wz::rl32(p + 8), wz::rl32(p + 12)};
}

// Calls f(nalType) for each NAL unit of an Annex-B buffer (3- or 4-byte
// start codes); stops when f returns false.
template <typename F>
void forEachNalType(const uint8_t *p, size_t n, int codec, F f)
{
    for (size_t i = 0; i + 3 < n; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) continue;
        const uint8_t b = p[i + 3];
        const int type = codec == 5 ? (b >> 1) & 0x3F : b & 0x1F;
        if (!f(type)) return;
        i += 3;
    }
}

inline bool isPictureNal(int type, int codec) { return codec == 5 ? type < 32 : type >= 1 && type <= 5; }

inline bool isParameterSetNal(int type, int codec, bool key)
{
    if (codec == 5) return key && (type == 32 || type == 33 || type == 34 || type == 39);
    return type == 6 || type == 7 || type == 8;
}

// A frame that starts with parameter sets (or SEI).
inline bool startsWithParameterSets(const uint8_t *p, size_t n, int codec, bool key = true)
{
    bool sets = false;
    forEachNalType(p, n, codec, [&](int type) {
        sets = isParameterSetNal(type, codec, key);
        return false;
    });
    return sets;
}

// A frame of parameter sets alone, held until the picture that follows:
// a frame that starts with them but carries its picture too is whole.
inline bool isParameterSetsOnly(const uint8_t *p, size_t n, int codec, bool key)
{
    if (!startsWithParameterSets(p, n, codec, key)) return false;
    bool picture = false;
    forEachNalType(p, n, codec, [&](int type) {
        picture = isPictureNal(type, codec);
        return !picture;
    });
    return !picture;
}

}  // namespace wzplayer::records
