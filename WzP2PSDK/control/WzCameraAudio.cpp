// The audio part of a camera session (see WzCameraAudio.h).
#include <AL/al.h>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "WzP2PSDK/audio/AudioBlockDecoder.h"
#include "WzP2PSDK/audio/AudioRecorder.h"
#include "WzP2PSDK/audio/OpenALPlayer.h"
#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/control/WzCameraAudio.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "base/ByteStream.h"

namespace {

// Log type passed to every WZ_CLIENT_NSLOG call here; kInfo and kError are the two levels used
// with it.
constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;

constexpr int kBlockSamples = 160;  // one 20 ms block at 8000 Hz
// Bytes in one 16-bit PCM block: 160 samples × 2 = 320. The recorder is started with this size,
// and each decoded block that is played or queued for recording has this size.
constexpr int kPcmBlock = kBlockSamples * 2;
// Holds one queued audio frame for decoding; a larger frame is dropped.
constexpr int kAudioFrameBuffer = 1024;
// An own-stack talk frame packs five 20 ms blocks: 5 × 160 A-law bytes = 800 payload bytes, so 100
// ms per frame.
constexpr int kOwnStackParts = 5;
constexpr int kBlockMs = 20;

// Capacity of the talk buffer; it must hold one whole 816-byte own-stack frame.
constexpr int kTalkBuffer = 1024;
constexpr int kOwnStackTalkFrame = P2P_FRAME_HEADER_SIZE + kOwnStackParts * kBlockSamples;  // 816

constexpr int kUploadData = 8176;  // file bytes per upload chunk
constexpr int kUploadHeader = 16;  // the upload header after the frame header
constexpr int kUploadChunk = P2P_FRAME_HEADER_SIZE + kUploadHeader + kUploadData;  // 8208
constexpr uint32_t kUploadStamp = 100;
constexpr uint32_t kUploadMark = 1000;
// The upload header carries the file's length in 32 bits; a longer file
// (far beyond anything the microphone records) is refused before reading.
constexpr int64_t kMaxUploadFile = 64 * 1024 * 1024;
// Bytes read per pass when a recording is played locally; A-law is one byte per sample, so 160
// bytes is one 20 ms block.
constexpr int kPlayRead = 160;

int alawSilence()
{
    // The A-law byte for a zero sample, used to pad short blocks with silence.
    return linear2alaw(0);
}

// Encodes one captured block to 160 A-law bytes: a short block is padded
// with silence, a longer one is cut, so a frame always carries 20 ms.
void encodeBlock(const uint8_t *data, int64_t length, uint8_t out[kBlockSamples])
{
    int16_t pcm[kBlockSamples];
    // Samples actually present, capped at 160. For example, 200 bytes gives n = 100, 201 bytes
    // also gives 100 (the odd byte is dropped), and 1000 bytes gives 160.
    const int n = int(std::min<int64_t>(length / 2, kBlockSamples));
    std::memcpy(pcm, data, size_t(n) * 2);  // the block may not be 16-bit aligned
    PCMToG711(pcm, out, n, 0);
    // Fills the remaining 160 − n bytes with silence. With n = 100, bytes 100 to 159 are silence.
    std::memset(out + n, alawSilence(), size_t(kBlockSamples - n));
}

void writeFrameHeader(uint8_t *out, uint32_t flag, uint32_t len, uint32_t stamp, uint32_t key)
{
    // Serializes the four fields into the first P2P_FRAME_HEADER_SIZE bytes of out, so the caller
    // must leave that much room at the front.
    FrameHeader h;
    h.u32FrameFlag = flag;
    h.u32FrameLen = len;
    h.u32TimeStamp = stamp;
    h.u32KeyFrame = key;
    FrameHeader_Write(h, out, P2P_FRAME_HEADER_SIZE);
}

}  // namespace

// ---------------------------------------------------------------- state

WzCameraAudio::WzCameraAudio(WzCamera &camera, WzStreamState &stream) : camera_(camera), stream_(stream)
{
    // Each recorder is built with &delegate, so the delegate must point back here before any
    // recorder starts.
    delegate.audio = this;
}

