#pragma once
// The client's camera: the session plus the state the interface keeps per
// camera (flags the pages share, the last replies' records, page blocks,
// the recording-cut and alarm-message timers) and one request method per
// camera setting. The data store makes one per stored device and owns it.
//
// Threads: replies and states arrive on the session's threads, pages work
// on the main thread. Flags are atomics; records and texts that a reply
// writes sit behind a lock (`Locked`): read with `cam->audioAla_Param()`,
// replace with `.set(...)`. A record object itself belongs to the page that
// edits it. Timers, dates and the return block live on the main thread.
// Each public operation is labelled with the thread it may be called on; a
// label covers the declarations after it up to the next blank line or comment.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "WzP2PSDK/control/CameraIOSessionProtocol.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/control/RecordsAlarm.h"
#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/RecordsWifi.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCommandTable.h"

class WzSubMTKView;
namespace wz {
class RunLoopTimer;
}

// A value that one thread writes while another reads: reads copy it out
// under the lock.
template <class T>
class Locked {
public:
    T operator()() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return value_;
    }
    void set(T v)
    {
        std::lock_guard<std::mutex> g(lock_);
        value_ = std::move(v);
    }

private:
    mutable std::mutex lock_;
    T value_{};
};

class MyDefCamera : public WzCamera, public CameraIOSessionProtocol {
public:
    using SessionStateBlock = std::function<void(MyDefCamera *camera, int state)>;
    using PlayStateBlock = std::function<void(MyDefCamera *camera, int state, int width, int height)>;
    using IOCtrlBlock =
        std::function<void(MyDefCamera *camera, int code, const uint8_t *payload, int size, int status)>;
    using CameraBlock = std::function<void(MyDefCamera *camera)>;
    using ReturnCommandBlock =
        std::function<void(bool success, int command, const QVariant &object, const QVariant &information)>;
    // The wall clock the timers and the recording end read; tests inject one.
    using Clock = std::function<QDateTime()>;

    // The stream operations the reply and state handlers start, each on a
    // queue of its own: the session's own stops unless replaced (tests
    // replace them to see what a reply starts).
    struct StreamActions {
        std::function<void(MyDefCamera &)> stopLiveShow, stopPlayback, stopTalk, stopListening, stopRecording;
    };

    // Where the camera reaches the data store it lives in: the stored camera
    // of a UID (the live-start reply fills that one) and the local-video
    // table. Installed once by the data store. Without it the camera keeps
    // its own stream format and stores no recording.
    struct Store {
        std::function<std::shared_ptr<MyDefCamera>(const QString &uid)> cameraWithUid;
        std::function<bool(const LocalVideoItem &item)> insertLocalVideo;
    };
    // Any thread.
    static void setStore(Store store);

    // Makes the camera and registers it as the first delegate of its own
    // session, so its handlers run before any page's.
    // Any thread.
    static std::shared_ptr<MyDefCamera> initWithUid(const QString &uid, const QString &user,
                                                    const QString &password);
    // Any thread but the camera's own workers: it waits for them.
    ~MyDefCamera() override;

    // ---- flags the pages share (all NO at creation)
    std::atomic<bool> isCloseOnlinePlay{false}, isInOnlinePlay{false}, isCloseOnlinePlayBack{false},
        isInOnlinePlayBack{false}, hasHiddenLiveShowImgV{false}, mDisplay{false}, isInChannelLiveShow{false},
        isHighDefinition{false}, isAutoSizeModel{false}, isOnLine{false}, isLiveShow{false}, isNowLiveShow{false},
        isNotRealPlaying{false}, manualCloseLiveShow{false}, isAutoConnect{false}, isOnLinePlayingBack{false},
        isSerachingOnlinePlayBack{false}, isChangeQuality{false}, isConnecting_ChangeQuality{false},
        isOneKeyAdded{false}, isNeedToKeepCameraToReLiveShow{false}, nowSingleShowViewNeedLiveShow{false},
        needForCameraNextTimeToTalking{false}, isTalking{false}, needForCameraNextTimeToListening{false};
    // The pages' view of listening and recording; the session keeps its own
    // stream flags of the same names, which these hide.
    std::atomic<bool> isListening{false};
    std::atomic<bool> isNeedToKeepCameraToRecordVideo{false}, isPauseAudioWhenLeaveLiveShowIsRecording{false};
    std::atomic<bool> isRecording{false};
    std::atomic<bool> isRecordToLiveShowRecording{false}, hasSetImgView{false}, onlinePlayBackHasSetImgView{false},
        isBeenToDouClickToLive{false}, isDeviceAlarmMessageState{false}, isGoke{false}, supportAlarmSound{false},
        isAfterConnectHasGetNewFishParam{false}, isFishDevice{false};
    // The OpenGL build's: NO while the camera's windows must refuse another
    // double click (its live start is loading).
    std::atomic<bool> canDoubleClickForOneSingleView{true};

