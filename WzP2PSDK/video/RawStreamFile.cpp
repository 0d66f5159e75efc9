// Raw-stream recordings: header, frame records, and the key-frame index
// that the last 200016 bytes of the file hold.
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "WzP2PSDK/video/RecFileIo.h"
#include "WzP2PSDK/video/RecIndex.h"
#include "WzP2PSDK/video/RecLog.h"
#include "WzP2PSDK/video/wz_rec_264.h"
#include "base/ByteStream.h"

using namespace wzrec;

// Reader state shared by the read, seek and percent calls, which take `lock`; `index` is loaded
// from the file tail once, at creation.
struct H264Reader {
    FILE *file = nullptr;
    uint32_t duration = 0;  // s
    std::mutex lock;
    H264FileHeader header;
    std::vector<KeyIndexEntry> index;
    FrameBuffer buffer;
    // The count of leading index entries with a nonzero offset, and the only part of `index` that
    // the seeks search.
    int entries = 0;
    int flag = 0;
    uint64_t fileSize = 0;
};

// Writer state: `pos` is the start offset for both new index entries and the rollback after a
// failed write.
struct H264Writer {
    FILE *file = nullptr;
    std::string path;
    std::mutex lock;
    H264FileHeader header;
    std::vector<KeyIndexEntry> index;
    int entries = 0;
    // The file offset just past the last whole record, which starts at 16, after the header.
    uint32_t pos = 0;
    bool haveFirstVideo = false;
    uint32_t firstVideoTs = 0;
    // The largest video time since the first video frame.
    uint32_t duration = 0;  // ms
};

namespace {

constexpr size_t kMaxWriterPath = 263;
// Free bytes left in front of each payload when H264_ReadFrame is called with flag 0.
constexpr size_t kPayloadRoom = 16;

// The header is four little-endian u32 fields: magic, width, height and audio type.
H264FileHeader parseHeader(const uint8_t *b) {
    return {wz::rl32(b), wz::rl32(b + 4), wz::rl32(b + 8), wz::rl32(b + 12)};
}

// Reads the index head at the tail; false without "KQFI".
bool readIndexHead(FILE *f, uint64_t fileSize, uint32_t &durationMs) {
    // The head is the first 16 bytes of the 200016-byte tail. In a 1,000,000-byte file it is read
    // at 799984. On success the stream sits at the first index entry, where readIndex continues.
    uint8_t head[16];
    if (fseeko(f, off_t(fileSize - kRawTailBytes), SEEK_SET) != 0 || std::fread(head, 1, 16, f) != 16 ||
        wz::rl32(head) != kRawIndexMagic)
        return false;
    durationMs = wz::rl32(head + 8);
    return true;
}

// Reads the index behind its head. Returns the head's duration in ms (0
// without an index).
uint32_t readIndex(FILE *f, uint64_t fileSize, std::vector<KeyIndexEntry> &index) {
    uint32_t duration = 0;
    if (!readIndexHead(f, fileSize, duration)) return 0;
    // 200000 bytes hold 25000 entries of 8 bytes each, {offset, time}.
    std::vector<uint8_t> raw(kRawIndexBytes);
    if (std::fread(raw.data(), 1, raw.size(), f) != raw.size()) return 0;
    // The index is filled only after the whole table has been read. On any earlier failure it
    // stays empty, which leaves the reader with no entries.
    index.resize(kKeyIndexEntries);
    for (int i = 0; i < kKeyIndexEntries; ++i) {
        index[size_t(i)] = {wz::rl32(&raw[size_t(i) * 8]), wz::rl32(&raw[size_t(i) * 8 + 4])};
    }
    return duration;
}

// The stream is left open on failure for the caller to close. On success it sits at end of file,
// because fileSizeOf seeks there.
int openFile(const char *path, FILE *&f, uint64_t &size, H264FileHeader &header) {
    f = std::fopen(path, "rb");
    if (!f) return kRawErrOpen;
    uint8_t b[16];
    if (std::fread(b, 1, 16, f) != 16) return kRawErrShort;
    header = parseHeader(b);
    // A file shorter than the 200016-byte tail cannot hold an index, so it is refused.
    if (!fileSizeOf(f, size) || size < kRawTailBytes) return kRawErrShort;
    return 0;
}

}  // namespace

// Uses its own stream, which is closed on every path once it has been opened.
int H264_Get_Stream_Info(const char *path, uint32_t *width, uint32_t *height, uint32_t *duration, void *,
                         uint32_t *audioType, uint32_t *codec) {
    if (!path) return kRawErrArg;
    FILE *f = std::fopen(path, "rb");
    if (!f) return kRawErrOpen;
    uint8_t b[16];
    uint64_t size = 0;
    int rc = 0;
    if (std::fread(b, 1, 16, f) != 16) {
        rc = kRawErrShort;
    } else {
        // the header's fields are handed out even when the file is too short
        const H264FileHeader h = parseHeader(b);
        if (width) *width = h.width;
        if (height) *height = h.height;
        if (audioType) *audioType = h.audioType;
        // Codec 4 for the "KQVS" magic, 5 for any other value.
        if (codec) *codec = h.magic == kRawMagicH264 ? 4 : 5;
        if (!fileSizeOf(f, size) || size < kRawTailBytes) {
            rc = kRawErrShort;
        } else if (duration) {
            // The duration is reported in whole seconds, so 90500 ms gives 90. It is 0 when the
            // tail has no "KQFI" head.
            uint32_t ms = 0;
            *duration = readIndexHead(f, size, ms) ? ms / 1000 : 0;
        }
    }
    std::fclose(f);
    if (rc) WZ_REC_LOG1("", rc);
    return rc;
}

