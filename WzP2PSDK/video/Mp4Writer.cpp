// MP4 writer: samples go into the mdat as they arrive (every NAL unit behind
// its 4-byte length), the sample tables stay in memory and the moov is
// written at the end.
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "WzP2PSDK/video/Mp4WriterState.h"
#include "WzP2PSDK/video/RecFileIo.h"
#include "WzP2PSDK/video/RecLog.h"

using namespace wzrec;

namespace {

constexpr size_t kMaxPathBytes = 259;
// Longest VPS/SPS/PPS kept for the sample entry; a longer SEI is left out
// (encoders put kilobytes of option text there), a longer parameter set
// refuses the key frame.
constexpr size_t kMaxParamSetBytes = 256;
constexpr size_t kVideoTableStep = 22500;  // 15 min at 25 fps
constexpr size_t kAudioTableStep = 14400;  // 30 min of 128 ms AAC frames
// Seconds from 1904 to 1970, plus the eight hours the recordings have always carried.
constexpr uint32_t kMp4EpochOffset = 2082873600u;
// How often a journaled recording and its journal go to the disk: what a
// power loss can take.
constexpr auto kSyncInterval = std::chrono::seconds(5);

}  // namespace

namespace {

// Which of VPS, SPS, PPS, SEI a NAL unit is, or -1.
int paramSetSlot(uint32_t codec, uint8_t b) {
    if (codec == kCodecH265) {
        switch (h265NalType(b)) {
        case kH265Vps: return kVps;
        case kH265Sps: return kSps;
        case kH265Pps: return kPps;
        case kH265SeiPrefix: return kSei;
        default: return -1;
        }
    }
    switch (h264NalType(b)) {
    case kH264Sps: return kSps;
    case kH264Pps: return kPps;
    case kH264Sei: return kSei;
    default: return -1;
    }
}

bool isVcl(uint32_t codec, uint8_t b) {
    if (codec == kCodecH265) return h265NalType(b) < 32;
    int t = h264NalType(b);
    return t >= 1 && t <= 5;
}

bool isKeyPicture(uint32_t codec, uint8_t b) {
    if (codec == kCodecH265) {
        int t = h265NalType(b);
        return t == kH265IdrWRadl || t == kH265IdrNLp || t == kH265Cra;
    }
    return h264NalType(b) == kH264Idr;
}

// A key frame begins with its parameter sets (VPS first for H.265, SPS for
// H.264), may carry SEI or other non-picture units, and its first picture
// unit is an IDR (or a CRA for H.265). The first key frame fixes the codec
// and the parameter sets. Returns the index of the first NAL unit to store,
// or -1 when the frame is refused.
int parseVideoInfo(MP4Writer *w, const uint8_t *data) {
    const std::vector<NalUnit> &nals = w->nals;
    const uint8_t first = data[nals[0].offset];
    uint32_t codec = w->codec;
    if (!w->paramsCaptured) {
        if ((first & 0x7E) == 0x40) codec = kCodecH265;
        else if (h264NalType(first) == kH264Sps) codec = kCodecH264;
        else {
            WZ_REC_LOG(": WZ_Get_Sps_Length wrong(-1)");
            return -1;
        }
    } else {
        const bool startsWithSets = codec == kCodecH265 ? (first & 0x7E) == 0x40
                                                        : h264NalType(first) == kH264Sps;
        if (!startsWithSets) {
            WZ_REC_LOG(": WZ_Get_Vps_Length wrong(-1)");
            return -1;
        }
    }

    std::vector<uint8_t> found[4];
    bool seen[4] = {};
    for (size_t i = 0; i < nals.size(); ++i) {
        const uint8_t *nal = data + nals[i].offset;
        const size_t n = nals[i].size;
        if (isVcl(codec, nal[0])) {
            if (!isKeyPicture(codec, nal[0])) {
                WZ_REC_LOG1(": no IDR after the parameter sets", nal[0]);
                return -1;
            }
            if (!seen[kSps] || !seen[kPps] || (codec == kCodecH265 && !seen[kVps])) {
                WZ_REC_LOG(": get pps len wrong(-1)");
                return -1;
            }
            if (!w->paramsCaptured) {
                w->codec = codec;
                for (int k = 0; k < 4; ++k) w->paramSets[k] = std::move(found[k]);
                w->paramsCaptured = true;
                w->trackFlags |= kTrackVideo;
                w->videoCreationTime = uint32_t(std::time(nullptr)) + kMp4EpochOffset;
                JournalVideo v{w->codec, w->videoCreationTime, {}};
                for (int k = 0; k < 4; ++k) v.paramSets[k] = w->paramSets[k];
                w->journal.video(v);
            }
            return int(i);
        }
        const int k = paramSetSlot(codec, nal[0]);
        if (k < 0 || seen[k]) continue;  // the first of each kind counts
        seen[k] = true;
        if (n > kMaxParamSetBytes) {
            if (k == kSei) continue;
            WZ_REC_LOG1(": parameter set too long", int(n));
            return -1;
        }
        found[k].assign(nal, nal + n);
    }
    WZ_REC_LOG(": no picture in key frame");
    return -1;
}

// Makes room for one more entry in each table of a track before anything
// is written, so that appending afterwards cannot fail.
bool reserveTables(std::initializer_list<std::vector<uint32_t> *> tables, size_t step) {
    try {
        for (auto *t : tables) {
            if (t->size() == t->capacity()) t->reserve(t->size() + step + 1);
        }
    } catch (const std::bad_alloc &) {
        WZ_REC_LOG("realloc error");
        return false;
    }
    return true;
}

// Flushes what was written at the write position. On failure the file
// position goes back to the write position, so the next sample overwrites
// what was partly written and the tables stay true to the file.
bool commitWrite(MP4Writer *w, bool ok) {
    if (std::fflush(w->file) != 0) ok = false;
    if (!ok) {
        // Bytes the disk refused must never reach it later, at another place.
        __fpurge(w->file);
        std::clearerr(w->file);
        fseeko(w->file, off_t(w->writePos), SEEK_SET);
    }
    return ok;
}

// Notes a sample that is in the file in the journal, and now and then puts
// both on the disk (the samples first, so the journal never names bytes the
// disk lacks for longer than one interval).
void journalSample(MP4Writer *w, const JournalSample &sample) {
    if (!w->journal.isOpen()) return;
    w->journal.sample(sample);
    const auto now = std::chrono::steady_clock::now();
    if (now - w->lastSync < kSyncInterval) return;
    w->lastSync = now;
    if (::fdatasync(fileno(w->file)) != 0) WZ_REC_LOG("mp4: sync failed");
    w->journal.sync();
}

int writeVideo(MP4Writer *w, const uint8_t *data, size_t length, int type, uint32_t ts) {
    if (!reserveTables({&w->tables.videoSizes, &w->tables.videoDurations, &w->tables.videoOffsets,
                        &w->tables.keyFrames},
                       kVideoTableStep))
        return kMp4ErrNoMem;
    if (!splitAnnexB(data, length, w->nals)) {
        if (type == kMp4Video && length == 0) return 1;
        WZ_REC_LOG1(": frame without start code", type);
        return 0;
    }
    if (w->nals.empty()) return 1;
    size_t first = 0;
    if (type == kMp4KeyVideo) {
        int at = parseVideoInfo(w, data);
        if (at < 0) {
            WZ_REC_LOG("");
            return 0;
        }
        first = size_t(at);
    }
    uint64_t size = 0;
    for (size_t i = first; i < w->nals.size(); ++i) size += 4 + w->nals[i].size;
    if (uint64_t(w->writePos) + size > UINT32_MAX) {
        WZ_REC_LOG("mp4: file reached 4 GiB");
        return kMp4ErrIo;
    }
    bool ok = true;
    for (size_t i = first; i < w->nals.size() && ok; ++i) {
        uint8_t len[4];
        wz::wb32(len, uint32_t(w->nals[i].size));
        ok = writeAll(w->file, len, 4) && writeAll(w->file, data + w->nals[i].offset, w->nals[i].size);
    }
    if (!commitWrite(w, ok)) {
        WZ_REC_LOG("mp4: write sample failed");
        return kMp4ErrIo;
    }

    MP4SampleTables &t = w->tables;
    const uint32_t nominal = 1000u / w->videoParams.frameRate;
    uint32_t duration;
    if (w->videoCount == 0) duration = nominal;
    else if (int32_t(ts - w->lastVideoTs) < 0) duration = nominal;  // stamp went backwards
    else duration = ts - w->lastVideoTs;
    w->lastVideoTs = ts;
    w->videoDuration += duration;
    t.videoSizes.push_back(uint32_t(size));
    t.videoDurations.push_back(duration);
    ++w->videoCount;
    if (type == kMp4KeyVideo) {
        t.keyFrames.push_back(w->videoCount);
        ++w->keyCount;
    }
    t.videoOffsets.push_back(w->writePos);
    ++t.videoChunks;
    journalSample(w, {JournalTrack::Video, type == kMp4KeyVideo, w->writePos, uint32_t(size), ts, duration});
    w->writePos += uint32_t(size);
    return 1;
}

int writeAac(MP4Writer *w, const uint8_t *frame, int length, uint32_t ts) {
    if (length <= 0) {
        WZ_REC_LOG1("mp4: no aac frame", length);
        return 0;
    }
    if (length < 7 || frame[0] != 0xFF || (frame[1] & 0xF6) != 0xF0) {
        WZ_REC_LOG1("mp4: not an adts frame", length);
        return 0;
    }
    const size_t header = (frame[1] & 1) ? 7 : 9;  // 9 with a CRC
    if (size_t(length) <= header) return 1;
    if (!w->audioConfigured) {
        const uint32_t rate = aacIndexToRate((frame[2] >> 2) & 0x0F);
        if (rate == 0) {
            WZ_REC_LOG1("mp4: adts sampling index without rate", (frame[2] >> 2) & 0x0F);
            return 0;
        }
        w->audioConfigured = true;
        w->trackFlags |= kTrackAudio;
        w->audioCreationTime = uint32_t(std::time(nullptr)) - ts + kMp4EpochOffset;
        w->tables.audioChannels = 1;
        w->tables.audioObjectType = 2;
        w->tables.audioSampleRate = rate;
        w->journal.audio({rate, w->audioCreationTime});
    }
    if (!reserveTables({&w->tables.audioSizes, &w->tables.audioDurations, &w->tables.audioOffsets},
                       kAudioTableStep))
        return kMp4ErrNoMem;
    const size_t size = size_t(length) - header;
    if (uint64_t(w->writePos) + size > UINT32_MAX) return kMp4ErrIo;
    if (!commitWrite(w, writeAll(w->file, frame + header, size))) {
        WZ_REC_LOG("mp4: write aac failed");
        return kMp4ErrIo;
    }
    MP4SampleTables &t = w->tables;
    const uint32_t duration = 1024000u / t.audioSampleRate;
    t.audioSizes.push_back(uint32_t(size));
    t.audioDurations.push_back(duration);
    w->audioDuration += duration;
    ++w->audioCount;
    t.audioOffsets.push_back(w->writePos);
    ++t.audioChunks;
    journalSample(w, {JournalTrack::Audio, false, w->writePos, uint32_t(size), ts, duration});
    w->writePos += uint32_t(size);
    return 1;
}

// A ".part" recording is created afresh and never through a link: it never
// replaces what an earlier recording left. Other paths are created or emptied.
FILE *openForWriting(const std::string &path) {
    if (!isPartPath(path)) return std::fopen(path.c_str(), "wb+");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE *f = ::fdopen(fd, "w+b");
    if (!f) {
        ::close(fd);
        ::unlink(path.c_str());
    }
    return f;
}

}  // namespace

