/*
 * Builds the contents of a simulated SD card. framesOf() loops the camera's encoded units into
 * timed video frames, with 20 ms A-law tone frames interleaved among them. make() stamps a copy of
 * those frames at three times on each day. finish() derives each recording's duration and end and
 * renders its file, either as a raw stream (rawFile) or as an AVI file (aviFile). listReplies()
 * pages the search hits. forCamera() and install() keep a per-UID card registry, guarded by a
 * mutex.
 */
#include "tools/camsim/SdCardStore.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>

#include <QDateTime>
#include <QLocale>

#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/video/wz_rec_264.h"
#include "WzP2PSDK/video/wz_rec_avi.h"
#include "base/ByteStream.h"

namespace camsim {

namespace {

constexpr int kAudioRate = 8000;
constexpr int kAudioFrameMs = 20;
// 8000 * 20 / 1000 = 160 bytes per audio frame.
constexpr int kAudioFrameBytes = kAudioRate * kAudioFrameMs / 1000;  // A-law, one byte a sample
constexpr uint32_t kRawKeyUnit = 1;   // a unit of a key frame
constexpr uint32_t kRawOtherUnit = 2; // an ordinary frame
// Key frames beyond this many are still written but left out of the index.
constexpr int kIndexEntries = 25000;

// Comparing these tuples orders times chronologically, and the weekday plays no part in it.
auto dayKey(const TimeDay &t) { return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second); }

// `hour`:`minute` and `plusMs` later on the date of `day`.
TimeDay at(const TimeDay &day, uint8_t hour, uint8_t minute, uint32_t plusMs = 0)
{
    const QDate date(day.year, day.month, day.day);
    // plusMs is cut to whole seconds, so 1999 ms adds 1 s. A sum past 24 h rolls over into the
    // next date through addSecs.
    const int seconds = hour * 3600 + minute * 60 + int(plusMs / 1000);
    return TimeDay::at(QDateTime(date, QTime(0, 0)).addSecs(seconds), QLocale::c());
}

void record(wz::ByteBuffer &b, uint32_t flag, const uint8_t *data, size_t size, uint32_t stamp, uint32_t key)
{
    b.wl32(flag);
    b.wl32(uint32_t(size));
    b.wl32(stamp);
    b.wl32(key);
    b.write(data, size);
}

std::mutex g_installedLock;
std::map<std::string, std::shared_ptr<const SdCardStore>> g_installed;

}  // namespace

size_t SdRecording::seekIndex(uint32_t percent) const
{
    // percent is clamped to 100. With durationMs 10000 and percent 45, the target is 4500 and the
    // result is the last key frame stamped at or before 4500. The index counts audio frames too,
    // and it stays 0 when no key frame qualifies.
    const uint64_t target = uint64_t(durationMs) * std::min<uint32_t>(percent, 100) / 100;
    size_t at = 0;
    for (size_t i = 0; i < frames.size() && frames[i].stamp <= target; ++i)
        if (frames[i].key)
            at = i;
    return at;
}

const SdRecording *SdCardStore::find(const TimeDay &t) const
{
    for (const SdRecording &r : recordings)
        if (dayKey(r.start) == dayKey(t))
            return &r;
    return nullptr;
}

std::vector<std::vector<uint8_t>> SdCardStore::listReplies(const TimeDay &from, const TimeDay &to) const
{
    std::vector<const SdRecording *> hits;
    for (const SdRecording &r : recordings)
        if (dayKey(r.start) >= dayKey(from) && dayKey(r.start) <= dayKey(to))
            hits.push_back(&r);
    std::vector<std::vector<uint8_t>> packets;
    size_t i = 0;
    // do-while, so an empty search still yields one packet: total 0, last-flag 1, count 0. With 5
    // hits and kListPage 2, the pages hold 2, 2 and 1 entries, and only the third carries the last
    // flag.
    do {
        const size_t n = std::min(hits.size() - i, size_t(kListPage));
        wz::ByteBuffer b;
        // Every page carries the total number of hits, not its own count.
        b.wl32(uint32_t(hits.size()));
        b.wl32(0);
        b.u8(i + n >= hits.size() ? 1 : 0);
        b.u8(uint8_t(n));
        b.wl16(0);
        for (size_t k = i; k < i + n; ++k) {
            const SdRecording &r = *hits[k];
            uint8_t day[TimeDay::kSize];
            r.start.write(day, sizeof day);
            b.write(day, sizeof day);
            r.end.write(day, sizeof day);
            b.write(day, sizeof day);
            b.wl32(uint32_t(r.file.size()));
            b.u8(uint8_t(r.eventType));
            b.zeros(3);
        }
        packets.push_back(std::move(b.bytes()));
        i += n;
    } while (i < hits.size());
    return packets;
}

