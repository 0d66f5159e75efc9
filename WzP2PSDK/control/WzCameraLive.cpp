// Live view (see WzCameraLive.h): start and stop, the frame switches, and
// the frame reader that sorts the camera's media frames into the session's
// queues.
#include <vector>

#include "WzP2PSDK/control/WzCameraLive.h"

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraPlayback.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/control/WzQosParam.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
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

WzCameraLive::WzCameraLive(WzCamera &camera, WzStreamState &stream, WzPlaybackSeek &seek, Session session)
    : camera_(camera),
      stream_(stream),
      seek_(seek),
      session_(std::move(session)),
      m_showImg(WzImageViewPath::make(camera.uid().toStdString()))
{
}

WzCameraLive::~WzCameraLive()
{
    releaseImageView();
    threadReceiveFrame.stopAndJoin();
    threadDecodeVideo.stopAndJoin();
}

QString WzCameraLive::audioTypeString() const
{
    switch (stream_.streamFormat().audioType) {
    case 0: return QStringLiteral("g711");
    case 1: return QStringLiteral("g726");
    case 2: return QStringLiteral("amr");
    default: return QStringLiteral("unknown");
    }
}

void WzCameraLive::startLiveShow(int quality)
{
    WZ_CLIENT_NSLOG(Wz_NSLogE3, QStringLiteral("startLiveShow"), quality, int(stream_.isStart.load()),
                    camera_.sessionHandleValue(), 1, kLogType, kInfo);
    const int handle = camera_.sessionHandleValue();
    if (handle < 0)
        return;
    // Live view, talk, playback and download share the one started flag.
    if (stream_.isStart.exchange(true))
        return;
    stream_.isOnLinePause = false;
    stream_.Playbackonline = 0;
    stream_.Decode_Ing = 1;

    bool hadParams;
    {
        std::lock_guard<std::mutex> lk(stream_.videoParamLock_);
        hadParams = !stream_.video_param.empty();
    }
    if (hadParams) {
        // Stale frames of the previous live run must not reach the new one.
        WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("draining the live channel"), handle, 0, kLogType, kInfo);
        WZ_P2P_StartChannel(camera_.p2pSDKVersionValue(), handle, P2P_CHANNEL_LIVE, kLiveDrainReads);
    }

    std::vector<uint8_t> record(kVideoParamSize, 0);
    const int mode = camera_.connectModeValue();
    const int qosType = camera_.getCommandFunction(WZ_P2P_FUNC_QOS_EXT) && mode != 1 ? 1 : 0;
    const int deviceClass = camera_.getDevtype35m();
    if (deviceClass != 0)
        WzQosParam::getParamWithQuality3_5M(quality, mode, deviceClass, record.data(), qosType);
    else
        WzQosParam::getParamWithQuality(quality, mode, record.data(), qosType);
    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("live stream"), int(wz::rl32(record.data() + 4)), 0, kLogType, kInfo);
    wz::wl32(record.data() + 8, 0);
    stream_.receiveChannel = P2P_CHANNEL_LIVE;
    stream_.isQosSetVideo = false;
    stream_.qosRecvBitCount = 0;
    stream_.qosFrameCountInInterval = 0;
    stream_.qosSaveFrameTime = 0;
    stream_.isListening = false;
    if (camera_.getmold() == 1)
        wz::wl32(record.data() + 20, 1);  // a fish-eye camera on the ceiling streams at level 1
    {
        std::lock_guard<std::mutex> lk(stream_.videoParamLock_);
        stream_.video_param = record;
    }
    camera_.sendIOCtrl(camera_.getCmdSetVideoParam(), record.data(), kVideoParamSize);
}

void WzCameraLive::stopLiveShow()
{
    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("stopLiveShow"), int(stream_.isStart.load()), 0, kLogType, kInfo);
    if (!stream_.isStart.exchange(false))
        return;
    stream_.QosFlg = 0;
    session_.stopQos();
    camera_.sendIOCtrl(WZ_P2P_STOP_LIVE, nullptr, 0);
    camera_.stopRecording();
    stopLiveShowThread();
    camera_.stopTalk();
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("stopLiveShow done"), kLogType, kInfo);
}