int MP4_CreateWriter(MP4Writer **handle, const char *path, int chipVersion) {
    if (!handle || !path) return kMp4ErrArg;
    *handle = nullptr;
    if (std::strlen(path) > kMaxPathBytes) {
        WZ_REC_LOG("mp4_create: path too long");
        return kMp4ErrArg;
    }
    MP4Writer *w = new (std::nothrow) MP4Writer;
    if (!w) {
        WZ_REC_LOG("mp4_create: malloc failed!");
        return kMp4ErrNoMem;
    }
    try {
        w->path = path;
        w->tables.videoSizes.reserve(kVideoTableStep);
        w->tables.videoDurations.reserve(kVideoTableStep);
        w->tables.videoOffsets.reserve(kVideoTableStep);
        w->tables.keyFrames.reserve(kVideoTableStep);
        w->tables.audioSizes.reserve(kAudioTableStep);
        w->tables.audioDurations.reserve(kAudioTableStep);
        w->tables.audioOffsets.reserve(kAudioTableStep);
    } catch (const std::bad_alloc &) {
        delete w;
        WZ_REC_LOG("mp4_create: malloc failed!");
        return kMp4ErrNoMem;
    }
    if (PCMToAAC_Init(&w->aac) != 0) {
        delete w;
        WZ_REC_LOG("mp4_create: malloc failed!");
        return kMp4ErrNoMem;
    }
    w->chipVersion = chipVersion;
    *handle = w;
    return 0;
}

