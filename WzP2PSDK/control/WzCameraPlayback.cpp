// SD-card playback of a camera session (see WzCameraPlayback.h).
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraPlayback.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/data/DecodeSdk.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;
constexpr int kPlaybackDrainReads = 10;
constexpr int kMinSide = 16;  // smaller sides are no camera picture

// Both sides must lie in [kMinSide, kDecodeMaxSide]: 1920x1080 passes as long as kDecodeMaxSide is
// at least 1920, while 8x1080 is refused.
bool acceptableSize(int w, int h)
{
    return w >= kMinSide && h >= kMinSide && w <= kDecodeMaxSide && h <= kDecodeMaxSide;
}

// The three control generations; any other code is never read as a playback reply here.
bool isControlCode(uint32_t code)
{
    return code == WZ_P2P_PB_PLAY_CONTROL || code == WZ_P2P_PB_PLAY_CONTROL_EXT ||
           code == WZ_P2P_PB_PLAY_CONTROL_ONLINE;
}

}  // namespace

WzCameraPlayback::WzCameraPlayback(WzCamera &camera, WzStreamState &stream, FrameWorkers workers)
    : camera_(camera), stream_(stream), workers_(std::move(workers))
{
}

void WzCameraPlayback::setPlaybackStartTime(std::optional<TimeDay> t)
{
    std::lock_guard<std::mutex> g(lock);
    playbackStartTime = t;
}

// Picks the newest control the device reports, ONLINE over EXT over the basic code; the same
// record bytes go with each code.
void WzCameraPlayback::sendPlaybackControl(uint16_t command, const TimeDay &t)
{
    PlaybackControlRecord rec;
    rec.command = command;
    rec.start = t;
    const std::vector<uint8_t> bytes = rec.model();
    uint32_t code = WZ_P2P_PB_PLAY_CONTROL;
    if (camera_.getCommandFunction(WZ_P2P_PB_PLAY_CONTROL_ONLINE))
        code = WZ_P2P_PB_PLAY_CONTROL_ONLINE;
    else if (camera_.getCommandFunction(WZ_P2P_PB_PLAY_CONTROL_EXT))
        code = WZ_P2P_PB_PLAY_CONTROL_EXT;
    camera_.sendIOCtrl(int(code), bytes.data(), int(bytes.size()));
}

// The flags and the start time are set before the command goes out, so a reply arriving on the
// receive thread finds playback running and starts the workers.
void WzCameraPlayback::startPlayback2(TimeDay t)
{
    stream_.isStart = true;
    stream_.isPlayAudio = true;
    stream_.Decode_Ing = 1;
    stream_.isOnLinePause = false;
    {
        std::lock_guard<std::mutex> g(lock);
        playbackStartTime = t;
    }
    // The channel is started before the control command, so it is ready when the camera begins
    // sending.
    stream_.receiveChannel = P2P_CHANNEL_PLAYBACK;
    WZ_P2P_StartChannel(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue(), P2P_CHANNEL_PLAYBACK, kPlaybackDrainReads);
    // Playback audio comes without a listening command.
    stream_.isListening = true;
    // The time is logged as one number hhmmss: 13:05:09 logs as 130509.
    WZ_CLIENT_NSLOG(Wz_NSLogE4, QStringLiteral("startPlayback"), t.year, t.month, t.day,
                    t.hour * 10000 + t.minute * 100 + t.second, 0, kLogType, kInfo);
    sendPlaybackControl(WZ_P2P_PB_PLAY_CMD_START, t);
}

void WzCameraPlayback::startPlayback(const TimeDay *t)
{
    // A null time starts nothing.
    if (t)
        startPlayback2(*t);
}

bool WzCameraPlayback::chechCommandPlackback(int type, const uint8_t *data, int size)
{
    const uint32_t code = uint32_t(type);
    bool playing;
    {
        std::lock_guard<std::mutex> g(lock);
        // Only a kept start time lets a reply through; the lock is released before parsing.
        playing = playbackStartTime.has_value();
    }
    // The camera's time zone answer during playback is its own business.
    if (code == WZ_P2P_GET_TIME_ZONE)
        return playing && size == 12;
    // Other codes, short replies and null data are left to the other handlers.
    if (!isControlCode(code) || !playing || size < int(PlaybackControlReply::kMinSize) || !data)
        return false;
    PlaybackControlReply reply;
    reply.read(data, size_t(size));
    WZ_CLIENT_NSLOG(Wz_NSLogE5, QStringLiteral("playback reply"), type, size, int(reply.width), int(reply.height),
                    int(reply.accepted), 1, kLogType, kInfo);
    // A reply of exactly kMinSize is taken whatever its accepted field holds; a longer one must
    // carry accepted == 1.
    if (size != int(PlaybackControlReply::kMinSize) && reply.accepted != 1)
        return false;
    const int w = int(reply.width), h = int(reply.height), audio = int(reply.audioType);
    if (!acceptableSize(w, h)) {
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("playback picture size refused"), w, h, 0, kLogType, kError);
        return false;
    }
    stream_.changeStreamFormat([&](WzStreamFormat &f) {
        f.width = w;
        f.height = h;
        f.audioType = audio;
        // A reply without the codec word reads as H.264, as any word but 5 does.
        if (code != WZ_P2P_PB_PLAY_CONTROL)
            f.videoType = reply.hasCodec && reply.codec == 5 ? 5 : 4;
    });
    // The workers start only while playback runs and the audio type is not negative; a rejected or
    // late reply leaves them as they are.
    if (audio >= 0 && stream_.isStart) {
        if (code == WZ_P2P_PB_PLAY_CONTROL_ONLINE)
            stream_.Playbackonline = 1;
        startPlaybackThread();
    }
    return false;  // the delegates learn the playback's size from it too
}