// On any failure after allocation, the stream is closed and the reader freed, leaving *handle
// null.
int H264_CreateReader(H264Reader **handle, const char *path, int flag) {
    if (!handle || !path) return kRawErrArg;
    *handle = nullptr;
    H264Reader *r = new (std::nothrow) H264Reader;
    if (!r) return kRawErrNoMem;
    r->flag = flag;
    int rc = openFile(path, r->file, r->fileSize, r->header);
    if (rc == 0) {
        try {
            if (!r->buffer.reserve(ReaderBufferSize(r->header.width))) rc = kRawErrNoMem;
            // readIndex returns milliseconds, which are stored here as seconds. A file without an
            // index gives 0 and an empty index.
            r->duration = readIndex(r->file, r->fileSize, r->index) / 1000;
        } catch (const std::bad_alloc &) {
            rc = kRawErrNoMem;
        }
    }
    // The writer appends entries in order and its offsets are at least 16, so the first zero
    // offset marks the end of the used entries.
    if (rc == 0) {
        while (r->entries < int(r->index.size()) && r->index[size_t(r->entries)].offset != 0) ++r->entries;
        // Back to the first record after the header, since openFile and readIndex left the stream
        // at the tail.
        if (fseeko(r->file, 16, SEEK_SET) != 0) rc = kRawErrShort;
    }
    if (rc != 0) {
        WZ_REC_LOG1("", rc);
        if (r->file) std::fclose(r->file);
        delete r;
        return rc;
    }
    *handle = r;
    return 0;
}

// Reads the record at the current position: a 16-byte head {type, length, timestamp, key} and then
// the payload. It grows the buffer when the record needs more room.
int H264_ReadFrame(H264Reader *r, RecFrameInfo *info, int flag) {
    if (!r || !info) return -1;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return -1;
    uint8_t head[16];
    if (std::fread(head, 1, 16, r->file) != 16) return -1;
    const uint32_t length = wz::rl32(head + 4);
    const size_t room = flag == 0 ? kPayloadRoom : 0;
    // Fails for a record whose room plus length exceeds 32 MiB. The stream is then left just past
    // the record head.
    if (!r->buffer.reserve(room + length)) {
        WZ_REC_LOG1("", length);
        return -1;
    }
    if (std::fread(r->buffer.data() + room, 1, length, r->file) != length) return -1;
    info->timestamp = wz::rl32(head + 8);
    info->data = r->buffer.data() + room;
    info->length = length;
    info->type = wz::rl32(head);
    info->key = wz::rl32(head + 12);
    return 0;
}

int H264_SeekFrame(H264Reader *r, int seconds) {
    if (!r) return -1;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return -1;
    // Seconds of 0 or less seek to time 0. A value of 12 becomes 12000 ms.
    const int64_t target = seconds > 0 ? int64_t(seconds) * 1000 : 0;
    const int i = seekEntry(r->index, r->entries, target);
    if (i < 0) {
        WZ_REC_LOG("no key-frame index");
        return -1;
    }
    // The stream is positioned at the record head of the chosen key frame, so the next
    // H264_ReadFrame returns it.
    return fseeko(r->file, off_t(r->index[size_t(i)].offset), SEEK_SET) == 0 ? 0 : -1;
}

int H264_FindIFrame(H264Reader *r, uint32_t ms) {
    if (!r) return -1;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return -1;
    // Linear scan for the first time strictly after `ms`. With entry times 0, 5000 and 10000, a
    // call with ms 5000 picks entry 2.
    for (int i = 0; i < r->entries; ++i) {
        if (r->index[size_t(i)].time > ms)
            return fseeko(r->file, off_t(r->index[size_t(i)].offset), SEEK_SET) == 0 ? 0 : -1;
    }
    return -1;
}

int H264_GetReadPercent(H264Reader *r) {
    if (!r) return -1;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file || r->fileSize == 0) return -1;
    const off_t at = ftello(r->file);
    // The percentage counts the tail in the file size. A position of 500000 in a 1,200,016-byte
    // file gives 41.
    return at < 0 ? -1 : int(uint64_t(at) * 100 / r->fileSize);
}

int H264_GetFileHeader(H264Reader *r, H264FileHeader *header) {
    if (!r || !header) return kRawErrArg;
    *header = r->header;
    return 0;
}

// A null reader returns -1.
int H264_DestroyReader(H264Reader *r, int) { return destroyReader(r, -1); }