int MP4_SetAudioStreamParams(MP4Writer *w, MP4AudioStreamParams params) {
    if (!w) return kMp4ErrArg;
    w->audioParams = params;
    return 0;
}

int MP4_SetVideoStreamParams(MP4Writer *w, MP4VideoStreamParams params) {
    if (!w || params.frameRate == 0) return kMp4ErrArg;
    w->videoParams = params;
    return 0;
}

int MP4_BeginWriting(MP4Writer *w) {
    if (!w) return kMp4ErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (w->file) return kMp4ErrArg;
    if (w->path.empty()) return kMp4ErrOpen;
    w->file = openForWriting(w->path);
    if (!w->file) {
        WZ_REC_LOG("mp4: write begin: cannot create file");
        return kMp4ErrOpen;
    }
    std::setvbuf(w->file, nullptr, _IOFBF, 256 * 1024);
    // a writer may be reused for a second file: start its tables afresh
    const MP4AudioStreamParams audio = w->audioParams;
    const MP4VideoStreamParams video = w->videoParams;
    w->tables.videoSizes.clear();
    w->tables.videoDurations.clear();
    w->tables.videoOffsets.clear();
    w->tables.keyFrames.clear();
    w->tables.audioSizes.clear();
    w->tables.audioDurations.clear();
    w->tables.audioOffsets.clear();
    w->tables.videoChunks = w->tables.audioChunks = 0;
    w->keyCount = w->videoCount = w->audioCount = 0;
    w->trackFlags = 0;
    w->paramsCaptured = false;
    w->codec = 0;
    for (auto &ps : w->paramSets) ps.clear();
    w->audioConfigured = false;
    w->videoCreationTime = w->audioCreationTime = 0;
    w->videoDuration = w->audioDuration = 0;
    w->audioParams = audio;
    w->videoParams = video;

    wz::ByteBuffer head;
    buildFileHead(head);
    w->writePos = w->mdatPos = kMdatStart;
    if (std::fwrite(head.bytes().data(), 1, head.size(), w->file) != head.size() ||
        fseeko(w->file, off_t(kMdatStart + 8), SEEK_SET) != 0) {
        WZ_REC_LOG("mp4: write begin: fseek error!");
        return kMp4ErrIo;
    }
    w->writePos = kMdatStart + 8;
    // Without its journal the recording still goes on; only a crash would
    // then cost the file.
    if (isPartPath(w->path) && !w->journal.open(journalPathOf(w->path), video.width, video.height))
        WZ_REC_LOG("mp4: write begin: no journal for the recording");
    w->lastSync = std::chrono::steady_clock::now();
    return 0;
}

