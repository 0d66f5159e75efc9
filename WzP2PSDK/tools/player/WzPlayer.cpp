/*
 * Plays or converts a local recording. startRun resets the run state and starts a read worker,
 * which opens the MP4, AVI or raw reader and starts the audio and video workers. It then feeds
 * framed records into two byte-bounded queues through Save2Queue. Workers live in shared fields
 * under threadsLock_; each parks itself in finished_ on exit, and a later start, wait or the
 * destructor joins it from another thread. Seek requests pass through SaveisSeek and SaveSeekTime
 * under myseekLock and are applied under readerLock_ just before the next read.
 */
#include "WzP2PSDK/tools/player/WzPlayer.h"

#include <chrono>

#include "WzP2PSDK/audio/OpenALPlayer.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "WzP2PSDK/tools/player/PlayerRecords.h"
#include "WzP2PSDK/video/wz_rec_264.h"
#include "WzP2PSDK/video/wz_rec_avi.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "platform/foundation/Dispatch.h"

using wzplayer::PlayerWorker;
using namespace wzplayer::records;

#define WZ_PLAYER_LOG(text) WZ_CLIENT_LOG((text), {}, 0, 1, 1)
#define WZ_PLAYER_LOG1(text, v) WZ_CLIENT_LOG((text), {int(v)}, 0, 1, 1)

std::shared_ptr<WzPlayer> WzPlayer::init(std::shared_ptr<wzplayer::WzPlayerClock> clock)
{
    // A null clock falls back to the shared monotonic clock; the object must be owned by a
    // shared_ptr because SetEnable2CVPBR calls shared_from_this.
    return std::shared_ptr<WzPlayer>(new WzPlayer(clock ? std::move(clock) : wzplayer::WzPlayerClock::monotonic()));
}

WzPlayer::WzPlayer(std::shared_ptr<wzplayer::WzPlayerClock> clock)
    : clock_(std::move(clock)),
      queueFrameVideo(std::make_shared<wzplayer::PlayerFrameQueue>(kVideoQueueBytes)),
      queueFrameAudio(std::make_shared<wzplayer::PlayerFrameQueue>(kAudioQueueBytes)),
      m_showImg(WzImageViewPath::make("player"))
{
}

WzPlayer::~WzPlayer()
{
    // Every worker is told to stop first, so their sleeps end, then they are joined outside
    // threadsLock_, which a finishing worker takes in finishWorker.
    stopRun();
    std::vector<WorkerPtr> all;
    {
        std::lock_guard<std::mutex> g(threadsLock_);
        for (WorkerPtr *w : {&threadReadFrame, &threadDecodeVideo, &threadDecodeAudio})
            if (*w) all.push_back(*w);
        all.insert(all.end(), finished_.begin(), finished_.end());
    }
    for (auto &w : all) w->join();
    {
        std::lock_guard<std::mutex> g(threadsLock_);
        finished_.clear();
    }
    // Readers and the audio output are released only after all workers are joined, since the read
    // loops use the readers.
    closeReader();
    destroyOutput();
    std::shared_ptr<WzPlayChange> bridge;
    {
        std::lock_guard<std::mutex> g(delegateLock_);
        // Moved out under the lock so clearFrame runs without delegateLock_ held.
        bridge = std::move(mplaychange_);
    }
    if (bridge) bridge->clearFrame();
    // The link to the view is the main thread's: the view's own deletion
    // there ends it too, and the two must not meet on two threads (a run's
    // last reference often goes on its frame bridge's thread).
    if (!wz::isMainThread()) wz::dispatchMain([view = std::move(mwzsubmtkviewAlive_)] {});
}

// ---- delegate and picture output -------------------------------------------

void WzPlayer::setDelegate(std::shared_ptr<WzLocalPlayerDelegate> delegate)
{
    std::lock_guard<std::mutex> g(delegateLock_);
    // An existing frame bridge gets the new delegate too; a bridge made later gets it in
    // SetEnable2CVPBR.
    mdelegate_ = delegate;
    if (mplaychange_) mplaychange_->setDelegate(std::move(delegate));
}

void WzPlayer::remDelegate(const WzLocalPlayerDelegate *delegate)
{
    std::lock_guard<std::mutex> g(delegateLock_);
    mdelegate_.reset();
    // The held delegate is dropped whatever pointer is passed; only the bridge is told which one
    // goes.
    if (mplaychange_) mplaychange_->setRemDelegate(delegate);
}

