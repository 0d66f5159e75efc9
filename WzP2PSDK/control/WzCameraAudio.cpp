// Audio of a camera session: listening (the audio decode thread turns queued
// G.711 / G.726 frames into 20 ms PCM blocks for the player and a running
// recording), talk (microphone blocks become G.711 frames on channel 1), and
// the recorded audio file (captured from the microphone, played here or
// uploaded to the camera).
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
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "base/ByteStream.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;

constexpr int kBlockSamples = 160;  // one 20 ms block at 8000 Hz
constexpr int kPcmBlock = kBlockSamples * 2;
constexpr int kAudioFrameBuffer = 1024;
constexpr int kOwnStackParts = 5;
constexpr int kBlockMs = 20;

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
constexpr int kPlayRead = 160;

int alawSilence()
{
    return linear2alaw(0);
}

// Encodes one captured block to 160 A-law bytes: a short block is padded
// with silence, a longer one is cut, so a frame always carries 20 ms.
void encodeBlock(const uint8_t *data, int64_t length, uint8_t out[kBlockSamples])
{
    int16_t pcm[kBlockSamples];
    const int n = int(std::min<int64_t>(length / 2, kBlockSamples));
    std::memcpy(pcm, data, size_t(n) * 2);  // the block may not be 16-bit aligned
    PCMToG711(pcm, out, n, 0);
    std::memset(out + n, alawSilence(), size_t(kBlockSamples - n));
}

void writeFrameHeader(uint8_t *out, uint32_t flag, uint32_t len, uint32_t stamp, uint32_t key)
{
    FrameHeader h;
    h.u32FrameFlag = flag;
    h.u32FrameLen = len;
    h.u32TimeStamp = stamp;
    h.u32KeyFrame = key;
    FrameHeader_Write(h, out, P2P_FRAME_HEADER_SIZE);
}

}  // namespace

// ---------------------------------------------------------------- state

struct WzCamera::AudioState {
    // The recorder hands its blocks here; only this state's own fields and
    // the session's atomics are touched on the capture thread.
    struct Delegate : AudioRecordDelegate {
        WzCamera *camera = nullptr;
        AudioState *state = nullptr;
        void recvRecording(const uint8_t *data, int64_t length) override { state->captured(*camera, data, length); }
    };

    ~AudioState()
    {
        stopRecorder();
        std::lock_guard<std::mutex> lk(fileLock);
        if (fp)
            std::fclose(fp);
    }

    void captured(WzCamera &cam, const uint8_t *data, int64_t length);
    void startRecorder(WzCamera &cam);
    void stopRecorder();
    void keepPath(const QString &path)
    {
        std::lock_guard<std::mutex> lk(pathLock);
        if (recordAudioPath.isEmpty())
            recordAudioPath = path;
    }
    QString path()
    {
        std::lock_guard<std::mutex> lk(pathLock);
        return recordAudioPath;
    }
    void releasePath()
    {
        std::lock_guard<std::mutex> lk(pathLock);
        recordAudioPath.clear();
    }

    // Talk: the gathering buffer lives while the talk send thread runs; the
    // capture thread gathers and writes only under the lock.
    std::mutex talkLock;
    std::vector<uint8_t> audioSendBuffer;  // empty: no talk send thread
    int sendAudioPos = 0;
    std::atomic<int> talkAudioType{0};

    // Never taken on the capture thread: stopping joins it.
    std::mutex recorderLock;
    std::unique_ptr<AudioRecorder> recorder;
    AudioCaptureSourceFactory captureFactory;
    Delegate delegate;

    std::mutex fileLock;
    FILE *fp = nullptr;
    std::atomic<int> RecordAudio{0};

    std::mutex pathLock;
    QString recordAudioPath;
    std::atomic<int> play_sendAudio{0};
};

std::shared_ptr<WzCamera::AudioState> WzCamera::makeAudioState()
{
    return std::make_shared<AudioState>();
}

