#pragma once
// The local file player: plays one MP4, raw-stream or AVI recording kept on
// this machine. A read thread opens the file and feeds a video and an audio
// queue; a video thread decodes, paces and hands pictures on; an audio thread
// decodes G.711, G.726 or AAC and plays it. Progress goes to one delegate.
// Every operation is called from one controlling thread and returns at once.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QPointer>

#include "WzP2PSDK/data/Rgb565ToUIImage.h"
#include "WzP2PSDK/data/YuvFramePool.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/tools/player/PlayerFrameQueue.h"
#include "WzP2PSDK/tools/player/PlayerPacing.h"
#include "WzP2PSDK/tools/player/PlayerWorker.h"

class OpenALPlayer;
class QObject;
class QRectF;
class QWidget;
class WzImageViewPath;
class WzSubMTKView;
struct H264Reader;
struct AVIReader;
struct MP4Reader;
struct MP4Writer;

// States of the progress callback.
enum LocalPlayState : int {
    kLocalPlayOpened = 0,
    kLocalPlayFailed = -1,
    kLocalPlayFirstFrame = 1,
    kLocalPlayFrame = 2,
    kLocalPlayEnded = 3,
    kLocalPlayStopped = 4,
    // The pictures' size changed (the first picture's size included): the
    // report's width and height are the decoded ones from now on.
    kLocalPlayPictureSize = 5,
    kLocalPlayNoDecoder = -4,
    kLocal2Mp4Opened = 10,
    kLocal2Mp4OutputOpened = 11,
    kLocal2Mp4Failed = -11,
    kLocal2Mp4Frame = 12,
    kLocal2Mp4Ended = 13,
    kLocal2Mp4Stopped = 14,
};

class WzPlayer;

// The player's receiver: progress on the player's worker threads, pictures
// (through the frame bridge) on the bridge's render thread.
class WzLocalPlayerDelegate : public WzPlayChangeReceiver {
public:
    virtual void CallBackPlayLocalVideo(WzPlayer *player, int width, int height, int total, uint64_t curMs,
                                        int audioType, int state) = 0;
};

// Where decoded pictures go in place of a frame bridge: every w x h
// YuvFrameBuffer, on the video thread, valid only during the call.
class WzPlayerFrameSink {
public:
    virtual ~WzPlayerFrameSink() = default;
    virtual void setYuvFrame(const uint8_t *yuv, int width, int height) = 0;
};

struct WzImgviewFrame {
    double x = 0, y = 0, width = 0, height = 0;
};

class WzPlayer : public std::enable_shared_from_this<WzPlayer> {
public:
    static constexpr size_t kVideoQueueBytes = 0x200000;
    static constexpr size_t kAudioQueueBytes = 4096;

    // A player in its idle state; `clock` measures and paces its runs.
    static std::shared_ptr<WzPlayer> init(std::shared_ptr<wzplayer::WzPlayerClock> clock = {});
    // Stops a run still going and waits for its threads.
    ~WzPlayer();
    WzPlayer(const WzPlayer &) = delete;
    WzPlayer &operator=(const WzPlayer &) = delete;

    void setDelegate(std::shared_ptr<WzLocalPlayerDelegate> delegate);
    void remDelegate(const WzLocalPlayerDelegate *delegate);
    std::shared_ptr<WzLocalPlayerDelegate> mdelegate() const;
    void SetEnable2CVPBR();
    void SetDisable2CVPBR();
    std::shared_ptr<WzPlayChange> mplaychange() const;
    // Pictures go to `sink` instead of the frame bridge while one is set.
    void setFrameSink(std::shared_ptr<WzPlayerFrameSink> sink);

    void startPlayLocalFile(const std::string &path);
    void stopPlayLocalFile();
    void PlayLocal_pause();
    void PlayLocal_Resume();
    int PlayLocal_Seek(float seconds, bool seeking);
    void PlayLocal_Speed(int code, int interval);
    void PausePlayAudio();
    void ResumePlayAudio();
    void SetDecode_Ing(int decode);
    void SetDecodeVidtoType(int systemVersion, int decodeType);
    void SetDecodeVidtoType(int decodeType);

    // The picture shown last as packed RGB: mode 1 scales down to ow x oh when
    // the picture is larger in either side, mode 2 always scales to ow x oh,
    // anything else (or a size of 0) keeps its size. Null when no picture is held.
    RgbImage getSnapshot_EXT(int mode, int ow, int oh);

