// Bytes as a recording a crash left behind: a ".part" file and its sample
// journal, finished by the recovery that runs at start-up on every ".part"
// file of the recordings folder, and read back when it succeeds.
//
// The first byte picks how the journal is made. Odd: the journal's bytes
// come as they are (u16 length, then the bytes). Even: the journal writer
// makes it from fields of the input, so its check values hold and the
// fuzzer reaches the recovery behind them: u16 width, u16 height, a byte of
// flags (video, audio, H.265), four parameter sets (u8 length, bytes), the
// audio rate (u32), a sample count (u8) and per sample a byte (track, key,
// an offset off by that much), u16 size, u16 time stamp, u8 duration.
// The rest of the input follows the file head the writer begins with.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "WzP2PSDK/video/Mp4Journal.h"
#include "WzP2PSDK/video/Mp4WriterState.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "base/ByteStream.h"
#include "fuzz/support/ScratchFolder.h"

using namespace wzrec;

namespace {

bool writeFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The journal the writer would have kept, from the fields at `r`.
void buildJournal(const std::string &path, wz::ByteReader &r)
{
    JournalWriter j;
    const uint32_t width = r.rl16(), height = r.rl16();
    if (!j.open(path, width, height))
        return;
    const uint8_t flags = r.u8();
    JournalVideo v;
    v.codec = flags & 4 ? kCodecH265 : kCodecH264;
    for (auto &ps : v.paramSets) {
        const uint8_t n = r.u8();
        if (const uint8_t *p = r.take(n))
            ps.assign(p, p + n);
    }
    if (flags & 1)
        j.video(v);
    const JournalAudio a{r.rl32(), 0};
    if (flags & 2)
        j.audio(a);
    uint32_t offset = kMdatStart + 8, timestamp = 0;
    for (uint8_t count = r.u8(); count > 0 && r.ok(); --count) {
        const uint8_t kind = r.u8();
        JournalSample s;
        s.track = kind & 1 ? JournalTrack::Audio : JournalTrack::Video;
        s.key = kind & 2;
        s.offset = offset + (kind >> 2);
        s.size = r.rl16();
        timestamp += r.rl16();
        s.timestamp = timestamp;
        s.duration = r.u8();
        j.sample(s);
        offset = s.offset + s.size;
    }
    j.close(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 200000)
        return 0;
    const fuzzsupport::ScratchFolder folder;
    if (!folder.ok())
        return 0;
    const std::string part = folder.path() + "rec.mp4.part", journal = journalPathOf(part);
    wz::ByteReader r(data + 1, size - 1);
    if (data[0] & 1) {
        const size_t length = r.rl16();  // read before what remains is counted
        const size_t n = std::min(length, r.remaining());
        if (!writeFile(journal, r.take(n), n))
            return 0;
    } else {
        buildJournal(journal, r);
    }
    wz::ByteBuffer file;
    buildFileHead(file);
    const size_t at = std::min(r.pos(), size - 1);
    file.write(data + 1 + at, size - 1 - at);
    if (!writeFile(part, file.bytes().data(), file.size()))
        return 0;

    MP4RecoveryReport report;
    if (MP4_RecoverFile(part.c_str(), &report) != 0)
        return 0;
    MP4Reader *reader = nullptr;
    if (MP4_CreateReader(&reader, part.c_str(), 0) != 0)
        return 0;
    RecFrameInfo f;
    for (int i = 0; i < 1000 && MP4_ReadFrame(reader, &f) == 0; ++i) {
    }
    MP4_DestroyReader(reader);
    return 0;
}