    // The live page asked for the live stream to stop and has not asked for
    // it again since. Replies and reports of the stopped stream that come
    // after the request (a start reply, a first picture) are then not taken
    // as a stream running: the page sets it at once when it asks, before
    // the camera has acted.
    std::atomic<bool> isLiveStopRequested{false};

    std::atomic<uint32_t> u32VideoWidth{0}, u32VideoHeight{0};
    // 101 restart, 102 reset, 103: set by settings pages, cleared on login.
    std::atomic<int> isAlertState{0};
    std::atomic<int> ResolutionLV{0};
    std::atomic<double> mainSteamWidth{0}, mainSteamHeight{0};
    std::atomic<unsigned> requst_MdPam_Num{0}, success_MdPam_Num{0};

    // ---- the last replies' records, the live stream's format, the running
    // recording's row
    // The 32-byte capability record (0xF005); hides the session's 256-byte one.
    Locked<std::shared_ptr<const CommandFunction>> commandFunction;
    Locked<QString> str_H264OrH265;  // "5" H.265, "4" otherwise
    Locked<std::shared_ptr<LocalVideoItem>> localVidIntem;
    Locked<std::shared_ptr<WifiParam>> cur_Wifi_param;
    Locked<std::shared_ptr<WifiList>> myWifi_list;
    Locked<std::shared_ptr<std::vector<std::shared_ptr<WifiAp>>>> wifiArr_For_EXT256;
    Locked<std::shared_ptr<TimeParam>> timeParam;
    Locked<std::shared_ptr<TimeNTPInfo>> timeInfo;
    Locked<std::shared_ptr<MdParam>> gmMdParamArea1, gmMdParamArea2, gmMdParamArea3, gmMdParamArea4;
    Locked<std::shared_ptr<AudioAlarmParam>> audioAla_Param;
    Locked<std::shared_ptr<ExternalAlarmParam>> ext_Ala_Param;
    Locked<std::shared_ptr<AlarmLinkageParam>> alarmLink_Param;
    Locked<std::shared_ptr<alarmSoundModel>> ala_SoundModel;
    Locked<std::shared_ptr<FishDevInfo>> fishDevInfo;
    Locked<std::shared_ptr<humanRecognitionParam>> HRParam;
    // Car and human recognition state, created empty on first use. Replies
    // fill it on the receive thread while a page edits it on the main thread,
    // so it is changed only through changeNewCHRParam: under its lock, on a
    // copy that then takes its place. A record handed out never changes.
    // Any thread.
    std::shared_ptr<CarAndHumanRecParam> NewCHRParam();
    void setNewCHRParam(std::shared_ptr<CarAndHumanRecParam> p);
    void changeNewCHRParam(const std::function<void(CarAndHumanRecParam &)> &change);

    // ---- main-thread state of the pages
    WzSubMTKView *mwzsubmtkview = nullptr;  // the live view owns it
    WzSubMTKView *onlinePlayBcak_mwzsubmtkview = nullptr;
    QString devNameTitle, recordPathStr, tempRecordPath;
    QDateTime intoBackGroundDate, startRecDate, todayLastDate;
    QVariant nowPlayIndex;