    void start2MP4(const std::string &inPath, const std::string &outPath);
    void stop2MP4();
    int Open2mp4file();
    static int ShowPic(const std::string &path);
    static std::string _getHexString(const uint8_t *bytes, int count);

    static uint32_t GetFileTime(const std::string &path);
    static int Max_getbufsize(int width);
    // File kind by the path's last three characters: 0 MP4, 1 AVI, 2 raw.
    static int fileKind(const std::string &path);

    // The newer build's image-view hooks: no effect.
    void SetImgview(const void *view, bool retina);
    void SetImgviewFrame(const WzImgviewFrame &frame);
    void SetCallBackYUV(int) {}
    // The image-view display path of the OpenGL build (WzPlayerImageView.cpp):
    // the player's one image view in `parent`, its frame (the parent's
    // top-left coordinates) and its removal; no effect without the path.
    // Main thread.
    void SetImgview(QWidget *parent);
    void SetImgviewFrame(const QRectF &frame);
    void RemImgview();
    const std::shared_ptr<WzImageViewPath> &imageViewPath() const { return m_showImg; }
    // The grid view bound to the player (not owned): SetImgmonitor binds one
    // only while none is bound.
    QObject *monitor() const;
    void setMonitor(QObject *view);
    void SetImgmonitor(QObject *view);

    // The view the page shows this player in (main thread only; not owned):
    // an opaque handle here, kept for the page until the view goes away
    // (pictures leave through the frame bridge). Set it where the view's
    // type is known.
    WzSubMTKView *mwzsubmtkview() const { return mwzsubmtkviewAlive_ ? mwzsubmtkview_ : nullptr; }
    template <class View>
    void setMwzsubmtkview(View *view)
    {
        mwzsubmtkview_ = view;
        mwzsubmtkviewAlive_ = view;
    }
    void setMwzsubmtkview(std::nullptr_t)
    {
        mwzsubmtkview_ = nullptr;
        mwzsubmtkviewAlive_ = nullptr;
    }
    bool mDisplay() const { return mDisplay_.load(); }
    void setMDisplay(bool v) { mDisplay_.store(v); }
    bool isCloseLocalPlay() const { return isCloseLocalPlay_.load(); }
    void setIsCloseLocalPlay(bool v) { isCloseLocalPlay_.store(v); }
    bool isInLocalPlay() const { return isInLocalPlay_.load(); }
    void setIsInLocalPlay(bool v) { isInLocalPlay_.store(v); }

    // What the file said and the run's settings, for the page and tests.
    uint32_t width() const { return width_.load(); }
    uint32_t height() const { return height_.load(); }
    uint32_t FileTime() const { return FileTime_.load(); }
    int audioType() const { return audioType_.load(); }
    uint32_t videoType() const { return videoType_.load(); }
    int video_type() const { return video_type_.load(); }
    int savespeed() const { return savespeed_.load(); }
    int saveInterval() const { return saveInterval_.load(); }
    bool isPlaying() const { return isPlaying_.load(); }
    bool isPlayAudio() const { return isPlayAudio_.load(); }
    bool hasAudioOutput() const;
    // Whether none of the three threads exists.
    bool isIdle() const;
    // Waits (up to `timeoutMs`) until the threads of the last run have ended
    // and are joined; false on time-out or when called on a worker.
    bool waitUntilIdle(int timeoutMs);

private:
    explicit WzPlayer(std::shared_ptr<wzplayer::WzPlayerClock> clock);
    using Worker = wzplayer::PlayerWorker;
    using WorkerPtr = std::shared_ptr<Worker>;

    void resetRunState(bool toMp4);
    void startRun(const std::string &inPath, const std::string &outPath, bool toMp4);
    void stopRun();
    void createOutput();
    void destroyOutput();
    void emptyQueues();
    WorkerPtr startWorker(WorkerPtr WzPlayer::*field, void (WzPlayer::*proc)(Worker &));
    void finishWorker(WorkerPtr WzPlayer::*field, Worker &self);
    void reapFinished();
    void SetCallBack(int state, uint64_t curMs);
    std::string currentPath() const;