WzCameraAudio::~WzCameraAudio()
{
    // Workers are joined first, then the recorder is stopped. The file is closed last, under
    // fileLock, so no capture callback can still be writing to fp.
    threadDecodeAudio.stopAndJoin();
    threadSendAudio.stopAndJoin();
    threadPlayRecAudio.stopAndJoin();
    stopRecorder();
    std::lock_guard<std::mutex> lk(fileLock);
    if (fp)
        std::fclose(fp);
}

void WzCameraAudio::keepPath(const QString &path)
{
    std::lock_guard<std::mutex> lk(pathLock);
    // The first kept path wins. If a path is already held, a later start with another path keeps
    // using the earlier one until releasePath clears it.
    if (recordAudioPath.isEmpty())
        recordAudioPath = path;
}

QString WzCameraAudio::keptPath()
{
    std::lock_guard<std::mutex> lk(pathLock);
    return recordAudioPath;
}

void WzCameraAudio::releasePath()
{
    std::lock_guard<std::mutex> lk(pathLock);
    recordAudioPath.clear();
}

void WzCameraAudio::startRecorder()
{
    std::lock_guard<std::mutex> lk(recorderLock);
    // Any running recorder is stopped before it is replaced. It is created under recorderLock so
    // that setAudioCaptureSource cannot swap the factory halfway through.
    if (recorder)
        recorder->stop();
    // An installed factory takes precedence; without one, capture comes from OpenAL.
    recorder = std::make_unique<AudioRecorder>(&delegate, captureFactory ? captureFactory : makeOpenALCaptureSource);
    recorder->start(kPcmBlock);
}

void WzCameraAudio::stopRecorder()
{
    std::lock_guard<std::mutex> lk(recorderLock);
    // Does nothing when no recorder exists, so it can be called repeatedly.
    if (recorder) {
        recorder->stop();
        recorder.reset();
    }
}

void WzCameraAudio::recvRecording(const uint8_t *data, int64_t length)
{
    if (!data || length <= 0)
        return;
    uint8_t alaw[kBlockSamples];
    {
        std::lock_guard<std::mutex> lk(talkLock);
        // Talk takes precedence over file recording. The buffer is non-empty only while
        // doSendAudio runs, and while it is, captured blocks go to the camera and are never
        // written to the file.
        if (!audioSendBuffer.empty()) {
            encodeBlock(data, length, alaw);
            const int version = camera_.p2pSDKVersionValue();
            const int handle = camera_.sessionHandleValue();
            // PPCS sends each 20 ms block as its own frame of header plus 160 bytes.
            if (version == P2P_BACKEND_PPCS) {
                uint8_t frame[P2P_FRAME_HEADER_SIZE + kBlockSamples];
                writeFrameHeader(frame, WZ_P2P_AUDIO_FRAME_FLAG, kBlockSamples, 0, 0);
                std::memcpy(frame + P2P_FRAME_HEADER_SIZE, alaw, kBlockSamples);
                WZ_P2P_WriteFrame(version, handle, P2P_CHANNEL_TALK, frame, int(sizeof frame));
            } else if (version == P2P_BACKEND_OWN) {
                // The own stack writes a header at the start of each frame and then appends
                // blocks. sendAudioPos goes 16, 176, 336, 496, 656, 816; at 816 the frame is sent
                // and the position resets to 0.
                if (sendAudioPos == 0) {
                    writeFrameHeader(audioSendBuffer.data(), WZ_P2P_AUDIO_FRAME_FLAG,
                                     kOwnStackTalkFrame - P2P_FRAME_HEADER_SIZE, 0, 0);
                    sendAudioPos = P2P_FRAME_HEADER_SIZE;
                }
                std::memcpy(audioSendBuffer.data() + sendAudioPos, alaw, kBlockSamples);
                sendAudioPos += kBlockSamples;
                if (sendAudioPos >= kOwnStackTalkFrame) {
                    WZ_P2P_WriteFrame(version, handle, P2P_CHANNEL_TALK, audioSendBuffer.data(), kOwnStackTalkFrame);
                    sendAudioPos = 0;
                }
            }
            // Returns here even on an unknown backend, where the encoded block is simply dropped;
            // this also keeps talk audio out of the file.
            return;
        }
    }
    // Checked outside fileLock. A block arriving after the flag is cleared still finds fp null
    // once stopRecordingAudio has closed it.
    if (RecordAudio != 1)
        return;
    std::lock_guard<std::mutex> lk(fileLock);
    if (!fp)
        return;
    encodeBlock(data, length, alaw);
    // The file holds raw A-law bytes with no header, 160 bytes per block. Flushing each block
    // keeps the bytes on disk current for the size measured at stop.
    std::fwrite(alaw, 1, sizeof alaw, fp);
    std::fflush(fp);
}

