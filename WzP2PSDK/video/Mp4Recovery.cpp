// Finishing a recording from its sample journal: the tables the writer kept
// in memory are rebuilt from the journal, every sample is checked against
// the bytes in the file, and the file is ended as the writer ends it.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "WzP2PSDK/video/Mp4WriterState.h"
#include "WzP2PSDK/video/RecFileIo.h"
#include "WzP2PSDK/video/RecLog.h"
#include "base/ByteStream.h"

using namespace wzrec;

namespace {

bool readAt(int fd, uint64_t at, void *buf, size_t n) {
    for (size_t done = 0; done < n;) {
        const ssize_t r = ::pread(fd, static_cast<uint8_t *>(buf) + done, n - done, off_t(at + done));
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

// The file begins as the writer begins every recording.
bool headIsOurs(int fd) {
    wz::ByteBuffer head;
    buildFileHead(head);
    std::vector<uint8_t> got(head.size());
    return readAt(fd, 0, got.data(), got.size()) && got == head.bytes();
}

// A video sample is whole when its NAL units' length prefixes walk exactly
// to its end: bytes a crash never wrote read as zeros, which break the walk.
bool videoSampleWhole(int fd, const JournalSample &s) {
    uint64_t at = s.offset;
    const uint64_t end = uint64_t(s.offset) + s.size;
    while (at < end) {
        uint8_t len[4];
        if (end - at < 4 || !readAt(fd, at, len, 4)) return false;
        const uint32_t n = wz::rb32(len);
        if (n == 0 || n > end - at - 4) return false;
        at += 4 + uint64_t(n);
    }
    return at == end && s.size > 0;
}

}  // namespace

int MP4_RecoverFile(const char *path, MP4RecoveryReport *report) {
    if (!path) return kMp4ErrArg;
    MP4RecoveryReport rep;
    if (report) *report = rep;
    JournalContents j;
    if (readJournal(journalPathOf(path), &j) != 0) return kMp4ErrOpen;
    const int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return kMp4ErrOpen;
    FILE *f = ::fdopen(fd, "r+b");
    uint64_t size = 0;
    if (!f) {
        ::close(fd);
        return kMp4ErrOpen;
    }
    if (!fileSizeOf(f, size) || !headIsOurs(fd)) {
        std::fclose(f);
        WZ_REC_LOG("mp4 recovery: not one of our recordings");
        return kMp4ErrIo;
    }

    MP4Writer w;
    w.path = path;
    w.mdatPos = kMdatStart;
    w.writePos = kMdatStart + 8;
    w.videoParams.width = j.width;
    w.videoParams.height = j.height;
    if (j.video) {
        w.codec = j.video->codec;
        for (int k = 0; k < 4; ++k) w.paramSets[k] = j.video->paramSets[k];
        w.paramsCaptured = true;
        w.videoCreationTime = j.video->creationTime;
        w.trackFlags |= kTrackVideo;
    }
    if (j.audio) {
        w.audioConfigured = true;
        w.audioCreationTime = j.audio->creationTime;
        w.tables.audioChannels = 1;
        w.tables.audioObjectType = 2;
        w.tables.audioSampleRate = j.audio->sampleRate;
        w.trackFlags |= kTrackAudio;
    }
    MP4SampleTables &t = w.tables;
    for (const JournalSample &s : j.samples) {
        // The writer appends each sample where the last one ended.
        if (s.offset != w.writePos || uint64_t(s.offset) + s.size > size) break;
        if (s.track == JournalTrack::Video) {
            if (!j.video || !videoSampleWhole(fd, s)) break;
            t.videoSizes.push_back(s.size);
            t.videoDurations.push_back(s.duration);
            t.videoOffsets.push_back(s.offset);
            ++t.videoChunks;
            ++w.videoCount;
            if (s.key) {
                t.keyFrames.push_back(w.videoCount);
                ++w.keyCount;
            }
            w.videoDuration += s.duration;
            ++rep.videoSamples;
        } else {
            if (!j.audio || s.size == 0) break;
            t.audioSizes.push_back(s.size);
            t.audioDurations.push_back(s.duration);
            t.audioOffsets.push_back(s.offset);
            ++t.audioChunks;
            ++w.audioCount;
            w.audioDuration += s.duration;
            ++rep.audioSamples;
        }
        w.writePos += s.size;
    }
    rep.samplesLeftOut = uint32_t(j.samples.size()) - rep.videoSamples - rep.audioSamples;
    rep.durationMs = w.videoDuration > w.audioDuration ? w.videoDuration : w.audioDuration;
    if (report) *report = rep;
    if (rep.videoSamples + rep.audioSamples == 0) {
        std::fclose(f);
        WZ_REC_LOG("mp4 recovery: no sample of the recording is whole");
        return kMp4ErrIo;
    }
    w.file = f;
    const int r = finishFileLocked(&w);
    if (r == 0) ::unlink(journalPathOf(path).c_str());
    return r;
}
