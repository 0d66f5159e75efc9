// Camera reply bytes into the session's own parsers: transparent fragments
// (the input cut into replies at the lengths its first bytes give), the
// device information record and the UID prefix. Each reply buffer is exactly
// its size, so a read past it is caught.
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzDeviceInfo.h"
#include "WzP2PSDK/control/WzTransparentData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t inputSize)
{
    if (inputSize > 20000)
        return 0;
    WzTransparentData assembler;
    size_t at = 0;
    while (at + 2 <= inputSize) {
        const size_t n = std::min<size_t>((size_t(input[at]) << 8 | input[at + 1]) % 6000, inputSize - at - 2);
        std::vector<uint8_t> reply(input + at + 2, input + at + 2 + n);
        at += 2 + n;
        if (assembler.add(reply.empty() ? nullptr : reply.data(), int(reply.size())) == 1) {
            if (assembler.length() < 0 || assembler.length() > WzTransparentData::kSize)
                __builtin_trap();
            assembler.reset();
        }
    }

    std::vector<uint8_t> record(DeviceInfoRecord::kSize, 0);
    std::memcpy(record.data(), input, std::min(inputSize, record.size()));
    WzDeviceInfo info(record.data());
    (void)info.isLimitMaxBitRate();

    (void)WzCamera::uidPrefix(QString::fromUtf8(reinterpret_cast<const char *>(input), qsizetype(inputSize)));
    return 0;
}