void WzCameraAudio::setAudioCaptureSource(AudioCaptureSourceFactory factory)
{
    std::lock_guard<std::mutex> lk(recorderLock);
    // Affects only the next startRecorder; a recorder already running keeps its source.
    captureFactory = std::move(factory);
}

// ---------------------------------------------------------------- listening

void WzCameraAudio::startListening()
{
    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("startListening"), camera_.sessionHandleValue(), 0, kLogType, kInfo);
    // An existing queue is emptied and reused, so a decode thread that already holds it keeps a
    // valid queue.
    if (auto q = stream_.audioQueue())
        q->Enpty();
    else
        stream_.setAudioQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kAudioSize));
    startDecodeThread();
    camera_.sendIOCtrl(WZ_P2P_START_LISTEN, nullptr, 0);
    // Set last; the decode thread sends PCM to the player only while this flag is true.
    stream_.isPlayAudio = true;
}

void WzCameraAudio::stopListening()
{
    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("stopListening"), camera_.sessionHandleValue(), 0, kLogType, kInfo);
    camera_.sendIOCtrl(WZ_P2P_STOP_LISTEN, nullptr, 0);
    // Playback is switched off before the join, so no further block is played while the thread
    // winds down.
    stream_.isPlayAudio = false;
    threadDecodeAudio.stopAndJoin();
    if (auto q = stream_.audioQueue())
        q->removeAll();
    // Safe to drop while frames remain, because the decode thread takes its own shared_ptr to the
    // queue on each pass.
    stream_.setAudioQueue(nullptr);
}

void WzCameraAudio::startDecodeThread()
{
    threadDecodeAudio.start([this](WzThread &t) { doDecodeAudio(t); });
}