int MP4_WriteFrame(MP4Writer *w, const uint8_t *data, int length, int type, uint32_t timestamp) {
    if (!w || !data || length < 0) return kMp4ErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (!w->file) return kMp4ErrArg;
    switch (type) {
    case kMp4KeyVideo:
    case kMp4Video:
        return writeVideo(w, data, size_t(length), type, timestamp);
    case kMp4Pcm:
        if (PCMToAcc(&w->aac, data, length) != 0) return 1;
        return writeAac(w, w->aac.outBuf, w->aac.frameLen, timestamp);
    default:
        return 1;
    }
}

namespace {

// The moov of the samples the tables hold now.
void moovOf(MP4Writer *w, wz::ByteBuffer &moov) {
    MP4SampleTables &t = w->tables;
    t.timescale = 1000;
    t.movieDuration = w->videoDuration > w->audioDuration ? w->videoDuration : w->audioDuration;
    t.nextTrackId = 1;
    t.videoTrackDuration = w->videoDuration;
    t.audioTrackDuration = w->audioDuration;
    w->width = w->videoParams.width;
    w->height = w->videoParams.height;
    // The size the pictures have, where their SPS tells it, rather than
    // the one the recording was started with.
    const std::vector<uint8_t> &sps = w->paramSets[kSps];
    SpsPictureInfo picture;
    if (!sps.empty() && (w->codec == kCodecH265 ? parseH265SpsPicture(sps.data(), sps.size(), picture)
                                                : parseH264SpsPicture(sps.data(), sps.size(), picture))) {
        w->width = uint32_t(picture.width);
        w->height = uint32_t(picture.height);
    }
    Mp4MoovParams p;
    p.trackFlags = w->trackFlags;
    p.codec = w->codec;
    p.videoCreationTime = w->videoCreationTime;
    p.audioCreationTime = w->audioCreationTime;
    p.width = w->width;
    p.height = w->height;
    p.vps = &w->paramSets[kVps], p.sps = &w->paramSets[kSps];
    p.pps = &w->paramSets[kPps], p.sei = &w->paramSets[kSei];
    p.tables = &t;
    buildMoov(moov, p);
}

// Leaves the last sample of the file (of either track) out of the tables;
// the write position goes back to its start. False when none is left.
bool dropLastSample(MP4Writer *w) {
    MP4SampleTables &t = w->tables;
    const bool haveVideo = !t.videoOffsets.empty(), haveAudio = !t.audioOffsets.empty();
    if (!haveVideo && !haveAudio) return false;
    if (haveVideo && (!haveAudio || t.videoOffsets.back() > t.audioOffsets.back())) {
        w->writePos = t.videoOffsets.back();
        w->videoDuration -= t.videoDurations.back();
        if (!t.keyFrames.empty() && t.keyFrames.back() == w->videoCount) {
            t.keyFrames.pop_back();
            --w->keyCount;
        }
        t.videoOffsets.pop_back();
        t.videoSizes.pop_back();
        t.videoDurations.pop_back();
        --t.videoChunks;
        --w->videoCount;
    } else {
        w->writePos = t.audioOffsets.back();
        w->audioDuration -= t.audioDurations.back();
        t.audioOffsets.pop_back();
        t.audioSizes.pop_back();
        t.audioDurations.pop_back();
        --t.audioChunks;
        --w->audioCount;
    }
    return true;
}

// The mdat size, then the moov at the write position, on their way to the disk.
bool writeTrailer(MP4Writer *w, const wz::ByteBuffer &moov) {
    uint8_t mdat[8];
    wz::wb32(mdat, w->writePos - w->mdatPos);
    std::memcpy(mdat + 4, "mdat", 4);
    const bool ok = fseeko(w->file, off_t(w->mdatPos), SEEK_SET) == 0 && writeAll(w->file, mdat, 8) &&
                    std::fflush(w->file) == 0 && fseeko(w->file, off_t(w->writePos), SEEK_SET) == 0 &&
                    writeAll(w->file, moov.bytes().data(), moov.size());
    return commitWrite(w, ok);
}

}  // namespace