void WzCamera::AudioState::startRecorder(WzCamera &cam)
{
    std::lock_guard<std::mutex> lk(recorderLock);
    if (recorder)
        recorder->stop();
    delegate.camera = &cam;
    delegate.state = this;
    recorder = std::make_unique<AudioRecorder>(&delegate, captureFactory ? captureFactory : makeOpenALCaptureSource);
    recorder->start(kPcmBlock);
}

void WzCamera::AudioState::stopRecorder()
{
    std::lock_guard<std::mutex> lk(recorderLock);
    if (recorder) {
        recorder->stop();
        recorder.reset();
    }
}

void WzCamera::AudioState::captured(WzCamera &cam, const uint8_t *data, int64_t length)
{
    if (!data || length <= 0)
        return;
    uint8_t alaw[kBlockSamples];
    {
        std::lock_guard<std::mutex> lk(talkLock);
        if (!audioSendBuffer.empty()) {
            encodeBlock(data, length, alaw);
            const int version = cam.p2pSDKVersion;
            const int handle = cam.sessionHandle;
            if (version == P2P_BACKEND_PPCS) {
                uint8_t frame[P2P_FRAME_HEADER_SIZE + kBlockSamples];
                writeFrameHeader(frame, WZ_P2P_AUDIO_FRAME_FLAG, kBlockSamples, 0, 0);
                std::memcpy(frame + P2P_FRAME_HEADER_SIZE, alaw, kBlockSamples);
                WZ_P2P_WriteFrame(version, handle, P2P_CHANNEL_TALK, frame, int(sizeof frame));
            } else if (version == P2P_BACKEND_OWN) {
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
            return;
        }
    }
    if (RecordAudio != 1)
        return;
    std::lock_guard<std::mutex> lk(fileLock);
    if (!fp)
        return;
    encodeBlock(data, length, alaw);
    std::fwrite(alaw, 1, sizeof alaw, fp);
    std::fflush(fp);
}

void WzCamera::setAudioCaptureSource(AudioCaptureFactory factory)
{
    std::lock_guard<std::mutex> lk(audio_->recorderLock);
    audio_->captureFactory = std::move(factory);
}

void WzCamera::recvRecording(const uint8_t *data, int64_t length)
{
    audio_->captured(*this, data, length);
}

// ---------------------------------------------------------------- listening

void WzCamera::startListening()
{
    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("startListening"), sessionHandle.load(), 0, kLogType, kInfo);
    if (auto q = audioQueue())
        q->Enpty();
    else
        setAudioQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kAudioSize));
    threadDecodeAudio.start([this](WzThread &t) { doDecodeAudio(t); });
    sendIOCtrl(WZ_P2P_START_LISTEN, nullptr, 0);
    isPlayAudio = true;
}

void WzCamera::stopListening()
{
    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("stopListening"), sessionHandle.load(), 0, kLogType, kInfo);
    sendIOCtrl(WZ_P2P_STOP_LISTEN, nullptr, 0);
    isPlayAudio = false;
    threadDecodeAudio.stopAndJoin();
    if (auto q = audioQueue())
        q->removeAll();
    setAudioQueue(nullptr);
}

void WzCamera::PausePlayAudio()
{
    isPlayAudio = false;
}

void WzCamera::ResumePlayAudio()
{
    isPlayAudio = true;
}

