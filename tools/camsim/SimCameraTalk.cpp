// Talk on the simulated camera: 0x1011 / 0x1012 start and stop talk, 0x418C
// announces a recorded-audio upload; both then arrive on channel 1 as audio
// frames, which the camera reads and writes into its talk log.
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "base/ByteStream.h"
#include "tools/camsim/SessionExtension.h"
#include "tools/camsim/SimTalk.h"

namespace camsim {

namespace {

// Sample rate that toneHz scales by; kRate / 10 = 800 samples is the 0.1 s of audio it needs
// before it measures anything.
constexpr int kRate = 8000;
// An audio frame counts as an upload chunk only when its timestamp word equals kUploadStamp and
// its key-frame word equals kUploadMark; any other audio frame is talk.
constexpr uint32_t kUploadStamp = 100;
constexpr uint32_t kUploadMark = 1000;
// An upload chunk's payload starts with four 32-bit words (file length, data length, last,
// reserved); the data follows them.
constexpr size_t kUploadHeader = 16;
// 16 + 8176 = 8192; a longer declared length is taken as a channel out of step, not as a big
// frame.
constexpr uint32_t kMaxFrame = 16 + 8176;  // the largest upload chunk after its frame header

// Guards only the camera-to-log map; each TalkLog has its own lock for its contents.
std::mutex registryLock;
std::map<const SimCamera *, std::shared_ptr<TalkLog>> &registry()
{
    static std::map<const SimCamera *, std::shared_ptr<TalkLog>> logs;
    return logs;
}

// One per session link: answers the three talk commands and, on the first start or upload, starts
// a single reader thread that feeds the camera's shared TalkLog.
class TalkExtension : public SessionExtension {
public:
    // The log is fetched once here, so every session of the same camera writes into the same
    // TalkLog.
    explicit TalkExtension(SessionLink &link) : link_(link), log_(TalkLogOf(link.camera())) {}
    ~TalkExtension() override
    {
        // Set before the join: the reader's reads are given &stop_, so this flag is what lets a
        // blocked read give up.
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
    }

    bool handle(uint32_t cmd, std::vector<uint8_t> &, bool *keep) override
    {
        // Returns false for any other command, leaving it unhandled here.
        if (cmd != WZ_P2P_START_TALK && cmd != WZ_P2P_STOP_TALK && cmd != WZ_P2P_START_SEND_RECORD_AUDIO)
            return false;
        log_->countStart(cmd);
        // A stop is counted but never ends the reader. A reader that has returned is still
        // joinable, so no second reader starts in the same session.
        if (cmd != WZ_P2P_STOP_TALK && !reader_.joinable())
            reader_ = std::thread([this] { readTalk(); });
        *keep = link_.reply(cmd, 0, {});
        return true;
    }

private:
    void readTalk()
    {
        std::vector<uint8_t> payload;
        for (;;) {
            uint8_t raw[P2P_FRAME_HEADER_SIZE];
            if (!link_.readExact(P2P_CHANNEL_TALK, raw, sizeof raw, &stop_))
                return;
            FrameHeader h;
            FrameHeader_Read(&h, raw, sizeof raw);
            // For example, a flag other than the audio flag, or a length of 8193, counts one bad
            // frame and ends the reader.
            if (h.u32FrameFlag != WZ_P2P_AUDIO_FRAME_FLAG || h.u32FrameLen > kMaxFrame) {
                log_->addBad();  // the channel is out of step: nothing after it can be trusted
                return;
            }
            // The vector is reused across frames; assign resizes it to this frame's length.
            payload.assign(h.u32FrameLen, 0);
            if (!link_.readExact(P2P_CHANNEL_TALK, payload.data(), payload.size(), &stop_))
                return;
            // With the upload marks but fewer than 16 payload bytes, the frame is logged as talk.
            if (h.u32TimeStamp == kUploadStamp && h.u32KeyFrame == kUploadMark && payload.size() >= kUploadHeader) {
                TalkLog::Chunk c;
                c.frameLen = h.u32FrameLen;
                c.stamp = h.u32TimeStamp;
                c.mark = h.u32KeyFrame;
                c.fileLength = wz::rl32(payload.data());
                c.dataLength = wz::rl32(payload.data() + 4);
                c.last = wz::rl32(payload.data() + 8);
                c.reserved = wz::rl32(payload.data() + 12);
                // The bytes this chunk took on the channel: frame header plus payload.
                c.total = sizeof raw + payload.size();
                // Example: a 1040-byte payload must declare 1024 data bytes; a mismatch counts as
                // bad and stops reading.
                if (c.dataLength != payload.size() - kUploadHeader) {
                    log_->addBad();
                    return;
                }
                log_->addChunk(c, payload.data() + kUploadHeader);
            } else {
                log_->addTalk(payload.data(), payload.size(), h.u32FrameLen);
            }
        }
    }

