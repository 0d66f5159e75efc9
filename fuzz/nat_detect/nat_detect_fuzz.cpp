// Outside bytes of network detection and wake-up: a run of answers, each a
// 6-byte source (IPv4 address, port) and a 16-bit big-endian length before
// its datagram, classified one after another; and the same bytes as the UID
// text of a wake-up request.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "p2pstack/NatDetect.h"
#include "p2pstack/Packets.h"
#include "p2pstack/WakeUp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    NetInfo info;
    NatDetectState state;
    size_t pos = 0;
    while (pos + 8 <= size) {
        PktNode node;
        std::memcpy(&node.from.sin_addr.s_addr, data + pos, 4);
        std::memcpy(&node.from.sin_port, data + pos + 4, 2);
        node.from.sin_family = AF_INET;
        size_t len = size_t(data[pos + 6]) << 8 | data[pos + 7];
        pos += 8;
        if (len > size - pos) len = size - pos;
        if (len > size_t(PKT_MAX_DATAGRAM)) len = PKT_MAX_DATAGRAM;
        std::memcpy(node.data, data + pos, len);
        node.length = uint16_t(len);
        pos += len;
        if (!state.haveFirstServer) {
            state.haveFirstServer = true;
            state.firstServer = node.from;
        }
        NatDetect(&state, &info, &node);
        if (info.MyWanIP[15] != 0 || info.MyLanIP[15] != 0) __builtin_trap();  // texts stay terminated
    }

    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();  // up to the first zero byte, as a C caller would pass it
    uint8_t uid[UID_RECORD_SIZE] = {};
    uint8_t req[WAKEUP_REQUEST_SIZE];
    WakeUp_BuildRequest(req, uid, text.c_str(), int64_t(size) << 20, int64_t(size));
    if (req[71] != 0) __builtin_trap();
    char b64[64];
    WZ_Base64Encode(text.c_str(), b64, sizeof b64);
    return 0;
}
