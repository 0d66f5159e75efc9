// The SD card of a simulated camera: recording searches, playback on
// channel 3 (start, pause, seek, stop, in every command generation) and
// downloads on channel 5.
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "base/ByteStream.h"
#include "tools/camsim/SdCardStore.h"
#include "tools/camsim/SessionExtension.h"

namespace camsim {

namespace {

using Clock = std::chrono::steady_clock;

// Playback control commands seen per camera UID, kept across sessions and extensions; only
// `control` records here.
std::mutex g_commandsLock;
std::map<std::string, std::vector<uint16_t>> g_commands;

void notePlaybackCommand(const std::string &uid, uint16_t command)
{
    std::lock_guard<std::mutex> g(g_commandsLock);
    g_commands[uid].push_back(command);
}

constexpr int32_t kFailed = -1;
constexpr size_t kListRequestSize = 24;
constexpr size_t kDownloadBlockPayload = 32768;
constexpr int kTickMs = 5;
// A frame more than 100 ms past due shifts the playback clock instead of being sent in a catch-up
// burst.
constexpr int kLateMs = 100;  // later than this, a frame starts a new schedule

class SdCardExtension : public SessionExtension {
public:
    // The player thread starts at once and idles until a recording is begun; the destructor sets
    // quit_ under the same lock the player checks, then joins it.
    explicit SdCardExtension(SessionLink &link) : link_(link)
    {
        player_ = std::thread([this] { play(); });
    }
    ~SdCardExtension() override
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            quit_ = true;
        }
        stopDownload();
        player_.join();
    }

    // Claims the playback and download commands and returns false for all others so the session
    // passes them on; *keep carries whether the reply was written.
    bool handle(uint32_t cmd, std::vector<uint8_t> &payload, bool *keep) override
    {
        switch (cmd) {
        case WZ_P2P_PB_QUERY_START:
        case WZ_P2P_PB_QUERY_START_EXT:
        case WZ_P2P_PB_QUERY_START_NEW:
        case WZ_P2P_PB_QUERY_START_NODST:
            *keep = list(cmd, payload);
            return true;
        case WZ_P2P_PB_PLAY_CONTROL:
        case WZ_P2P_PB_PLAY_CONTROL_EXT:
        case WZ_P2P_PB_PLAY_CONTROL_ONLINE:
            *keep = control(cmd, payload);
            return true;
        case WZ_P2P_PB_PLAY_CONTROL_NEW:
            *keep = controlNew(cmd, payload);
            return true;
        case WZ_P2P_PB_POS_SET:
        case WZ_P2P_PB_POS_SET_ONLINE:
            *keep = seek(cmd, payload);
            return true;
        case WZ_P2P_PB_DOWNLOAD_START:
            *keep = download(cmd, payload);
            return true;
        case WZ_P2P_PB_DOWNLOAD_STOP:
            stopDownload();
            *keep = link_.reply(cmd, 0, {});
            return true;
        default:
            return false;
        }
    }

private:
    // The store is built on first use from the camera and kept for the whole session, so
    // recordings handed to the player and downloader stay valid.
    const SdCardStore &store()
    {
        if (!store_)
            store_ = SdCardStore::forCamera(link_.camera());
        return *store_;
    }

    // Requests shorter than 24 bytes fail. The from and to days are read at offsets 4 and 12. A
    // store that holds its lists answers nothing at all, and the session goes on; otherwise every
    // list packet is sent as its own reply with result 0.
    bool list(uint32_t cmd, const std::vector<uint8_t> &payload)
    {
        if (payload.size() < kListRequestSize)
            return link_.reply(cmd, kFailed, {});
        if (store().holdsLists)
            return true;
        TimeDay from, to;
        from.read(payload.data() + 4, TimeDay::kSize);
        to.read(payload.data() + 12, TimeDay::kSize);
        for (std::vector<uint8_t> &p : store().listReplies(from, to))
            if (!link_.reply(cmd, 0, std::move(p)))
                return false;
        return true;
    }

