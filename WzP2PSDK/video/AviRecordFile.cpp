// AVI recordings as the cameras lay them out: fixed header positions, the
// chunks in the movi list, the idx1 index behind it.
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
#include "WzP2PSDK/video/wz_rec_avi.h"
#include "base/ByteStream.h"

using namespace wzrec;

namespace {

// Offset of avih's microseconds-per-frame field, traced through buildHeader: twelve bytes of RIFF
// header, twelve of the hdrl LIST header and eight of the avih chunk header end at 32.
constexpr uint32_t kMainHeaderAt = 32;
// The video strh rate: the video strh data begins at 108, and rate follows type, handler, flags,
// priority, language, initial frames and scale, 24 bytes in.
constexpr uint32_t kVideoRateAt = 132;
// avih's total-frames field, 16 bytes into the avih data at 32.
constexpr uint32_t kTotalFramesAt = 48;
// The video strh length, right after its start field at 136.
constexpr uint32_t kVideoLengthAt = 140;
// The audio strh length: that strh's data starts at 232 and its length sits 32 bytes in, as the
// video one does (140 less 108).
constexpr uint32_t kAudioLengthAt = 264;
// The movi LIST header: the header buildHeader writes runs 314 bytes up to it, and its size field
// at 318 counts from the "movi" tag at 322.
constexpr uint32_t kMoviAt = 314;
// The first chunk, after the 12-byte movi LIST header; it is also the whole header's length, so a
// writer's pos and a reader's start agree.
constexpr uint32_t kFirstChunkAt = 326;
// idx1 entries the writer keeps; chunks past this count are still written, only not indexed.
constexpr uint32_t kMaxIdx1Entries = 350000;
constexpr size_t kMaxWriterPath = 259;
constexpr size_t kPayloadRoom = 16;
// Every audio chunk moves the audio clock by this much, whatever its size.
constexpr uint32_t kAudioBlockMs = 20;

// A four-character code as the little-endian 32-bit value read from a file.
uint32_t tag(const char *t) { return wz::rl32(reinterpret_cast<const uint8_t *>(t)); }

// What the fixed header positions hold.
struct AviInfo {
    uint32_t usPerFrame = 0, totalFrames = 0, width = 0, height = 0;
    uint32_t frameRate = 0;
    uint32_t duration = 0;  // s
    bool h265 = false, g726 = false;
};

// Reads the headers up to the audio stream header; every step stores what
// it learnt before the next one can fail.
int readHeaders(FILE *f, AviInfo &info, uint32_t *width, uint32_t *height, uint32_t *duration,
                uint32_t *frameRate, uint32_t *audioCodec, uint32_t *videoCodec) {
    uint8_t b[64];
    // The first 32 bytes end at the avih size field; the 56 after are avih's data: period at 0,
    // total frames at 16, width at 32, height at 36.
    if (std::fread(b, 1, 32, f) != 32 || std::fread(b, 1, 56, f) != 56) return kAviErrHeader;
    info.usPerFrame = wz::rl32(b);
    info.totalFrames = wz::rl32(b + 16);
    info.width = wz::rl32(b + 32);
    info.height = wz::rl32(b + 36);
    if (info.usPerFrame == 0) return kAviErrHeader;
    // 40000 µs per frame gives 25 frames a second, and 7500 frames at 25 give a duration of 300 s.
    info.frameRate = 1000000 / info.usPerFrame;
    if (info.frameRate == 0) return kAviErrHeader;  // slower than a frame a second: no usable timing
    info.duration = info.totalFrames / info.frameRate;
    if (width) *width = info.width;
    if (height) *height = info.height;
    if (frameRate) *frameRate = info.frameRate;
    if (duration) *duration = info.duration;

    // 20 bytes reach through the video strh size, which must be 56; in the strh data the handler
    // code sits 4 bytes in, after "vids".
    if (std::fread(b, 1, 20, f) != 20 || wz::rl32(b + 16) != 56 || std::fread(b, 1, 56, f) != 56)
        return kAviErrHeader;
    const uint32_t vh = wz::rl32(b + 4);
    if (vh == tag("x264")) info.h265 = false;
    else if (vh == tag("x265")) info.h265 = true;
    else return kAviErrArg;
    // 5 for x265 and 0 for x264; any other handler fails with kAviErrArg after the size outputs
    // are already set.
    if (videoCodec) *videoCodec = info.h265 ? 5 : 0;

    // 64 bytes step over the video strf chunk (8 + 40) and the audio LIST and strh tags, leaving
    // the audio strh size to check.
    if (std::fread(b, 1, 64, f) != 64 || std::fread(b, 1, 4, f) != 4 || wz::rl32(b) != 56 ||
        std::fread(b, 1, 56, f) != 56)
        return kAviErrHeader;
    const uint32_t ah = wz::rl32(b + 4);
    if (ah == tag("g726")) info.g726 = true;
    else if (ah == tag("g711")) info.g726 = false;
    else return kAviErrArg;
    if (audioCodec) *audioCodec = info.g726 ? 1 : 0;
    return 0;
}

// Looks at the byte after a four-byte start code: for H.264 a payload is key when its NAL type
// (the low five bits) is 7, a sequence parameter set; for H.265 the type is bits one to six of
// that byte, checked against the listed values.
bool isKeyPayload(bool h265, const uint8_t *p, uint32_t n) {
    if (n < 5) return false;
    const uint8_t b = p[4];
    if (h265) {
        const int t = b >> 1;
        return t == 19 || t == 32 || t == 33 || t == 34 || t == 39;
    }
    return (b & 0x1F) == 7;
}

}  // namespace

