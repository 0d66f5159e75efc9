#pragma once
// The replies and play states of a live start on the live page: the
// video-parameter, start and stop replies, the first picture, decoder and
// recording failures, and where the alarm event and the password-change
// reply go. The camera's reply is copied on its thread and handled here on
// the main thread.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;

class LiveReplies {
public:
    // The camera's alarm event on its command channel (WZ_P2P_ALARM_EVENT).
    static constexpr uint32_t kAlarmEvent = 0xF004;

    explicit LiveReplies(LiveShowViewController &page) : page_(page) {}

    // A start reply: codec, picture size, whether it counts as good.
    struct StartReply {
        bool good = false;
        bool h265 = false;
        uint32_t width = 0, height = 0;
    };
    // Good only with status and size not negative, at least 12 bytes, and
    // width and height each from 1 to 4999.
    static StartReply parseStartReply(const QByteArray &payload, int size, int status);

    void handleReply(const std::shared_ptr<MyDefCamera> &camera, int command, const QByteArray &payload, int size,
                     int status, bool isGoke);
    // `width` and `height` are read for WZ_PLAY_STATE_PICTURE_SIZE only;
    // `recordingPath`: for the recording states, the file the camera's
    // recording thread wrote (read there as it reported).
    void handlePlayState(const std::shared_ptr<MyDefCamera> &camera, int state, int width = 0, int height = 0,
                         const QString &recordingPath = {});

    void dealSetStreamWithCamera(const std::shared_ptr<MyDefCamera> &camera, int status);
    void dealStartLiveResponseWithCamera(const std::shared_ptr<MyDefCamera> &camera, const QByteArray &payload,
                                         int size, int status, bool isGoke);
    void dealStopLiveResponseWithCamera(const std::shared_ptr<MyDefCamera> &camera, int status);
    void dealPlayStateStartWithCamera(const std::shared_ptr<MyDefCamera> &camera);
    void dealRecordErrorWithCamera(const std::shared_ptr<MyDefCamera> &camera);
    void dealInitFailedWithCamera(const std::shared_ptr<MyDefCamera> &camera);
    // The camera's pictures decode at width x height: its window's picture
    // is fitted to that size from now on.
    void dealPictureSizeWithCamera(const std::shared_ptr<MyDefCamera> &camera, int width, int height);

    // Stream stopped, decoding off, no longer live (a recording of the live
    // view ended with it).
    void stopStream(const std::shared_ptr<MyDefCamera> &camera);
    void resetWindow(LiveShowSingleView *window);

private:
    // The window step after a good start reply.
    void windowAfterGoodStart(LiveShowSingleView *window, const std::shared_ptr<MyDefCamera> &camera);
    // The assignment row of a camera started by a one-key add or from the
    // tree goes when its start fails.
    void forgetFailedStart(const std::shared_ptr<MyDefCamera> &camera, bool dropDoubleClickRow);

    LiveShowViewController &page_;
};
