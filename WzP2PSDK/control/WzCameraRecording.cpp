// Local recording of live video (see WzCameraRecording.h).
#include <algorithm>
#include <cstring>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraRecording.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;
constexpr int kKeyFrameCipherBytes = 96;
constexpr double kQueueWait = 0.5;  // a frame or a stop wakes the worker at once

}  // namespace

WzCameraRecording::WzCameraRecording(WzCamera &camera, WzStreamState &stream, KeyFrameDecipher decipher)
    : camera_(camera), stream_(stream), decipher_(std::move(decipher))
{
}

WzCameraRecording::~WzCameraRecording()
{
    threadRecording.stopAndJoin();
}

void WzCameraRecording::startRecording(const QString &path)
{
    if (stream_.receiveChannel != P2P_CHANNEL_LIVE)
        return;
    if (threadRecording.isRunning()) {
        // Already recording: the first file stays.
        stream_.isRecording = true;
        return;
    }
    // A recording that was stopped may still be finishing its file; it ends
    // before the next one takes the path and the queue.
    threadRecording.stopAndJoin();
    if (auto q = stream_.recordQueue())
        q->Enpty();
    else
        stream_.setRecordQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kVideoSize));
    stream_.isRecording = true;
    startRecordingThread(path.toStdString());
}

void WzCameraRecording::stopRecording()
{
    stream_.isRecording = false;
    stopRecordingThread();
}

void WzCameraRecording::startRecordingThread(std::string path)
{
    threadRecording.start([this, path = std::move(path)](WzThread &t) { doRecording(t, path); });
}

void WzCameraRecording::stopRecordingThread()
{
    threadRecording.stop();
}

std::string WzCameraRecording::recordingPath() const
{
    std::lock_guard<std::mutex> g(recordingPathLock_);
    return recordingPath_;
}

void WzCameraRecording::setRecordingPath(std::string path)
{
    std::lock_guard<std::mutex> g(recordingPathLock_);
    recordingPath_ = std::move(path);
}