void WzCameraAudio::doDecodeAudio(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadDecodeAudio start===================="),
                    camera_.uid(), kLogType, kInfo);
    t.lock();
    // Chosen once per thread run, so a change to Playbackonline takes effect only after the thread
    // restarts.
    const bool extended = stream_.Playbackonline == 1;
    const int headerSize = extended ? P2P_FRAME_HEADER_NEW_SIZE : P2P_FRAME_HEADER_SIZE;
    // Sized for the larger header so that both getLast variants fit; only headerSize bytes are
    // parsed.
    uint8_t header[P2P_FRAME_HEADER_NEW_SIZE] = {};
    std::vector<uint8_t> frame(kAudioFrameBuffer);
    // One header plus one 320-byte PCM block, the unit added to the record queue.
    uint8_t record[P2P_FRAME_HEADER_SIZE + kPcmBlock];
    AudioBlockDecoder decoder;
    OpenALPlayer player;
    player.initOpenAL(AL_FORMAT_MONO16, 8000);

    while (t.isRunning()) {
        // Nothing is decoded while video is hidden, and queued frames wait in the queue.
        if (!stream_.isShowVideo) {
            t.sleep(0.05);
            continue;
        }
        if (camera_.sessionHandleValue() < 0 || !stream_.isListening || stream_.isOnLinePause) {
            t.sleep(0.1);
            continue;
        }
        // Taken each pass: listening may replace the queue while we run.
        const std::shared_ptr<WzFrameQueue> queue = stream_.audioQueue();
        if (!queue || stream_.avStartPl != 1) {
            t.sleep(0.02);
            continue;
        }
        if (queue->isEmpty()) {
            // Woken by the next frame or a stop; the time-out only looks at
            // the switches again.
            queue->waitForRecord(t, 0.5);
            continue;
        }
        int length = 0;
        const int r = extended ? queue->getLast_New(header, frame.data(), int(frame.size()), &length)
                               : queue->getLast(header, frame.data(), int(frame.size()), &length);
        // A result of −2 marks a frame that did not fit the 1024-byte buffer; the frame is logged
        // and skipped.
        if (r == -2) {
            WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("audio frame larger than its buffer dropped"), length, 0,
                            kLogType, kError);
            continue;
        }
        // Any other failure or an impossible length skips the frame without logging.
        if (r < 0 || length <= 0 || length > int(frame.size()))
            continue;
        FrameHeader h;
        FrameHeader_Read(&h, header, size_t(headerSize));

        const int version = camera_.p2pSDKVersionValue();
        const int type = camera_.streamFormat().audioType;
        // Only the two known backends are decoded; frames for any other backend are discarded.
        if (version != P2P_BACKEND_PPCS && version != P2P_BACKEND_OWN)
            continue;
        // The decoder calls back once per decoded 320-byte block, with index k and the frame's
        // part count. Returning false from the callback stops the rest of the frame.
        decoder.decodeFrame(type, frame.data(), length, version != P2P_BACKEND_PPCS, kAudioFrameBuffer,
                            [&](const uint8_t *pcm, int k, int parts) {
                                if (stream_.isRecording) {
                                    if (auto rq = stream_.recordQueue()) {
                                        // Spreads the blocks back in time from the frame's stamp.
                                        // With stamp 1000 and parts = 5, k = 5 gets 1000 and k = 1
                                        // gets 920. Unsigned arithmetic wraps if the stamp is
                                        // smaller than 20 × parts.
                                        const uint32_t stamp = h.u32TimeStamp - uint32_t(kBlockMs * parts) +
                                                               uint32_t(kBlockMs * k);
                                        writeFrameHeader(record, WZ_P2P_AUDIO_FRAME_FLAG, kPcmBlock, stamp,
                                                         h.u32KeyFrame);
                                        std::memcpy(record + P2P_FRAME_HEADER_SIZE, pcm, kPcmBlock);
                                        rq->addCtrl(record, int(sizeof record));
                                    }
                                }
                                if (stream_.isPlayAudio)
                                    player.openAudioFromQueue(pcm, kPcmBlock);
                                // Paces the blocks at 20 ms each, with no wait after the last
                                // block of a frame.
                                if (k < parts)
                                    t.sleep(kBlockMs / 1000.0);
                                return t.isRunning();
                            });
    }
    // The player is stopped and released on this thread, the one that created it.
    player.stopSound();
    player.cleanUpOpenAL();
    t.unlock();
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadDecodeAudio end===================="),
                    camera_.uid(), kLogType, kInfo);
}

// ---------------------------------------------------------------- talk

void WzCameraAudio::startTalk()
{
    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("startTalk"), camera_.sessionHandleValue(), 0, kLogType, kInfo);
    // The send thread and the recorder are not started here. They start only when the camera's
    // reply reaches chechCommandTalk.
    stream_.isStart = true;
    talkAudioType = 0;
    const uint8_t payload[8] = {};
    camera_.sendIOCtrl(WZ_P2P_START_TALK, payload, int(sizeof payload));
}

void WzCameraAudio::stopTalk()
{
    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("stopTalk"), camera_.sessionHandleValue(), 0, kLogType, kInfo);
    camera_.sendIOCtrl(WZ_P2P_STOP_TALK, nullptr, 0);
    // Joining the send thread empties the talk buffer, so recvRecording stops sending before the
    // recorder goes away.
    stopSendAudioThread();
    stopRecorder();
}