// framePeriod is the paced ms per frame; videoTime and audioTime are running clocks moved per
// chunk read; index has kKeyIndexEntries slots, of which entries are filled; buffer is reused for
// every frame read.
struct AVIReader {
    FILE *file = nullptr;
    uint32_t framePeriod = 0;  // ms
    uint32_t duration = 0;     // ms once the index is read
    uint32_t videoTime = 0, audioTime = 0;
    bool indexLoaded = false;
    std::mutex lock;
    uint32_t hours = 0, minutes = 0, seconds = 0;
    AviInfo info;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint16_t blockAlign = 0, bitsPerSample = 0;
    std::vector<KeyIndexEntry> index;
    FrameBuffer buffer;
    int entries = 0;
    int flag = 0;
    uint64_t fileSize = 0;
};

struct AVIWriter {
    FILE *file = nullptr;
    std::string path;
    std::mutex lock;
    uint16_t videoCodec = 0, frameRate = 25;
    uint32_t width = 704, height = 576;
    uint16_t audioCodec = 1, channels = 1;
    uint32_t samplesPerSec = 8000, bytesPerSec = 2000;
    uint16_t blockAlign = 1, bitsPerSample = 2;
    wz::ByteBuffer idx1;
    uint32_t idx1Entries = 0;
    uint32_t audioBytes = 0, videoChunks = 0;
    bool haveFirstVideo = false;
    uint32_t firstVideoTs = 0, lastVideoTs = 0;
    uint32_t pos = 0;
};

namespace {

// Reads idx1: every "00dc" entry gets the time counter x period; key
// entries over 120 bytes go into the key-frame index; the counter moves
// only for chunks over 23 bytes (the cameras' empty frames do not count).
void loadIndex(AVIReader *r, uint32_t moviSize) {
    // movi's size counts from the "movi" tag at 322, so idx1 starts at 322 + moviSize, which is
    // kFirstChunkAt + moviSize - 4.
    if (fseeko(r->file, off_t(kFirstChunkAt) + off_t(moviSize) - 4, SEEK_SET) != 0) return;
    uint8_t head[8];
    if (std::fread(head, 1, 8, r->file) != 8 || wz::rl32(head) != tag("idx1")) return;
    // 16 bytes per entry: id, flags, offset and size.
    uint64_t count = wz::rl32(head + 4) / 16;
    const uint32_t video = tag("00dc");
    uint32_t counter = 0;
    bool any = false;
    uint32_t last = 0;
    uint8_t block[16 * 256];
    // Read 256 entries at a time; a short read keeps what was indexed so far.
    while (count > 0) {
        const size_t n = count < 256 ? size_t(count) : 256;
        if (std::fread(block, 16, n, r->file) != n) break;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t *e = block + 16 * i;
            if (wz::rl32(e) != video) continue;
            // The time is taken before the counter moves, so the first video entry gets 0 and,
            // with a 45 ms period, later counted ones get 45, 90 and so on; a small chunk shares
            // the time of the next counted one.
            const uint32_t time = counter * r->framePeriod;
            const uint32_t size = wz::rl32(e + 12);
            // Flag 0x10 marks a key chunk; the stored offset is used as an absolute file position
            // by the seeks, the same kind AVI_WriteFrame records.
            if (wz::rl32(e + 4) == 0x10 && size > 120 && r->entries < kKeyIndexEntries)
                r->index[size_t(r->entries++)] = {wz::rl32(e + 8), time};
            if (size > 23) ++counter;
            last = time;
            any = true;
        }
        count -= n;
    }
    // The duration becomes the last video entry's time; with no video entry the header's stays.
    if (any) r->duration = last;
}