void WzCamera::doDecodeAudio(WzThread &t)
{
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadDecodeAudio start===================="), uid_, kLogType,
             kInfo);
    t.lock();
    const bool extended = Playbackonline == 1;
    const int headerSize = extended ? P2P_FRAME_HEADER_NEW_SIZE : P2P_FRAME_HEADER_SIZE;
    uint8_t header[P2P_FRAME_HEADER_NEW_SIZE] = {};
    std::vector<uint8_t> frame(kAudioFrameBuffer);
    uint8_t record[P2P_FRAME_HEADER_SIZE + kPcmBlock];
    AudioBlockDecoder decoder;
    OpenALPlayer player;
    player.initOpenAL(AL_FORMAT_MONO16, 8000);

    while (t.isRunning()) {
        if (!isShowVideo) {
            t.sleep(0.05);
            continue;
        }
        if (sessionHandle < 0 || !isListening || isOnLinePause) {
            t.sleep(0.1);
            continue;
        }
        // Taken each pass: listening may replace the queue while we run.
        const std::shared_ptr<WzFrameQueue> queue = audioQueue();
        if (!queue || avStartPl != 1) {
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
        if (r == -2) {
            WZ_NSLOG(Wz_NSLogE1, QStringLiteral("audio frame larger than its buffer dropped"), length, 0, kLogType,
                     kError);
            continue;
        }
        if (r < 0 || length <= 0 || length > int(frame.size()))
            continue;
        FrameHeader h;
        FrameHeader_Read(&h, header, size_t(headerSize));

        const int version = p2pSDKVersion;
        const int type = streamFormat().audioType;
        if (version != P2P_BACKEND_PPCS && version != P2P_BACKEND_OWN)
            continue;
        decoder.decodeFrame(type, frame.data(), length, version != P2P_BACKEND_PPCS, kAudioFrameBuffer,
                            [&](const uint8_t *pcm, int k, int parts) {
                                if (isRecording) {
                                    if (auto rq = recordQueue()) {
                                        const uint32_t stamp = h.u32TimeStamp - uint32_t(kBlockMs * parts) +
                                                               uint32_t(kBlockMs * k);
                                        writeFrameHeader(record, WZ_P2P_AUDIO_FRAME_FLAG, kPcmBlock, stamp,
                                                         h.u32KeyFrame);
                                        std::memcpy(record + P2P_FRAME_HEADER_SIZE, pcm, kPcmBlock);
                                        rq->addCtrl(record, int(sizeof record));
                                    }
                                }
                                if (isPlayAudio)
                                    player.openAudioFromQueue(pcm, kPcmBlock);
                                if (k < parts)
                                    t.sleep(kBlockMs / 1000.0);
                                return t.isRunning();
                            });
    }
    player.stopSound();
    player.cleanUpOpenAL();
    t.unlock();
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadDecodeAudio end===================="), uid_, kLogType,
             kInfo);
}

// ---------------------------------------------------------------- talk

void WzCamera::startTalk()
{
    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("startTalk"), sessionHandle.load(), 0, kLogType, kInfo);
    isStart = true;
    audio_->talkAudioType = 0;
    const uint8_t payload[8] = {};
    sendIOCtrl(WZ_P2P_START_TALK, payload, int(sizeof payload));
}

void WzCamera::stopTalk()
{
    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("stopTalk"), sessionHandle.load(), 0, kLogType, kInfo);
    sendIOCtrl(WZ_P2P_STOP_TALK, nullptr, 0);
    stopSendAudioThread();
    audio_->stopRecorder();
}

void WzCamera::startSendAudioThread()
{
    threadSendAudio.start([this](WzThread &t) { doSendAudio(t); });
}

void WzCamera::stopSendAudioThread()
{
    threadSendAudio.stopAndJoin();
}

bool WzCamera::chechCommandTalk(int type, const uint8_t *, int, int result)
{
    if (uint32_t(type) == WZ_P2P_START_TALK && result >= 0) {
        if (isStart)
            startSendAudioThread();
        audio_->startRecorder(*this);
        return true;
    }
    if (uint32_t(type) == WZ_P2P_START_SEND_RECORD_AUDIO && result == 0) {
        startPlayrecAudioThread();
        return true;
    }
    return false;
}

