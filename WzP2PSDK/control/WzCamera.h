#pragma once
// The camera session: one per camera, made with its UID, user name and
// password. It finds the camera's P2P server in the UID-prefix directory,
// opens and reopens the session on its connect thread, logs in, carries
// commands on its send thread and hands every reply, on its receive thread,
// to its own handlers and then to its delegates.
//
// Cameras live in std::shared_ptr. The workers run on `this`; the destructor
// stops and joins them, so the last reference must be dropped on a thread
// that is not one of the camera's own (never inside a delegate call).
//
// The class is a facade over one part per concern, each in files of its own
// with its state and workers: the connect thread, server look-up, session
// handle and endings (WzCameraConnect), the login and its cipher
// (WzCameraLogin), the command channel (WzCameraCommand), audio and talk
// (WzCameraAudio), download (WzCameraDownload), SD-card playback
// (WzCameraPlayback), local recording (WzCameraRecording), quality of
// service and the alarm reader (WzCameraQos), live view and decoding
// (WzCameraLive). The parts share the stream switches and frame queues
// (WzStreamState) and otherwise use the camera's public operations and the
// calls each is given.
//
// Each public operation is labelled with the thread it may be called on; a
// label covers the declarations after it up to the next blank line or comment.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "WzP2PSDK/control/CameraIOSessionProtocol.h"
#include "WzP2PSDK/control/WzCommandQueue.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/control/WzDeviceInfo.h"
#include "WzP2PSDK/control/WzFrameQueue.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/control/WzThread.h"
#include "WzP2PSDK/data/YuvFramePool.h"

class QObject;
class QWidget;
class WzImageViewPath;
class WzPlayChange;

class WzCameraAudio;
class WzCameraCommand;
struct WzCameraCommandSession;
class WzCameraConnect;
struct WzCameraConnectSession;
class WzCameraLogin;
struct WzCameraLoginSession;
class WzCameraDownload;
class WzCameraLive;
struct WzCameraLiveSession;
class WzCameraPlayback;
class WzCameraQos;
class WzCameraRecording;

class WzCamera : public std::enable_shared_from_this<WzCamera>, protected WzStreamState {
public:
    static constexpr int kMaxCommandPayload = 5000;  // the send thread's buffer
    static constexpr int kReplyBuffer = 10240;
    static constexpr int kAlarmLogBuffer = 0x40020;
    static constexpr int kSaveUidSize = 32;
    static constexpr int kMaxLoginText = 255;

    // Any thread.
    static std::shared_ptr<WzCamera> initWithUid(const QString &uid, const QString &username,
                                                 const QString &password);
    // Any thread but the camera's own workers: it waits for them.
    virtual ~WzCamera();
    WzCamera(const WzCamera &) = delete;
    WzCamera &operator=(const WzCamera &) = delete;

    // --- connect and states
    // Any thread.
    void connect();
    // Any thread but the workers it stops: it waits for them.
    void disconnect();
    // Any thread.
    void disconnect_session();
    void disconnect_inner(int report);
    // Any thread but the workers it stops: it waits for them.
    void delete_camera();
    // Any thread.
    void setConnectState(int state);
    int getConnectState() const;
    void setReconnectTimes(int seconds);
    int reconnectInterval() const;  // seconds between attempts
    // How long an open session may wait for its login to complete (state 4)
    // before it is closed like an open that timed out; 15 s by default.
    // Any thread.
    void setLoginTimeout(int milliseconds);
    // Every wait of the connect loop (retries, reconnects, the 0.1 s polls)
    // goes through this function; by default the thread's own sleep, which
    // connect and stop cut short. Set it before the first connect.
    using ConnectWait = std::function<void(WzThread &t, double seconds)>;
    // Any thread, before the worker it serves first starts.
    void setConnectWait(ConnectWait wait);
    // Runs on a connect thread that was called off as it is about to end,
    // before it decides so; nothing by default. Tests hold the thread there.
    // Any thread, before the first connect.
    void setConnectEnding(std::function<void()> hook);
    // Any thread.
    bool getThreadState() const;
    // Whether the camera has a connect thread: none once a connect was called
    // off (a refused or timed-out login, a disconnect) until the next connect.
    bool hasConnectThread() const;