// 3725000 ms splits into 1 h, 2 min and 5 s.
void splitDuration(AVIReader *r) {
    r->hours = r->duration / 3600000;
    r->minutes = r->duration / 60000 % 60;
    r->seconds = r->duration / 1000 % 60;
}

int openReader(AVIReader *r, const char *path) {
    r->file = std::fopen(path, "rb");
    if (!r->file) return kAviErrOpen;
    if (int rc = readHeaders(r->file, r->info, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return rc;
    const uint32_t f = r->info.frameRate;
    // the cameras' players pace at three frames a second less than the header says
    r->framePeriod = f > 3 ? 1000 / (f - 3) : f == 3 ? 1000 : 1000 / f;
    // The audio strf's 8-byte header and its 18-byte format: channels at 10, sample rate at 12,
    // block align at 20, bits at 22.
    uint8_t b[26];
    if (std::fread(b, 1, 26, r->file) != 26) return kAviErrHeader;
    r->channels = wz::rl16(b + 10);
    r->samplesPerSec = wz::rl32(b + 12);
    r->blockAlign = wz::rl16(b + 20);
    r->bitsPerSample = wz::rl16(b + 22);
    if (!r->buffer.reserve(ReaderBufferSize(r->info.width))) return kAviErrNoMem;
    // Fixed slots for the key-frame index; a failed allocation is caught by the caller as
    // kAviErrNoMem.
    r->index.resize(kKeyIndexEntries);
    uint8_t movi[12];
    // After these 12 bytes the file stands at 326, the first chunk.
    if (std::fread(movi, 1, 12, r->file) != 12) return kAviErrHeader;
    // in ms like the index times, so that seeks compare like with like
    r->duration = uint32_t(uint64_t(r->info.totalFrames) * 1000 / f);
    // Set even when idx1 is absent or moviSize is 0, so seeks then go by the header's duration and
    // whatever entries exist.
    r->indexLoaded = true;
    const uint32_t moviSize = wz::rl32(movi + 4);
    if (moviSize != 0) loadIndex(r, moviSize);
    splitDuration(r);
    // loadIndex moved the position, so the reader goes back to the first chunk.
    return fseeko(r->file, kFirstChunkAt, SEEK_SET) == 0 ? 0 : kAviErrHeader;
}

bool patch32(FILE *f, uint32_t at, uint32_t v) {
    uint8_t b[4];
    wz::wl32(b, v);
    return fseeko(f, at, SEEK_SET) == 0 && writeAll(f, b, 4);
}

// Lays out the 326-byte header whose fixed offsets the constants above name; a videoCodec of 1
// writes x265 and H265 and an audioCodec of 1 writes g726, any other value x264 or g711; counts
// and sizes left at 0 are patched by AVI_EndWriting.
void buildHeader(const AVIWriter *w, wz::ByteBuffer &b) {
    const uint32_t rate = w->frameRate;
    const bool h265 = w->videoCodec == 1, g726 = w->audioCodec == 1;
    b.fourcc("RIFF");
    b.wl32(0);
    b.fourcc("AVI ");
    b.fourcc("LIST");
    b.wl32(294);
    b.fourcc("hdrl");
    b.fourcc("avih");
    b.wl32(56);
    // The frame rate is never 0 here: AVI_BeginWriting turns 0 into 25 first.
    b.wl32(1000000 / rate);
    b.wl32(0x40000000);
    b.wl32(0);
    b.wl32(0x130);  // has index, must use index, interleaved
    b.wl32(0);      // total frames
    b.wl32(0);
    b.wl32(2);
    b.wl32(0x40000000);
    b.wl32(w->width);
    b.wl32(w->height);
    b.zeros(16);

    b.fourcc("LIST");
    b.wl32(116);
    b.fourcc("strl");
    b.fourcc("strh");
    b.wl32(56);
    b.fourcc("vids");
    b.fourcc(h265 ? "x265" : "x264");
    b.wl32(0);
    b.wl16(0);
    b.wl16(0);
    b.wl32(0);
    b.wl32(1);     // scale
    b.wl32(rate);  // rate
    b.wl32(0);
    b.wl32(0);  // length
    b.wl32(0);
    b.wl32(10000);
    b.wl32(0);
    b.wl16(0);
    b.wl16(0);
    b.wl16(uint16_t(w->width));
    b.wl16(uint16_t(w->height));
    b.fourcc("strf");
    b.wl32(40);
    b.wl32(40);
    b.wl32(w->width);
    b.wl32(w->height);
    b.wl16(1);
    b.wl16(24);
    b.fourcc(h265 ? "H265" : "H264");
    b.wl32(w->width * w->height * 4);
    b.zeros(16);

    b.fourcc("LIST");
    b.wl32(94);
    b.fourcc("strl");
    b.fourcc("strh");
    b.wl32(56);
    b.fourcc("auds");
    b.fourcc(g726 ? "g726" : "g711");
    b.wl32(0);
    b.wl16(0);
    b.wl16(0);
    b.wl32(0);
    b.wl32(g726 ? 4 : 1);
    b.wl32(w->samplesPerSec);
    b.wl32(0);
    b.wl32(0);  // length: audio bytes
    b.wl32(0);
    b.wl32(10000);
    b.wl32(1);
    b.zeros(8);
    b.fourcc("strf");
    b.wl32(18);
    b.wl16(g726 ? 0x45 : 6);
    b.wl16(w->channels);
    b.wl32(w->samplesPerSec);
    b.wl32(w->bytesPerSec);
    b.wl16(w->blockAlign);
    b.wl16(w->bitsPerSample);
    b.wl16(18);

    b.fourcc("LIST");
    // The movi size, patched by AVI_EndWriting.
    b.wl32(0);
    b.fourcc("movi");
}

}  // namespace

// Any output pointer may be null; on failure the outputs set before the failing step keep their
// values, and the file is closed either way.
int AVI_Get_Stream_Info(const char *path, uint32_t *width, uint32_t *height, uint32_t *duration,
                        uint32_t *frameRate, uint32_t *audioCodec, uint32_t *videoCodec) {
    if (!path) return kAviErrArg;
    FILE *f = std::fopen(path, "rb");
    if (!f) return kAviErrOpen;
    AviInfo info;
    const int rc = readHeaders(f, info, width, height, duration, frameRate, audioCodec, videoCodec);
    std::fclose(f);
    if (rc) WZ_REC_LOG1("", rc);
    return rc;
}

// On any failure the file is closed, the reader freed and *handle left null; flag is only stored.
int AVI_CreateReader_Ext(AVIReader **handle, const char *path, int flag) {
    if (!handle || !path) return kAviErrArg;
    *handle = nullptr;
    AVIReader *r = new (std::nothrow) AVIReader;
    if (!r) return kAviErrNoMem;
    r->flag = flag;
    int rc;
    {
        std::lock_guard<std::mutex> g(r->lock);
        try {
            rc = openReader(r, path);
        } catch (const std::bad_alloc &) {
            rc = kAviErrNoMem;
        }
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

// Reads the next chunk in file order; any id other than 01wb or 00dc, such as the idx1 tag after
// movi, ends with kAviErrRead, which is how the end of data shows.
int AVI_ReadFrame(AVIReader *r, AviFrameInfo *info, int flag) {
    if (!r || !info) return kAviErrHandle;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return kAviErrHandle;
    uint8_t head[8];
    if (std::fread(head, 1, 8, r->file) != 8) return kAviErrRead;
    const uint32_t id = wz::rl32(head), size = wz::rl32(head + 4);
    uint32_t *time;
    if (id == tag("01wb")) {
        info->type = 2;
        r->audioTime += kAudioBlockMs;
        time = &r->audioTime;
    } else if (id == tag("00dc")) {
        info->type = 1;
        // The clock moves before the chunk is read, so the first video frame carries one period,
        // not 0.
        r->videoTime += r->framePeriod;
        time = &r->videoTime;
    } else {
        WZ_REC_LOG2("", int(id), int(size));
        return kAviErrRead;
    }
    // Times go out as ms × 10000: a 45 ms clock becomes 450000.
    info->time = int64_t(*time) * 10000;
    const size_t room = flag == 0 ? kPayloadRoom : 0;
    if (!r->buffer.reserve(room + size_t(size))) {
        WZ_REC_LOG1("", int(size));
        return -1;
    }
    // The payload lives in the reader's buffer and stays valid only until the next read.
    uint8_t *data = r->buffer.data() + room;
    if (std::fread(data, 1, size, r->file) != size) return kAviErrRead;
    info->data = data;
    info->length = size;
    info->key = info->type == 1 && isKeyPayload(r->info.h265, data, size) ? 1 : 0;
    if (info->type == 1 && size <= 19) {
        // the cameras' placeholder frames take no time
        r->videoTime -= r->framePeriod;
        info->time = int64_t(r->videoTime) * 10000;
    }
    return 0;
}

int AVI_SeekFrame(AVIReader *r, int targetMs) {
    if (!r) return kAviErrHandle;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return kAviErrHandle;
    if (!r->indexLoaded) return -1;
    // Negative targets become 0; a target past the duration in ms is refused with kAviErrRange.
    const uint32_t target = targetMs > 0 ? uint32_t(targetMs) : 0;
    if (target > r->duration) return kAviErrRange;
    const int i = seekEntry(r->index, r->entries, target);
    if (i < 0) return -1;
    const KeyIndexEntry &e = r->index[size_t(i)];
    if (fseeko(r->file, off_t(e.offset), SEEK_SET) != 0) return kAviErrRead;
    // Both clocks restart at the entry's time, so the next video chunk read is stamped one period
    // later.
    r->videoTime = r->audioTime = e.time;
    return 0;
}

int AVI_SeekNextIFrame(AVIReader *r) {
    if (!r) return kAviErrHandle;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return kAviErrHandle;
    if (r->videoTime > r->duration || r->audioTime > r->duration) return kAviErrRange;
    // Entries are scanned in index order and the first one at or after the video clock wins, so
    // this relies on their times rising.
    for (int i = 0; i < r->entries; ++i) {
        const KeyIndexEntry &e = r->index[size_t(i)];
        if (e.time < r->videoTime) continue;
        if (fseeko(r->file, off_t(e.offset), SEEK_SET) != 0) return kAviErrRead;
        r->videoTime = r->audioTime = e.time;
        return 0;
    }
    return -1;
}

// Rebuilds the key index by walking the chunks from the first one; the walk stops at the first id
// that is neither video nor audio, or at a failed read.
int AVI_ScanIndex(AVIReader *r) {
    if (!r) return kAviErrHandle;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return kAviErrHandle;
    const uint32_t video = tag("00dc"), audio = tag("01wb");
    // A four-byte start code followed by 0x67, the H.264 sequence-parameter-set header byte; H.265
    // payloads never match.
    static const uint8_t keyStart[5] = {0, 0, 0, 1, 0x67};
    r->entries = 0;
    uint32_t counter = 0, last = 0;
    uint64_t at = kFirstChunkAt;
    for (;;) {
        uint8_t head[13];
        if (fseeko(r->file, off_t(at), SEEK_SET) != 0 || std::fread(head, 1, 8, r->file) != 8) break;
        const uint32_t id = wz::rl32(head), size = wz::rl32(head + 4);
        if (id != video && id != audio) break;
        if (id == video) {
            last = counter * r->framePeriod;
            if (size >= 5 && std::fread(head + 8, 1, 5, r->file) == 5 && std::memcmp(head + 8, keyStart, 5) == 0 &&
                r->entries < kKeyIndexEntries)
                r->index[size_t(r->entries++)] = {uint32_t(at), last};
            if (size > 23) ++counter;
        }
        // Chunk sizes written by AVI_WriteFrame are already even, so 8 + size lands on the next
        // chunk header.
        at += 8 + uint64_t(size);
    }
    // The duration is replaced only when a counted chunk was seen; the file then goes back to the
    // first chunk with both clocks at 0, and the entry count is returned.
    if (counter) r->duration = last;
    splitDuration(r);
    if (fseeko(r->file, kFirstChunkAt, SEEK_SET) != 0) return kAviErrRead;
    r->videoTime = r->audioTime = 0;
    return r->entries;
}

// The position as a whole percentage of the file: 5 MB into a 20 MB file gives 25; the read
// position is put back afterwards.
int AVI_GetReadPercent(AVIReader *r) {
    if (!r) return kAviErrHandle;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return kAviErrHandle;
    const off_t at = ftello(r->file);
    if (at < 0 || fseeko(r->file, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(r->file);
    fseeko(r->file, at, SEEK_SET);
    return end > 0 ? int(uint64_t(at) * 100 / uint64_t(end)) : -1;
}

// Reports the parts split at open or by the last AVI_ScanIndex, with the header's frame rate
// rather than the paced period.
int AVI_GetDuration(AVIReader *r, uint32_t *hours, uint32_t *minutes, uint32_t *seconds, uint32_t *frameRate,
                    uint32_t *width, uint32_t *height) {
    if (!r) return kAviErrHandle;
    if (hours) *hours = r->hours;
    if (minutes) *minutes = r->minutes;
    if (seconds) *seconds = r->seconds;
    if (frameRate) *frameRate = r->info.frameRate;
    if (width) *width = r->info.width;
    if (height) *height = r->info.height;
    return 0;
}

int AVI_DestroyReader(AVIReader *r, int) { return destroyReader(r, kAviErrHandle); }

int AVI_CreateWriter(AVIWriter **handle, const char *path) {
    // Only stores the path; the file is opened by AVI_BeginWriting, and a path longer than 259
    // characters is refused.
    if (!handle || !path || std::strlen(path) > kMaxWriterPath) return kAviErrArg;
    *handle = nullptr;
    AVIWriter *w = new (std::nothrow) AVIWriter;
    if (!w) return kAviErrNoMem;
    try {
        w->path = path;
    } catch (const std::bad_alloc &) {
        delete w;
        return kAviErrNoMem;
    }
    *handle = w;
    return 0;
}

int AVI_SetVideoStreamParams(AVIWriter *w, uint16_t codec, uint16_t frameRate, uint32_t width, uint32_t height) {
    if (!w) return kAviErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    // Parameters can change only before AVI_BeginWriting; once a file is open the call fails with
    // kAviErrArg.
    if (w->file) return kAviErrArg;
    w->videoCodec = codec;
    w->frameRate = frameRate;
    w->width = width;
    w->height = height;
    return 0;
}

int AVI_SetAudioStreamParams(AVIWriter *w, uint16_t codec, uint16_t channels, uint32_t samplesPerSec,
                             uint32_t bytesPerSec, uint16_t blockAlign, uint16_t bitsPerSample) {
    if (!w) return kAviErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (w->file) return kAviErrArg;
    w->audioCodec = codec;
    w->channels = channels;
    w->samplesPerSec = samplesPerSec;
    w->bytesPerSec = bytesPerSec;
    w->blockAlign = blockAlign;
    w->bitsPerSample = bitsPerSample;
    return 0;
}

int AVI_BeginWriting(AVIWriter *w) {
    if (!w) return kAviErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (w->file) return kAviErrArg;
    // "wb+" truncates a file already at the path.
    if (w->path.empty() || !(w->file = std::fopen(w->path.c_str(), "wb+"))) return kAviErrOpen;
    // A rate of 0 would divide by zero in buildHeader, so it falls back to 25.
    if (w->frameRate == 0) w->frameRate = 25;
    wz::ByteBuffer head;
    buildHeader(w, head);
    if (!writeHeaderOrClose(w->file, head.bytes().data(), head.size())) return kAviErrWrite;
    // Counters start over, so a writer can begin again after AVI_EndWriting.
    w->idx1.bytes().clear();
    w->idx1Entries = w->audioBytes = w->videoChunks = 0;
    w->haveFirstVideo = false;
    w->firstVideoTs = w->lastVideoTs = 0;
    // The header is exactly kFirstChunkAt bytes long, so the first chunk goes there.
    w->pos = kFirstChunkAt;
    return 0;
}

int AVI_WriteFrame(AVIWriter *w, const uint8_t *data, int length, int type, uint32_t timestamp) {
    if (!w || !data || length < 0 || type < kAviKeyVideo || type > kAviAudio) return kAviErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (!w->file) return kAviErrArg;
    const bool audio = type == kAviAudio;
    // Odd lengths are padded to even with one zero byte: 5 bytes are stored as 6, and the chunk
    // header carries 6.
    const uint32_t padded = (uint32_t(length) + 1) & ~1u;
    // Chunk offsets and the RIFF size are 32-bit, so a chunk that would end past 4 GiB is refused.
    if (uint64_t(w->pos) + 8 + padded > UINT32_MAX) return kAviErrWrite;
    uint8_t head[8];
    std::memcpy(head, audio ? "01wb" : "00dc", 4);
    wz::wl32(head + 4, padded);
    static const uint8_t pad = 0;
    bool ok = writeAll(w->file, head, 8) && writeAll(w->file, data, size_t(length)) &&
              (padded == uint32_t(length) || writeAll(w->file, &pad, 1));
    // Video chunks are flushed one by one; audio chunks are not.
    if (!audio && std::fflush(w->file) != 0) ok = false;
    // On failure pos, the counts and idx1 stay as they were.
    if (!ok) {
        rewindToRecordEnd(w->file, w->pos);
        return kAviErrWrite;
    }
    // Each entry holds the id, the key flag, the chunk header's absolute offset and the padded
    // size; running out of memory skips the entry but keeps the chunk.
    if (w->idx1Entries < kMaxIdx1Entries) {
        try {
            w->idx1.write(head, 4);
            w->idx1.wl32(type == kAviKeyVideo ? 0x10 : 0);
            w->idx1.wl32(w->pos);
            w->idx1.wl32(padded);
            ++w->idx1Entries;
        } catch (const std::bad_alloc &) {
            WZ_REC_LOG("idx1: out of memory");
        }
    }
    if (audio) {
        // Audio bytes count unpadded lengths.
        w->audioBytes += uint32_t(length);
    } else {
        ++w->videoChunks;
        if (!w->haveFirstVideo) {
            w->haveFirstVideo = true;
            w->firstVideoTs = w->lastVideoTs = timestamp;
        } else if (timestamp > w->lastVideoTs) {
            w->lastVideoTs = timestamp;  // a stamp that goes back does not shorten the span
        }
    }
    w->pos += 8 + padded;
    return 0;
}

int AVI_EndWriting(AVIWriter *w) {
    if (!w) return kAviErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (!w->file) return kAviErrArg;
    FILE *f = w->file;
    bool ok = true;
    // the frame rate the stamps show, when it differs from the one set
    const uint32_t period = w->videoChunks ? (w->lastVideoTs - w->firstVideoTs) / w->videoChunks : 0;
    if (period >= 1 && period <= 1000 && 1000 / period != w->frameRate) {
        const uint32_t rate = 1000 / period;
        ok = patch32(f, kMainHeaderAt, 1000000 / rate) && patch32(f, kVideoRateAt, rate);
    }
    ok = ok && patch32(f, kTotalFramesAt, w->videoChunks) && patch32(f, kVideoLengthAt, w->videoChunks) &&
         patch32(f, kAudioLengthAt, w->audioBytes) && patch32(f, kMoviAt + 4, w->pos - kMoviAt - 8);
    uint8_t head[8];
    std::memcpy(head, "idx1", 4);
    wz::wl32(head + 4, w->idx1Entries * 16);
    ok = ok && fseeko(f, off_t(w->pos), SEEK_SET) == 0 && writeAll(f, head, 8) &&
         writeAll(f, w->idx1.bytes().data(), w->idx1.size());
    // The RIFF size leaves out its first 8 bytes: chunks ending at 10326 with 1600 bytes of idx1
    // give an end of 11934 and a size of 11926.
    const uint32_t end = w->pos + 8 + uint32_t(w->idx1.size());
    ok = ok && patch32(f, 4, end - 8) && std::fflush(f) == 0;
    // The file is closed and the handle cleared even when a step failed, so the writer can begin
    // again.
    if (std::fclose(f) != 0) ok = false;
    w->file = nullptr;
    return ok ? 0 : kAviErrWrite;
}

uint32_t AVI_GetWritePos(AVIWriter *w) { return writerPos(w); }

// Finishing an open file goes through destroyWriter, which is handed AVI_EndWriting.
int AVI_DestroyWriter(AVIWriter *w) { return destroyWriter(w, kAviErrArg, AVI_EndWriting); }
