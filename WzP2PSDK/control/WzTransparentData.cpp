/*
 * Parses one fragment header, appends its data to the fixed buffer, and returns 1, 0 or -1 by
 * kind.
 */
#include "WzP2PSDK/control/WzTransparentData.h"

#include <algorithm>
#include <cstring>

#include "base/ByteStream.h"

int WzTransparentData::add(const uint8_t *payload, int size, Fragment *fragment)
{
    if (!payload || size < kHeader)
        return -1;
    Fragment f;
    f.kind = wz::rl32(payload);
    f.length = wz::rl16(payload + 4);
    f.field = wz::rl16(payload + 6);
    if (f.kind == kMore || f.kind == kLast) {
        // For example, with 4990 bytes held and a claimed length of 100, only 10 bytes are taken;
        // the rest is dropped without error.
        f.taken = std::min({f.length, size - kHeader, kSize - TransparentRecvlen});
        std::memcpy(bytTransparentRecv.data() + TransparentRecvlen, payload + kHeader, size_t(f.taken));
        TransparentRecvlen += f.taken;
    }
    if (fragment)
        *fragment = f;
    if (f.kind == kLast)
        return 1;
    return f.kind == kMore ? 0 : -1;
}