    // The server string for a UID prefix; sets the back-end and login kind.
    // Any thread.
    std::string FindP2PSer(const QString &prefix);
    // 1 merged, -1 no UID-list server reachable, -2 nothing to merge.
    // Any thread.
    int GetList4Ser2UserDef(const QString &uid);
    // The prefix looked up for a UID: the text before its first dash when
    // that dash stands at index 4 or later and the UID has 6 or more
    // characters; otherwise a single space, which matches no entry.
    // Any thread.
    static QString uidPrefix(const QString &uid);
    // The HTTP redirect query of the push client, offered here as well; the
    // target of a 301 or 302 reply, or nothing.
    // Any thread.
    static std::optional<std::string> getRedirectUrl(const std::string &host, int port, const std::string &path);
    static std::optional<std::string> getRedirectUrl_EXT(const std::string &host, int port, const std::string &path,
                                                         int seconds);

    // --- command channel
    // Queues a command; the payload is copied. Payloads over 5000 bytes and
    // negative sizes are refused (logged, nothing queued).
    // Any thread.
    void sendIOCtrl(int type, const uint8_t *data, int size);
    void startIOThread();
    // Any thread but the workers it stops: it waits for them.
    void stopIOThread();
    // Any thread.
    bool getCommandFunction(uint32_t code) const;
    int getChipVersion() const;
    std::shared_ptr<const WzDeviceInfo> deviceInfo() const;
    std::shared_ptr<const WzCommandFunction> commandFunction() const;
    static std::string _getHexString(const uint8_t *bytes, int count) { return WzHexString(bytes, count); }

    // --- login
    // Any thread.
    void login();
    void login_EXT(int variant);
    void login_NewEXT(int variant);
    int getEncryptionFlag() const;
    int getmold() const;
    int getDevtype35m() const;
    int getCmdSetVideoParam() const;
    bool getIsQos() const;

    // --- delegates. Registration does not own the delegate: one that has
    // gone away is skipped. A callback may register or unregister.
    // Any thread.
    void registerIOSessionDelegate(const std::shared_ptr<CameraIOSessionProtocol> &delegate);
    void unregisterIOSessionDelegate(const CameraIOSessionProtocol *delegate);
    size_t delegateCount() const;

    // Observers in the delegate order, one token each, so that one page's
    // removal never cuts off another's. A token is never 0.
    using SessionStateObserver = std::function<void(int state)>;
    using ReplyObserver = std::function<void(int type, const uint8_t *data, int size, int status)>;
    using PlayStateObserver = std::function<void(int state, int width, int height)>;
    // Any thread.
    int observeSessionState(SessionStateObserver fn);
    int observeReplies(ReplyObserver fn);
    int observePlayState(PlayStateObserver fn);
    void removeObserver(int token);

    // The frame bridge that pictures of this camera go through; it is handed
    // the delegate list whenever a delegate registers.
    // Any thread.
    void setPlayChange(std::shared_ptr<WzPlayChange> bridge);
    std::shared_ptr<WzPlayChange> playChange() const;

    // Receive thread (and the alarm reader), for the delegates.
    void callbackIOCtrl(int type, const uint8_t *data, int size, int status);
    // The thread that changes the state (connect, receive or the caller of a disconnect).
    void callbackSessionState(int state);
    // Decode, frame-reader and recording threads.
    void callbackPlayState(int state, int width, int height);
    // Decode thread.
    void callbackUTCTime(int time);
    // Download thread.
    void callbackDownloadState(int total, int curSize, int state, const std::string &path);
    // Quality-of-service thread.
    void CallVideoInfo(int frames, int bytes);
    // Decode thread.
    void callbackYUVData(const uint8_t *data, int length);
    // Recorded-audio thread.
    void callbackAudioSendState(int total, int curSize, int state, const std::string &path);

    // --- properties
    // Any thread.
    const QString &uid() const { return uid_; }
    // The login user name and password. The device's stored row may change
    // them; the next login uses the new ones. Any thread.
    QString username() const;
    // Any thread.
    void setUsername(const QString &username);
    QString password() const;
    void setPassword(const QString &password);
    int sessionHandleValue() const;
    int connectModeValue() const;
    int p2pSDKVersionValue() const;
    int loginKind() const;