std::shared_ptr<WzLocalPlayerDelegate> WzPlayer::mdelegate() const
{
    std::lock_guard<std::mutex> g(delegateLock_);
    return mdelegate_;
}

void WzPlayer::SetEnable2CVPBR()
{
    std::lock_guard<std::mutex> g(delegateLock_);
    // A second enable keeps the bridge already made.
    if (mplaychange_) return;
    mplaychange_ = WzPlayChange::initWithFramePlAndPlayer(shared_from_this());
    if (mdelegate_) mplaychange_->setDelegate(mdelegate_);
}

void WzPlayer::SetDisable2CVPBR()
{
    std::shared_ptr<WzPlayChange> bridge;
    {
        std::lock_guard<std::mutex> g(delegateLock_);
        bridge = std::move(mplaychange_);
    }
    if (bridge) bridge->clearFrame();
}

std::shared_ptr<WzPlayChange> WzPlayer::mplaychange() const
{
    std::lock_guard<std::mutex> g(delegateLock_);
    return mplaychange_;
}

void WzPlayer::setFrameSink(std::shared_ptr<WzPlayerFrameSink> sink)
{
    std::lock_guard<std::mutex> g(delegateLock_);
    frameSink_ = std::move(sink);
}

void WzPlayer::SetCallBack(int state, uint64_t curMs)
{
    // Copied under the lock and called outside it, so the callback may set or remove the delegate
    // without blocking on delegateLock_.
    const std::shared_ptr<WzLocalPlayerDelegate> d = mdelegate();
    if (d)
        d->CallBackPlayLocalVideo(this, int(width_.load()), int(height_.load()), int(FileTime_.load()), curMs,
                                  audioType_.load(), state);
}

void WzPlayer::SetImgview(const void *view, bool retina)
{
    WZ_CLIENT_LOG("image view (no effect in this build)", {view != nullptr, retina}, 0, 1, 0);
}

void WzPlayer::SetImgviewFrame(const WzImgviewFrame &) {}

// ---- starting and stopping ---------------------------------------------------

int WzPlayer::Max_getbufsize(int width) { return int(ReaderBufferSize(uint32_t(width))); }

int WzPlayer::fileKind(const std::string &path)
{
    // Only the last three characters count, case-sensitively: "a.mp4" gives 0, "clip.avi" 1, and
    // "x.MP4" or any path under five characters 2, the raw reader.
    if (path.size() < 5) return 2;
    const std::string ext = path.substr(path.size() - 3);
    if (ext == "mp4") return 0;
    if (ext == "avi") return 1;
    return 2;
}

std::string WzPlayer::currentPath() const
{
    std::lock_guard<std::mutex> g(pathLock_);
    return filePath;
}

void WzPlayer::resetRunState(bool toMp4)
{
    Decode_Ing = toMp4 ? 0 : 1;
    savespeed_ = 0;
    saveInterval_ = 50;
    isPlaying_ = true;
    isPlayAudio_ = true;
    isSeek = isSeekend = isSpeed = isPlayEnd = isPlayStop = isFristIFrame = false;
    isReadBroken_ = false;
    is2MP4 = toMp4;
    // The seek request is cleared under myseekLock because the read loop reads and clears it under
    // that lock.
    std::lock_guard<std::mutex> g(myseekLock);
    SaveisSeek = false;
    SaveSeekTime = 0;
}

void WzPlayer::startRun(const std::string &inPath, const std::string &outPath, bool toMp4)
{
    // Workers parked by a finished run are joined before the current fields are checked.
    reapFinished();
    std::vector<WorkerPtr> ending;
    {
        std::lock_guard<std::mutex> g(threadsLock_);
        for (WorkerPtr *w : {&threadReadFrame, &threadDecodeVideo, &threadDecodeAudio}) {
            if (!*w) continue;
            if ((*w)->isRunning()) {
                // The previous run goes on: the page stops it, or waits for
                // its last callback, before starting the next file.
                WZ_PLAYER_LOG("start refused: the previous run has not ended");
                return;
            }
            // A worker whose run flag is already clear stays in its field until its procedure ends
            // and finishWorker parks it.
            ending.push_back(*w);
        }
    }
    // Workers told to stop end within a wait; a start made on the last
    // callback of a run finds them finishing and waits for them.
    for (auto &w : ending) w->join();
    // Workers just joined parked themselves in finished_ on their way out; this joins and drops
    // them.
    reapFinished();
    resetRunState(toMp4);
    {
        std::lock_guard<std::mutex> g(pathLock_);
        // inPath is stored only when filePath is empty; readProc clears filePath after a failed
        // open.
        if (filePath.empty()) filePath = inPath;
        if (toMp4 && outfilePath.empty()) outfilePath = outPath;
    }
    emptyQueues();
    // Conversion opens no audio output.
    if (!toMp4) createOutput();
    // Only the read worker starts here; it starts the other two once the file is open.
    startWorker(&WzPlayer::threadReadFrame, &WzPlayer::readProc);
}