std::vector<SdFrame> SdCardStore::framesOf(const std::vector<SimCamera::Unit> &units, int fps, uint32_t minMs)
{
    // The camera's tone, in 20 ms frames.
    std::vector<int16_t> pcm(kAudioRate);
    // One second of a 440 Hz tone at amplitude 6000 (8000 samples), converted to G.711 once and
    // then reused in a loop.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(6000 * std::sin(2 * M_PI * 440.0 * double(i) / kAudioRate));
    std::vector<uint8_t> tone(pcm.size());
    PCMToG711(pcm.data(), tone.data(), int(pcm.size()), 0);

    // Integer division: fps 10 gives 100 ms, fps 30 gives 33 ms, and fps 0 or less is treated as 1
    // (1000 ms).
    const uint32_t frameMs = uint32_t(1000 / std::max(fps, 1));
    // Whole passes over the video, as many as reach minMs.
    const size_t perPass = units.size();
    const uint64_t passMs = uint64_t(perPass) * frameMs;
    // The number of passes is the ceiling of (minMs + frameMs) / passMs, so the last video stamp,
    // which is the total time minus one frame, reaches minMs. Example: 50 units at 10 fps give
    // passMs 5000. For minMs 10000 that means 3 passes, 150 frames and a last stamp of 14900,
    // whereas 2 passes would stop at 9900.
    const size_t passes = passMs == 0 ? 1 : size_t(std::max<uint64_t>(1, (minMs + frameMs + passMs - 1) / passMs));
    std::vector<SdFrame> out;
    uint32_t audioAt = 0;
    size_t audioIndex = 0;
    for (size_t i = 0; i < perPass * passes; ++i) {
        const uint32_t stamp = uint32_t(i) * frameMs;
        // Audio frames are emitted up to and including each video stamp, ahead of that video
        // frame. With frameMs 100, audio 0 comes before video 0, then audio 20 to 100 come before
        // video 100.
        for (; audioAt <= stamp; audioAt += kAudioFrameMs, ++audioIndex) {
            SdFrame a;
            a.flag = WZ_P2P_AUDIO_FRAME_FLAG;
            a.stamp = audioAt;
            // 8000 is a multiple of 160, so this slice never runs past the end of the tone.
            const size_t from = audioIndex * kAudioFrameBytes % tone.size();
            a.bytes.assign(tone.begin() + long(from), tone.begin() + long(from + kAudioFrameBytes));
            out.push_back(std::move(a));
        }
        SdFrame v;
        v.flag = WZ_P2P_VIDEO_FRAME_FLAG;
        v.stamp = stamp;
        v.key = units[i % perPass].key;
        v.bytes = units[i % perPass].bytes;
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<uint8_t> SdCardStore::rawFile(const SdRecording &r)
{
    wz::ByteBuffer b;
    b.wl32(r.videoType == 5 ? 25 : kRawMagicH264);
    b.wl32(uint32_t(r.width));
    b.wl32(uint32_t(r.height));
    b.wl32(uint32_t(r.audioType));
    std::vector<std::pair<uint32_t, uint32_t>> index;  // record offset, time
    for (const SdFrame &f : r.frames) {
        // Audio frames are written with 0 in the last field and ordinary video with kRawOtherUnit.
        // Only key frames are split.
        if (f.flag != WZ_P2P_VIDEO_FRAME_FLAG) {
            record(b, f.flag, f.bytes.data(), f.bytes.size(), f.stamp, 0);
            continue;
        }
        if (!f.key) {
            record(b, f.flag, f.bytes.data(), f.bytes.size(), f.stamp, kRawOtherUnit);
            continue;
        }
        // A key frame goes to the card unit by unit, each behind a 4-byte start code.
        if (index.size() < size_t(kIndexEntries))
            index.emplace_back(uint32_t(b.size()), f.stamp);
        for (const wz::NalUnit &n : wz::splitNalUnits(f.bytes.data(), f.bytes.size(), r.videoType)) {
            std::vector<uint8_t> unit;
            // A unit found behind a 3-byte start code gets one extra leading zero.
            if (n.startCodeSize == 3)
                unit.push_back(0);
            unit.insert(unit.end(), f.bytes.begin() + long(n.offset), f.bytes.begin() + long(n.offset + n.size));
            record(b, f.flag, unit.data(), unit.size(), f.stamp, kRawKeyUnit);
        }
    }
    // The index head holds magic, index size, duration and 0. Then comes a zero-filled block whose
    // first entries are overwritten with 8-byte (offset, time) pairs, and unused slots stay zero.
    b.wl32(kRawIndexMagic);
    b.wl32(kRawIndexBytes);
    b.wl32(r.durationMs);
    b.wl32(0);
    const size_t indexAt = b.size();
    b.zeros(kRawIndexBytes);
    for (size_t i = 0; i < index.size(); ++i) {
        wz::wl32(b.bytes().data() + indexAt + 8 * i, index[i].first);
        wz::wl32(b.bytes().data() + indexAt + 8 * i + 4, index[i].second);
    }
    return std::move(b.bytes());
}

int SdCardStore::aviFile(const SdRecording &r, std::vector<uint8_t> *out)
{
    // The AVI writer works on a path, so the file is written to a unique temporary file, read
    // back, then removed. The descriptor from mkstemp is closed because the writer opens the file
    // by name.
    std::string path = (std::filesystem::temp_directory_path() / "camsim-sd-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return -1;
    ::close(fd);
    AVIWriter *w = nullptr;
    int rc = AVI_CreateWriter(&w, path.c_str());
    if (rc == 0) {
        AVI_SetVideoStreamParams(w, uint16_t(r.videoType == 5 ? 1 : 0), uint16_t(std::max(r.fps, 1)), uint32_t(r.width), uint32_t(r.height));
        AVI_SetAudioStreamParams(w, 0, 1, kAudioRate, kAudioRate, 1, 8);
        rc = AVI_BeginWriting(w);
        // Writing stops at the first frame that fails, and that code becomes the result.
        for (size_t i = 0; rc == 0 && i < r.frames.size(); ++i) {
            const SdFrame &f = r.frames[i];
            const int type = f.flag == WZ_P2P_AUDIO_FRAME_FLAG ? kAviAudio : f.key ? kAviKeyVideo : kAviVideo;
            rc = AVI_WriteFrame(w, f.bytes.data(), int(f.bytes.size()), type, f.stamp);
        }
        if (rc == 0)
            rc = AVI_EndWriting(w);
        // The writer is destroyed even when writing or ending failed.
        AVI_DestroyWriter(w);
    }
    if (rc == 0) {
        std::ifstream in(path, std::ios::binary);
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    // An empty read-back also counts as failure.
    return rc == 0 && !out->empty() ? 0 : -1;
}

int SdCardStore::finish(SdRecording &r)
{
    // The duration is the last video stamp, and audio frames do not count toward it.
    uint32_t last = 0;
    for (const SdFrame &f : r.frames)
        if (f.flag == WZ_P2P_VIDEO_FRAME_FLAG)
            last = std::max(last, f.stamp);
    r.durationMs = last;
    // End = start + last + 1 s, cut to whole seconds: a start of 08:00 with last 14900 gives 15900
    // ms, so the end is 08:00:15. The start's seconds are not used.
    r.end = at(r.start, r.start.hour, r.start.minute, last + 1000);
    if (r.form == 1)
        return aviFile(r, &r.file);
    r.file = rawFile(r);
    return 0;
}

std::shared_ptr<SdCardStore> SdCardStore::make(const SimCamera &cam, const std::vector<TimeDay> &days, uint32_t minMs)
{
    auto store = std::make_shared<SdCardStore>();
    const CameraConfig &cfg = cam.config();
    // A camera without video gets an empty card.
    if (cam.units().empty())
        return store;
    // The frames are built once and copied into every recording.
    const std::vector<SdFrame> frames = framesOf(cam.units(), cfg.fps, minMs);
    const struct {
        uint8_t hour, minute;
        int8_t event;
        uint8_t form;
    } plan[] = {{8, 0, 3, 0}, {9, 30, 2, 0}, {10, 15, 1, 1}};
    for (const TimeDay &d : days) {
        for (const auto &p : plan) {
            SdRecording r;
            r.start = at(d, p.hour, p.minute);
            r.eventType = p.event;
            r.form = p.form;
            r.videoType = cfg.videoType;
            r.width = cfg.width;
            r.height = cfg.height;
            r.fps = cfg.fps;
            r.frames = frames;
            // A recording whose file cannot be made is left off the card.
            if (finish(r) == 0)
                store->recordings.push_back(std::move(r));
        }
    }
    return store;
}

std::shared_ptr<const SdCardStore> SdCardStore::makeDefault(const SimCamera &cam)
{
    // The day before comes first, so the recordings stay in time order.
    return make(cam, {day(1), day(0)}, kDefaultMinMs);
}

TimeDay SdCardStore::day(int daysBack)
{
    return TimeDay::at(QDateTime(QDate::currentDate().addDays(-daysBack), QTime(0, 0)), QLocale::c());
}

std::shared_ptr<const SdCardStore> SdCardStore::forCamera(SimCamera &cam)
{
    {
        std::lock_guard<std::mutex> g(g_installedLock);
        // The lock covers only the lookup. Without an installed card, a default is built afresh on
        // every call and is never stored.
        auto it = g_installed.find(cam.config().uid);
        if (it != g_installed.end())
            return it->second;
    }
    return makeDefault(cam);
}

void SdCardStore::install(const std::string &uid, std::shared_ptr<const SdCardStore> store)
{
    std::lock_guard<std::mutex> g(g_installedLock);
    // A null store removes the entry, so forCamera falls back to the default.
    if (store)
        g_installed[uid] = std::move(store);
    else
        g_installed.erase(uid);
}

}  // namespace camsim
