// SD-card playback: the control commands of the three generations, the
// reply that starts the reader and decoders on channel 3, and the stop.
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "WzP2PSDK/control/WzPlaybackState.h"
#include "WzP2PSDK/data/DecodeSdk.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;
constexpr int kPlaybackDrainReads = 10;
constexpr int kMinSide = 16;  // smaller sides are no camera picture

bool acceptableSize(int w, int h)
{
    return w >= kMinSide && h >= kMinSide && w <= kDecodeMaxSide && h <= kDecodeMaxSide;
}

bool isControlCode(uint32_t code)
{
    return code == WZ_P2P_PB_PLAY_CONTROL || code == WZ_P2P_PB_PLAY_CONTROL_EXT ||
           code == WZ_P2P_PB_PLAY_CONTROL_ONLINE;
}

}  // namespace

std::shared_ptr<WzCamera::PlaybackState> WzCamera::makePlaybackState()
{
    return std::make_shared<PlaybackState>();
}

void WzCamera::sendPlaybackControl(uint16_t command, const TimeDay &t)
{
    PlaybackControlRecord rec;
    rec.command = command;
    rec.start = t;
    const std::vector<uint8_t> bytes = rec.model();
    uint32_t code = WZ_P2P_PB_PLAY_CONTROL;
    if (getCommandFunction(WZ_P2P_PB_PLAY_CONTROL_ONLINE))
        code = WZ_P2P_PB_PLAY_CONTROL_ONLINE;
    else if (getCommandFunction(WZ_P2P_PB_PLAY_CONTROL_EXT))
        code = WZ_P2P_PB_PLAY_CONTROL_EXT;
    sendIOCtrl(int(code), bytes.data(), int(bytes.size()));
}

void WzCamera::startPlayback2(TimeDay t)
{
    isStart = true;
    isPlayAudio = true;
    Decode_Ing = 1;
    isOnLinePause = false;
    {
        std::lock_guard<std::mutex> g(playback_->lock);
        playback_->playbackStartTime = t;
    }
    receiveChannel = P2P_CHANNEL_PLAYBACK;
    WZ_P2P_StartChannel(p2pSDKVersion, sessionHandle, P2P_CHANNEL_PLAYBACK, kPlaybackDrainReads);
    // Playback audio comes without a listening command.
    isListening = true;
    WZ_NSLOG(Wz_NSLogE4, QStringLiteral("startPlayback"), t.year, t.month, t.day, t.hour * 10000 + t.minute * 100 + t.second,
             0, kLogType, kInfo);
    sendPlaybackControl(WZ_P2P_PB_PLAY_CMD_START, t);
}

void WzCamera::startPlayback(const TimeDay *t)
{
    if (t)
        startPlayback2(*t);
}

bool WzCamera::chechCommandPlackback(int type, const uint8_t *data, int size, int)
{
    const uint32_t code = uint32_t(type);
    bool playing;
    {
        std::lock_guard<std::mutex> g(playback_->lock);
        playing = playback_->playbackStartTime.has_value();
    }
    // The camera's time zone answer during playback is its own business.
    if (code == WZ_P2P_GET_TIME_ZONE)
        return playing && size == 12;
    if (!isControlCode(code) || !playing || size < int(PlaybackControlReply::kMinSize) || !data)
        return false;
    PlaybackControlReply reply;
    reply.read(data, size_t(size));
    WZ_NSLOG(Wz_NSLogE5, QStringLiteral("playback reply"), type, size, int(reply.width), int(reply.height),
             int(reply.accepted), 1, kLogType, kInfo);
    if (size != int(PlaybackControlReply::kMinSize) && reply.accepted != 1)
        return false;
    const int w = int(reply.width), h = int(reply.height), audio = int(reply.audioType);
    if (!acceptableSize(w, h)) {
        WZ_NSLOG(Wz_NSLogE2, QStringLiteral("playback picture size refused"), w, h, 0, kLogType, kError);
        return false;
    }
    changeStreamFormat([&](StreamFormat &f) {
        f.width = w;
        f.height = h;
        f.audioType = audio;
        // A reply without the codec word reads as H.264, as any word but 5 does.
        if (code != WZ_P2P_PB_PLAY_CONTROL)
            f.videoType = reply.hasCodec && reply.codec == 5 ? 5 : 4;
    });
    if (audio >= 0 && isStart) {
        if (code == WZ_P2P_PB_PLAY_CONTROL_ONLINE)
            Playbackonline = 1;
        startPlaybackThread();
    }
    return false;  // the delegates learn the playback's size from it too
}