    // ===================================================== streams
    // Each stream area keeps its operations in its own block and sources.
    // ---- live view and decoding (WzCameraLive.cpp, WzCameraDecode.cpp)
    // Live view: 0x3102 (or 0xF002) with the video parameters, whose reply
    // sends 0x1001; the reply to that gives size, codec and audio type and
    // starts the frame reader and the video decode thread. quality 0 best, 1, 2.
    // Any thread.
    void startLiveShow(int quality);
    // Any thread but the workers it stops: it waits for them.
    void stopLiveShow();
    // Any thread.
    void PauseLiveShow() { isShowVideo = false; }
    void ResumeLiveShow() { isShowVideo = true; }
    // The frame bridge pictures go through (made bound to this session).
    // Any thread.
    void SetEnable2CVPBR();
    void SetDisable2CVPBR();
    void SetDecodeVidtoType(int systemVersion, int decodeType);
    void SetDecode_Ing(int flag);
    // The newer build's image-view hook; no effect.
    // Any thread.
    void SetImgview(void *view, bool retina) { (void)view, (void)retina; }
    // ---- the image-view display path of the OpenGL build (WzCameraImageView.cpp)
    // Without a path (the newer build) these do nothing and monitor() is null.
    // Main thread.
    void SetImgview(QWidget *parent);
    // Main thread.
    void SetImgviewFrame(const class QRectF &frame);
    void RemImgview();
    // Any thread.
    const std::shared_ptr<WzImageViewPath> &imageViewPath() const;
    // The grid view a caller binds (not owned); nothing in the client does.
    // Main thread.
    QObject *monitor() const;
    void setMonitor(QObject *view);
    void setMonitor(QObject *view, int unused);
    void setMonitor(QObject *view, int unused, int allWin, int windowRow, float lInterval, float vInterval,
                    float leftSide, float rightSide, float topSide, float bottomSide);
    // ---- end image-view display path
    // Any thread.
    QString audioTypeString() const;
    // The stream's codecs and picture size, taken together (WzStreamState.h).
    using StreamFormat = WzStreamFormat;
    // Any thread.
    StreamFormat streamFormat() const { return WzStreamState::streamFormat(); }
    int videoTypeValue() const { return streamFormat().videoType; }
    int videoWidthValue() const { return streamFormat().width; }
    int videoHeightValue() const { return streamFormat().height; }
    int audioTypeValue() const { return streamFormat().audioType; }
    bool isStarted() const { return isStart.load(); }
    // The size the stream's pictures decode at, once this start decoded one;
    // false (nothing changed) before.
    // Any thread.
    bool decodedPictureSize(uint32_t &width, uint32_t &height) const;
    // Counts the starts and stops of the frame workers (live view and
    // playback). A report taken with one value belongs to an older run once
    // the value has changed: whoever handles reports later (on the main
    // queue) drops those, so that a stopped run's report never marks a
    // restarted stream.
    // Any thread.
    uint64_t streamRun() const;
    // Whether a play state is one of a run's own reports (its first picture,
    // picture size, failed decoder), as opposed to a recording's.
    // Any thread.
    static bool isStreamReport(int state)
    {
        return state == WZ_PLAY_STATE_PLAYING || state == WZ_PLAY_STATE_PICTURE_SIZE ||
               state == WZ_PLAY_STATE_H264_DECODER_ERROR || state == WZ_PLAY_STATE_DECODER_ERROR;
    }
    // Every decoded picture also goes to the delegates as raw bytes (GetYUVData).
    // Any thread.
    void SetCallBackYUV(bool on) { s_bCallBackFlag = on; }
    // The current picture as an image, or a null image when there is none.
    // Mode 1 scales down to ow x oh when the picture is larger, mode 2 scales
    // to ow x oh; other modes (or sizes of 0) give the picture's own size.
    // (QImage and QRectF: include <QImage> to use them.)
    class QImage getSnapshot();
    class QImage getSnapshot_EXT(int mode, int ow, int oh);
    // Decodes a JPEG file once; 1, or -1 for no path or no decoder.
    // Any thread.
    int ShowPic(const QString &path);
    // Index of the 01 that ends the first 00 00 00 01 in [start, end); end if none.
    // Any thread.
    static int FindHead(const uint8_t *data, int start, int end);
    // ---- end live view and decoding
    // ---- audio: listening, talk, recorded audio (WzCameraAudio.cpp)
    // Listening: the audio queue and decode thread, and 0x3103 / 0x3104.
    // Any thread.
    void startListening();
    // Any thread but the workers it stops: it waits for them.
    void stopListening();
    // Decoded audio is dropped (paused) or played again.
    // Any thread.
    void PausePlayAudio();
    void ResumePlayAudio();
    // Talk: 0x1011 / 0x1012; the reply to 0x1011 starts the microphone.
    // Any thread.
    void startTalk();
    // Any thread but the workers it stops: it waits for them.
    void stopTalk();
    // Any thread.
    void startSendAudioThread();
    // Any thread but the workers it stops: it waits for them.
    void stopSendAudioThread();
    // One captured block (8000 Hz mono 16-bit PCM), on the capture thread.
    // Capture thread.
    void recvRecording(const uint8_t *data, int64_t length);
    // The recorded audio file (raw G.711 A-law): 1 when capture started, -1
    // when the file could not be created; the stop returns its size, or 0.
    // Any thread but the workers it stops: it waits for them.
    int startRecordingAudio(const QString &path);
    int stopRecordingAudio();
    // Plays the recorded file here, or uploads it (0x418C, then channel 1).
    // Any thread.
    void startPlayRecordAudio(const QString &path);
    // Any thread but the workers it stops: it waits for them.
    void stopPlayRecordAudio();
    // Any thread.
    void startSendRecordAudio(const QString &path);
    // Any thread but the workers it stops: it waits for them.
    void stopSendRecordAudio();
    // Any thread.
    void startPlayrecAudioThread();
    // Any thread but the workers it stops: it waits for them.
    void stopPlayrecAudioThread();
    // Where the session's recorders capture from: the default microphone
    // unless set (before a capture starts).
    using AudioCaptureFactory = std::function<std::unique_ptr<class AudioCaptureSource>()>;
    // Any thread, before the worker it serves first starts.
    void setAudioCaptureSource(AudioCaptureFactory factory);
    // ---- end audio
    // ---- quality of service and local recording (WzCameraQos.cpp, WzCameraRecording.cpp)
    // Records live view to an MP4 file from the next key frame on; only
    // while live view runs. A second start while recording keeps the first
    // file. Play states 3 (started), 4 (finished) and 5 (failed) report it.
    // Any thread but the workers it stops: it waits for them.
    void startRecording(const QString &path);
    // Ends the recording; its thread finishes the file (moov) on its own.
    // Any thread.
    void stopRecording();
    bool isRecordingThreadRunning() const;
    // Waits until the recording thread has finished its file (a stopped one
    // is still writing its trailer), or the deadline; true when it has.
    bool waitRecordingThreadEnd(std::chrono::steady_clock::time_point deadline) const;
    // The file the recording thread writes, empty when none runs. Its play
    // states are reported on that thread, so a handler that reads this there
    // knows which file a state is about. A write that fails (a full disk)
    // ends the recording: the file is finished with what was written and
    // state 5 reported.
    // Any thread.
    std::string recordingPath() const;