    SessionLink &link_;
    std::shared_ptr<TalkLog> log_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

}  // namespace

std::unique_ptr<SessionExtension> MakeTalkExtension(SessionLink &link)
{
    return std::make_unique<TalkExtension>(link);
}

// operator[] inserts an empty pointer on first use, and the log is then made; later calls for the
// same camera get the same log until ForgetTalkLog.
std::shared_ptr<TalkLog> TalkLogOf(const SimCamera &camera)
{
    std::lock_guard<std::mutex> lk(registryLock);
    auto &log = registry()[&camera];
    if (!log)
        log = std::make_shared<TalkLog>();
    return log;
}

// Drops only the registry's reference; a live extension still holding the log keeps it alive.
void ForgetTalkLog(const SimCamera &camera)
{
    std::lock_guard<std::mutex> lk(registryLock);
    registry().erase(&camera);
}

int TalkLog::talkStarts() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return talkStarts_;
}

int TalkLog::talkStops() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return talkStops_;
}

int TalkLog::uploadRequests() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return uploadRequests_;
}

std::vector<TalkLog::Frame> TalkLog::frames() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return frames_;
}

std::vector<int16_t> TalkLog::audio() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return audio_;
}

// audio() takes the lock and returns a copy, so no lock is held while counting. Example: a 1000 Hz
// tone over 8000 samples gives 1000 rising crossings, so 1000 * 8000 / 8000 = 1000 Hz.
double TalkLog::toneHz() const
{
    const std::vector<int16_t> a = audio();
    if (a.size() < size_t(kRate / 10))
        return 0;
    int rising = 0;
    for (size_t i = 1; i < a.size(); ++i)
        rising += a[i - 1] < 0 && a[i] >= 0;
    return rising * double(kRate) / double(a.size());
}

std::vector<TalkLog::Chunk> TalkLog::chunks() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return chunks_;
}

std::vector<uint8_t> TalkLog::uploaded() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return uploaded_;
}

int TalkLog::badFrames() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return bad_;
}

// Resets this log's counts and data; the registry entry stays.
void TalkLog::clear()
{
    std::lock_guard<std::mutex> lk(lock_);
    talkStarts_ = talkStops_ = uploadRequests_ = bad_ = 0;
    frames_.clear();
    audio_.clear();
    chunks_.clear();
    uploaded_.clear();
}

// Any command other than start or stop counts as an upload request; handle passes only the three
// talk commands.
void TalkLog::countStart(uint32_t cmd)
{
    std::lock_guard<std::mutex> lk(lock_);
    if (cmd == WZ_P2P_START_TALK)
        ++talkStarts_;
    else if (cmd == WZ_P2P_STOP_TALK)
        ++talkStops_;
    else
        ++uploadRequests_;
}

void TalkLog::addTalk(const uint8_t *payload, size_t size, uint32_t declared)
{
    // One 16-bit sample per payload byte; decoding happens before the lock is taken.
    std::vector<int16_t> pcm(size);
    G711ToPCM(pcm.data(), payload, int(size), 0);
    std::lock_guard<std::mutex> lk(lock_);
    frames_.push_back({declared, P2P_FRAME_HEADER_SIZE + size});
    audio_.insert(audio_.end(), pcm.begin(), pcm.end());
}

void TalkLog::addChunk(const Chunk &c, const uint8_t *data)
{
    std::lock_guard<std::mutex> lk(lock_);
    chunks_.push_back(c);
    // Copies dataLength bytes; readTalk has already checked that exactly that many follow the
    // upload header.
    uploaded_.insert(uploaded_.end(), data, data + c.dataLength);
}

void TalkLog::addBad()
{
    std::lock_guard<std::mutex> lk(lock_);
    ++bad_;
}

}  // namespace camsim