    // Starts playing a recording from frame `from`; 36-byte headers for the
    // online generation.
    void begin(const SdRecording *r, size_t from, bool newHeader)
    {
        std::lock_guard<std::mutex> g(lock_);
        rec_ = r;
        newHeader_ = newHeader;
        paused_ = false;
        jump(from);
    }

    // Under lock_.
    void jump(size_t from)
    {
        next_ = std::min(from, rec_->frames.size());
        base_ = next_ < rec_->frames.size() ? rec_->frames[next_].stamp : 0;
        clock_ = Clock::now();
        infoDue_ = true;
        endSent_ = false;
    }

    bool control(uint32_t cmd, const std::vector<uint8_t> &payload)
    {
        PlaybackControlRecord rec;
        if (rec.read(payload.data(), payload.size()) < 0)
            return link_.reply(cmd, kFailed, {});
        notePlaybackCommand(link_.camera().config().uid, rec.command);
        switch (rec.command) {
        case WZ_P2P_PB_PLAY_CMD_START: {
            const SdRecording *r = store().find(rec.start);
            if (!r)
                return link_.reply(cmd, kFailed, {});
            PlaybackControlReply reply;
            reply.width = uint32_t(r->width);
            reply.height = uint32_t(r->height);
            reply.audioType = uint32_t(r->audioType);
            reply.accepted = 1;
            // Only the oldest control command gets a reply without the codec field.
            reply.hasCodec = cmd != WZ_P2P_PB_PLAY_CONTROL;
            reply.codec = uint32_t(r->videoType);
            const bool ok = link_.reply(cmd, 0, reply.model());
            // The reply is written before playback begins, and only the online generation uses the
            // larger frame header.
            begin(r, 0, cmd == WZ_P2P_PB_PLAY_CONTROL_ONLINE);
            return ok;
        }
        case WZ_P2P_PB_PLAY_CMD_STOP:
            stopPlaying();
            return link_.reply(cmd, 0, {});
        case WZ_P2P_PB_PLAY_CMD_PAUSE: {
            std::lock_guard<std::mutex> g(lock_);
            // Pause toggles. Resuming calls jump at the current frame, which restarts the clock
            // there and also sends the info frame again.
            paused_ = !paused_;
            if (!paused_ && rec_)
                jump(next_);  // the clock starts again where it stopped
            return link_.reply(cmd, 0, {});
        }
        default:
            return link_.reply(cmd, kFailed, {});
        }
    }

    bool controlNew(uint32_t cmd, const std::vector<uint8_t> &payload)
    {
        PlaybackControlNewRecord rec;
        if (rec.read(payload.data(), payload.size()) < 0)
            return link_.reply(cmd, kFailed, {});
        if (rec.command == WZ_P2P_PB_PLAY_CMD_STOP) {
            stopPlaying();
            return link_.reply(cmd, 0, {});
        }
        const SdRecording *r = store().find(rec.start);
        if (rec.command != WZ_P2P_PB_PLAY_CMD_START || !r)
            return link_.reply(cmd, kFailed, {});
        const bool ok = link_.reply(cmd, 0, {});
        // A positive position is mapped to a frame with seekIndex; 0 starts at the first frame.
        begin(r, rec.position > 0 ? r->seekIndex(rec.position) : 0, false);
        return ok;
    }

    bool seek(uint32_t cmd, const std::vector<uint8_t> &payload)
    {
        PlaybackPosRecord rec;
        std::lock_guard<std::mutex> g(lock_);
        // Positions outside 1 to 100, a malformed record, or no recording playing all fail. The
        // lock is held through the reply.
        if (rec.read(payload.data(), payload.size()) < 0 || !rec_ || rec.position < 1 || rec.position > 100)
            return link_.reply(cmd, kFailed, {});
        jump(rec_->seekIndex(rec.position));
        return link_.reply(cmd, 0, {});
    }

    void stopPlaying()
    {
        std::lock_guard<std::mutex> g(lock_);
        rec_ = nullptr;
    }

