// MP4 reader: loads the moov of a recording into memory, then hands out the
// samples of both tracks in file order.
#include <sys/types.h>

#include <cstring>
#include <new>

#include "WzP2PSDK/video/NalUnits.h"
#include "WzP2PSDK/video/RecFileIo.h"
#include "WzP2PSDK/video/RecLog.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"

using namespace wzrec;

namespace {

// Returned for every structural fault in the file; 256u << 20 caps the moov at 256 MiB, checked
// before its buffer is allocated.
constexpr int kBadLayout = -1;
constexpr uint64_t kMaxMoovBytes = 256u << 20;

// Reads the four characters big-endian, so the result compares equal to a box type read with rb32.
uint32_t fourcc(const char *t) { return wz::rb32(reinterpret_cast<const uint8_t *>(t)); }

// Walks the child boxes of a payload; stops at the first child whose size
// does not fit (a corrupt box ends the walk, it is never read past).
template <class Fn>
bool forEachChild(const uint8_t *p, size_t n, Fn &&fn) {
    // Returns false only when a child's size field does not fit the payload; stopping early
    // through fn still counts as success, and the callers here ignore the result.
    wz::ByteReader r(p, n);
    // Fewer than 8 trailing bytes cannot hold a box header and are ignored.
    while (r.remaining() >= 8) {
        const size_t start = r.pos();
        uint64_t size = r.rb32();
        const uint32_t type = r.rb32();
        size_t header = 8;
        if (size == 1) {
            if (r.remaining() < 8) return false;
            size = r.rb64();
            header = 16;
        } else if (size == 0) {
            // A size of 0 means the box runs to the end of the enclosing payload.
            size = n - start;
        }
        if (size < header || size > n - start) return false;
        // fn gets the child's payload without its header; returning false from fn ends the walk.
        if (!fn(type, p + start + header, size_t(size - header))) return true;
        // The next child starts right after this one: a child at 0 with size 24 puts the next
        // header at 24.
        r.seek(start + size_t(size));
    }
    return true;
}

// Only a null pointer means "not found"; a found box with an empty payload still tests true.
struct Span {
    const uint8_t *p = nullptr;
    size_t n = 0;
    explicit operator bool() const { return p != nullptr; }
};

// Yields the first child of that type; a missing parent gives an empty Span, so chained lookups
// such as child(child(mdia, "minf"), "stbl") simply come back empty.
Span child(Span parent, const char *type) {
    Span found;
    if (!parent) return found;
    const uint32_t want = fourcc(type);
    forEachChild(parent.p, parent.n, [&](uint32_t t, const uint8_t *p, size_t n) {
        if (t != want) return true;
        found = {p, n};
        return false;
    });
    return found;
}

struct TrackInfo {
    uint32_t handler = 0;
    uint32_t timescale = 1000;
    uint64_t duration = 0;
    Span stbl;
};

// Version 1 stores creation and modification times as 64-bit values (16 bytes skipped) and a
// 64-bit duration; version 0 uses 32-bit fields throughout.
bool parseMdhd(Span mdhd, TrackInfo &t) {
    wz::ByteReader r(mdhd.p, mdhd.n);
    const uint8_t version = r.u8();
    r.skip(3);
    if (version == 1) {
        r.skip(16);
        t.timescale = r.rb32();
        t.duration = r.rb64();
    } else {
        r.skip(8);
        t.timescale = r.rb32();
        t.duration = r.rb32();
    }
    // A zero timescale is replaced so that the later divisions by it cannot divide by zero.
    if (t.timescale == 0) t.timescale = 1000;
    return r.ok();
}

bool parseTrak(Span trak, TrackInfo &t) {
    Span mdia = child(trak, "mdia");
    Span hdlr = child(mdia, "hdlr");
    Span mdhd = child(mdia, "mdhd");
    t.stbl = child(child(mdia, "minf"), "stbl");
    // hdlr holds version/flags and pre_defined before the handler type, so it needs at least 12
    // bytes.
    if (!hdlr || hdlr.n < 12 || !mdhd || !t.stbl) return false;
    t.handler = wz::rb32(hdlr.p + 8);
    return parseMdhd(mdhd, t);
}

// Per-sample sizes, file offsets and durations (ms) of one track, expanded
// from stsz, stsc/stco and stts.
bool loadSamples(Span stbl, uint32_t timescale, uint64_t fileSize, std::vector<uint32_t> &sizes,
                 std::vector<uint32_t> &offsets, std::vector<uint32_t> &durations) {
    // All four tables are required; 64-bit chunk offsets (co64) are not looked for, so a track
    // without stco is refused.
    Span stsz = child(stbl, "stsz"), stco = child(stbl, "stco"), stsc = child(stbl, "stsc"),
         stts = child(stbl, "stts");
    if (!stsz || !stco || !stsc || !stts) return false;

    wz::ByteReader sz(stsz.p, stsz.n);
    // Each table begins with 4 bytes of version and flags.
    sz.skip(4);
    const uint32_t fixed = sz.rb32();
    uint32_t n = sz.rb32();
    if (!sz.ok()) return false;
    if (fixed) {
        // With one fixed size for all samples, the total must fit the file size, which bounds the
        // allocation made by assign.
        if (uint64_t(n) * fixed > fileSize) return false;
        sizes.assign(n, fixed);
    } else {
        // Individual sizes must all be present before the vector is sized by the untrusted count.
        if (uint64_t(n) * 4 > sz.remaining()) return false;
        sizes.resize(n);
        for (uint32_t &s : sizes) s = sz.rb32();
    }

    wz::ByteReader co(stco.p, stco.n);
    co.skip(4);
    const uint32_t chunks = co.rb32();
    if (!co.ok() || uint64_t(chunks) * 4 > co.remaining()) return false;
    wz::ByteReader sc(stsc.p, stsc.n);
    sc.skip(4);
    const uint32_t runs = sc.rb32();
    if (!sc.ok() || uint64_t(runs) * 12 > sc.remaining()) return false;
    // Each stsc run is first chunk, samples per chunk and a sample-description index; the index is
    // skipped.
    std::vector<uint32_t> runFirst(runs), runSamples(runs);
    for (uint32_t i = 0; i < runs; ++i) {
        runFirst[i] = sc.rb32();
        runSamples[i] = sc.rb32();
        sc.skip(4);
    }
    offsets.clear();
    offsets.reserve(n);
    uint32_t run = 0;
    // Chunk numbers are 1-based; the walk ends once every sample has an offset or the chunks run
    // out.
    for (uint32_t c = 1; c <= chunks && offsets.size() < n; ++c) {
        uint64_t off = co.rb32();
        while (run + 1 < runs && runFirst[run + 1] <= c) ++run;
        // Chunks before the first run's first chunk hold no samples.
        const uint32_t perChunk = runs && runFirst[0] <= c ? runSamples[run] : 0;
        for (uint32_t k = 0; k < perChunk && offsets.size() < n; ++k) {
            // The tables hold 32-bit offsets, so a sample beyond 4 GiB refuses the track.
            if (off > UINT32_MAX) return false;
            offsets.push_back(uint32_t(off));
            // Samples of a chunk lie back to back: each next offset is the previous one plus that
            // sample's size.
            off += sizes[offsets.size() - 1];
        }
    }
    n = uint32_t(offsets.size());  // samples without a chunk are dropped
    sizes.resize(n);

    wz::ByteReader ts(stts.p, stts.n);
    ts.skip(4);
    const uint32_t entries = ts.rb32();
    // Each stts entry is a sample count and a tick delta; samples past the last entry keep a
    // duration of 0.
    if (!ts.ok() || uint64_t(entries) * 8 > ts.remaining()) return false;
    durations.assign(n, 0);
    // converted from the track's ticks through the running sum, so that
    // rounding never drifts
    uint64_t ticks = 0, prevMs = 0;
    uint32_t s = 0;
    for (uint32_t e = 0; e < entries && s < n; ++e) {
        const uint32_t count = ts.rb32(), delta = ts.rb32();
        for (uint32_t k = 0; k < count && s < n; ++k) {
            ticks += delta;
            // With timescale 90000 and delta 3003 the running times are 33, 66 and 100 ms, giving
            // durations 33, 33 and 34.
            const uint64_t ms = ticks * 1000 / timescale;
            durations[s++] = uint32_t(ms - prevMs);
            prevMs = ms;
        }
    }
    return true;
}

// The first entry of stsd, positioned after its 8-byte header.
Span sampleEntry(Span stbl, uint32_t &type) {
    // The stsd payload holds version/flags and an entry count; the first entry's size and type
    // follow at 8 and 12, and only that entry is used.
    Span stsd = child(stbl, "stsd");
    if (!stsd || stsd.n < 16) return {};
    const uint32_t size = wz::rb32(stsd.p + 8);
    type = wz::rb32(stsd.p + 12);
    if (size < 8 || size > stsd.n - 8) return {};
    return {stsd.p + 16, size - 8};
}

// A 16-bit length, then the unit; only the first non-empty unit of a kind is kept, and later ones
// are consumed and discarded.
bool takeNal(wz::ByteReader &r, std::vector<uint8_t> &into) {
    const uint16_t len = r.rb16();
    const uint8_t *p = r.take(len);
    if (!p) return false;
    if (into.empty() && len) into.assign(p, p + len);
    return true;
}

// The first 5 bytes are version, profile, compatibility, level and length size; the low 5 bits of
// the next byte count the SPS units, while the PPS count is a full byte.
bool parseAvcC(Span c, MP4Reader *rd) {
    wz::ByteReader r(c.p, c.n);
    r.skip(5);
    const int sps = r.u8() & 0x1F;
    for (int i = 0; i < sps; ++i) {
        if (!takeNal(r, rd->sps)) return false;
    }
    const int pps = r.u8();
    for (int i = 0; i < pps; ++i) {
        if (!takeNal(r, rd->pps)) return false;
    }
    return r.ok() && !rd->sps.empty() && !rd->pps.empty();
}

// The arrays are walked while bytes remain: files of older writers say 3
// arrays and carry a fourth (the SEI).
bool parseHvcC(Span c, MP4Reader *rd) {
    // 22 bytes of general fields plus the array count are skipped; each array then has one byte
    // with the unit type in its low 6 bits and a 16-bit count.
    wz::ByteReader r(c.p, c.n);
    if (!r.skip(23)) return false;
    while (r.remaining() >= 3) {
        const int type = r.u8() & 0x3F;
        const uint16_t count = r.rb16();
        std::vector<uint8_t> ignored;
        std::vector<uint8_t> &into = type == kH265Vps   ? rd->vps
                                     : type == kH265Sps ? rd->sps
                                     : type == kH265Pps ? rd->pps
                                     : type == kH265SeiPrefix ? rd->sei
                                                              : ignored;
        for (uint16_t i = 0; i < count; ++i) {
            if (!takeNal(r, into)) return false;
        }
    }
    // SEI is optional; VPS, SPS and PPS are all required.
    return !rd->vps.empty() && !rd->sps.empty() && !rd->pps.empty();
}

int parseVideoTrack(MP4Reader *rd, const TrackInfo &t, uint64_t fileSize) {
    uint32_t type = 0;
    Span entry = sampleEntry(t.stbl, type);
    // The visual sample entry's own fields take 78 bytes, with width and height at 24 and 26; its
    // child boxes follow.
    if (!entry || entry.n < 78) return kBadLayout;
    rd->width = wz::rb16(entry.p + 24);
    rd->height = wz::rb16(entry.p + 26);
    Span boxes{entry.p + 78, entry.n - 78};
    // avcC wins when both are present; the sample-entry type is not checked for video.
    if (Span avcc = child(boxes, "avcC")) {
        rd->codec = kCodecH264;
        if (!parseAvcC(avcc, rd)) return kBadLayout;
    } else if (Span hvcc = child(boxes, "hvcC")) {
        rd->codec = kCodecH265;
        if (!parseHvcC(hvcc, rd)) return kBadLayout;
    } else {
        return kBadLayout;
    }
    WZ_REC_INFO1("mp4_createreader: spslen ", int(rd->sps.size()));
    WZ_REC_INFO1("mp4_createreader: ppslen ", int(rd->pps.size()));
    MP4SampleTables &tb = rd->tables;
    if (!loadSamples(t.stbl, t.timescale, fileSize, tb.videoSizes, tb.videoOffsets, tb.videoDurations))
        return kBadLayout;
    // stss lists 1-based sample numbers, the same form the tables use.
    if (Span stss = child(t.stbl, "stss")) {
        wz::ByteReader r(stss.p, stss.n);
        r.skip(4);
        const uint32_t k = r.rb32();
        if (!r.ok() || uint64_t(k) * 4 > r.remaining()) return kBadLayout;
        tb.keyFrames.resize(k);
        for (uint32_t &v : tb.keyFrames) v = r.rb32();
    } else {
        // no sync-sample table: every sample is a key frame
        tb.keyFrames.resize(tb.videoSizes.size());
        for (size_t i = 0; i < tb.keyFrames.size(); ++i) tb.keyFrames[i] = uint32_t(i + 1);
    }
    rd->videoCount = uint32_t(tb.videoSizes.size());
    // The track duration from mdhd in milliseconds: 900000 ticks at 90000 give 10000 ms.
    rd->duration = uint32_t(t.duration * 1000 / t.timescale);
    WZ_REC_INFO1("filetime::", rd->duration);
    return 0;
}

int parseAudioTrack(MP4Reader *rd, const TrackInfo &t, uint64_t fileSize) {
    uint32_t type = 0;
    Span entry = sampleEntry(t.stbl, type);
    // The audio entry's sample rate is 16.16 fixed point at offset 24, and the shift keeps its
    // integer part; an unlisted rate gives index 0.
    if (!entry || entry.n < 28 || type != fourcc("mp4a")) return kBadLayout;
    const uint32_t rate = wz::rb32(entry.p + 24) >> 16;
    rd->aacRateIndex = uint8_t(aacRateToIndex(rate));
    rd->tables.audioSampleRate = rate;
    MP4SampleTables &tb = rd->tables;
    if (!loadSamples(t.stbl, t.timescale, fileSize, tb.audioSizes, tb.audioOffsets, tb.audioDurations))
        return kBadLayout;
    rd->audioCount = uint32_t(tb.audioSizes.size());
    return 0;
}

// Finds the moov among the top-level boxes and reads it whole.
int readMoov(FILE *f, uint64_t fileSize, std::vector<uint8_t> &moov) {
    uint64_t pos = 0;
    while (pos + 8 <= fileSize) {
        uint8_t h[16];
        if (fseeko(f, off_t(pos), SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8) {
            WZ_REC_LOG("mp4_createreader: fseek error(1)!");
            return kMp4ErrIo;
        }
        uint64_t size = wz::rb32(h);
        uint64_t header = 8;
        if (size == 1) {
            if (std::fread(h + 8, 1, 8, f) != 8) return kBadLayout;
            size = wz::rb64(h + 8);
            header = 16;
        } else if (size == 0) {
            size = fileSize - pos;
        }
        if (size < header || size > fileSize - pos) return kBadLayout;
        if (std::memcmp(h + 4, "moov", 4) == 0) {
            // The size is checked against the cap before resize can allocate.
            if (size - header > kMaxMoovBytes) return kBadLayout;
            try {
                moov.resize(size_t(size - header));
            } catch (const std::bad_alloc &) {
                return kMp4ErrNoMem;
            }
            if (std::fread(moov.data(), 1, moov.size(), f) != moov.size()) return kMp4ErrIo;
            return 0;
        }
        pos += size;
    }
    return kBadLayout;
}

// On error the file stays open in rd; MP4_CreateReader's call to MP4_DestroyReader closes it.
int openReader(MP4Reader *rd, const char *path) {
    rd->file = std::fopen(path, "rb");
    if (!rd->file) return kMp4ErrOpen;
    uint64_t fileSize = 0;
    if (!fileSizeOf(rd->file, fileSize)) return kMp4ErrIo;

    std::vector<uint8_t> moov;
    if (int rc = readMoov(rd->file, fileSize, moov)) return rc;
    bool haveVideo = false, haveAudio = false;
    int rc = 0;
    // Only the first video and first audio trak are used; a trak without the needed boxes is
    // skipped, but a failing track parse ends the walk with its code.
    forEachChild(moov.data(), moov.size(), [&](uint32_t type, const uint8_t *p, size_t n) {
        if (type != fourcc("trak")) return true;
        TrackInfo t;
        if (!parseTrak({p, n}, t)) return true;
        if (t.handler == fourcc("vide") && !haveVideo) {
            haveVideo = true;
            rc = parseVideoTrack(rd, t, fileSize);
        } else if (t.handler == fourcc("soun") && !haveAudio) {
            haveAudio = true;
            rc = parseAudioTrack(rd, t, fileSize);
        }
        return rc == 0;
    });
    if (rc) return rc;
    if (!haveVideo && !haveAudio) return kBadLayout;

    // Start code plus each known set, in the order VPS, SPS, PPS, SEI; MP4_ReadFrame puts this in
    // front of every key frame.
    static const uint8_t sc[4] = {0, 0, 0, 1};
    for (const std::vector<uint8_t> *ps : {&rd->vps, &rd->sps, &rd->pps, &rd->sei}) {
        if (ps->empty()) continue;
        rd->paramHeader.insert(rd->paramHeader.end(), sc, sc + 4);
        rd->paramHeader.insert(rd->paramHeader.end(), ps->begin(), ps->end());
    }
    // The buffer is sized by picture width up front; MP4_ReadFrame still reserves per frame.
    return rd->buffer.reserve(ReaderBufferSize(rd->width)) ? 0 : kMp4ErrNoMem;
}

// Turns the 4-byte lengths in front of the NAL units back into start codes.
// Older files carry one length for the whole sample, so the walk ends there
// and the start codes inside stay as they are.
void lengthsToStartCodes(uint8_t *p, size_t size) {
    size_t pos = 0;
    while (size - pos >= 4) {
        const uint32_t len = wz::rb32(p + pos);
        p[pos] = p[pos + 1] = p[pos + 2] = 0;
        p[pos + 3] = 1;
        if (len > size - pos - 4) break;
        pos += 4 + len;
    }
}

// Offsets are 32-bit, matching the tables.
bool readAt(FILE *f, uint32_t offset, uint8_t *into, size_t n) {
    return fseeko(f, off_t(offset), SEEK_SET) == 0 && std::fread(into, 1, n, f) == n;
}

// Video is next when the audio is exhausted or the video sample lies first.
bool videoIsNext(const MP4Reader *r, uint32_t vi, uint32_t ai) {
    // Comparing file offsets hands out the samples of both tracks in the order they lie in the
    // mdat.
    if (vi >= r->videoCount) return false;
    if (ai >= r->audioCount) return true;
    return r->tables.videoOffsets[vi] < r->tables.audioOffsets[ai];
}

}  // namespace

// Buffer capacity in bytes for known widths; any other width gets 1843200.
uint32_t ReaderBufferSize(uint32_t width) {
    switch (width) {
    case 640:
    case 704: return 409600;
    case 800: return 614400;
    case 1920: return 1048576;
    case 2304: return 1572864;
    case 2560: return 2097152;
    default: return 1843200;
    }
}

// On failure *handle stays null and the half-built reader is destroyed.
int MP4_CreateReader(MP4Reader **handle, const char *path, int) {
    if (!handle || !path) return kMp4ErrArg;
    *handle = nullptr;
    WZ_REC_INFO_STR("mp4_createreader: open ", path);
    MP4Reader *r = new (std::nothrow) MP4Reader;
    if (!r) return kMp4ErrNoMem;
    int rc;
    {
        std::lock_guard<std::mutex> g(r->lock);
        try {
            rc = openReader(r, path);
        } catch (const std::bad_alloc &) {
            rc = kMp4ErrNoMem;
        }
    }
    if (rc != 0) {
        WZ_REC_LOG1("mp4_createreader: open failed", rc);
        MP4_DestroyReader(r);
        return rc;
    }
    *handle = r;
    return 0;
}

// info->data points into the reader's buffer, which the next read overwrites.
int MP4_ReadFrame(MP4Reader *r, RecFrameInfo *info) {
    if (!r || !info) return kMp4ErrArg;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return kMp4ErrArg;
    // Reading from the very start restarts both clocks.
    if (r->nextVideo == 0 && r->nextAudio == 0) r->videoTime = r->audioTime = 0;
    const MP4SampleTables &t = r->tables;
    if (videoIsNext(r, r->nextVideo, r->nextAudio)) {
        const uint32_t i = r->nextVideo;
        // A sample is key when it is the next entry of the ascending key-frame list; key numbers
        // that are out of order are never matched.
        const bool key = r->nextKey < t.keyFrames.size() && t.keyFrames[r->nextKey] == i + 1;
        const size_t head = key ? r->paramHeader.size() : 0;
        const uint32_t size = t.videoSizes[i];
        if (!r->buffer.reserve(head + size_t(size))) {
            WZ_REC_LOG1("", int(size));
            return kMp4ErrIo;
        }
        // The sample is read after the room left for the parameter header, which is copied in
        // afterwards.
        if (!readAt(r->file, t.videoOffsets[i], r->buffer.data() + head, size)) {
            WZ_REC_LOG("mp4: readframe: fseek error(1)! ");
            return kMp4ErrIo;
        }
        if (head) std::memcpy(r->buffer.data(), r->paramHeader.data(), head);
        // Only the sample is converted; the parameter header already carries start codes.
        lengthsToStartCodes(r->buffer.data() + head, size);
        if (key) ++r->nextKey;
        // Timestamps are running sums that include the current sample: durations 40 and 40 give
        // timestamps 40 and 80.
        r->videoTime += t.videoDurations[i];
        info->type = kRecFrameVideo;
        info->key = key ? 1 : 0;
        info->timestamp = r->videoTime;
        info->duration = t.videoDurations[i];
        info->length = uint32_t(head + size);
        ++r->nextVideo;
    } else if (r->nextAudio < r->audioCount) {
        const uint32_t i = r->nextAudio;
        const uint32_t size = t.audioSizes[i];
        // A 7-byte ADTS header without CRC; the 13-bit frame-length field counts the header too,
        // hence the limit of 0x1FFF - 7 bytes of payload.
        const uint32_t length = size + 7;
        if (size > 0x1FFF - 7 || !r->buffer.reserve(length)) {
            WZ_REC_LOG1("", int(size));
            return kMp4ErrIo;
        }
        uint8_t *b = r->buffer.data();
        if (!readAt(r->file, t.audioOffsets[i], b + 7, size)) {
            WZ_REC_LOG("mp4: readframe: fseek error(2)!");
            return kMp4ErrIo;
        }
        const uint8_t ch = r->aacChannelConfig;
        // The header holds the sync word, MPEG-4 and no CRC, profile bits 01, the rate index, a
        // 3-bit channel configuration split over two bytes, and the length split over three. For
        // size 200, length 207 gives b[4] = 0x19 and b[5] = 0xFF.
        b[0] = 0xFF;
        b[1] = 0xF1;
        b[2] = uint8_t(0x40 | (r->aacRateIndex << 2) | (ch >> 2));
        b[3] = uint8_t((ch << 6) | ((length >> 11) & 0x0F));
        b[4] = uint8_t(length >> 3);
        b[5] = uint8_t((length << 5) | 0x1F);
        b[6] = 0xFC;
        r->audioTime += t.audioDurations[i];
        info->type = kRecFrameAudio;
        info->key = 3;
        info->timestamp = r->audioTime;
        info->duration = t.audioDurations[i];
        info->length = length;
        ++r->nextAudio;
    } else {
        // Both tracks are exhausted.
        return kMp4ErrEof;
    }
    info->data = r->buffer.data();
    return 0;
}

// Replays the merged file order to the first key frame whose running video time reaches the
// target, or to the last key frame; audio met on the way adds to the audio clock.
int MP4_SeekFrame(MP4Reader *r, int seconds) {
    if (!r) return kMp4ErrArg;
    std::lock_guard<std::mutex> g(r->lock);
    if (!r->file) return kMp4ErrArg;
    const MP4SampleTables &t = r->tables;
    // Zero or negative seconds seek to the first key frame.
    const uint64_t target = seconds > 0 ? uint64_t(seconds) * 1000 : 0;
    const size_t keys = t.keyFrames.size();
    uint32_t vi = 0, ai = 0, vt = 0, at = 0, nk = 0;
    while (vi < r->videoCount && nk < keys) {
        if (!videoIsNext(r, vi, ai)) {
            at += t.audioDurations[ai++];
            continue;
        }
        vt += t.videoDurations[vi];
        if (t.keyFrames[nk] == vi + 1) {
            // With key frames at samples 1, 26 and 51 and 40 ms per frame, a 1 s target stops at
            // sample 26 (1040 ms), so nextVideo becomes 25.
            if (vt >= target || nk + 1 == keys) {
                r->nextVideo = vi;
                r->nextAudio = ai;
                r->videoTime = vt;
                r->audioTime = at;
                r->nextKey = nk;
                return 0;
            }
            ++nk;
        }
        ++vi;
    }
    // no key frame reached (none at all, or the table points past the samples)
    WZ_REC_LOG("mp4: readframe: fseek error(3)!");
    return kMp4ErrIo;
}

// Takes no lock, so no other call may still use the reader.
int MP4_DestroyReader(MP4Reader *r) {
    if (!r) return kMp4ErrNoReader;
    if (r->file) std::fclose(r->file);
    delete r;
    return 0;
}