void WzPlayer::startPlayLocalFile(const std::string &path) { startRun(path, {}, false); }

void WzPlayer::stopRun()
{
    // Only clears run flags and wakes the workers without joining them, so a worker's own callback
    // may call it.
    isPlayStop = true;
    {
        std::lock_guard<std::mutex> g(threadsLock_);
        for (WorkerPtr *w : {&threadReadFrame, &threadDecodeAudio, &threadDecodeVideo})
            if (*w) (*w)->stop();
    }
    // The caller may be the main thread, which joins the video worker next:
    // a display step that worker waits for is let go.
    if (m_showImg) m_showImg->releaseDisplayStep();
}

void WzPlayer::stopPlayLocalFile() { stopRun(); }

void WzPlayer::emptyQueues()
{
    // Every worker of the last run has been joined by now, so no thread is writing or reading the
    // queues.
    queueFrameVideo->Enpty();
    queueFrameAudio->Enpty();
}

void WzPlayer::createOutput()
{
    std::lock_guard<std::mutex> g(mplayerLock);
    // A second call keeps the existing output.
    if (mplayer) return;
    mplayer = std::make_unique<OpenALPlayer>();
    mplayer->initOpenAL(format, nSamplingRate);
}

void WzPlayer::destroyOutput()
{
    std::lock_guard<std::mutex> g(mplayerLock);
    if (!mplayer) return;
    // Sound is stopped before the OpenAL state is cleaned up.
    mplayer->stopSound();
    mplayer->cleanUpOpenAL();
    mplayer.reset();
}

bool WzPlayer::hasAudioOutput() const
{
    std::lock_guard<std::mutex> g(mplayerLock);
    return mplayer != nullptr;
}

WzPlayer::WorkerPtr WzPlayer::startWorker(WorkerPtr WzPlayer::*field, void (WzPlayer::*proc)(Worker &))
{
    std::lock_guard<std::mutex> g(threadsLock_);
    // An occupied field is not replaced; nullptr tells the caller that nothing was started.
    if (this->*field) return nullptr;
    auto w = std::make_shared<Worker>([this, proc](Worker &self) { (this->*proc)(self); });
    this->*field = w;
    // The field is set before start, and start runs under threadsLock_, so a worker that ends at
    // once finds itself in the field in finishWorker.
    w->start();
    return w;
}

// Called by a worker as its last step: the worker cannot join itself, so it
// is parked for the next start, stop or wait to join.
void WzPlayer::finishWorker(WorkerPtr WzPlayer::*field, Worker &self)
{
    {
        std::lock_guard<std::mutex> g(threadsLock_);
        // A field already cleared or holding a newer worker is left alone.
        if ((this->*field).get() != &self)
            return;
        finished_.push_back(std::move(this->*field));
        (this->*field).reset();
    }
    // Wakes waitUntilIdle, whose condition is the three fields being empty.
    workerFinished_.notify_all();
}

void WzPlayer::reapFinished()
{
    std::vector<WorkerPtr> done;
    {
        std::lock_guard<std::mutex> g(threadsLock_);
        for (auto it = finished_.begin(); it != finished_.end();) {
            // A worker reaching this on its own thread, as in a start made from its last callback,
            // stays parked because it cannot join itself.
            if ((*it)->isCurrentThread()) {
                ++it;
            } else {
                done.push_back(std::move(*it));
                it = finished_.erase(it);
            }
        }
    }
    // Joined outside threadsLock_, so a worker still in finishWorker is not blocked.
    for (auto &w : done) w->join();
}

bool WzPlayer::isIdle() const
{
    std::lock_guard<std::mutex> g(threadsLock_);
    return !threadReadFrame && !threadDecodeVideo && !threadDecodeAudio;
}