void WzCameraLive::SetEnable2CVPBR()
{
    if (camera_.playChange())
        return;
    camera_.setPlayChange(WzPlayChange::initWithFramePlAndCamera(camera_.shared_from_this()));
}

void WzCameraLive::SetDisable2CVPBR()
{
    auto bridge = camera_.playChange();
    if (!bridge)
        return;
    bridge->clearFrame();
    camera_.setPlayChange(nullptr);
}

void WzCameraLive::SetDecodeVidtoType(int systemVersion, int decodeType)
{
    stream_.SystemVersion = systemVersion;
    stream_.DecodeVideoType = decodeType;
    WZ_CLIENT_NSLOG(Wz_NSLogE3, QStringLiteral("decoder choice"), systemVersion, decodeType, stream_.Decode_Ing.load(),
                    1, kLogType, kInfo);
}

void WzCameraLive::SetDecode_Ing(int flag)
{
    stream_.Decode_Ing = flag;
    WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("Decode_Ing"), flag, 0, kLogType, kInfo);
}

bool WzCameraLive::chechCommandLiveShow(int type, const uint8_t *data, int size, int result)
{
    if (result < 0)
        return false;
    const uint32_t code = uint32_t(type);
    std::vector<uint8_t> params;
    {
        std::lock_guard<std::mutex> lk(stream_.videoParamLock_);
        params = stream_.video_param;
    }
    if (code == uint32_t(camera_.getCmdSetVideoParam())) {
        // A reply to a quality-of-service change belongs to the delegates.
        if (params.size() < size_t(kVideoParamSize) || stream_.isQosSetVideo)
            return false;
        uint8_t start[kLiveStartSize] = {};
        wz::wl32(start, wz::rl32(params.data() + 4));
        wz::wl32(start + 4, 1);
        wz::wl32(start + 12, wz::rl32(params.data() + 20));
        camera_.sendIOCtrl(WZ_P2P_START_LIVE, start, kLiveStartSize);
        return true;
    }
    if (params.empty())
        return false;
    if (code == WZ_P2P_STOP_LISTEN) {
        stream_.isListening = false;
        return true;
    }
    if (code == WZ_P2P_START_LISTEN) {
        stream_.isListening = true;
        return true;
    }
    if (code == WZ_P2P_START_LIVE) {
        // Fields a short reply lacks read as 0, which starts nothing.
        wz::ByteReader r(data, size_t(std::max(size, 0)));
        const uint8_t codec = r.u8();
        r.skip(3);
        const int w = int(r.rl32());
        const int h = int(r.rl32());
        const WzStreamFormat format{codec == 5 ? 5 : 4, int(r.rl32()), w, h};
        stream_.changeStreamFormat([&](WzStreamFormat &f) { f = format; });
        WZ_CLIENT_NSLOG(Wz_NSLogE4, QStringLiteral("live started"), format.videoType, w, h, format.audioType, 1,
                        kLogType, kInfo);
        if (stream_.isStart && pictureBufferSize(w, h) > 0)
            startLiveShowThread();
        else if (w > 0 && h > 0)
            WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("picture size refused"), w, h, 1, kLogType, kError);
        return false;  // the delegates learn the stream's size from it too
    }
    return false;
}

void WzCameraLive::startLiveShowThread()
{
    startFrameWorkers(false);
}

void WzCameraLive::startFrameWorkers(bool withAudio)
{
    // Before the delegates hear of the start: a picture or report from now
    // on belongs to it.
    ++streamRun_;
    picture_.clear();
    if (auto q = stream_.videoQueue())
        q->Enpty();
    else
        stream_.setVideoQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kVideoSize));
    if (withAudio) {
        if (auto q = stream_.audioQueue())
            q->Enpty();
        else
            stream_.setAudioQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kAudioSize));
    }
    threadReceiveFrame.start([this](WzThread &t) { doReceiveFrame(t); });
    threadDecodeVideo.start([this](WzThread &t) { doDecodeVideo(t); });
    if (withAudio)
        session_.startAudioDecode();
}

void WzCameraLive::stopFrameWorkers()
{
    ++streamRun_;
    threadDecodeVideo.stop();
    threadReceiveFrame.stop();
    session_.audioDecodeThread().stop();
    // A display step the decode thread waits for on the main thread is let
    // go, since the caller may be the main thread that joins it below.
    releaseImageView();
    // A frame read in progress ends now rather than at its time-out; then
    // the workers are waited for, so that no picture or report of this run
    // comes after the stop.
    WZ_P2P_StopRead(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue());
    threadReceiveFrame.stopAndJoin();
    threadDecodeVideo.stopAndJoin();
    session_.audioDecodeThread().stopAndJoin();
}

