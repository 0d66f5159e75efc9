#include "WzP2PSDK/data/AnnexB.h"

namespace wz {

namespace {

constexpr int kH264 = 4;

// Start of the next 00 00 01 at or after `from`, or `size`.
size_t findStartCode(const uint8_t *data, size_t size, size_t from)
{
    for (size_t i = from; i + 3 <= size; ++i) {
        if (data[i + 2] > 1) {
            i += 2;  // no start code can end before i + 3
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    }
    return size;
}

bool isVcl(int type, int videoType)
{
    return videoType == kH264 ? (type >= 1 && type <= 5) : (type >= 0 && type <= 31);
}

// Whether the unit opens a new picture: a parameter set, SEI or access-unit
// delimiter, or the first slice of a picture.
bool opensAccessUnit(const uint8_t *payload, size_t size, int type, int videoType)
{
    if (videoType == kH264) {
        if (type == 6 || type == 7 || type == 8 || type == 9)
            return true;
        // first_mb_in_slice == 0 codes as a single 1 bit
        return isVcl(type, videoType) && size > 1 && (payload[1] & 0x80);
    }
    if (type == 32 || type == 33 || type == 34 || type == 35 || type == 39)
        return true;
    return isVcl(type, videoType) && size > 2 && (payload[2] & 0x80);
}

}  // namespace

std::vector<NalUnit> splitNalUnits(const uint8_t *data, size_t size, int videoType)
{
    std::vector<NalUnit> units;
    if (!data)
        return units;
    size_t sc = findStartCode(data, size, 0);
    while (sc < size) {
        const size_t next = findStartCode(data, size, sc + 3);
        NalUnit u;
        const bool longCode = sc > 0 && data[sc - 1] == 0;
        u.offset = longCode ? sc - 1 : sc;
        u.startCodeSize = longCode ? 4 : 3;
        // Trailing zeros belong to the next unit's 4-byte start code.
        size_t end = next;
        if (next < size && data[next - 1] == 0 && next - 1 > sc + 3)
            end = next - 1;
        u.size = end - u.offset;
        const size_t payload = sc + 3;
        if (videoType == kH264) {
            if (end > payload)
                u.type = data[payload] & 0x1F;
        } else if (end > payload + 1) {
            u.type = (data[payload] >> 1) & 0x3F;
        }
        units.push_back(u);
        sc = next;
    }
    return units;
}

std::vector<ByteRange> splitAccessUnits(const uint8_t *data, size_t size, int videoType)
{
    std::vector<ByteRange> aus;
    bool sawVcl = false;
    for (const NalUnit &u : splitNalUnits(data, size, videoType)) {
        const uint8_t *payload = data + u.offset + u.startCodeSize;
        const size_t payloadSize = u.size - size_t(u.startCodeSize);
        const bool opens = u.type >= 0 && opensAccessUnit(payload, payloadSize, u.type, videoType);
        if (aus.empty() || (sawVcl && opens)) {
            aus.push_back({u.offset, 0});
            sawVcl = false;
        }
        aus.back().size = u.offset + u.size - aus.back().offset;
        if (u.type >= 0 && isVcl(u.type, videoType))
            sawVcl = true;
    }
    return aus;
}

}  // namespace wz
