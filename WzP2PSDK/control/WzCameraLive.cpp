// Live view: start and stop, the frame switches, and the frame reader that
// sorts the camera's media frames into the session's queues.
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraConnect.h"
#include "WzP2PSDK/control/WzCameraLogin.h"
#include "WzP2PSDK/control/WzCameraPlayback.h"
#include "WzP2PSDK/control/WzQosParam.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "base/ByteStream.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;
constexpr int kVideoParamSize = 28;
constexpr int kLiveStartSize = 20;
constexpr int kLiveDrainReads = 5;
constexpr int kFrameReadTimeoutMs = 500;
constexpr int kDropFromRecords = 11;  // queued video records that start drop mode

}  // namespace

QString WzCamera::audioTypeString() const
{
    switch (streamFormat().audioType) {
    case 0: return QStringLiteral("g711");
    case 1: return QStringLiteral("g726");
    case 2: return QStringLiteral("amr");
    default: return QStringLiteral("unknown");
    }
}

void WzCamera::startLiveShow(int quality)
{
    WZ_NSLOG(Wz_NSLogE3, QStringLiteral("startLiveShow"), quality, int(isStart.load()), sessionHandleValue(), 1,
             kLogType, kInfo);
    const int handle = sessionHandleValue();
    if (handle < 0)
        return;
    // Live view, talk, playback and download share the one started flag.
    if (isStart.exchange(true))
        return;
    isOnLinePause = false;
    Playbackonline = 0;
    Decode_Ing = 1;

    bool hadParams;
    {
        std::lock_guard<std::mutex> lk(videoParamLock_);
        hadParams = !video_param.empty();
    }
    if (hadParams) {
        // Stale frames of the previous live run must not reach the new one.
        WZ_NSLOG(Wz_NSLogE1, QStringLiteral("draining the live channel"), handle, 0, kLogType, kInfo);
        WZ_P2P_StartChannel(p2pSDKVersionValue(), handle, P2P_CHANNEL_LIVE, kLiveDrainReads);
    }

    std::vector<uint8_t> record(kVideoParamSize, 0);
    const int mode = connectModeValue();
    const int qosType = getCommandFunction(WZ_P2P_FUNC_QOS_EXT) && mode != 1 ? 1 : 0;
    const int deviceClass = getDevtype35m();
    if (deviceClass != 0)
        WzQosParam::getParamWithQuality3_5M(quality, mode, deviceClass, record.data(), qosType);
    else
        WzQosParam::getParamWithQuality(quality, mode, record.data(), qosType);
    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("live stream"), int(wz::rl32(record.data() + 4)), 0, kLogType, kInfo);
    wz::wl32(record.data() + 8, 0);
    receiveChannel = P2P_CHANNEL_LIVE;
    isQosSetVideo = false;
    qosRecvBitCount = 0;
    qosFrameCountInInterval = 0;
    qosSaveFrameTime = 0;
    isListening = false;
    if (getmold() == 1)
        wz::wl32(record.data() + 20, 1);  // a fish-eye camera on the ceiling streams at level 1
    {
        std::lock_guard<std::mutex> lk(videoParamLock_);
        video_param = record;
    }
    sendIOCtrl(login_->CMD_SET_VIDEO_PARAM.load(), record.data(), kVideoParamSize);
}

void WzCamera::stopLiveShow()
{
    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("stopLiveShow"), int(isStart.load()), 0, kLogType, kInfo);
    if (!isStart.exchange(false))
        return;
    QosFlg = 0;
    stopQosThread();
    sendIOCtrl(WZ_P2P_STOP_LIVE, nullptr, 0);
    stopRecording();
    stopLiveShowThread();
    stopTalk();
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("stopLiveShow done"), kLogType, kInfo);
}

void WzCamera::stopLive()
{
    stopLiveShowThread();
}

void WzCamera::SetEnable2CVPBR()
{
    if (playChange())
        return;
    setPlayChange(WzPlayChange::initWithFramePlAndCamera(shared_from_this()));
}

void WzCamera::SetDisable2CVPBR()
{
    auto bridge = playChange();
    if (!bridge)
        return;
    bridge->clearFrame();
    setPlayChange(nullptr);
}

void WzCamera::SetDecodeVidtoType(int systemVersion, int decodeType)
{
    SystemVersion = systemVersion;
    DecodeVideoType = decodeType;
    WZ_NSLOG(Wz_NSLogE3, QStringLiteral("decoder choice"), systemVersion, decodeType, Decode_Ing.load(), 1, kLogType,
             kInfo);
}

void WzCamera::SetDecode_Ing(int flag)
{
    Decode_Ing = flag;
    WZ_NSLOG(Wz_NSLogE1, QStringLiteral("Decode_Ing"), flag, 0, kLogType, kInfo);
}