int wzrec::finishFileLocked(MP4Writer *w) {
    int result = 0;
    try {
        wz::ByteBuffer moov;
        moovOf(w, moov);
        if (!writeTrailer(w, moov)) {
            // No room for the moov (a full disk): the last samples give up
            // theirs, so the file ends within the bytes it holds already and
            // what came before them still plays.
            struct stat st {};
            const uint64_t held = ::fstat(fileno(w->file), &st) == 0 ? uint64_t(st.st_size) : 0;
            uint32_t left = 0;
            bool fits = false;
            while (!fits && held > 0) {
                // Enough samples for the moov as it is now; fewer only shrink it.
                const uint64_t end = uint64_t(w->writePos) + moov.size();
                const uint64_t want = end > held ? end - held : 0;
                const uint32_t from = w->writePos;
                bool dropped = true;
                while (dropped && from - w->writePos < want) {
                    dropped = dropLastSample(w);
                    left += dropped;
                }
                if (w->videoCount + w->audioCount == 0) break;
                moov.bytes().clear();
                moovOf(w, moov);
                fits = uint64_t(w->writePos) + moov.size() <= held;
            }
            if (!fits || !writeTrailer(w, moov)) {
                WZ_REC_LOG("mp4_moov: fwrite failed!");
                result = kMp4ErrIo;
            } else {
                WZ_REC_LOG1("mp4_moov: no room, the last samples left out", int(left));
            }
        }
        if (result == 0 && ftruncate(fileno(w->file), off_t(w->writePos) + off_t(moov.size())) != 0) {
            WZ_REC_LOG("mp4_moov: cannot cut the file after the moov");
            result = kMp4ErrIo;
        }
    } catch (const std::bad_alloc &) {
        WZ_REC_LOG("mp4_moov: malloc failed!");
        result = kMp4ErrNoMem;
    }
    // A recording that is renamed into place next must be on the disk first.
    if (result == 0 && isPartPath(w->path) && ::fsync(fileno(w->file)) != 0) result = kMp4ErrIo;
    if (std::fclose(w->file) != 0 && result == 0) result = kMp4ErrIo;
    w->file = nullptr;
    // The journal goes with a complete file; a file that could not be ended
    // keeps it, for the next start to finish.
    w->journal.close(result == 0);
    return result;
}

int MP4_EndWriting(MP4Writer *w) {
    if (!w) return kMp4ErrArg;
    std::lock_guard<std::mutex> g(w->lock);
    if (!w->file) return kMp4ErrArg;
    return finishFileLocked(w);
}

int MP4_DestroyWriter(MP4Writer *w) {
    if (!w) return kMp4ErrArg;
    int result = 0;
    bool open;
    {
        std::lock_guard<std::mutex> g(w->lock);
        open = w->file != nullptr;
    }
    if (open) result = MP4_EndWriting(w);
    PCMToAAC_DeInit(&w->aac);
    delete w;
    return result;
}
