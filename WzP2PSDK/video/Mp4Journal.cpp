/*
 * Writes and reads the crash journal of a recording, a file of framed records: one header record
 * (magic, version, picture size), then video, audio and sample records. JournalWriter creates the
 * file exclusively, and each of video, audio and sample packs a payload and hands it to append.
 * append frames the payload, adds its check value and flushes it; the first failure closes the
 * writer. readJournal loads the whole file and walks the records until one fails its check,
 * keeping only the first video and first audio record.
 */
#include "WzP2PSDK/video/Mp4Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "WzP2PSDK/video/RecFileIo.h"
#include "WzP2PSDK/video/RecLog.h"
#include "base/ByteStream.h"

namespace wzrec {

namespace {

// Record: type (1 byte), payload length (2 bytes), payload, check value (4
// bytes, FNV-1a over type, length and payload); little-endian.
constexpr uint8_t kRecHeader = 'H';
constexpr uint8_t kRecVideo = 'V';
constexpr uint8_t kRecAudio = 'A';
constexpr uint8_t kRecSample = 'S';
constexpr char kMagic[4] = {'W', 'Z', 'R', 'J'};
constexpr uint8_t kVersion = 1;
// A parameter set longer than this is journaled with length 0, so it comes back empty rather than
// making the payload's 16-bit length overflow.
constexpr size_t kParamSetMax = 4096;  // the writer keeps none longer than 256 bytes

// 32-bit FNV-1a with the standard offset basis and prime; the reader recomputes it over the same
// type, length and payload bytes.
uint32_t fnv1a(const uint8_t *p, size_t n, uint32_t h = 2166136261u) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

bool endsWith(const std::string &s, const char *suffix) {
    const std::string t(suffix);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

bool isPartPath(const std::string &path) { return endsWith(path, kPartSuffix); }

std::string journalPathOf(const std::string &path) { return path + kJournalSuffix; }

bool JournalWriter::open(const std::string &path, uint32_t width, uint32_t height) {
    // Closes any journal already open without removing it, so reopening leaves the earlier file on
    // disk.
    close(false);
    // One left by a crash of a file that is gone is not ours: it goes first.
    // unlink never follows a link.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    // O_EXCL makes creation fail if something reappeared at the path after the unlink, so the
    // header always starts a new file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    file_ = ::fdopen(fd, "wb");
    // If fdopen fails, the descriptor and the empty file are both dropped so no journal without a
    // header is left.
    if (!file_) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    path_ = path;
    wz::ByteBuffer b;
    b.write(kMagic, 4);
    b.u8(kVersion);
    b.wl32(width);
    b.wl32(height);
    append(kRecHeader, b.bytes());
    // append closes the writer on a failed write, so this reports whether the header actually
    // reached the file.
    return isOpen();
}

void JournalWriter::video(const JournalVideo &v) {
    wz::ByteBuffer b;
    b.u8(uint8_t(v.codec));
    b.wl32(v.creationTime);
    for (const auto &ps : v.paramSets) {
        // The payload is codec (1), creation time (4), then four length-prefixed parameter sets;
        // the reader takes them back in the same order.
        const size_t n = ps.size() <= kParamSetMax ? ps.size() : 0;
        b.wl16(uint16_t(n));
        b.write(ps.data(), n);
    }
    append(kRecVideo, b.bytes());
}

void JournalWriter::audio(const JournalAudio &a) {
    wz::ByteBuffer b;
    b.wl32(a.sampleRate);
    b.wl32(a.creationTime);
    append(kRecAudio, b.bytes());
}

void JournalWriter::sample(const JournalSample &s) {
    wz::ByteBuffer b;
    b.u8(uint8_t(s.track));
    b.u8(s.key ? 1 : 0);
    b.wl32(s.offset);
    b.wl32(s.size);
    b.wl32(s.timestamp);
    b.wl32(s.duration);
    // An 18-byte payload, so each sample record takes 1 + 2 + 18 + 4 = 25 bytes.
    append(kRecSample, b.bytes());
}

void JournalWriter::append(uint8_t type, const std::vector<uint8_t> &payload) {
    if (!file_) return;
    wz::ByteBuffer rec;
    rec.u8(type);
    rec.wl16(uint16_t(payload.size()));
    rec.write(payload.data(), payload.size());
    // The check covers everything written so far, type through payload; e.g. the 13-byte header
    // payload gives a 20-byte record.
    rec.wl32(fnv1a(rec.bytes().data(), rec.size()));
    // Flushing after every record hands it to the kernel at once, so a crash of the process alone
    // loses no finished record; only sync forces it to the disk.
    if (!writeAll(file_, rec.bytes().data(), rec.size()) || std::fflush(file_) != 0) {
        WZ_REC_LOG("mp4 journal: write failed, the journal ends here");
        // path_ is kept on purpose, so a later close(true) can still unlink the file.
        close(false);
    }
}

void JournalWriter::sync() {
    if (file_ && ::fdatasync(fileno(file_)) != 0) WZ_REC_LOG("mp4 journal: sync failed");
}

void JournalWriter::close(bool remove) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // A journal that broke off stays named, so the end of its recording
    // still removes it.
    if (remove && !path_.empty()) ::unlink(path_.c_str());
    if (remove) path_.clear();
}

int readJournal(const std::string &path, JournalContents *out) {
    *out = JournalContents{};
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::vector<uint8_t> bytes;
    uint8_t buf[64 * 1024];
    // The whole journal is read into memory before parsing; a read error simply ends the data.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);

    wz::ByteReader r(bytes.data(), bytes.size());
    bool header = false;
    while (!r.atEnd()) {
        const size_t start = r.pos();
        const uint8_t type = r.u8();
        const uint16_t len = r.rl16();
        const uint8_t *payload = r.take(len);
        const uint32_t check = r.rl32();
        // A short read or a failed check marks the rest as cut off; everything accepted before
        // stays in out.
        if (!r.ok() || check != fnv1a(bytes.data() + start, 3 + size_t(len))) {
            out->cutShort = true;
            break;
        }
        wz::ByteReader p(payload, len);
        if (!header) {
            uint8_t magic[4];
            p.read(magic, 4);
            // The first record must be a valid header; otherwise, and also for an empty file (loop
            // never runs), the result is -1.
            if (type != kRecHeader || std::memcmp(magic, kMagic, 4) != 0 || p.u8() != kVersion) return -1;
            out->width = p.rl32();
            out->height = p.rl32();
            if (!p.ok()) return -1;
            header = true;
            continue;
        }
        // Only the first video and first audio record count; later ones are skipped.
        if (type == kRecVideo && !out->video) {
            JournalVideo v;
            v.codec = p.u8();
            v.creationTime = p.rl32();
            for (auto &ps : v.paramSets) {
                const uint16_t n = p.rl16();
                // take returns null when the payload is too short; p.ok() then drops the whole
                // video record.
                if (const uint8_t *q = p.take(n)) ps.assign(q, q + n);
            }
            if (p.ok()) out->video = std::move(v);
        } else if (type == kRecAudio && !out->audio) {
            JournalAudio a;
            a.sampleRate = p.rl32();
            a.creationTime = p.rl32();
            if (p.ok()) out->audio = a;
        } else if (type == kRecSample) {
            JournalSample s;
            // Any track byte other than 1 reads as Video.
            s.track = p.u8() == 1 ? JournalTrack::Audio : JournalTrack::Video;
            s.key = p.u8() == 1;
            s.offset = p.rl32();
            s.size = p.rl32();
            s.timestamp = p.rl32();
            s.duration = p.rl32();
            // A sample whose payload is too short is dropped, but reading goes on with the next
            // record.
            if (p.ok()) out->samples.push_back(s);
        }
    }
    return header ? 0 : -1;
}

}  // namespace wzrec