bool WzPlayer::waitUntilIdle(int timeoutMs)
{
    {
        std::unique_lock<std::mutex> g(threadsLock_);
        // Woken by finishWorker; gives up after timeoutMs with false.
        const bool idle = workerFinished_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] {
            return !threadReadFrame && !threadDecodeVideo && !threadDecodeAudio;
        });
        if (!idle) return false;
    }
    reapFinished();
    std::lock_guard<std::mutex> g(threadsLock_);
    // A worker parked by the calling thread itself cannot be reaped, which makes this false.
    return finished_.empty();
}

uint32_t WzPlayer::GetFileTime(const std::string &path)
{
    // Opens a separate reader only to learn the length in seconds; 0 on any failure or a path
    // under five characters.
    if (path.size() < 5) return 0;
    uint32_t w = 0, h = 0, seconds = 0, extra = 0, codec = 0;
    switch (fileKind(path)) {
    case 0: {
        MP4Reader *r = nullptr;
        if (MP4_CreateReader(&r, path.c_str(), 0) != 0 || !r) return 0;
        // The MP4 duration is divided by 1000, so 65400 gives 65.
        seconds = r->duration / 1000;
        MP4_DestroyReader(r);
        return seconds;
    }
    case 1: {
        AVIReader *r = nullptr;
        if (AVI_CreateReader_Ext(&r, path.c_str(), 0) != 0 || !r) return 0;
        // extra takes two outputs that are not used; only seconds is returned.
        const int rc = AVI_Get_Stream_Info(path.c_str(), &w, &h, &seconds, &extra, &extra, &codec);
        AVI_DestroyReader(r, 0);
        return rc == 0 ? seconds : 0;
    }
    default: {
        H264Reader *r = nullptr;
        if (H264_CreateReader(&r, path.c_str(), 0) != 0 || !r) return 0;
        const int rc = H264_Get_Stream_Info(path.c_str(), &w, &h, &seconds, nullptr, &extra, &codec);
        H264_DestroyReader(r, 0);
        return rc == 0 ? seconds : 0;
    }
    }
}

// ---- read thread -----------------------------------------------------------

int WzPlayer::openReader(const std::string &path)
{
    const int kind = fileKind(path);
    // video_type_ picks the read loop in readProc.
    video_type_ = kind;
    uint32_t w = 0, h = 0, seconds = 0, audio = 0, codec = 0, rate = 0;
    std::lock_guard<std::mutex> g(readerLock_);
    if (kind == 0) {
        // A reader made before a later step fails stays in its field and is released by the
        // closeReader at the end of readProc.
        if (MP4_CreateReader(&ump4Handle, path.c_str(), 0) != 0 || !ump4Handle) return -1;
        w = ump4Handle->width;
        h = ump4Handle->height;
        codec = ump4Handle->codec;
        seconds = ump4Handle->duration / 1000;
    } else if (kind == 1) {
        if (AVI_CreateReader_Ext(&aviReader_, path.c_str(), 0) != 0 || !aviReader_) return -1;
        if (AVI_Get_Stream_Info(path.c_str(), &w, &h, &seconds, &rate, &audio, &codec) != 0) return -1;
        audioType_ = int(audio);
    } else {
        if (H264_CreateReader(&h264Reader_, path.c_str(), 0) != 0 || !h264Reader_) return -1;
        if (H264_Get_Stream_Info(path.c_str(), &w, &h, &seconds, nullptr, &audio, &codec) != 0) return -1;
        audioType_ = int(audio);
    }
    // Reached only on success; the MP4 branch leaves audioType_ as it was.
    width_ = w;
    height_ = h;
    FileTime_ = seconds;
    videoType_ = codec;
    return 0;
}

void WzPlayer::closeReader()
{
    std::lock_guard<std::mutex> g(readerLock_);
    // All three fields are nulled, so a second call does nothing.
    if (h264Reader_) H264_DestroyReader(h264Reader_, 0);
    if (aviReader_) AVI_DestroyReader(aviReader_, 0);
    if (ump4Handle) MP4_DestroyReader(ump4Handle);
    h264Reader_ = nullptr;
    aviReader_ = nullptr;
    ump4Handle = nullptr;
}

