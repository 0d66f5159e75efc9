// Outside bytes of the SDK's network services: the first byte picks the
// parser (UID list, LAN search reply, push reply head, redirect head).
#include "WzP2PSDK/p2p/UidList.h"
#include "WzP2PSDK/push/PushPackets.h"
#include "WzP2PSDK/push/WzPush.h"
#include "WzP2PSDK/tools/callbackSearch.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t which = data[0] % 4;
    const char *body = reinterpret_cast<const char *>(data + 1);
    const size_t n = size - 1;
    switch (which) {
    case 0:
        parReadData(std::string_view(body, n));
        break;
    case 1: {
        // As the receiver sees it: at most 2048 bytes, NUL-terminated.
        std::vector<char> text(std::min<size_t>(n, SEARCH_RECV_BUFFER) + 1, '\0');
        std::memcpy(text.data(), body, text.size() - 1);
        SearchInfo info;
        Search_AcceptReply(text.data(), int(text.size()), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", &info);
        break;
    }
    case 2:
        if (n >= size_t(PUSH_REPLY_HEAD))
            PushReplyHead_Read(data + 1);
        break;
    default:
        WZUPGrade_ParseRedirect(std::string(body, n));
        break;
    }
    return 0;
}
