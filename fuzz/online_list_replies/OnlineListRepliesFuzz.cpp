// The remote playback page's reading of a camera's recording-list packet:
// any bytes, read as a reply of any length, give at most the entries they
// hold and never read past them.
#include "WZP2PForMac/onlineplayback/OnlineRecordListModel.h"
#include "WZP2PForMac/onlineplayback/OnlineRecords.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reply as its own heap block, so a read past it is caught.
    std::vector<uint8_t> reply(data, data + size);
    const auto packet = ListResp::parse(reply.data(), int(reply.size()), 0);
    if (packet) {
        if (packet->items.size() > packet->count || 12 + 24 * packet->items.size() > size)
            __builtin_trap();
        onlineVideoItemsOf(*packet, size % 2 == 0);
    }
    return 0;
}