void WzPlayer::readProc(Worker &w)
{
    const std::string path = currentPath();
    if (openReader(path) != 0) {
        WZ_PLAYER_LOG("cannot open the file or read its stream information");
        // A failed open is reported only for playback; clearing filePath lets the next startRun
        // store its own path.
        if (!is2MP4) SetCallBack(kLocalPlayFailed, 0);
        std::lock_guard<std::mutex> g(pathLock_);
        filePath.clear();
    } else {
        SetCallBack(is2MP4 ? kLocal2Mp4Opened : kLocalPlayOpened, 0);
        // Any codec other than 5 is handled as 4 from here on, which the read loops' NAL checks
        // follow.
        if (videoType_ != 5) videoType_ = 4;
        maxlen = uint32_t(Max_getbufsize(int(width_.load())));
        // Set before the audio worker starts, so Save2Queue waits for room instead of dropping
        // audio.
        audioTaking_ = true;
        startWorker(&WzPlayer::threadDecodeAudio, &WzPlayer::audioProc);
        startWorker(&WzPlayer::threadDecodeVideo, &WzPlayer::videoProc);
        bool run = true;
        if (is2MP4) {
            if (Open2mp4file() == 0) {
                SetCallBack(kLocal2Mp4OutputOpened, 0);
            } else {
                SetCallBack(kLocal2Mp4Failed, 0);
                std::lock_guard<std::mutex> g(pathLock_);
                outfilePath.clear();
                run = false;
                // Marks the run as ended without reading a frame.
                isReadBroken_ = true;
            }
        }
        if (run) {
            switch (video_type_.load()) {
            case 0: readMp4Loop(w); break;
            case 1: readAviLoop(w); break;
            default: readRawLoop(w); break;
            }
        }
    }
    // Reached on every path, so the readers are closed before the worker parks itself.
    closeReader();
    finishWorker(&WzPlayer::threadReadFrame, w);
}

void WzPlayer::applyPendingSeek()
{
    std::lock_guard<std::mutex> g(myseekLock);
    if (!SaveisSeek) return;
    SaveisSeek = false;
    // Runs with readerLock_ held by readLoop; the AVI reader gets the saved time times 1000, the
    // other two the time as it is.
    if (h264Reader_) H264_SeekFrame(h264Reader_, SaveSeekTime);
    if (aviReader_) AVI_SeekFrame(aviReader_, SaveSeekTime * 1000);
    if (ump4Handle) MP4_SeekFrame(ump4Handle, SaveSeekTime);
}

void WzPlayer::markEnd(Worker &w, double sleepSeconds)
{
    w.sleep(sleepSeconds);
    // A stop that came meanwhile is what ended the run.
    if (w.isRunning()) isPlayEnd = true;
}

bool WzPlayer::seekPending()
{
    std::lock_guard<std::mutex> g(myseekLock);
    return SaveisSeek;
}

void WzPlayer::Save2Queue(const uint8_t *record, size_t length, uint32_t type, uint32_t key, Worker &w)
{
    const size_t limit = is2MP4 ? 30 : 8;
    if (type == kRecFrameVideo || type == 1) {
        wzplayer::PlayerFrameQueue &q = *queueFrameVideo;
        while (w.isRunning() && (q.count() > limit || !q.fits(length))) w.sleep(0.002);
        if (!w.isRunning()) return;
        // After a seek or speed change video restarts at the next key record, and records before
        // it are dropped.
        if (isSeek) {
            if (key != 1) return;
            isSeek = false;
        } else if (isSpeed) {
            if (key != 1) return;
            isSpeed = false;
        }
        q.addCtrl(record, length);
        return;
    }
    // Audio is dropped during a seek and at any speed other than 0.
    if (isSeek || savespeed_ != 0) return;
    wzplayer::PlayerFrameQueue &q = *queueFrameAudio;
    // Waiting for room loses no sound; without a thread taking records
    // (its decoder could not be made) the audio is dropped instead.
    while (w.isRunning() && audioTaking_ && (q.count() > limit || !q.fits(length))) w.sleep(0.002);
    // isSeek is checked again because a seek may have begun during the wait.
    if (w.isRunning() && !isSeek) q.addCtrl(record, length);
}