    // The host may take the lower frame rates of old hardware (always on a PC).
    // Any thread.
    static bool getDeviceName();
    // Channel-4 alarm reader; on by default, but nothing starts it.
    // Any thread.
    bool getP2PAlarm() const;
    void setP2PAlarm(bool on);
    void startP2PAlarmThread();
    void stopP2PAlarmThread();
    // Every wait of the quality-of-service worker between two measures (2 s)
    // goes through this function; by default the thread's own sleep. Set it
    // before live view starts.
    using QosWait = std::function<void(WzThread &t, double seconds)>;
    // Any thread, before the worker it serves first starts.
    void setQosWait(QosWait wait);
    // ---- end quality of service and local recording
    // ---- SD-card playback and download (WzCameraPlayback.cpp, WzCameraDownload.cpp)
    // (TimeDay: include "WzP2PSDK/control/RecordsTime.h" to call these.)
    // Plays the SD-card recording that starts at t: the control command
    // (0x4180, else 0x415D, else 0x2003, the first the camera supports),
    // whose reply starts the frame reader and decoders on channel 3.
    // Any thread.
    void startPlayback2(struct TimeDay t);
    void startPlayback(const struct TimeDay *t);
    // The OpenGL build's forms, with a grid view argument they ignore.
    // Any thread.
    void startPlayback2(struct TimeDay t, QObject *monitor);
    void startPlayback(const struct TimeDay *t, QObject *monitor);
    // Stops what startPlayback2/startPlayback started; nothing otherwise.
    // Any thread but the workers it stops: it waits for them.
    void stopPlayback();
    // The newest generation (0x418A): position 0 plays from the start and
    // starts the threads at once; 1 or more restarts a running playback there.
    // Any thread.
    void startPlaybackNew(struct TimeDay start, struct TimeDay end, int moveTime, int number, int position,
                          int devition);
    // Any thread but the workers it stops: it waits for them.
    void stopPlaybackNew();
    // Any thread.
    void startPlaybackThread();
    // Any thread but the workers it stops: it waits for them.
    void stopPlaybackThread();
    // YES idles the frame reader and both decode threads.
    // Any thread.
    void SetPauseOnLine(bool pause) { isOnLinePause = pause; }
    // The moment s seconds after 1970 in the host's time zone.
    // Any thread.
    static struct TimeDay getTimeDay(int64_t seconds);
    // Copies the recording that starts at t into dir + file + an extension
    // by form: local type 2 keeps the raw stream, otherwise the stream is
    // converted to MP4 (an AVI recording is kept as it is). Progress and the
    // outcome come as download states; dir ends with its separator.
    // Any thread.
    void startDownloadRecording3(struct TimeDay t, const QString &dir, const QString &file, int localType);
    void startDownloadRecording2(struct TimeDay t, const QString &dir, const QString &file);
    void startDownloadRecording(const struct TimeDay *t, const QString &dir, const QString &file);
    // Any thread but the workers it stops: it waits for them.
    void stopDownloadRecording();
    // Any thread.
    void startDownloadThread();
    // Any thread but the workers it stops: it waits for them.
    void stopDownloadThread();
    // ---- end SD-card playback and download

protected:
    WzCamera(const QString &uid, const QString &username, const QString &password);
    // A token no observer of this camera has had, for a subclass's own
    // subscribers. Any thread.
    int newObserverToken();