void WzCameraRecording::doRecording(WzThread &t, const std::string &path)
{
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadRecording start====================\n"), kLogType,
                    kInfo);
    setRecordingPath(path);
    const auto queue = stream_.recordQueue();
    const WzCamera::StreamFormat format = camera_.streamFormat();
    const int width = format.width, height = format.height;
    const auto info = camera_.deviceInfo();
    const int chipVersion = info && info->getChipVersion() >= 0 ? info->getChipVersion() : 1;

    // One frame buffer for the whole recording, as large as the queue can
    // hand over: the announced picture size is only a guess, and frames of
    // a larger picture must still fit. The file takes the pictures' own size
    // from their SPS.
    const int frameBufferSize = WzFrameQueue::kVideoSize;

    MP4Writer *writer = nullptr;
    bool setUp = false;
    if (!queue || path.empty() || width <= 0 || height <= 0) {
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("recording: no queue, path or picture size"), width, height, 0,
                        kLogType, kError);
    } else if (int r = MP4_CreateWriter(&writer, path.c_str(), chipVersion); r != 0) {
        WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("MP4_CreateWriter failed"), r, 0, kLogType, kError);
        writer = nullptr;
    } else if (MP4_SetAudioStreamParams(writer, MP4AudioStreamParams{2, 8000, 0}) != 0 ||
               MP4_SetVideoStreamParams(writer, MP4VideoStreamParams{0, 25, uint32_t(width), uint32_t(height)}) !=
                   0) {
        WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("MP4 stream parameters refused"), kLogType, kError);
        MP4_DestroyWriter(writer);
        writer = nullptr;
    } else if (int b = MP4_BeginWriting(writer); b != 0) {
        // The file cannot be created (a bad folder, no permission): nothing
        // could be written, so it is a failed set-up, not a silent one.
        WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("MP4_BeginWriting failed"), b, 0, kLogType, kError);
        MP4_DestroyWriter(writer);
        writer = nullptr;
    } else {
        setUp = true;
    }
    if (!setUp)
        camera_.callbackPlayState(WZ_PLAY_STATE_RECORD_FAILED, width, height);

    bool started = false;
    // The disk refused a sample (full, or the 4 GiB a file can hold): what
    // was written is finished as it is, and the recording ends.
    bool writeFailed = false;
    const auto cannotWrite = [](int r) { return r == kMp4ErrIo || r == kMp4ErrNoMem; };
    if (setUp) {
        std::vector<uint8_t> header(P2P_FRAME_HEADER_SIZE);
        std::vector<uint8_t> frame(static_cast<size_t>(frameBufferSize));
        bool keyWritten = true;
        while (t.isRunning()) {
            if (queue->isEmpty()) {
                queue->waitForRecord(t, kQueueWait);
                continue;
            }
            int length = 0;
            const int got = queue->getLast(header.data(), frame.data(), frameBufferSize, &length);
            if (got == -1)
                continue;
            FrameHeader h;
            FrameHeader_Read(&h, header.data(), header.size());
            const bool video = h.u32FrameFlag == WZ_P2P_VIDEO_FRAME_FLAG;
            const bool key = video && h.u32KeyFrame == 1;
            if (got == -2) {
                // Larger than a picture can be: dropped, and the pictures
                // that refer to it with it.
                WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("recording: frame larger than its buffer"), length,
                                frameBufferSize, 0, kLogType, kError);
                if (video)
                    keyWritten = false;
                continue;
            }
            if (!started) {
                if (!key)
                    continue;
                started = true;
                camera_.callbackPlayState(WZ_PLAY_STATE_RECORD_STARTED, width, height);
            }
            if (video) {
                if (key) {
                    keyWritten = true;
                    if (camera_.loginKind() == 1 && t.isRunning() && length > 0)
                        decipher_(frame.data(), std::min(length, kKeyFrameCipherBytes));
                } else if (!keyWritten) {
                    continue;
                }
                const int type = key ? kMp4KeyVideo : kMp4Video;
                int r = MP4_WriteFrame(writer, frame.data(), length, type, h.u32TimeStamp);
                if (r != 1) {
                    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("MP4_WriteFrame failed once"), r, 0, kLogType, kError);
                    r = MP4_WriteFrame(writer, frame.data(), length, type, h.u32TimeStamp);
                    if (r != 1) {
                        WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("MP4_WriteFrame failed twice"), r, 0, kLogType,
                                        kError);
                        keyWritten = false;
                    }
                }
                writeFailed = cannotWrite(r);
            } else if (h.u32FrameFlag == WZ_P2P_AUDIO_FRAME_FLAG) {
                writeFailed = cannotWrite(MP4_WriteFrame(writer, frame.data(), length, kMp4Pcm, h.u32TimeStamp));
            }
            if (writeFailed) {
                WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("recording: the file cannot be written, the recording ends"),
                                kLogType, kError);
                break;
            }
        }
    }

    // Every ending comes here: a stop, a session that ended, the camera's
    // destruction. The file always gets its moov.
    if (writer) {
        const int end = MP4_EndWriting(writer);
        MP4_DestroyWriter(writer);
        if (end != 0)
            WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("MP4_EndWriting failed"), end, 0, kLogType, kError);
        if (started)
            camera_.callbackPlayState(end == 0 && !writeFailed ? WZ_PLAY_STATE_RECORD_DONE : WZ_PLAY_STATE_RECORD_FAILED,
                              width, height);
    }
    // A failed set-up ends here too: nobody copies frames for it any more.
    stream_.isRecording = false;
    setRecordingPath({});
    if (queue) {
        queue->removeAll();
        if (stream_.recordQueue() == queue)
            stream_.setRecordQueue(nullptr);
    }
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadRecording end====================\n"), kLogType,
                    kInfo);
}