namespace {

// Gathers parameter sets until the picture they belong to comes, and builds
// queued records (frame header + payload), growing for a larger frame.
class RecordBuilder {
public:
    explicit RecordBuilder(size_t size) { reserve(size); }
    // The record buffer is asked for kFrameHeaderSize more than the gather buffer, so a full
    // gathering plus its header fits.
    bool reserve(size_t n) { return gather_.reserve(n) && record_.reserve(n + kFrameHeaderSize); }
    bool hasGathered() const { return gathered_ > 0; }
    void clear() { gathered_ = 0; }
    // False when the frame cannot fit even the largest buffer.
    bool append(const uint8_t *p, size_t n) {
        if (!gather_.reserve(gathered_ + n)) return false;
        std::memcpy(gather_.data() + gathered_, p, n);
        gathered_ += n;
        return true;
    }
    // A record of `p` alone; gathered parameter sets stay for the next picture.
    bool buildDirect(uint32_t type, uint32_t ts, uint32_t key, const uint8_t *p, size_t n, const uint8_t **out,
                     size_t *len) {
        if (!record_.reserve(n + kFrameHeaderSize)) return false;
        // The header holds the payload length alone; the returned length adds 16, so a 1000-byte
        // frame gives a 1016-byte record.
        writeFrameHeader(record_.data(), type, uint32_t(n), ts, key);
        std::memcpy(record_.data() + kFrameHeaderSize, p, n);
        *out = record_.data();
        *len = n + kFrameHeaderSize;
        return true;
    }
    // The record of the gathered bytes; the gathering starts empty again.
    bool build(uint32_t type, uint32_t ts, uint32_t key, const uint8_t **out, size_t *len) {
        if (!record_.reserve(gathered_ + kFrameHeaderSize)) return false;
        writeFrameHeader(record_.data(), type, uint32_t(gathered_), ts, key);
        std::memcpy(record_.data() + kFrameHeaderSize, gather_.data(), gathered_);
        *out = record_.data();
        *len = gathered_ + kFrameHeaderSize;
        // Reset so the next picture starts with no leftover sets.
        gathered_ = 0;
        return true;
    }

private:
    wzrec::FrameBuffer gather_, record_;
    size_t gathered_ = 0;
};

}  // namespace

template <typename Read, typename Handle>
void WzPlayer::readLoop(Worker &w, bool pausable, double errorSleep, Read read, Handle handle)
{
    while (w.isRunning()) {
        // Pause only idles the loop in 20 ms steps; the reader stays where it was.
        if (pausable && !isPlaying_) {
            w.sleep(0.02);
            continue;
        }
        ReadResult r;
        {
            // The seek and the read share readerLock_, so the seek lands before this read.
            std::lock_guard<std::mutex> g(readerLock_);
            applyPendingSeek();
            r = read();
        }
        // After a seek with the seeking flag the end of the data is held, so
        // a further seek can go on from there. Nothing more is read until
        // that seek: past its end marker a file holds no frames.
        if (r == ReadResult::EndOfData && isSeekend) {
            while (w.isRunning() && isSeekend && !seekPending()) w.sleep(0.01);
            continue;
        }
        if (r != ReadResult::Frame) {
            // End of data pauses 0.05 s before isPlayEnd; a read error pauses errorSleep (0.5 s
            // raw, 0.05 s AVI and MP4).
            markEnd(w, r == ReadResult::Error ? errorSleep : 0.05);
            return;
        }
        if (!handle()) {
            // A frame too large for any buffer ends the run without isPlayEnd.
            isReadBroken_ = true;
            return;
        }
    }
}

void WzPlayer::readRawLoop(Worker &w)
{
    RecordBuilder builder(maxlen);
    const int codec = int(videoType_.load());
    RecFrameInfo fi;
    auto read = [&] {
        // A zero-length frame counts as an error, a frame of the index magic type as the end of
        // the data.
        if (H264_ReadFrame(h264Reader_, &fi, 0) != 0 || fi.length == 0) return ReadResult::Error;
        return fi.type == kRawIndexMagic ? ReadResult::EndOfData : ReadResult::Frame;
    };
    readLoop(w, true, 0.5, read, [&] {
        // At savespeed_ 3 and above only key frames pass.
        if (savespeed_ >= 3 && fi.key != 1) return true;
        const uint32_t ts = uint32_t(fi.timestamp);
        const uint8_t *rec = nullptr;
        size_t len = 0;
        bool ok = true;
        if (fi.type == kRecFrameVideo) {
            ok = builder.append(fi.data, fi.length);
            // Parameter sets alone stay gathered and go out in front of the next picture.
            if (ok && isParameterSetsOnly(fi.data, fi.length, codec, fi.key == 1)) return true;
            ok = ok && builder.build(fi.type, ts, fi.key, &rec, &len);
        } else if (fi.type == kRecFrameAudio) {
            // Camera audio loses its 4-byte prefix; a frame of the prefix or less is skipped.
            if (fi.length <= kAudioPrefix) return true;
            ok = builder.buildDirect(fi.type, ts, fi.key, fi.data + kAudioPrefix, fi.length - kAudioPrefix, &rec,
                                     &len);
        } else {
            return true;
        }
        if (!ok) {
            WZ_PLAYER_LOG1("frame too large, playback ends", fi.length);
            return false;
        }
        Save2Queue(rec, len, fi.type, fi.key, w);
        return true;
    });
}