// Only records the path and makes a 25000-entry index. The file is created by H264_BeginWriting.
int H264_CreateWriter(H264Writer **handle, const char *path, int) {
    if (!handle || !path || std::strlen(path) > kMaxWriterPath) return kRawErrArg;
    *handle = nullptr;
    H264Writer *w = new (std::nothrow) H264Writer;
    if (!w) return kRawErrNoMem;
    try {
        w->path = path;
        w->index.resize(kKeyIndexEntries);
    } catch (const std::bad_alloc &) {
        delete w;
        return kRawErrNoMem;
    }
    *handle = w;
    return 0;
}

int H264_SetVAStreamParams(H264Writer *w, const H264FileHeader *header) {
    if (!w || !header) return kRawErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    // Refused while a file is open, because its header has already been written.
    if (w->file) return kRawErrArg;
    w->header = *header;
    return 0;
}

int H264_BeginWriting(H264Writer *w) {
    if (!w) return kRawErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (w->file) return kRawErrArg;
    // "wb+" truncates any existing file. The state below is reset, so one writer can record
    // several files in turn.
    if (w->path.empty() || !(w->file = std::fopen(w->path.c_str(), "wb+"))) return kRawErrOpen;
    uint8_t b[16];
    wz::wl32(b, w->header.magic);
    wz::wl32(b + 4, w->header.width);
    wz::wl32(b + 8, w->header.height);
    wz::wl32(b + 12, w->header.audioType);
    // On failure the file is closed and `file` is null again, so H264_BeginWriting can be retried.
    if (!writeHeaderOrClose(w->file, b, 16)) return kRawErrWrite;
    std::fill(w->index.begin(), w->index.end(), KeyIndexEntry{});
    w->entries = 0;
    w->haveFirstVideo = false;
    w->firstVideoTs = w->duration = 0;
    w->pos = 16;
    return 0;
}

// `data` is written exactly as given. Timestamp, type and key come from the arguments, not from
// the record's own head.
int H264_WriteFrame(H264Writer *w, const uint8_t *data, int length, uint32_t timestamp, uint32_t type,
                    uint32_t key) {
    if (!w || !data || length < 16) return kRawErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (!w->file) return kRawErrArg;
    const bool video = type == kRecFrameVideo;
    bool ok = writeAll(w->file, data, size_t(length));
    // Video records are flushed, so a failed flush is caught here and the record is rolled back.
    if (video && std::fflush(w->file) != 0) ok = false;
    if (!ok) {
        // Returns to the end of the last whole record, so the next write replaces the broken one.
        rewindToRecordEnd(w->file, w->pos);
        return kRawErrWrite;
    }
    if (video) {
        if (!w->haveFirstVideo) {
            w->haveFirstVideo = true;
            w->firstVideoTs = timestamp;
        }
        // a stamp before the first counts as the start, never as a huge time
        const uint32_t since = timestamp >= w->firstVideoTs ? timestamp - w->firstVideoTs : 0;
        // Keeping the maximum lets an earlier stamp never shrink the duration. A first stamp of
        // 1000 and a later one of 61000 give 60000.
        if (since > w->duration) w->duration = since;
        // The entry takes `pos` before it advances, so it holds the start of this record. Key
        // frames after the 25000th are not indexed.
        if (key == 1 && w->entries < kKeyIndexEntries) w->index[size_t(w->entries++)] = {w->pos, since};
    }
    w->pos += uint32_t(length);
    return 0;
}

// Writes {"KQFI", 200000, duration ms, 0}. It must come right before H264_EndWriting, so that the
// head begins exactly 200016 bytes from the end, where readers look.
int H264_WriteIndexHead(H264Writer *w) {
    if (!w) return kRawErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (!w->file) return kRawErrArg;
    uint8_t b[16] = {};
    wz::wl32(b, kRawIndexMagic);
    wz::wl32(b + 4, kRawIndexBytes);
    wz::wl32(b + 8, w->duration);
    if (!writeAll(w->file, b, 16)) return kRawErrWrite;
    w->pos += 16;
    return 0;
}

int H264_EndWriting(H264Writer *w) {
    if (!w) return kRawErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (!w->file) return kRawErrArg;
    // All 25000 entries are written. Unused ones stay zero, which ends the reader's count.
    std::vector<uint8_t> raw(kRawIndexBytes);
    for (int i = 0; i < kKeyIndexEntries; ++i) {
        wz::wl32(&raw[size_t(i) * 8], w->index[size_t(i)].offset);
        wz::wl32(&raw[size_t(i) * 8 + 4], w->index[size_t(i)].time);
    }
    int rc = writeAll(w->file, raw.data(), raw.size()) && std::fflush(w->file) == 0 ? 0 : kRawErrWrite;
    // `file` is closed and cleared even after a write error, so a later begin can start afresh.
    if (std::fclose(w->file) != 0) rc = kRawErrWrite;
    w->file = nullptr;
    return rc;
}

uint32_t H264_GetWritePos(H264Writer *w) { return writerPos(w); }

// Calls H264_EndWriting first if a file is still open, which writes the index but no index head.
int H264_DestroyWriter(H264Writer *w) { return destroyWriter(w, kRawErrArg, H264_EndWriting); }
