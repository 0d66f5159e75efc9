#pragma once
// What the live-view tests share: a camera session that lets a test reach
// its stream state and start one worker alone, a delegate that keeps what
// the session reports, a wait that lets the main queue run, and building
// media frames as a camera sends them.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraLive.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/support/TestSupport.h"

class LiveCamera : public WzCamera {
public:
    static std::shared_ptr<LiveCamera> make(const QString &uid, const QString &user, const QString &password)
    {
        return std::shared_ptr<LiveCamera>(new LiveCamera(uid, user, password));
    }
    // The workers end before this part of the object goes.
    ~LiveCamera() override { stopWorkersAndJoin(); }

    void setStarted(bool on) { isStart = on; }
    void setQosSetVideo(bool on) { isQosSetVideo = on; }
    void setPlaybackHeaders(bool on) { Playbackonline = on ? 1 : 0; }
    void setStream(int type, int width, int height)
    {
        changeStreamFormat([&](StreamFormat &f) {
            f.videoType = type;
            f.width = width;
            f.height = height;
        });
    }
    void makeQueues()
    {
        setVideoQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kVideoSize));
        setAudioQueue(std::make_shared<WzFrameQueue>(WzFrameQueue::kAudioSize));
    }
    std::shared_ptr<WzFrameQueue> video() const { return videoQueue(); }
    std::shared_ptr<WzFrameQueue> audio() const { return audioQueue(); }
    void startReaderOnly()
    {
        WzCameraLive &live = livePart();
        live.readerThread().start([&live](WzThread &t) { live.doReceiveFrame(t); });
    }
    void startDecoderOnly()
    {
        WzCameraLive &live = livePart();
        live.decodeThread().start([&live](WzThread &t) { live.doDecodeVideo(t); });
    }
    bool readerRunning() const { return livePart().readerThread().isRunning(); }
    bool decoderRunning() const { return livePart().decodeThread().isRunning(); }
    void stopDecoder() { livePart().decodeThread().stopAndJoin(); }

private:
    using WzCamera::WzCamera;
};

// Keeps every report: connect states, replies, play states and pictures.
class LiveRecorder : public CameraIOSessionProtocol {
public:
    struct Reply {
        int type, size, status;
        std::vector<uint8_t> data;
        int widthThen, heightThen;  // the stream's picture size as the reply is told
    };
    struct Play {
        int state, width, height;
    };
    // A picture size told (WZ_PLAY_STATE_PICTURE_SIZE, kept apart from the
    // other play states), and how many pictures had come before it.
    struct Size {
        int width, height;
        size_t picturesBefore;
        bool operator==(const Size &) const = default;
    };

    void receiveSessionState(WzCamera *camera, int status) override
    {
        std::lock_guard<std::mutex> lk(lock);
        states.push_back(status);
        handleAtState.push_back(camera->sessionHandleValue());
    }
    void receiveIOCtrl(WzCamera *camera, int type, const uint8_t *data, int size, int status) override
    {
        std::lock_guard<std::mutex> lk(lock);
        replies.push_back({type, size, status,
                           size > 0 ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>(),
                           camera->videoWidthValue(), camera->videoHeightValue()});
    }
    void receivePlayState(WzCamera *, int state, int width, int height) override
    {
        std::lock_guard<std::mutex> lk(lock);
        if (state == WZ_PLAY_STATE_PICTURE_SIZE)
            sizes.push_back({width, height, pictures.size()});
        else
            plays.push_back({state, width, height});
    }
    void GetYUVData(WzCamera *, const uint8_t *data, int length) override
    {
        std::lock_guard<std::mutex> lk(lock);
        pictures.emplace_back(data, data + length);
    }

    size_t pictureCount()
    {
        std::lock_guard<std::mutex> lk(lock);
        return pictures.size();
    }
    std::vector<std::vector<uint8_t>> picturesNow()
    {
        std::lock_guard<std::mutex> lk(lock);
        return pictures;
    }
    std::vector<Reply> repliesTo(int type)
    {
        std::lock_guard<std::mutex> lk(lock);
        std::vector<Reply> out;
        std::copy_if(replies.begin(), replies.end(), std::back_inserter(out),
                     [&](const Reply &r) { return r.type == type; });
        return out;
    }
    std::vector<Play> playsNow()
    {
        std::lock_guard<std::mutex> lk(lock);
        return plays;
    }
    std::vector<Size> sizesNow()
    {
        std::lock_guard<std::mutex> lk(lock);
        return sizes;
    }
    bool sawPlay(int state)
    {
        auto p = playsNow();
        return std::any_of(p.begin(), p.end(), [&](const Play &x) { return x.state == state; });
    }
    bool sawState(int state)
    {
        std::lock_guard<std::mutex> lk(lock);
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    size_t stateCount()
    {
        std::lock_guard<std::mutex> lk(lock);
        return states.size();
    }

    std::mutex lock;
    std::vector<int> states, handleAtState;
    std::vector<Reply> replies;
    std::vector<Play> plays;
    std::vector<Size> sizes;
    std::vector<std::vector<uint8_t>> pictures;
};

// One media frame as a camera sends it: the 16-byte header, then the payload.
inline std::vector<uint8_t> mediaFrame(uint32_t flag, const std::vector<uint8_t> &payload, bool key = false,
                                       uint32_t stamp = 0)
{
    FrameHeader h;
    h.u32FrameFlag = flag;
    h.u32FrameLen = uint32_t(payload.size());
    h.u32TimeStamp = stamp;
    h.u32KeyFrame = key ? 1 : 0;
    std::vector<uint8_t> out(P2P_FRAME_HEADER_SIZE + payload.size());
    FrameHeader_Write(h, out.data(), out.size());
    std::copy(payload.begin(), payload.end(), out.begin() + P2P_FRAME_HEADER_SIZE);
    return out;
}

// ffmpeg's decode of a stream, as w x h pictures in our plane order (Y, V, U).
inline std::vector<std::vector<uint8_t>> ffmpegPictures(const std::string &file, int w, int h)
{
    wztest::TempDir dir;
    const std::string out = dir.str() + "/raw.yuv";
    if (wztest::run("ffmpeg -hide_banner -loglevel error -y -i '" + file + "' -f rawvideo -pix_fmt yuv420p '" +
                    out + "'") != 0)
        return {};
    const std::vector<uint8_t> raw = wztest::readFile(out);
    const size_t y = size_t(w) * h, c = y / 4, frameSize = y + 2 * c;
    std::vector<std::vector<uint8_t>> pictures;
    for (size_t at = 0; at + frameSize <= raw.size(); at += frameSize) {
        std::vector<uint8_t> p(raw.begin() + long(at), raw.begin() + long(at + y));
        // ffmpeg writes U before V; the session's picture has V first.
        p.insert(p.end(), raw.begin() + long(at + y + c), raw.begin() + long(at + y + 2 * c));
        p.insert(p.end(), raw.begin() + long(at + y), raw.begin() + long(at + y + c));
        pictures.push_back(std::move(p));
    }
    return pictures;
}