void WzCameraLive::stopLiveShowThread()
{
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("stopLiveShowThread"), kLogType, kInfo);
    stopFrameWorkers();
    // The workers held their own references: releasing the queue here never
    // frees it under one still finishing on its own thread.
    if (auto q = stream_.videoQueue())
        q->removeAll();
    stream_.setVideoQueue(nullptr);
}

void WzCameraLive::doReceiveFrame(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("doReceiveFrame  start "), kLogType, kInfo);
    std::lock_guard<WzThread> hold(t);
    const bool newHeader = stream_.Playbackonline == 1;
    const int headerSize = newHeader ? P2P_FRAME_HEADER_NEW_SIZE : P2P_FRAME_HEADER_SIZE;
    // The video queue is this run's; the audio and recording queues come
    // and go with listening and recording, so each frame looks them up.
    const auto video = stream_.videoQueue();
    FrameBuffer frame;
    if (!frame.allocate(size_t(Max_getbufsize(stream_.streamFormat().width)))) {
        WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("no memory for the frame buffer"), kLogType, kError);
        return;
    }
    const auto add = [newHeader](WzFrameQueue &q, const uint8_t *bytes, int n) {
        return newHeader ? q.addCtrl_New(bytes, n) : q.addCtrl(bytes, n);
    };
    bool firstFrame = true;
    bool dropMode = false;
    while (t.isRunning()) {
        const int handle = camera_.sessionHandleValue();
        if (handle < 0 || stream_.isOnLinePause) {
            t.sleep(0.1);
            continue;
        }
        const int channel = stream_.receiveChannel.load();
        const int version = camera_.p2pSDKVersionValue();
        const int n = newHeader ? WZ_P2P_ReadFrame_New(version, handle, channel, frame.data(), int(frame.size()),
                                                       kFrameReadTimeoutMs)
                                : WZ_P2P_ReadFrame(version, handle, channel, frame.data(), int(frame.size()),
                                                   kFrameReadTimeoutMs);
        if (!t.isRunning())
            continue;
        if (n == P2P_ERR_BAD_FRAME) {
            // An unknown type or a frame larger than any buffer: the stream is
            // out of step and nothing after it can be trusted.
            WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("frame stream broken, session closed"), handle, channel, 1,
                            kLogType, kError);
            if (session_.takeSessionHandle(handle) >= 0)
                WZ_P2P_SessionClose(version, handle);
            t.setIsRunning(false);
            camera_.setConnectState(WZ_CONNECT_STATE_SESSION_LOST);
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
        const auto audio = stream_.audioQueue();
        const auto record = stream_.recordQueue();
        // Every frame: the SDK's debug line only, which the OpenGL build does not have.
        WZ_NSLOG(Wz_NSLogE6, QStringLiteral("frame read"), n, stream_.Playbackonline.load(), camera_.loginKind(),
                 video ? video->getNum() : 0, audio ? audio->getNum() : 0, record ? record->getNum() : 0, 0, kLogType,
                 kInfo);
        if (firstFrame && camera_.getIsQos() && channel == P2P_CHANNEL_LIVE)
            session_.startQos();
        firstFrame = false;

        const uint32_t result = uint32_t(n);
        if (P2P_IsMarkerFrame(result)) {
            WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("marker"), n, seek_.savesetpos.load(), 1, kLogType, kInfo);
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
            WZ_CLIENT_NSLOG(Wz_NSLogE5, QStringLiteral("playback information"), w0, w1, w2, w3, w4, 0, kLogType, kInfo);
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
                ++stream_.qosFrameCountInInterval;
                stream_.qosRecvBitCount += int(h.u32FrameLen);
                stream_.qosSaveFrameTime = h.u32TimeStamp;
            }
            if (!newHeader && !drop && stream_.isRecording && record)
                record->addCtrl(frame.data(), n);
            break;
        }
        default:
            break;
        }
    }
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadReceiveFrame end===================="), kLogType,
                    kInfo);
}