bool WzCamera::chechCommandLiveShow(int type, const uint8_t *data, int size, int result)
{
    if (result < 0)
        return false;
    const uint32_t code = uint32_t(type);
    std::vector<uint8_t> params;
    {
        std::lock_guard<std::mutex> lk(videoParamLock_);
        params = video_param;
    }
    if (code == uint32_t(login_->CMD_SET_VIDEO_PARAM.load())) {
        // A reply to a quality-of-service change belongs to the delegates.
        if (params.size() < size_t(kVideoParamSize) || isQosSetVideo)
            return false;
        uint8_t start[kLiveStartSize] = {};
        wz::wl32(start, wz::rl32(params.data() + 4));
        wz::wl32(start + 4, 1);
        wz::wl32(start + 12, wz::rl32(params.data() + 20));
        sendIOCtrl(WZ_P2P_START_LIVE, start, kLiveStartSize);
        return true;
    }
    if (params.empty())
        return false;
    if (code == WZ_P2P_STOP_LISTEN) {
        isListening = false;
        return true;
    }
    if (code == WZ_P2P_START_LISTEN) {
        isListening = true;
        return true;
    }
    if (code == WZ_P2P_START_LIVE) {
        // Fields a short reply lacks read as 0, which starts nothing.
        wz::ByteReader r(data, size_t(std::max(size, 0)));
        const uint8_t codec = r.u8();
        r.skip(3);
        const int w = int(r.rl32());
        const int h = int(r.rl32());
        const StreamFormat format{codec == 5 ? 5 : 4, int(r.rl32()), w, h};
        changeStreamFormat([&](StreamFormat &f) { f = format; });
        WZ_NSLOG(Wz_NSLogE4, QStringLiteral("live started"), format.videoType, w, h, format.audioType, 1, kLogType,
                 kInfo);
        if (isStart && pictureBufferSize(w, h) > 0)
            startLiveShowThread();
        else if (w > 0 && h > 0)
            WZ_NSLOG(Wz_NSLogE2, QStringLiteral("picture size refused"), w, h, 1, kLogType, kError);
        return false;  // the delegates learn the stream's size from it too
    }
    return false;
}

void WzCamera::startLiveShowThread()
{
    startFrameWorkers(false);
}

void WzCamera::startFrameWorkers(bool withAudio)
{
    // Before the delegates hear of the start: a picture or report from now
    // on belongs to it.
    ++streamRun_;
    picture_.clear();
    if (auto q = videoQueue())
        q->Enpty();
    else
        setVideoQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kVideoSize));
    if (withAudio) {
        if (auto q = audioQueue())
            q->Enpty();
        else
            setAudioQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kAudioSize));
    }
    threadReceiveFrame.start([this](WzThread &t) { doReceiveFrame(t); });
    threadDecodeVideo.start([this](WzThread &t) { doDecodeVideo(t); });
    if (withAudio)
        startAudioDecodeThread();
}

void WzCamera::stopFrameWorkers()
{
    ++streamRun_;
    threadDecodeVideo.stop();
    threadReceiveFrame.stop();
    audioDecodeThread().stop();
    // A display step the decode thread waits for on the main thread is let
    // go, since the caller may be the main thread that joins it below.
    releaseImageView();
    // A frame read in progress ends now rather than at its time-out; then
    // the workers are waited for, so that no picture or report of this run
    // comes after the stop.
    WZ_P2P_StopRead(p2pSDKVersionValue(), sessionHandleValue());
    threadReceiveFrame.stopAndJoin();
    threadDecodeVideo.stopAndJoin();
    audioDecodeThread().stopAndJoin();
}

void WzCamera::stopLiveShowThread()
{
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("stopLiveShowThread"), kLogType, kInfo);
    stopFrameWorkers();
    // The workers held their own references: releasing the queue here never
    // frees it under one still finishing on its own thread.
    if (auto q = videoQueue())
        q->removeAll();
    setVideoQueue(nullptr);
}