    // Stream handlers of the reply chain, after the login's; true consumes
    // the reply. The stream workers answer for their own commands.
    virtual bool chechCommandLiveShow(int type, const uint8_t *data, int size, int result);
    virtual bool chechCommandTalk(int type, const uint8_t *data, int size, int result);
    virtual bool chechCommandPlackback(int type, const uint8_t *data, int size, int result);
    virtual bool chechCommandDownload(int type, const uint8_t *data, int size, int result);

public:
    // Stops every worker of these cameras and waits for them, in the time of
    // the slowest: each connect is called off first (no camera waiting for
    // its turn starts on the way out), then every camera is told to stop,
    // then they are waited for, on up to `threads` threads.
    // Any thread but the workers it stops: it waits for them.
    static void stopTogether(const std::vector<std::shared_ptr<WzCamera>> &cameras, std::size_t threads = 16);

protected:
    // Stops every worker and waits for it. A subclass that overrides a
    // handler calls it first in its destructor, so no worker reaches the
    // subclass while it is being torn down.
    void stopWorkersAndJoin();
    // Its first half: every worker is told to stop and an open in progress
    // is broken; returns at once.
    void stopAllWorkers();

    // The receive thread's hand-off of one reply (its bytes, or a negative
    // result) to the handler chain and then the delegates.
    void dispatchReply(uint32_t type, uint8_t *buffer, int result);

    // Stores the session's capability record, as the reply to 0xF005 does.
    void setCommandFunction(std::shared_ptr<const WzCommandFunction> function);