    // Builds one playback frame with either header size; the extension word set to 1 is written
    // only with the newer header.
    std::vector<uint8_t> frameBytes(uint32_t flag, const uint8_t *data, size_t size, uint32_t stamp, bool key,
                                    bool newHeader)
    {
        FrameHeaderNew h;
        h.base.u32FrameFlag = flag;
        h.base.u32FrameLen = uint32_t(size);
        h.base.u32TimeStamp = stamp;
        h.base.u32KeyFrame = key ? 1 : 0;
        h.u32Ext[0] = 1;  // the stream has started: pictures may be shown
        const size_t head = newHeader ? P2P_FRAME_HEADER_NEW_SIZE : P2P_FRAME_HEADER_SIZE;
        std::vector<uint8_t> out(head + size);
        if (newHeader)
            FrameHeaderNew_Write(h, out.data(), out.size());
        else
            FrameHeader_Write(h.base, out.data(), out.size());
        std::copy(data, data + size, out.begin() + long(head));
        if (key && flag == WZ_P2P_VIDEO_FRAME_FLAG)
            link_.encipherKeyFrame(out.data() + head, int(size));
        return out;
    }

    // Sends the playing recording's frames at their own pace: first the
    // information frame, last the end marker.
    void play()
    {
        // Each tick builds at most one frame under lock_, then writes it outside the lock so
        // commands are not held up by a slow channel. The loop ends on quit, when the session
        // stops running, or when a write fails.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
            std::vector<uint8_t> out;
            {
                std::lock_guard<std::mutex> g(lock_);
                if (quit_ || !link_.running())
                    return;
                if (!rec_ || paused_)
                    continue;
                const SdRecording &r = *rec_;
                if (infoDue_) {
                    uint8_t info[20];
                    wz::ByteWriter w(info, sizeof info);
                    // The info frame is five 32-bit words: width, height, duration in
                    // milliseconds, frame count and video type, stamped with base_.
                    for (uint32_t v : {uint32_t(r.width), uint32_t(r.height), r.durationMs,
                                       uint32_t(r.frames.size()), uint32_t(r.videoType)})
                        w.wl32(v);
                    out = frameBytes(WZ_P2P_DEV_PLAYBACK_START_FLAG, info, sizeof info, base_, false, newHeader_);
                    infoDue_ = false;
                } else if (next_ >= r.frames.size()) {
                    // The end marker goes once, stamped with the recording's duration; the player
                    // then idles until a seek, restart or stop.
                    if (endSent_)
                        continue;
                    out = frameBytes(WZ_P2P_DEV_PLAYBACK_END_FLAG, nullptr, 0, r.durationMs, false, newHeader_);
                    endSent_ = true;
                } else {
                    const SdFrame &f = r.frames[next_];
                    // A frame is due at its stamp's distance from base_: with base_ 2000, the
                    // frame stamped 2400 is due 400 ms after clock_. The min keeps stamps below
                    // base_ from wrapping.
                    const auto due = clock_ + std::chrono::milliseconds(f.stamp - std::min(f.stamp, base_));
                    const auto now = Clock::now();
                    if (now < due)
                        continue;
                    // A camera that fell behind (a stalled process) goes on
                    // at the recording's pace from here, without a burst.
                    if (now - due > std::chrono::milliseconds(kLateMs))
                        clock_ += now - due;
                    out = frameBytes(f.flag, f.bytes.data(), f.bytes.size(), f.stamp, f.key, newHeader_);
                    ++next_;
                }
            }
            if (!link_.write(P2P_CHANNEL_PLAYBACK, out))
                return;
        }
    }

    // A malformed request or an unknown start time fails. Any running download is stopped and
    // joined before the info reply, so only one downloader runs at a time. The size is reported in
    // whole MiB, rounded down: 5,500,000 bytes gives 5.
    bool download(uint32_t cmd, const std::vector<uint8_t> &payload)
    {
        DownloadRequestRecord req;
        const SdRecording *r = req.read(payload.data(), payload.size()) < 0 ? nullptr : store().find(req.start);
        if (!r)
            return link_.reply(cmd, kFailed, {});
        stopDownload();
        DownloadInfoRecord info;
        info.sizeMiB = uint32_t(r->file.size() >> 20);
        info.audioType = uint8_t(r->audioType);
        info.form = r->form;
        info.codec = int8_t(r->videoType);
        const bool ok = link_.reply(cmd, 0, info.model());
        downloading_ = true;
        const size_t cut = store().downloadCutAt;
        downloader_ = std::thread([this, r, cut] { sendFile(*r, cut); });
        return ok;
    }

    // Waits until the client has taken most of what was sent, so that a
    // block always goes out whole however slowly the client reads.
    bool roomForBlock()
    {
        while (downloading_ && link_.running()) {
            uint32_t pending = 0, readable = 0;
            if (P2P_ChannelBufferCheck(link_.stack(), link_.handle(), P2P_CHANNEL_DOWNLOAD, &pending, &readable) < 0)
                return false;
            // Sends only when at most one block's payload (32768 bytes) is still pending; fails
            // when the buffer check fails, the download is stopped, or the session ends.
            if (pending <= kDownloadBlockPayload)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        }
        return false;
    }

    // The file in blocks: the first names the stream, the last is empty. A
    // download cut at `cut` bytes (not 0) stops there without its last block.
    void sendFile(const SdRecording &r, size_t cut)
    {
        // A 70,000-byte file goes as 32768 (stream info), 32768 and 4464 (data), then an empty
        // last block. An empty file sends only the last block.
        size_t at = 0;
        uint32_t kind = P2P_DOWNLOAD_BLOCK_STREAM_INFO;
        while (roomForBlock()) {
            // The cut is checked before each block, so it rounds up to whole blocks: a cut at
            // 40,000 sends the first two blocks, 65,536 bytes, and stops.
            if (cut != 0 && at >= cut)
                return;
            const size_t n = std::min(kDownloadBlockPayload, r.file.size() - at);
            if (n == 0)
                kind = P2P_DOWNLOAD_BLOCK_LAST;
            DownloadHeader h;
            h.u32DataLen = uint32_t(n);
            h.u32BlockType = kind;
            std::vector<uint8_t> block(P2P_DOWNLOAD_HEADER_SIZE + n);
            DownloadHeader_Write(h, block.data(), block.size());
            std::copy(r.file.begin() + long(at), r.file.begin() + long(at + n), block.begin() + P2P_DOWNLOAD_HEADER_SIZE);
            if (!link_.write(P2P_CHANNEL_DOWNLOAD, block) || kind == P2P_DOWNLOAD_BLOCK_LAST)
                return;
            at += n;
            kind = P2P_DOWNLOAD_BLOCK_DATA;
        }
    }

    void stopDownload()
    {
        // Clearing the flag makes roomForBlock return false, so the downloader finishes its
        // current block and ends before the join.
        downloading_ = false;
        if (downloader_.joinable())
            downloader_.join();
    }

    SessionLink &link_;
    std::shared_ptr<const SdCardStore> store_;  // command thread only
    std::mutex lock_;
    bool quit_ = false;
    const SdRecording *rec_ = nullptr;  // the recording being played
    bool newHeader_ = false;
    bool paused_ = false;
    bool infoDue_ = false;
    bool endSent_ = false;
    size_t next_ = 0;
    uint32_t base_ = 0;  // time stamp of the frame the clock started at
    Clock::time_point clock_;
    std::thread player_;
    std::atomic<bool> downloading_{false};
    std::thread downloader_;
};

}  // namespace

// Returns a copy of the commands recorded for the UID, or an empty list when none were seen.
std::vector<uint16_t> PlaybackCommandsSeen(const std::string &uid)
{
    std::lock_guard<std::mutex> g(g_commandsLock);
    auto it = g_commands.find(uid);
    return it == g_commands.end() ? std::vector<uint16_t>() : it->second;
}

void forgetPlaybackCommands(const std::string &uid)
{
    std::lock_guard<std::mutex> g(g_commandsLock);
    g_commands.erase(uid);
}

std::unique_ptr<SessionExtension> MakeSdCardExtension(SessionLink &link)
{
    return std::make_unique<SdCardExtension>(link);
}

}  // namespace camsim