void WzCamera::doReceiveFrame(WzThread &t)
{
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("doReceiveFrame  start "), kLogType, kInfo);
    std::lock_guard<WzThread> hold(t);
    const bool newHeader = Playbackonline == 1;
    const int headerSize = newHeader ? P2P_FRAME_HEADER_NEW_SIZE : P2P_FRAME_HEADER_SIZE;
    // The video queue is this run's; the audio and recording queues come
    // and go with listening and recording, so each frame looks them up.
    const auto video = videoQueue();
    FrameBuffer frame;
    if (!frame.allocate(size_t(Max_getbufsize(streamFormat().width)))) {
        WZ_NSLOG(Wz_NSLogE, QStringLiteral("no memory for the frame buffer"), kLogType, kError);
        return;
    }
    const auto add = [newHeader](WzFrameQueue &q, const uint8_t *bytes, int n) {
        return newHeader ? q.addCtrl_New(bytes, n) : q.addCtrl(bytes, n);
    };
    bool firstFrame = true;
    bool dropMode = false;
    while (t.isRunning()) {
        const int handle = sessionHandleValue();
        if (handle < 0 || isOnLinePause) {
            t.sleep(0.1);
            continue;
        }
        const int channel = receiveChannel.load();
        const int version = p2pSDKVersionValue();
        const int n = newHeader ? WZ_P2P_ReadFrame_New(version, handle, channel, frame.data(), int(frame.size()),
                                                       kFrameReadTimeoutMs)
                                : WZ_P2P_ReadFrame(version, handle, channel, frame.data(), int(frame.size()),
                                                   kFrameReadTimeoutMs);
        if (!t.isRunning())
            continue;
        if (n == P2P_ERR_BAD_FRAME) {
            // An unknown type or a frame larger than any buffer: the stream is
            // out of step and nothing after it can be trusted.
            WZ_NSLOG(Wz_NSLogE2, QStringLiteral("frame stream broken, session closed"), handle, channel, 1, kLogType,
                     kError);
            if (connect_->takeSessionHandle(handle) >= 0)
                WZ_P2P_SessionClose(version, handle);
            t.setIsRunning(false);
            setConnectState(WZ_CONNECT_STATE_SESSION_LOST);
            break;
        }
        if (n == 0) {
            // Nothing readable: asleep until the next frame's bytes, a stop
            // or the read's time-out.
            WZ_P2P_WaitFrame(version, handle, channel, kFrameReadTimeoutMs, headerSize);
            continue;
        }
        if (n < 0) {
            t.sleep(0.015);  // a stop ends it at once
            continue;
        }
        const auto audio = audioQueue();
        const auto record = recordQueue();
        WZ_NSLOG(Wz_NSLogE6, QStringLiteral("frame read"), n, Playbackonline.load(), login_->loginEXT.load(),
                 video ? video->getNum() : 0, audio ? audio->getNum() : 0, record ? record->getNum() : 0, 0,
                 kLogType, kInfo);
        if (firstFrame && login_->isQos && channel == P2P_CHANNEL_LIVE)
            startQosThread();
        firstFrame = false;

        const uint32_t result = uint32_t(n);
        if (P2P_IsMarkerFrame(result)) {
            WZ_NSLOG(Wz_NSLogE2, QStringLiteral("marker"), n, playback_->seek().savesetpos.load(), 1, kLogType, kInfo);
            if (video)
                add(*video, frame.data(), headerSize);
            continue;
        }
        if (n < headerSize)
            continue;
        FrameHeader h;
        FrameHeader_Read(&h, frame.data(), size_t(n));
        switch (h.u32FrameFlag) {
        case WZ_P2P_AUDIO_FRAME_FLAG:
        case WZ_P2P_AUDIO_FRAME_FLAG2:
            if (!dropMode && audio)
                add(*audio, frame.data(), n);
            break;
        case WZ_P2P_DEV_PLAYBACK_START_FLAG: {
            if (video)
                add(*video, frame.data(), n);
            wz::ByteReader r(frame.data() + headerSize, size_t(n - headerSize));
            const int w0 = int(r.rl32()), w1 = int(r.rl32()), w2 = int(r.rl32()), w3 = int(r.rl32()),
                      w4 = int(r.rl32());
            WZ_NSLOG(Wz_NSLogE5, QStringLiteral("playback information"), w0, w1, w2, w3, w4, 0, kLogType, kInfo);
            break;
        }
        case WZ_P2P_VIDEO_FRAME_FLAG: {
            if (!video)
                break;
            const bool key = h.u32KeyFrame == 1;
            const bool drop = (dropMode || video->getNum() >= kDropFromRecords) && !key;
            if (drop) {
                // Catch up at the next key frame instead of growing the delay.
                dropMode = true;
                t.sleep(0.002);
            } else {
                add(*video, frame.data(), n);
                dropMode = false;
            }
            if (channel == P2P_CHANNEL_LIVE) {
                ++qosFrameCountInInterval;
                qosRecvBitCount += int(h.u32FrameLen);
                qosSaveFrameTime = h.u32TimeStamp;
            }
            if (!newHeader && !drop && isRecording && record)
                record->addCtrl(frame.data(), n);
            break;
        }
        default:
            break;
        }
    }
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("=============threadReceiveFrame end===================="), kLogType, kInfo);
}
