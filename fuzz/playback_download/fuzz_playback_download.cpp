// Bytes as the download blocks of channel 5, kept or converted into a local
// file. The first byte chooses the form (raw, MP4, AVI), the codec and the
// audio type; then each block is a kind byte, a u16 length and that many
// payload bytes (cut short at the end of the input). The file is written in
// a scratch folder in memory, removed after each input.
#include <string>
#include <vector>

#include "WzP2PSDK/control/WzPlaybackDownload.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "base/ByteStream.h"
#include "fuzz/support/QuietFfmpeg.h"
#include "fuzz/support/ScratchFolder.h"

namespace {

const fuzzsupport::QuietFfmpeg quiet;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const fuzzsupport::ScratchFolder folder;
    if (!folder.ok())
        return 0;
    WzPlaybackDownload::Options o;
    const uint8_t choice = data[0];
    o.form = (choice & 3) == 2 ? 1 : 0;
    o.raw = (choice & 3) == 1;
    o.h265 = choice & 4;
    o.audioType = (choice >> 3) & 1;
    o.dir = folder.path();
    o.file = "download";
    WzPlaybackDownload d;
    if (d.open(o) != 0)
        return 0;
    std::vector<uint8_t> block;
    size_t at = 1;
    while (at + 3 <= size) {
        const uint8_t kind = data[at];
        const size_t want = wz::rl16(data + at + 1);
        at += 3;
        const size_t n = std::min(want, size - at);
        block.assign(P2P_DOWNLOAD_HEADER_SIZE + n, 0);
        DownloadHeader h;
        h.u32DataLen = uint32_t(n);
        h.u32BlockType = kind;
        DownloadHeader_Write(h, block.data(), block.size());
        std::copy(data + at, data + at + n, block.begin() + P2P_DOWNLOAD_HEADER_SIZE);
        at += n;
        const WzDownloadStep s = d.block(block.data(), int(block.size()));
        if (s != WzDownloadStep::Progress && s != WzDownloadStep::Skipped)
            break;
    }
    d.close();
    return 0;
}