    // ---- page blocks. The camera's session-state, reply and play-state
    // blocks admit several subscribers: the `set…Block` setters keep the
    // one-page form (a new block replaces the one set before), while
    // `add…Block` gives a token for `removeCamerarecBlock`. Blocks run on the
    // callback's thread before the camera's own handling, in the order they
    // were added; a page's own delegate runs after it.
    // Any thread.
    void setCamerarecSessionStateBlock(SessionStateBlock block);
    void setCamerarecPlayStateBlock(PlayStateBlock block);
    void setCamerarecIOCtrlBlock(IOCtrlBlock block);
    int addCamerarecSessionStateBlock(SessionStateBlock block);
    int addCamerarecPlayStateBlock(PlayStateBlock block);
    int addCamerarecIOCtrlBlock(IOCtrlBlock block);
    void removeCamerarecBlock(int token);

    CameraBlock finishRecordCauseTimeOutBlock;  // main thread
    CameraBlock dealFinishAlarmMsgBlock;        // main thread
    ReturnCommandBlock returnCommandBlock;      // main thread

    // The OpenGL build's own handling, set by its program before any camera
    // exists: the reply callback knows only the live start and stop, a login
    // sends no queries of the camera's own, and the first picture also allows
    // a double click again.
    static void setOlderOwnHandling(bool older) { olderOwnHandling_ = older; }
    static bool olderOwnHandling() { return olderOwnHandling_; }

    // ---- delegate callbacks (the camera is its session's first delegate)
    // The session's threads (connect, receive), as its first delegate.
    void receiveSessionState(WzCamera *camera, int state) override;
    // The session's decode, frame-reader and recording threads.
    void receivePlayState(WzCamera *camera, int state, int width, int height) override;
    // Receive thread.
    void receiveIOCtrl(WzCamera *camera, int type, const uint8_t *data, int size, int status) override;

    // YES when the camera's login password is the factory default; with
    // `onlyWhileLoggedIn`, NO unless the camera is logged in.
    // Any thread.
    bool getIfNowUserIsAdminNeedStateLogin(bool onlyWhileLoggedIn) const;
    // Stores an area record as gmMdParamArea1 to 4 by its area number.
    // Any thread.
    void copyMdParamArea(const std::shared_ptr<MdParam> &area);
    Locked<std::shared_ptr<MdParam>> *mdParamArea(int number);

    // Main-queue hand-off of a reply to returnCommandBlock.
    // Any thread.
    void returnGetBlockWithCommand(int command, const QVariant &object, const QVariant &information);
    void returnSetBlockWithCommand(int command, int size, const QVariant &object, const QVariant &information);
    static QVariantMap dic(const QVariant &object);
    static QVariant object(const QVariantMap &dic);

    // ---- timers (main thread)
    // Main thread.
    void setTimeRecTimer();
    void deleteTimeRecTimer();
    void repeatStopRecordCuaseTimeOut();
    void setJudgeTimer();
    void deleteJudgeTimer();
    void repeatCheckTheAlarmMessage();
    void setIsDeviceAlarmMessageState(bool state) { isDeviceAlarmMessageState = state; }
    const std::shared_ptr<wz::RunLoopTimer> &timeRecTimer() const { return timeRec_.timer; }
    const std::shared_ptr<wz::RunLoopTimer> &alarmMsg_Timer() const { return alarmMsg_.timer; }
    static constexpr int kRecordingCutSeconds = 300;

    // Any thread, before the first reply arrives.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Any thread.
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    void setStreamActions(StreamActions actions);

    // ---- requests. None waits for its reply; a record that has not been
    // received yet (or a negative argument) sends nothing.
    // Any thread.
    void moveDirection(int direction, int runMode);
    void presetWithNumber(int number, int action);
    void syncWithPhoneTime();
    void requestCurrentWifiParam();
    void requestWifiList();
    void requestDeviceResolution();
    void getWidthAndHeight();
    void requestWithCommand(int code, const uint8_t *data, int size, const QVariant &information);
    // The camera login change to `newPassword` for `userName`: 0x4166 when
    // the camera marks both 0x4166 and 0x417D, else 0x7106 naming the
    // current login as well. Returns the code sent, or 0 (nothing sent) when
    // a text does not fit its field. The camera's answer comes as the reply
    // of that code; the caller stores the new password only on success.
    // Any thread.
    uint32_t requestChangePassword(const QString &userName, const QString &newPassword);
    // Whether the change's request can carry these texts (no field overruns).
    // Any thread.
    bool changePasswordFits(const QString &userName, const QString &newPassword) const;