void WzCameraAudio::startSendAudioThread()
{
    threadSendAudio.start([this](WzThread &t) { doSendAudio(t); });
}

void WzCameraAudio::stopSendAudioThread()
{
    threadSendAudio.stopAndJoin();
}

bool WzCameraAudio::chechCommandTalk(int type, int result)
{
    // Any non-negative result accepts a talk start. The recorder starts even when isStart is
    // false; only the send thread depends on it.
    if (uint32_t(type) == WZ_P2P_START_TALK && result >= 0) {
        if (stream_.isStart)
            startSendAudioThread();
        startRecorder();
        return true;
    }
    // A send-record reply must be exactly 0. This is the only shown path that starts the upload
    // worker.
    if (uint32_t(type) == WZ_P2P_START_SEND_RECORD_AUDIO && result == 0) {
        startPlayrecAudioThread();
        return true;
    }
    return false;
}

// Only keeps the talk buffer alive: the capture thread writes the frames.
void WzCameraAudio::doSendAudio(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadSendAudio start===================="),
                    camera_.uid(), kLogType, kInfo);
    t.lock();
    {
        std::lock_guard<std::mutex> lk(talkLock);
        // Making the buffer non-empty switches recvRecording into talk mode, with frame assembly
        // starting from position 0.
        audioSendBuffer.assign(kTalkBuffer, 0);
        sendAudioPos = 0;
    }
    while (t.isRunning())
        t.sleep(1000.0);  // a stop wakes it
    {
        std::lock_guard<std::mutex> lk(talkLock);
        // Emptying the buffer under talkLock switches recvRecording back to file mode, and
        // shrink_to_fit frees the memory.
        audioSendBuffer.clear();
        audioSendBuffer.shrink_to_fit();
        sendAudioPos = 0;
    }
    t.unlock();
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadSendAudio end====================\n"),
                    camera_.uid(), kLogType, kInfo);
}

// ---------------------------------------------------------------- recorded audio

int WzCameraAudio::startRecordingAudio(const QString &path)
{
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("startRecordingAudio"), path, kLogType, kInfo);
    keepPath(path);
    // Opens the kept path, which may be an earlier one than the path passed in. "wb+" truncates
    // any existing file.
    FILE *f = std::fopen(QFile::encodeName(keptPath()).constData(), "wb+");
    if (!f) {
        WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("recorded audio file not created"), path, kLogType, kError);
        return -1;
    }
    {
        std::lock_guard<std::mutex> lk(fileLock);
        // A file still open from an earlier recording is closed and replaced.
        if (fp)
            std::fclose(fp);
        fp = f;
    }
    // Set only after fp is stored, so recvRecording never sees the flag without a file. The
    // recorder is then restarted fresh.
    RecordAudio = 1;
    startRecorder();
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("recording audio"), path, kLogType, kInfo);
    return 1;
}

int WzCameraAudio::stopRecordingAudio()
{
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("stopRecordingAudio"), kLogType, kInfo);
    // Capture stops before the file is closed, so no block is written after the size is taken.
    RecordAudio = 0;
    stopRecorder();
    long size = 0;
    {
        std::lock_guard<std::mutex> lk(fileLock);
        if (fp) {
            std::fseek(fp, 0, SEEK_END);
            // A negative ftell result is clamped to 0. Without an open file the result is also 0.
            size = std::max(std::ftell(fp), 0L);
            std::fclose(fp);
            fp = nullptr;
            WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("recorded audio size"), int(size), 0, kLogType, kInfo);
        }
    }
    // Released in every case: a path kept past its recording would take the
    // next recording's place.
    releasePath();
    return int(size);
}

void WzCameraAudio::startPlayRecordAudio(const QString &path)
{
    // Mode 0 makes the worker play the file locally. The worker is started directly, with no
    // request to the camera.
    play_sendAudio = 0;
    keepPath(path);
    startPlayrecAudioThread();
}