// Only keeps the talk buffer alive: the capture thread writes the frames.
void WzCamera::doSendAudio(WzThread &t)
{
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadSendAudio start===================="), uid_, kLogType,
             kInfo);
    t.lock();
    {
        std::lock_guard<std::mutex> lk(audio_->talkLock);
        audio_->audioSendBuffer.assign(kTalkBuffer, 0);
        audio_->sendAudioPos = 0;
    }
    while (t.isRunning())
        t.sleep(1000.0);  // a stop wakes it
    {
        std::lock_guard<std::mutex> lk(audio_->talkLock);
        audio_->audioSendBuffer.clear();
        audio_->audioSendBuffer.shrink_to_fit();
        audio_->sendAudioPos = 0;
    }
    t.unlock();
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadSendAudio end====================\n"), uid_,
             kLogType, kInfo);
}

// ---------------------------------------------------------------- recorded audio

int WzCamera::startRecordingAudio(const QString &path)
{
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("startRecordingAudio"), path, kLogType, kInfo);
    audio_->keepPath(path);
    FILE *f = std::fopen(QFile::encodeName(audio_->path()).constData(), "wb+");
    if (!f) {
        WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("recorded audio file not created"), path, kLogType, kError);
        return -1;
    }
    {
        std::lock_guard<std::mutex> lk(audio_->fileLock);
        if (audio_->fp)
            std::fclose(audio_->fp);
        audio_->fp = f;
    }
    audio_->RecordAudio = 1;
    audio_->startRecorder(*this);
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("recording audio"), path, kLogType, kInfo);
    return 1;
}

int WzCamera::stopRecordingAudio()
{
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("stopRecordingAudio"), kLogType, kInfo);
    audio_->RecordAudio = 0;
    audio_->stopRecorder();
    long size = 0;
    {
        std::lock_guard<std::mutex> lk(audio_->fileLock);
        if (audio_->fp) {
            std::fseek(audio_->fp, 0, SEEK_END);
            size = std::max(std::ftell(audio_->fp), 0L);
            std::fclose(audio_->fp);
            audio_->fp = nullptr;
            WZ_NSLOG(Wz_NSLogE1, QStringLiteral("recorded audio size"), int(size), 0, kLogType, kInfo);
        }
    }
    // Released in every case: a path kept past its recording would take the
    // next recording's place.
    audio_->releasePath();
    return int(size);
}

void WzCamera::startPlayRecordAudio(const QString &path)
{
    audio_->play_sendAudio = 0;
    audio_->keepPath(path);
    startPlayrecAudioThread();
}

void WzCamera::stopPlayRecordAudio()
{
    audio_->releasePath();
    stopPlayrecAudioThread();
}

void WzCamera::startSendRecordAudio(const QString &path)
{
    audio_->play_sendAudio = 1;
    // Kept before the request goes out, so its reply always finds the path.
    audio_->keepPath(path);
    sendIOCtrl(WZ_P2P_START_SEND_RECORD_AUDIO, nullptr, 0);
}

void WzCamera::stopSendRecordAudio()
{
    audio_->releasePath();
    stopPlayrecAudioThread();
}

void WzCamera::startPlayrecAudioThread()
{
    threadPlayRecAudio.start([this](WzThread &t) { doPlay_SendRecordAudio(t); });
}

void WzCamera::stopPlayrecAudioThread()
{
    threadPlayRecAudio.stopAndJoin();
}

