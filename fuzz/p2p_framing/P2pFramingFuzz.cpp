// Arbitrary channel bytes into the response, frame and download readers and
// the header parsers. The first two bytes pick the reader and the caller's
// buffer size; the rest arrives in pieces whose lengths the input also picks,
// so headers and payloads split anywhere. Buffers are exactly the size the
// reader is told, so any write past them is caught.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "tests/WzP2PSDK/p2p_api/ScriptedP2PBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t op = data[0];
    const int bufferSize = int(data[1]) * 97;  // 0 to 24735
    data += 2;
    size -= 2;

    CommandHeader c;
    FrameHeader f;
    FrameHeaderNew fn;
    DownloadHeader d;
    CommandHeader_Read(&c, data, size);
    FrameHeader_Read(&f, data, size);
    FrameHeaderNew_Read(&fn, data, size);
    DownloadHeader_Read(&d, data, size);

    auto b = std::make_shared<ScriptedP2PBackend>();
    b->idleResult = -13;  // an exhausted script is a lost session, so every read ends
    b->pieceRule = {(op & 0x10) ? 32768 : 0, -1, 0};
    // pieces: one length byte (0: a time-out with nothing), then that many bytes
    size_t at = 0;
    while (at < size) {
        size_t n = data[at++];
        if (n > size - at)
            n = size - at;
        b->deliver(op & 7, std::vector<uint8_t>(data + at, data + at + n));
        at += n;
    }
    const int backend = (op & 0x20) ? P2P_BACKEND_PPCS : P2P_BACKEND_OWN;
    WZ_P2P_SetBackend(backend, b);

    std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
    uint8_t *p = buffer.empty() ? nullptr : buffer.data();
    for (int round = 0; round < 4; ++round) {
        int r = 0;
        switch ((op >> 6) & 3) {
        case 0: {
            uint32_t cmd;
            int ext;
            uint16_t crc;
            r = WZ_P2P_Cmd_ReadResponse(backend, 1, op & 7, &cmd, p, &ext, &crc, bufferSize, 200);
            break;
        }
        case 1: r = WZ_P2P_ReadFrame(backend, 1, op & 7, p, bufferSize, 500); break;
        case 2: r = WZ_P2P_ReadFrame_New(backend, 1, op & 7, p, bufferSize, 500); break;
        default: r = WZ_P2P_ReadDownLoad(backend, 1, op & 7, p, bufferSize, 100); break;
        }
        if (r < 0 && r != P2P_ERR_NOTHING_TO_READ && r > -1000)
            break;
    }
    WZ_P2P_SetBackend(backend, nullptr);
    return 0;
}