    // The command queue the command channel sends from.
    const std::shared_ptr<WzCommandQueue> queueSendIOCtrl;

    // ---- stream state shared by the stream areas: the switches and frame
    // queues are the WzStreamState base.
    // Changes the stream format in one step under its lock.
    using WzStreamState::changeStreamFormat;

    // Stream endings the session's close paths call; each stream area
    // defines its own (a stream area may make its
    // ending public when the client calls it too).
    void stopLive();
    void stopQos();

    // The quality-of-service thread and the channel-4 alarm reader's slot
    // (WzCameraQos).
    const WzWorkerSlot &p2pAlarmThread() const;
    void startQosThread();
    void stopQosThread();

    // ---- protected: quality of service and local recording
    // The recording thread writes the file at `path`.
    void startRecordingThread(std::string path);
    void stopRecordingThread();
    // ---- end protected: quality of service and local recording
    // The SD-card playback and live-view parts, for a harness that sets
    // their state or runs one frame worker alone.
    WzCameraPlayback &playbackPart() { return *playback_; }
    WzCameraLive &livePart() { return *live_; }
    const WzCameraLive &livePart() const { return *live_; }

public:
    // ---- the OpenGL build's extra camera routines (WzCameraOlderConnect.cpp);
    // nothing in the client calls them.
    // Sets the login variant flag for the UID prefixes "SSSS" and "NNNN".
    // Any thread.
    void getDevLogin_flag();
    int loginFlagValue() const;
    // The older connect loop: opens (by the prefix's built-in server string
    // or the initialised servers), starts the command threads and sends the
    // plain login, retrying every second up to the reconnect setting.
    // Connect thread.
    void doConnect(WzThread &t);
    // Starts the older loop on the connect thread, or wakes it.
    // Any thread.
    void startOlderConnect();
    // The older loop's two built-in server strings (deployment data: by
    // default the loopback servers of the directory's transport 1 and 0
    // groups): UIDs "XXXX", "YYYY", "ZZZZ" open through the first, "IIII",
    // "JJJJ", "KKKK" through the second.
    // Any thread.
    static void setOlderConnectServers(std::string first, std::string second);

private:
    struct DelegateEntry {
        std::weak_ptr<CameraIOSessionProtocol> delegate;
        const CameraIOSessionProtocol *key;
        // Set when the delegate is this camera itself (a camera that handles
        // its own replies): it is called without taking a reference.
        CameraIOSessionProtocol *self = nullptr;
    };
    class ObserverDelegate;

    std::array<WzWorkerSlot *, 12> workerSlots();

    // What the connect side, the command channel, the login and live view
    // ask of the session (WzCameraConnect, WzCameraCommand, WzCameraLogin,
    // WzCameraLive).
    WzCameraConnectSession connectSession();
    WzCameraCommandSession commandSession();
    WzCameraLoginSession loginSession();
    WzCameraLiveSession liveSession();

    int addObserver(std::shared_ptr<ObserverDelegate> d);
    std::vector<DelegateEntry> delegateSnapshot() const;
    template <typename F>
    void fanOut(F &&call);


    const QString uid_;

    mutable std::mutex delegatesLock_;
    std::vector<DelegateEntry> cameraIOSessionProtocolArray;
    std::shared_ptr<WzPlayChange> mplaychange;
    std::map<int, std::shared_ptr<ObserverDelegate>> observers_;
    int nextToken_ = 1;

    // The parts, one per concern, each with its own state and workers.
    // Declared last: they go first, while the state they reach is whole.
    const std::unique_ptr<WzCameraConnect> connect_;
    const std::unique_ptr<WzCameraLogin> login_;
    const std::unique_ptr<WzCameraCommand> command_;
    const std::unique_ptr<WzCameraAudio> audio_;
    const std::unique_ptr<WzCameraDownload> download_;
    const std::unique_ptr<WzCameraPlayback> playback_;
    const std::unique_ptr<WzCameraLive> live_;
    const std::unique_ptr<WzCameraRecording> recording_;
    const std::unique_ptr<WzCameraQos> qos_;
};