namespace {

// Waits, while the worker runs, until the player has played what it holds.
void waitUntilPlayed(WzThread &t, const OpenALPlayer &player)
{
    while (t.isRunning() && player.mContext()) {
        ALint state = 0;
        alGetSourcei(player.outSourceID(), AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            return;
        t.sleep(kBlockMs / 1000.0);
    }
}

}  // namespace

void WzCamera::doPlay_SendRecordAudio(WzThread &t)
{
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadPlayRecAudio start===================="), uid_,
             kLogType, kInfo);
    t.lock();
    const QString qpath = audio_->path();
    const std::string path = qpath.toStdString();
    const bool upload = audio_->play_sendAudio == 1;
    FILE *f = nullptr;
    if (t.isRunning()) {
        f = qpath.isEmpty() ? nullptr : std::fopen(QFile::encodeName(qpath).constData(), "rb");
        long size = -1;
        if (f && std::fseek(f, 0, SEEK_END) == 0) {
            size = std::ftell(f);
            std::rewind(f);
        }
        if (!f || size < 0) {
            WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("recorded audio file not opened"), qpath, kLogType, kError);
            callbackAudioSendState(0, 0, WZ_AUDIO_SEND_STATE_FAILED, path);
        } else {
            const int total = int(std::min<long>(size, INT32_MAX));
            callbackAudioSendState(total, 0, WZ_AUDIO_SEND_STATE_STARTED, path);
            if (upload) {
                std::vector<uint8_t> file;
                bool ok = size <= kMaxUploadFile;
                if (ok) {
                    file.resize(size_t(size));
                    ok = std::fread(file.data(), 1, file.size(), f) == file.size();
                }
                if (!ok) {
                    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("recorded audio file not read"), total, 0, kLogType, kError);
                    callbackAudioSendState(total, 0, WZ_AUDIO_SEND_STATE_FAILED, path);
                } else {
                    const int full = total / kUploadData, rest = total % kUploadData;
                    std::vector<uint8_t> chunk(kUploadChunk);
                    auto send = [&](int at, int dataLen, bool last) {
                        writeFrameHeader(chunk.data(), WZ_P2P_AUDIO_FRAME_FLAG, uint32_t(kUploadHeader + dataLen),
                                         kUploadStamp, kUploadMark);
                        uint8_t *u = chunk.data() + P2P_FRAME_HEADER_SIZE;
                        wz::wl32(u, uint32_t(total));
                        wz::wl32(u + 4, uint32_t(dataLen));
                        wz::wl32(u + 8, last ? 1 : 0);
                        wz::wl32(u + 12, 0);
                        std::memcpy(u + kUploadHeader, file.data() + at, size_t(dataLen));
                        return WZ_P2P_WriteFrame(p2pSDKVersion, sessionHandle, P2P_CHANNEL_TALK, chunk.data(),
                                                 P2P_FRAME_HEADER_SIZE + kUploadHeader + dataLen);
                    };
                    int sent = 0;
                    for (int i = 0; i < full && t.isRunning(); ++i) {
                        send(sent, kUploadData, false);
                        sent += kUploadData;
                        callbackAudioSendState(total, sent, WZ_AUDIO_SEND_STATE_PROGRESS, path);
                        t.sleep(kBlockMs / 1000.0);
                    }
                    if (rest > 0 && t.isRunning()) {
                        const int w = send(sent, rest, true);
                        WZ_NSLOG(Wz_NSLogE2, QStringLiteral("last upload chunk written"), rest, w, 0, kLogType, kInfo);
                        callbackAudioSendState(total, total, WZ_AUDIO_SEND_STATE_FINISHED, path);
                        t.stop();
                    } else {
                        callbackAudioSendState(total, sent, WZ_AUDIO_SEND_STATE_FINISHED, path);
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
                        G711ToPCM(pcm, in, int(n), 0);
                        player.openAudioFromQueue(reinterpret_cast<const uint8_t *>(pcm), n * 2);
                    }
                    if (n < sizeof in) {
                        failed = std::ferror(f) != 0;
                        atEnd = !failed;
                        break;
                    }
                    t.sleep(0.015);
                }
                if (failed) {
                    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("recorded audio file read failed"), total, 0, kLogType, kError);
                    callbackAudioSendState(total, 0, WZ_AUDIO_SEND_STATE_FAILED, path);
                } else if (atEnd) {
                    // The blocks go out ahead of real time: let the tail play.
                    waitUntilPlayed(t, player);
                    callbackAudioSendState(total, total, WZ_AUDIO_SEND_STATE_FINISHED, path);
                } else {
                    callbackAudioSendState(total, 0, WZ_AUDIO_SEND_STATE_FINISHED, path);
                }
                player.stopSound();
                player.cleanUpOpenAL();
            }
        }
    }
    if (f)
        std::fclose(f);
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("=============threadPlayRecAudio end===================="), uid_, kLogType,
             kInfo);
    t.unlock();
}