    // Any thread.
    void requestMdParamAreas();
    void setMdParamAreasWithNum(int number);
    void turnOnMotionDetection(int sensitivity);
    void turnOffMotionDetection(int sensitivity);
    void setupMotionSensi(int sensitivity, bool switchOn);

    // Any thread.
    void requestHumanRecongnition();
    void setHumanRecongnition();
    void requestHumanRecongnitionIsCanCarNew();
    void setCarHumanRecong_TotalSwitch();
    void setCarHumanRecong_DrawFrame_Sensitivity_RecogType();
    void setCarHumanRecong_Link();
    void setAllCarHumanInfos();

    // Any thread.
    void requestAudibleAlarm();
    void setupAudoAlarmWithSensi(int sensitivity, bool switchOn);
    void requestExternalAlarmParam();
    void setupExternalAlarmParamWithSwitchOn(bool switchOn, bool isAlwaysOpen);
    void requestAlarmLinkageInfos();
    void requestAlarmSoundInfos();
    void requestAllInfosOfAlarmLinkage();
    void setUpAllInfosOfAlarmLinkageWithSelfAlarmLinkParam(const std::shared_ptr<AlarmLinkageParam> &param);
    void setUpAllInfosOfAlarmLinkageWithSelfAlarmSoundMdoel(const std::shared_ptr<alarmSoundModel> &model);

    // The user-defaults key that marks a fish-eye camera.
    // Any thread.
    static QString fishDeviceKey(const QString &uid);
    // The motion-area set command this camera takes now.
    // Any thread.
    uint32_t mdParamSetCommand() const;

protected:
    MyDefCamera(const QString &uid, const QString &user, const QString &password);

private:
    void send(uint32_t code, const std::vector<uint8_t> &payload);
    // The change's code and payload; an empty payload when a text does not fit.
    std::pair<uint32_t, std::vector<uint8_t>> changePasswordRequest(const QString &userName,
                                                                    const QString &newPassword) const;
    void sendBare(uint32_t code);
    // Runs a stream action on a new serial queue, so the callback returns
    // without waiting for the session; the camera is held weakly meanwhile.
    void onNetQueue(std::function<void(MyDefCamera &)> action);
    void onLiveStartReply(const uint8_t *data, int size, int status, bool chipIsGoke);
    void onLiveStopReply(int status);
    void finishLiveRecording();
    void sendMdArea(const std::shared_ptr<MdParam> &area);
    void switchOffAreas2To4();
    template <class Block>
    using BlockMap = std::map<int, std::shared_ptr<const Block>>;  // by token: in the order added
    template <class Block>
    int addBlock(BlockMap<Block> &blocks, Block block);
    template <class Block>
    void setBlock(BlockMap<Block> &blocks, int &token, Block block);
    template <class Block, class... Args>
    void callBlocks(const BlockMap<Block> &blocks, const Args &...args);
    void returnBlock(bool success, int command, const QVariant &object, const QVariant &information);

    // The factory password of this deployment, read once; the camera's own
    // password may change after a confirmed password change.
    const QString factoryPassword_;
    Clock clock_;
    std::mutex actionsLock_;
    StreamActions actions_;
    mutable std::mutex chrLock_;
    std::shared_ptr<CarAndHumanRecParam> newCHRParam_;
    mutable std::mutex blocksLock_;
    BlockMap<SessionStateBlock> sessionStateBlocks_;
    BlockMap<PlayStateBlock> playStateBlocks_;
    BlockMap<IOCtrlBlock> ioCtrlBlocks_;
    int sessionStateToken_ = 0, playStateToken_ = 0, ioCtrlToken_ = 0;  // the setters' blocks

    struct TimerSlot {
        std::shared_ptr<wz::RunLoopTimer> timer;
        uint64_t generation = 0;  // counts starts and stops
    };
    void startTimer(TimerSlot MyDefCamera::*slot, std::chrono::milliseconds interval, void (MyDefCamera::*tick)());
    static void stopTimer(TimerSlot &slot);
    TimerSlot timeRec_, alarmMsg_;
    inline static std::atomic<bool> olderOwnHandling_{false};
};