void WzPlayer::readAviLoop(Worker &w)
{
    RecordBuilder builder(maxlen);
    const int codec = int(videoType_.load());
    AviFrameInfo ai;
    auto read = [&] {
        const int rc = AVI_ReadFrame(aviReader_, &ai, 0);
        return rc == 0 ? ReadResult::Frame : rc == kAviErrRead ? ReadResult::EndOfData : ReadResult::Error;
    };
    readLoop(w, true, 0.05, read, [&] {
        // ai.time is divided by 10000 for the header stamp, so 4000000 gives 400.
        const uint32_t ts = uint32_t(ai.time / 10000);
        uint32_t type, key = 0;
        const uint8_t *rec = nullptr;
        size_t len = 0;
        bool ok = true;
        if (ai.type == 1) {
            type = kRecFrameVideo;
            // Sets gathered from an earlier frame mean this record begins with them.
            const bool startsWithSets = builder.hasGathered();
            ok = builder.append(ai.data, ai.length);
            if (ok && isParameterSetsOnly(ai.data, ai.length, codec, ai.key == 1)) return true;
            // The key flag marks a record that begins with parameter sets.
            key = startsWithSets || startsWithParameterSets(ai.data, ai.length, codec, ai.key == 1) ? 1 : 0;
            // At high speed a non-key picture is dropped together with any sets gathered for it.
            if (savespeed_ >= 3 && key != 1) {
                builder.clear();
                return true;
            }
            ok = ok && builder.build(type, ts, key, &rec, &len);
        } else if (ai.type == 2) {
            type = kRecFrameAudio;
            ok = builder.buildDirect(type, ts, 0, ai.data, ai.length, &rec, &len);
        } else {
            return true;
        }
        if (!ok) {
            WZ_PLAYER_LOG1("frame too large, playback ends", ai.length);
            return false;
        }
        Save2Queue(rec, len, type, key, w);
        return true;
    });
}

// The MP4 loop ignores pause: the queue limit holds it back meanwhile.
void WzPlayer::readMp4Loop(Worker &w)
{
    wzrec::FrameBuffer record;
    record.reserve(maxlen);
    RecFrameInfo fi;
    // -1 so the first audio frame never counts as repeated.
    int64_t lastAudioTs = -1;
    auto read = [&] {
        const int rc = MP4_ReadFrame(ump4Handle, &fi);
        if (rc == kMp4ErrEof) return ReadResult::EndOfData;
        if (rc != 0) return ReadResult::Error;
        if (fi.type == kRecFrameAudio) {
            // A repeated audio time stamp marks a recording cut short.
            const bool repeated = fi.timestamp != 0 && fi.timestamp == lastAudioTs;
            lastAudioTs = fi.timestamp;
            // While isSeekend holds, a repeated stamp is read through instead of ending the data.
            if (repeated && !isSeekend) return ReadResult::EndOfData;
        }
        return ReadResult::Frame;
    };
    readLoop(w, false, 0.05, read, [&] {
        if (savespeed_ >= 3 && fi.key != 1) return true;
        if (fi.type != kRecFrameVideo && fi.type != kRecFrameAudio) return true;
        // One buffer is reused for every record; a frame beyond the largest buffer ends the run.
        if (!record.reserve(size_t(fi.length) + kFrameHeaderSize)) {
            WZ_PLAYER_LOG1("frame too large, playback ends", fi.length);
            return false;
        }
        writeFrameHeader(record.data(), fi.type, fi.length, uint32_t(fi.timestamp), fi.key);
        std::memcpy(record.data() + kFrameHeaderSize, fi.data, fi.length);
        // MP4 frames go out whole, with no gathering of parameter sets.
        Save2Queue(record.data(), fi.length + kFrameHeaderSize, fi.type, fi.key, w);
        return true;
    });
}