    // Read thread (WzPlayer.cpp).
    void readProc(Worker &w);
    int openReader(const std::string &path);
    void closeReader();
    void applyPendingSeek();
    enum class ReadResult { Frame, EndOfData, Error };
    // The loop every file kind shares: `read` takes the next frame (under the
    // reader lock, after a pending reposition); `handle` queues it and says
    // false when the run cannot go on.
    template <typename Read, typename Handle>
    void readLoop(Worker &w, bool pausable, double errorSleep, Read read, Handle handle);
    void readRawLoop(Worker &w);
    void readAviLoop(Worker &w);
    void readMp4Loop(Worker &w);
    void markEnd(Worker &w, double sleepSeconds);
    bool seekPending();
    void Save2Queue(const uint8_t *record, size_t length, uint32_t type, uint32_t key, Worker &w);

    // Decode threads (WzPlayerDecode.cpp).
    void videoProc(Worker &w);
    void audioProc(Worker &w);
    void showPicture(const uint8_t *payload, size_t length, void *decoder);
    // Shows the current picture in the image view through a display step the
    // video worker `w` waits for.
    void showInImageView(Worker &w);
    void playPcm(const uint8_t *pcm, size_t length);

    // Conversion mode (WzPlayerExtras.cpp).
    void writeVideoRecord(const uint8_t *payload, size_t length, uint32_t key, uint32_t ts);
    void writePcm(const uint8_t *pcm, size_t length, uint32_t ts);
    void closeMp4Writer();

    const std::shared_ptr<wzplayer::WzPlayerClock> clock_;

    mutable std::mutex mplayerLock;
    std::unique_ptr<OpenALPlayer> mplayer;

    mutable std::mutex delegateLock_;  // guards mdelegate, mplaychange, frameSink_
    std::shared_ptr<WzLocalPlayerDelegate> mdelegate_;
    std::shared_ptr<WzPlayChange> mplaychange_;
    std::shared_ptr<WzPlayerFrameSink> frameSink_;

    std::atomic<uint32_t> width_{0}, height_{0}, FileTime_{0};
    std::atomic<int> audioType_{-1};
    std::atomic<uint32_t> videoType_{0};
    std::atomic<int> video_type_{0};

    // Readers: opened and closed by the read thread; a seek only asks
    // whether one is open.
    mutable std::mutex readerLock_;
    H264Reader *h264Reader_ = nullptr;
    AVIReader *aviReader_ = nullptr;
    MP4Reader *ump4Handle = nullptr;

    std::atomic<int> savespeed_{0};
    std::atomic<int> saveInterval_{50};
    std::atomic<bool> isPlaying_{true};
    std::atomic<bool> isPlayEnd{false};
    std::atomic<bool> isPlayStop{false};
    std::atomic<bool> isReadBroken_{false};  // the read loop gave up before the end
    std::atomic<bool> isSeek{false};
    std::atomic<bool> isSeekend{false};
    std::atomic<bool> isSpeed{false};
    std::atomic<bool> isFristIFrame{false};
    std::atomic<bool> is2MP4{false};
    std::atomic<bool> isPlayAudio_{true};
    std::atomic<bool> audioTaking_{false};  // the audio thread is taking records
    std::atomic<int> Decode_Ing{1};
    std::atomic<int> DecodeVideoType{0};
    std::atomic<int> SystemVersion{0};
    std::atomic<uint32_t> maxlen{0};

    std::mutex myseekLock;
    bool SaveisSeek = false;
    int SaveSeekTime = 0;

    std::mutex myWritemp4Lock;
    MP4Writer *mp4_handle = nullptr;

    // The picture shown last, at the size it decoded to; a snapshot holds
    // it while the video thread fills other frames.
    wz::YuvCurrentPicture picture_;
    std::atomic<uint32_t> u32AVFramePTS1{0};

    const int nSamplingRate = 8000;
    const int format = 0x1101;

    std::atomic<bool> mDisplay_{false}, isCloseLocalPlay_{false}, isInLocalPlay_{false};
    WzSubMTKView *mwzsubmtkview_ = nullptr;
    QPointer<QObject> mwzsubmtkviewAlive_;

    mutable std::mutex pathLock_;
    std::string filePath, outfilePath;

    mutable std::mutex threadsLock_;
    WorkerPtr threadReadFrame, threadDecodeVideo, threadDecodeAudio;
    std::vector<WorkerPtr> finished_;  // ended workers, joined from another thread
    std::condition_variable workerFinished_;  // with threadsLock_: a worker parked itself

    // Made once and never replaced, so the threads of a run ending late
    // never see them change.
    const std::shared_ptr<wzplayer::PlayerFrameQueue> queueFrameVideo, queueFrameAudio;
    // The OpenGL build's image view; null in the newer build.
    const std::shared_ptr<WzImageViewPath> m_showImg;
};