void WzCameraPlayback::startPlaybackThread()
{
    workers_.start();
}

void WzCameraPlayback::stopPlaybackThread()
{
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("stopPlaybackThread"), kLogType, kInfo);
    // No frame or report of this playback follows the stop.
    workers_.stop();
    // The queues are emptied and detached only after the workers have stopped, so no worker still
    // writes into them.
    for (auto q : {stream_.videoQueue(), stream_.audioQueue()})
        if (q)
            q->removeAll();
    stream_.setVideoQueue(nullptr);
    stream_.setAudioQueue(nullptr);
}

void WzCameraPlayback::stopPlayback()
{
    // The start time is taken and cleared under the lock, so of two concurrent stops only one
    // sends the stop command; without a kept time, or with isStart already false, nothing happens.
    TimeDay kept;
    {
        std::lock_guard<std::mutex> g(lock);
        if (!playbackStartTime || !stream_.isStart)
            return;
        kept = *playbackStartTime;
        playbackStartTime.reset();
    }
    // Cleared before the command, so a late reply cannot start the workers again.
    stream_.isStart = false;
    sendPlaybackControl(WZ_P2P_PB_PLAY_CMD_STOP, kept);
    stopPlaybackThread();
    // Reading stops only after the workers have ended.
    WZ_P2P_StopRead(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue());
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("stopPlayback"), kLogType, kInfo);
    stream_.isListening = false;
}

void WzCameraPlayback::startPlaybackNew(TimeDay start, TimeDay end, int moveTime, int number, int position, int devition)
{
    // A position above 0 seeks within the running playback: the channel is not restarted and the
    // workers keep running, their queues are emptied and the seek flag is set for the decode
    // thread.
    seek_.savesetpos = position;
    stream_.isStart = true;
    stream_.isPlayAudio = true;
    stream_.isListening = true;
    stream_.receiveChannel = P2P_CHANNEL_PLAYBACK;
    stream_.isOnLinePause = false;
    if (position <= 0)
        WZ_P2P_StartChannel(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue(), P2P_CHANNEL_PLAYBACK, kPlaybackDrainReads);
    WZ_CLIENT_NSLOG(Wz_NSLogE4, QStringLiteral("startPlaybackNew"), moveTime, number, position, devition, 0, kLogType,
                    kInfo);
    // Without the new control the device gets no command, but the local state, channel and workers
    // are set up all the same.
    if (camera_.getCommandFunction(WZ_P2P_PB_PLAY_CONTROL_NEW)) {
        PlaybackControlNewRecord rec;
        rec.command = WZ_P2P_PB_PLAY_CMD_START;
        rec.start = start;
        rec.end = end;
        rec.moveTime = uint32_t(moveTime);
        rec.number = uint32_t(number);
        rec.position = uint32_t(position);
        // Truncated to 8 bits: a devition of 300 becomes 44.
        rec.division = uint8_t(devition);
        const std::vector<uint8_t> bytes = rec.model();
        camera_.sendIOCtrl(WZ_P2P_PB_PLAY_CONTROL_NEW, bytes.data(), int(bytes.size()));
    }
    if (position <= 0) {
        // The threads start at once: no reply gives this generation's size.
        stream_.changeStreamFormat([](WzStreamFormat &f) {
            f.width = 1920;
            f.height = 1080;
        });
        startPlaybackThread();
    } else {
        seek_.blsetpos = true;
        // The pacing fields start again from zero, so the decode thread measures from the first
        // frame after the seek.
        seek_.forntframepts = 0;
        seek_.forntframeplpts = 0;
        for (auto q : {stream_.videoQueue(), stream_.audioQueue()})
            if (q)
                q->Enpty();
    }
}

void WzCameraPlayback::stopPlaybackNew()
{
    // A second stop, or a stop without a start, returns at once.
    if (!stream_.isStart)
        return;
    stream_.isStart = false;
    // The stop record carries only the command; its other fields keep their defaults.
    if (camera_.getCommandFunction(WZ_P2P_PB_PLAY_CONTROL_NEW)) {
        PlaybackControlNewRecord rec;
        rec.command = WZ_P2P_PB_PLAY_CMD_STOP;
        const std::vector<uint8_t> bytes = rec.model();
        camera_.sendIOCtrl(WZ_P2P_PB_PLAY_CONTROL_NEW, bytes.data(), int(bytes.size()));
    }
    stopPlaybackThread();
    WZ_P2P_StopRead(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue());
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("stopPlaybackNew"), kLogType, kInfo);
    stream_.isListening = false;
}
