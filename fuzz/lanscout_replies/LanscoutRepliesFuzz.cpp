// Outside bytes of the LAN set-up tool: the first byte picks the reader (a
// search reply in each mode, the timed search's value reads, a set-up
// answer). Each sees the datagram as its receiver does: at most 2048 bytes,
// NUL-terminated.
#include "LanscoutSDK/sendBrocast/SetupCommand.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/QuietOutput.h"

namespace {

// The reply parser prints every value it refuses.
const fuzzsupport::QuietOutput quiet;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t which = data[0] % 3;
    std::vector<char> text(std::min<size_t>(size - 1, VNS_RECV_BUFFER) + 1, '\0');
    std::memcpy(text.data(), data + 1, text.size() - 1);
    const int length = int(text.size());
    const char *id = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
    switch (which) {
    case 0: {
        lanscout::search_info info;
        for (int mode : {0, 1, 2})
            lanscout::Search_AcceptReply(text.data(), length, id, mode, &info);
        break;
    }
    case 1: {
        char field[20];
        int32_t n;
        lanscout::ParseData_quiet(text.data(), length, "IP=", 1, field, sizeof field);
        lanscout::ParseData_quiet(text.data(), length, "Http-Port=", 0, &n, sizeof n);
        break;
    }
    default: {
        std::string clientId;
        bool success = false;
        lanscout::parseSetAnswer(text.data(), text.size() - 1, &clientId, &success);
        break;
    }
    }
    return 0;
}
