#pragma once
// Live view and decoding of one camera session: the live start and stop and
// their replies, the frame reader that sorts media frames into the stream's
// queues (live view, also playback), the video decode thread that turns
// queued frames into the current picture and hands it to the frame bridge,
// snapshots, and the OpenGL build's image-view display path. It owns the two
// frame workers, the current picture, the run counter and the image view;
// the login's key-frame cipher, the session's handle, the audio decode
// thread, the quality-of-service worker and the playback seek are reached
// through the calls it is given, everything else through the camera's public
// operations and the shared stream state.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "WzP2PSDK/control/WzThread.h"
#include "WzP2PSDK/data/YuvFramePool.h"

class QImage;
class QObject;
class QRectF;
class QWidget;
struct RgbImage;
class VTDecode;
class WzCamera;
class WzImageViewPath;
struct WzPlaybackSeek;
struct WzStreamState;

// What live view and decoding ask of the session around them.
struct WzCameraLiveSession {
    // Deciphers a key frame's first bytes in place (the encrypted login).
    std::function<void(uint8_t *data, int length)> decipherKeyFrame;
    // Takes the session's handle out when it is still `handle`; -1 when not.
    std::function<int(int handle)> takeSessionHandle;
    // The quality-of-service worker, which the first live frame starts.
    std::function<void()> startQos;
    std::function<void()> stopQos;
    // The audio decode thread, started and stopped with the frame workers.
    std::function<void()> startAudioDecode;
    std::function<WzWorkerSlot &()> audioDecodeThread;
};

class WzCameraLive {
public:
    using Session = WzCameraLiveSession;

    WzCameraLive(WzCamera &camera, WzStreamState &stream, WzPlaybackSeek &seek, Session session);
    ~WzCameraLive();
    WzCameraLive(const WzCameraLive &) = delete;
    WzCameraLive &operator=(const WzCameraLive &) = delete;

    // The operations of WzCamera's live-view block, with the camera's
    // threads (WzCameraLive.cpp, WzCameraDecode.cpp).
    // Any thread (the stop waits for the workers it ends).
    void startLiveShow(int quality);
    void stopLiveShow();
    void SetEnable2CVPBR();
    void SetDisable2CVPBR();
    void SetDecodeVidtoType(int systemVersion, int decodeType);
    void SetDecode_Ing(int flag);
    QString audioTypeString() const;
    bool decodedPictureSize(uint32_t &width, uint32_t &height) const;
    uint64_t streamRun() const { return streamRun_.load(); }
    QImage getSnapshot_EXT(int mode, int ow, int oh);
    static int ShowPic(const QString &path);
    // Receive thread: the live replies; true consumes it.
    bool chechCommandLiveShow(int type, const uint8_t *data, int size, int result);

    // The image-view display path (WzCameraImageView.cpp); main thread,
    // but the path itself, which any thread may read.
    void SetImgview(QWidget *parent);
    void SetImgviewFrame(const QRectF &frame);
    void RemImgview();
    const std::shared_ptr<WzImageViewPath> &imageViewPath() const { return m_showImg; }
    QObject *monitor() const;
    void setMonitor(QObject *view);
    void setMonitor(QObject *view, int unused);
    // Ends a display step the decode thread waits for (after its stop); any thread.
    void releaseImageView();

    // The frame workers, as live view and playback run them; any thread but
    // the workers the stop ends. A new run of the frame reader and the video
    // decode thread (with the audio queue and audio decode thread too, for
    // playback).
    void startFrameWorkers(bool withAudio);
    // Stops the frame reader and both decode threads, ends a frame read in
    // progress, and waits for them (never on themselves).
    void stopFrameWorkers();
    // The live view's ending the session's close paths call.
    void stopLiveShowThread();

    // The workers themselves and their slots, for a harness that runs one alone.
    void doReceiveFrame(WzThread &t);
    void doDecodeVideo(WzThread &t);
    WzWorkerSlot &readerThread() { return threadReceiveFrame; }
    WzWorkerSlot &decodeThread() { return threadDecodeVideo; }
    const WzWorkerSlot &readerThread() const { return threadReceiveFrame; }
    const WzWorkerSlot &decodeThread() const { return threadDecodeVideo; }

    // Bytes of a w x h picture, or -1 for a size the decoder refuses, so that
    // an absurd size from a camera never reaches an allocation.
    static int64_t pictureBufferSize(int w, int h);

private:
    void startLiveShowThread();
    // Shows the current picture in the image view through a display step
    // that `t` waits for; `before` and `after` run inside the step around the
    // picture, only when it is shown (view present, decode thread running,
    // decoding on).
    void showInImageView(WzThread &t, const std::function<void()> &before = {},
                         const std::function<void()> &after = {});
    // Who asks for the current picture: a snapshot taken for the user, or
    // the image view's display step, once for every picture shown.
    enum class PictureFor { snapshot, display };
    // The current picture as packed RGB (the modes of getSnapshot_EXT). A
    // scaled snapshot is logged; a picture for the display step is not: a
    // line for every picture shown costs the main thread that shows them.
    RgbImage snapshotRgb(int mode, int ow, int oh, PictureFor use = PictureFor::snapshot);
    // Feeds one frame to the hardware decoder unit by unit; 0 when a picture
    // went to the bridge, -1 otherwise.
    int doDecodeHEVC(VTDecode &decoder, uint8_t *data, int len, int key, int type);
    // Makes a decoded picture (planes Y, Cb, Cr at the picture's own size)
    // the current one. A size other than the last one is set as the
    // stream's and told (WZ_PLAY_STATE_PICTURE_SIZE) before the picture goes
    // anywhere. Null when no frame could be had. Decode thread only.
    wz::YuvFrameRef keepPicture(const wz::PlaneView &y, const wz::PlaneView &u, const wz::PlaneView &v);

    WzCamera &camera_;
    WzStreamState &stream_;
    WzPlaybackSeek &seek_;
    const Session session_;
    // The OpenGL build's image view and grid-view binding; null in the newer build.
    const std::shared_ptr<WzImageViewPath> m_showImg;
    // The current picture: written by the decode thread at the size it was
    // decoded at, held by snapshots while they read it.
    wz::YuvCurrentPicture picture_;
    // Counts the starts and stops of the frame workers (see WzCamera::streamRun).
    std::atomic<uint64_t> streamRun_{0};

    // Last: they stop first, while the state above is whole.
    WzWorkerSlot threadReceiveFrame, threadDecodeVideo;
};
