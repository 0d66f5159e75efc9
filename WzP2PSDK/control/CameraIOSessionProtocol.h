#pragma once
// The camera delegate protocol: everything a camera session learns reaches
// its delegates through these calls, in registration order, on the thread
// that made the report (a camera worker, or whoever changed the connect
// state). Every call is optional: the defaults do nothing. Bytes and pixel
// buffers are valid only during the call; copy what you keep and post
// interface work to the main thread yourself.
#include <cstdint>
#include <memory>
#include <string>

#include "WzP2PSDK/metalview/WzPlayChange.h"

class WzCamera;

enum WzConnectState : int {
    WZ_CONNECT_STATE_OFFLINE = 0,
    WZ_CONNECT_STATE_CONNECTING = 1,
    WZ_CONNECT_STATE_WRONG_PASSWORD = 3,
    WZ_CONNECT_STATE_LOGGED_IN = 4,
    WZ_CONNECT_STATE_SESSION_LOST = 5,
    WZ_CONNECT_STATE_CONNECT_FAILED = -7,
    WZ_CONNECT_STATE_NO_SERVER = -8,
};

enum WzPlayState : int {
    WZ_PLAY_STATE_PLAYING = 0,
    WZ_PLAY_STATE_PLAYBACK_END = 1,
    WZ_PLAY_STATE_MARKER_END = 2,
    WZ_PLAY_STATE_RECORD_STARTED = 3,
    WZ_PLAY_STATE_RECORD_DONE = 4,
    WZ_PLAY_STATE_RECORD_FAILED = 5,
    // The decoded pictures' size, with the width and height: told before the
    // first picture of a run and before the first of every other size, so
    // that a view fits the picture before drawing it.
    WZ_PLAY_STATE_PICTURE_SIZE = 6,
    WZ_PLAY_STATE_H264_DECODER_ERROR = -4,
    WZ_PLAY_STATE_DECODER_ERROR = -5,
};

enum WzDownloadState : int {
    WZ_DOWNLOAD_STATE_STARTED = 0,
    WZ_DOWNLOAD_STATE_PROGRESS = 1,
    WZ_DOWNLOAD_STATE_FINISHED = 2,
    WZ_DOWNLOAD_STATE_FILE_ERROR = 3,
    WZ_DOWNLOAD_STATE_STREAM_ERROR = 4,
};

enum WzAudioSendState : int {
    WZ_AUDIO_SEND_STATE_STARTED = 0,
    WZ_AUDIO_SEND_STATE_PROGRESS = 1,
    WZ_AUDIO_SEND_STATE_FINISHED = 2,
    WZ_AUDIO_SEND_STATE_FAILED = 3,
};

// The reply status a refused command carries (its size is -1000).
constexpr int WZ_REPLY_STATUS_REFUSED = -1;

// The frame bridge's two picture calls (CallBackVideo, CallBackLocalVideo)
// come from WzPlayChangeReceiver, so the bridge can serve the same delegates.
class CameraIOSessionProtocol : public WzPlayChangeReceiver {
public:
    ~CameraIOSessionProtocol() override = default;

    virtual void receiveIOCtrl(WzCamera *camera, int type, const uint8_t *data, int size, int status)
    {
        (void)camera, (void)type, (void)data, (void)size, (void)status;
    }
    virtual void receiveSessionState(WzCamera *camera, int status) { (void)camera, (void)status; }
    virtual void receivePlayState(WzCamera *camera, int state, int width, int height)
    {
        (void)camera, (void)state, (void)width, (void)height;
    }
    virtual void receivePlayUTC(WzCamera *camera, int time) { (void)camera, (void)time; }
    virtual void receiveDownloadState(WzCamera *camera, int total, int curSize, int state, const std::string &path)
    {
        (void)camera, (void)total, (void)curSize, (void)state, (void)path;
    }
    virtual void CallBackVideoInfo(WzCamera *camera, int frameCount, int frameBit)
    {
        (void)camera, (void)frameCount, (void)frameBit;
    }
    virtual void GetYUVData(WzCamera *camera, const uint8_t *yuvdata, int yuvdatalen)
    {
        (void)camera, (void)yuvdata, (void)yuvdatalen;
    }
    virtual void CallBackAudioSendState(WzCamera *camera, int total, int curSize, int state,
                                        const std::string &path)
    {
        (void)camera, (void)total, (void)curSize, (void)state, (void)path;
    }
    virtual void CallBackPlayLocalVideo(WzPlayer *player, int width, int height, int total, uint64_t curSec,
                                        int audioType, int state)
    {
        (void)player, (void)width, (void)height, (void)total, (void)curSec, (void)audioType, (void)state;
    }
};