void WzCameraAudio::stopPlayRecordAudio()
{
    // The path is released before the join; the worker has already copied it at start.
    releasePath();
    stopPlayrecAudioThread();
}

void WzCameraAudio::startSendRecordAudio(const QString &path)
{
    // Mode 1 makes the worker upload the file.
    play_sendAudio = 1;
    // Kept before the request goes out, so its reply always finds the path.
    keepPath(path);
    // The worker starts only when chechCommandTalk sees a reply of 0 to this request.
    camera_.sendIOCtrl(WZ_P2P_START_SEND_RECORD_AUDIO, nullptr, 0);
}

void WzCameraAudio::stopSendRecordAudio()
{
    releasePath();
    stopPlayrecAudioThread();
}

void WzCameraAudio::startPlayrecAudioThread()
{
    threadPlayRecAudio.start([this](WzThread &t) { doPlay_SendRecordAudio(t); });
}

void WzCameraAudio::stopPlayrecAudioThread()
{
    threadPlayRecAudio.stopAndJoin();
}

namespace {

// Waits, while the worker runs, until the player has played what it holds.
void waitUntilPlayed(WzThread &t, const OpenALPlayer &player)
{
    // Polls every 20 ms. It returns once the source has stopped playing, the context is gone, or
    // the worker is stopped.
    while (t.isRunning() && player.mContext()) {
        ALint state = 0;
        alGetSourcei(player.outSourceID(), AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            return;
        t.sleep(kBlockMs / 1000.0);
    }
}

}  // namespace

void WzCameraAudio::doPlay_SendRecordAudio(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadPlayRecAudio start===================="),
                    camera_.uid(), kLogType, kInfo);
    t.lock();
    // Path and mode are read once at start; later changes do not affect this run.
    const QString qpath = keptPath();
    const std::string path = qpath.toStdString();
    const bool upload = play_sendAudio == 1;
    FILE *f = nullptr;
    // A worker stopped before it began reports nothing and only logs its end.
    if (t.isRunning()) {
        f = qpath.isEmpty() ? nullptr : std::fopen(QFile::encodeName(qpath).constData(), "rb");
        long size = -1;
        // The size is found by seeking to the end and then rewinding. Any failure is reported as
        // FAILED with zero sizes.
        if (f && std::fseek(f, 0, SEEK_END) == 0) {
            size = std::ftell(f);
            std::rewind(f);
        }
        if (!f || size < 0) {
            WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("recorded audio file not opened"), qpath, kLogType, kError);
            camera_.callbackAudioSendState(0, 0, WZ_AUDIO_SEND_STATE_FAILED, path);
        } else {
            // Clamped so that the int callback values cannot overflow.
            const int total = int(std::min<long>(size, INT32_MAX));
            camera_.callbackAudioSendState(total, 0, WZ_AUDIO_SEND_STATE_STARTED, path);
            if (upload) {
                std::vector<uint8_t> file;
                // The whole file is read into memory and refused above 64 MiB. A short read counts
                // as failure.
                bool ok = size <= kMaxUploadFile;
                if (ok) {
                    file.resize(size_t(size));
                    ok = std::fread(file.data(), 1, file.size(), f) == file.size();
                }
                if (!ok) {
                    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("recorded audio file not read"), total, 0, kLogType,
                                    kError);
                    camera_.callbackAudioSendState(total, 0, WZ_AUDIO_SEND_STATE_FAILED, path);
                } else {
                    // A 20000-byte file gives full = 2 and rest = 3648. Chunks start at offsets 0
                    // and 8176, progress reports 8176 and 16352, and the final 3648-byte chunk has
                    // its last flag set.
                    const int full = total / kUploadData, rest = total % kUploadData;
                    std::vector<uint8_t> chunk(kUploadChunk);
                    auto send = [&](int at, int dataLen, bool last) {
                        // The frame length covers the 16-byte upload header plus this chunk's
                        // data.
                        writeFrameHeader(chunk.data(), WZ_P2P_AUDIO_FRAME_FLAG, uint32_t(kUploadHeader + dataLen),
                                         kUploadStamp, kUploadMark);
                        uint8_t *u = chunk.data() + P2P_FRAME_HEADER_SIZE;
                        // The upload header is four 32-bit words: total size, this chunk's length,
                        // the last flag, and 0.
                        wz::wl32(u, uint32_t(total));
                        wz::wl32(u + 4, uint32_t(dataLen));
                        wz::wl32(u + 8, last ? 1 : 0);
                        wz::wl32(u + 12, 0);
                        std::memcpy(u + kUploadHeader, file.data() + at, size_t(dataLen));
                        return WZ_P2P_WriteFrame(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue(), P2P_CHANNEL_TALK, chunk.data(),
                                                 P2P_FRAME_HEADER_SIZE + kUploadHeader + dataLen);
                    };
                    int sent = 0;
                    for (int i = 0; i < full && t.isRunning(); ++i) {
                        send(sent, kUploadData, false);
                        sent += kUploadData;
                        camera_.callbackAudioSendState(total, sent, WZ_AUDIO_SEND_STATE_PROGRESS, path);
                        // A 20 ms pause follows each full chunk.
                        t.sleep(kBlockMs / 1000.0);
                    }
                    if (rest > 0 && t.isRunning()) {
                        // Only the last chunk's write result is used, and only for the log.
                        const int w = send(sent, rest, true);
                        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("last upload chunk written"), rest, w, 0, kLogType,
                                        kInfo);
                        camera_.callbackAudioSendState(total, total, WZ_AUDIO_SEND_STATE_FINISHED, path);
                        // Marks the worker stopped once the final chunk has gone out.
                        t.stop();
                    } else {
                        // Reached when rest is 0 or the worker was stopped; the report gives the
                        // bytes actually sent.
                        camera_.callbackAudioSendState(total, sent, WZ_AUDIO_SEND_STATE_FINISHED, path);
                    }
                }
            } else {
                OpenALPlayer player;
                player.initOpenAL(AL_FORMAT_MONO16, 8000);
                uint8_t in[kPlayRead];
                int16_t pcm[kPlayRead];
                bool atEnd = false, failed = false;
                while (t.isRunning()) {
                    const size_t n = std::fread(in, 1, sizeof in, f);
                    if (n > 0) {
                        // 160 A-law bytes decode to 160 samples, which is 320 bytes of PCM.
                        G711ToPCM(pcm, in, int(n), 0);
                        player.openAudioFromQueue(reinterpret_cast<const uint8_t *>(pcm), n * 2);
                    }
                    // A short read ends the loop; ferror separates a read failure from the end of
                    // the file.
                    if (n < sizeof in) {
                        failed = std::ferror(f) != 0;
                        atEnd = !failed;
                        break;
                    }
                    // 15 ms per 20 ms block keeps the player ahead of real time, which is why the
                    // tail is waited for after the loop.
                    t.sleep(0.015);
                }
                if (failed) {
                    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("recorded audio file read failed"), total, 0, kLogType,
                                    kError);
                    camera_.callbackAudioSendState(total, 0, WZ_AUDIO_SEND_STATE_FAILED, path);
                } else if (atEnd) {
                    // The blocks go out ahead of real time: let the tail play.
                    waitUntilPlayed(t, player);
                    camera_.callbackAudioSendState(total, total, WZ_AUDIO_SEND_STATE_FINISHED, path);
                } else {
                    // A stop before the end of the file still reports FINISHED, with 0 bytes.
                    camera_.callbackAudioSendState(total, 0, WZ_AUDIO_SEND_STATE_FINISHED, path);
                }
                player.stopSound();
                player.cleanUpOpenAL();
            }
        }
    }
    // The file is closed on every path, including failures and stops.
    if (f)
        std::fclose(f);
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadPlayRecAudio end===================="),
                    camera_.uid(), kLogType, kInfo);
    t.unlock();
}