void WzCamera::startPlaybackThread()
{
    // Before the delegates hear of the start: a picture or report from now
    // on belongs to it.
    ++streamRun_;
    picture_.clear();
    if (auto q = videoQueue())
        q->Enpty();
    else
        setVideoQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kVideoSize));
    if (auto q = audioQueue())
        q->Enpty();
    else
        setAudioQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kAudioSize));
    threadReceiveFrame.start([this](WzThread &t) { doReceiveFrame(t); });
    threadDecodeVideo.start([this](WzThread &t) { doDecodeVideo(t); });
    startAudioDecodeThread();
}

void WzCamera::stopPlaybackThread()
{
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("stopPlaybackThread"), kLogType, kInfo);
    // No frame or report of this playback follows the stop.
    stopFrameWorkers();
    for (auto q : {videoQueue(), audioQueue()})
        if (q)
            q->removeAll();
    setVideoQueue(nullptr);
    setAudioQueue(nullptr);
}

void WzCamera::stopPlayback()
{
    TimeDay kept;
    {
        std::lock_guard<std::mutex> g(playback_->lock);
        if (!playback_->playbackStartTime || !isStart)
            return;
        kept = *playback_->playbackStartTime;
        playback_->playbackStartTime.reset();
    }
    isStart = false;
    sendPlaybackControl(WZ_P2P_PB_PLAY_CMD_STOP, kept);
    stopPlaybackThread();
    WZ_P2P_StopRead(p2pSDKVersion, sessionHandle.load());
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("stopPlayback"), kLogType, kInfo);
    isListening = false;
}

void WzCamera::startPlaybackNew(TimeDay start, TimeDay end, int moveTime, int number, int position, int devition)
{
    savesetpos = position;
    isStart = true;
    isPlayAudio = true;
    isListening = true;
    receiveChannel = P2P_CHANNEL_PLAYBACK;
    isOnLinePause = false;
    if (position <= 0)
        WZ_P2P_StartChannel(p2pSDKVersion, sessionHandle, P2P_CHANNEL_PLAYBACK, kPlaybackDrainReads);
    WZ_NSLOG(Wz_NSLogE4, QStringLiteral("startPlaybackNew"), moveTime, number, position, devition, 0, kLogType, kInfo);
    if (getCommandFunction(WZ_P2P_PB_PLAY_CONTROL_NEW)) {
        PlaybackControlNewRecord rec;
        rec.command = WZ_P2P_PB_PLAY_CMD_START;
        rec.start = start;
        rec.end = end;
        rec.moveTime = uint32_t(moveTime);
        rec.number = uint32_t(number);
        rec.position = uint32_t(position);
        rec.division = uint8_t(devition);
        const std::vector<uint8_t> bytes = rec.model();
        sendIOCtrl(WZ_P2P_PB_PLAY_CONTROL_NEW, bytes.data(), int(bytes.size()));
    }
    if (position <= 0) {
        // The threads start at once: no reply gives this generation's size.
        changeStreamFormat([](StreamFormat &f) {
            f.width = 1920;
            f.height = 1080;
        });
        startPlaybackThread();
    } else {
        blsetpos = true;
        forntframepts = 0;
        forntframeplpts = 0;
        for (auto q : {videoQueue(), audioQueue()})
            if (q)
                q->Enpty();
    }
}

void WzCamera::stopPlaybackNew()
{
    if (!isStart)
        return;
    isStart = false;
    if (getCommandFunction(WZ_P2P_PB_PLAY_CONTROL_NEW)) {
        PlaybackControlNewRecord rec;
        rec.command = WZ_P2P_PB_PLAY_CMD_STOP;
        const std::vector<uint8_t> bytes = rec.model();
        sendIOCtrl(WZ_P2P_PB_PLAY_CONTROL_NEW, bytes.data(), int(bytes.size()));
    }
    stopPlaybackThread();
    WZ_P2P_StopRead(p2pSDKVersion, sessionHandle.load());
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("stopPlaybackNew"), kLogType, kInfo);
    isListening = false;
}

TimeDay WzCamera::getTimeDay(int64_t seconds)
{
    return TimeDay::at(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::systemTimeZone()), QLocale::system());
}
