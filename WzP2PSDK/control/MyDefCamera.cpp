/*
 * Implements the client's camera. It is its own delegate: each session-state, play-state and
 * IO-control report goes first to blocks registered under tokens, then to its own handling, which
 * parses replies into shared parameter records and moves the live, recording, talk and listening
 * flags. Work that must leave the reporting thread goes to a serial network queue or the main
 * queue through weak pointers, so a released camera is not called. A process-wide Store under
 * storeLock supplies the camera lookup and the local-video insert, and the actions, blocks and
 * car-and-human parameter each have their own mutex.
 */
#include "WzP2PSDK/control/MyDefCamera.h"

#include "WzP2PSDK/control/RecordsCommon.h"
#include "base/ByteStream.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoopTimer.h"
#include "platform/foundation/UserDefaults.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The password a camera leaves the factory with; a camera still using it
// must have it changed before the user works with it. A setting, so that a
// deployment for other cameras names theirs.
QString factoryPassword()
{
    // When the setting is absent a built-in default is used. Each camera reads it once, at
    // construction.
    const QString key = QStringLiteral("FactoryDefaultCameraPassword");
    const QVariant v = wz::UserDefaults::standardUserDefaults().objectForKey(key);
    return v.isValid() ? v.toString() : QStringLiteral("mirel");
}

// A live start reply whose width or height falls outside 1..4999 counts as a failed start.
constexpr int kMaxLiveSide = 4999;
constexpr size_t kLiveReplyRead = 12;  // codec byte, width at 4, height at 8
// A resolution reply must hold 12 bytes; ResolutionLV is the 32-bit value at offset 8.
constexpr size_t kResolutionRead = 12;

// storeLock guards only replacing the Store and copying its functions out. Callers copy a function
// under the lock and call it after releasing it, so the store's own code never runs with the lock
// held.
std::mutex storeLock;
MyDefCamera::Store &store()
{
    static MyDefCamera::Store s;
    return s;
}

}  // namespace

void MyDefCamera::setStore(Store s)
{
    std::lock_guard<std::mutex> g(storeLock);
    store() = std::move(s);
}

std::shared_ptr<MyDefCamera> MyDefCamera::initWithUid(const QString &uid, const QString &user,
                                                      const QString &password)
{
    std::shared_ptr<MyDefCamera> camera(new MyDefCamera(uid, user, password));
    // The aliasing shared_ptr shares the camera's ownership, registering the camera as its own
    // delegate through the protocol base.
    camera->registerIOSessionDelegate(std::shared_ptr<CameraIOSessionProtocol>(camera, camera.get()));
    return camera;
}

MyDefCamera::MyDefCamera(const QString &uid, const QString &user, const QString &password)
    : WzCamera(uid, user, password), factoryPassword_(factoryPassword())
{
    wifiArr_For_EXT256.set(std::make_shared<std::vector<std::shared_ptr<WifiAp>>>());
    actions_.stopLiveShow = [](MyDefCamera &c) { c.stopLiveShow(); };
    actions_.stopPlayback = [](MyDefCamera &c) { c.stopPlayback(); };
    actions_.stopTalk = [](MyDefCamera &c) { c.stopTalk(); };
    actions_.stopRecording = [](MyDefCamera &c) { c.stopRecording(); };
    actions_.stopListening = [](MyDefCamera &c) { c.stopListening(); };
}

MyDefCamera::~MyDefCamera()
{
    // No worker may reach the handlers below while they are torn down.
    stopWorkersAndJoin();
    // Both timers are invalidated so the run loop stops ticking them; their ticks already hold
    // only a weak pointer.
    for (const auto &t : {timeRec_.timer, alarmMsg_.timer})
        if (t)
            t->invalidate();
}

void MyDefCamera::setStreamActions(StreamActions actions)
{
    std::lock_guard<std::mutex> g(actionsLock_);
    actions_ = std::move(actions);
}

void MyDefCamera::onNetQueue(std::function<void(MyDefCamera &)> action)
{
    // An empty action is ignored, so callers may pass an unset StreamActions member as it is.
    if (!action)
        return;
    std::weak_ptr<WzCamera> weak = weak_from_this();
    wz::SerialQueue::create("net.qmr.Queue")->async([weak, action = std::move(action)] {
        // The weak pointer lets the camera be released while the action waits; the action is then
        // dropped without running.
        if (auto self = weak.lock())
            action(static_cast<MyDefCamera &>(*self));
    });
}

std::shared_ptr<CarAndHumanRecParam> MyDefCamera::NewCHRParam()
{
    std::lock_guard<std::mutex> g(chrLock_);
    if (!newCHRParam_)
        newCHRParam_ = std::make_shared<CarAndHumanRecParam>();
    return newCHRParam_;
}

void MyDefCamera::setNewCHRParam(std::shared_ptr<CarAndHumanRecParam> p)
{
    std::lock_guard<std::mutex> g(chrLock_);
    newCHRParam_ = std::move(p);
}

void MyDefCamera::changeNewCHRParam(const std::function<void(CarAndHumanRecParam &)> &change)
{
    std::lock_guard<std::mutex> g(chrLock_);
    // Copy, change, swap: holders of the previous shared_ptr keep an unchanged record, and no
    // reader sees a half-applied change.
    auto next = newCHRParam_ ? std::make_shared<CarAndHumanRecParam>(*newCHRParam_)
                             : std::make_shared<CarAndHumanRecParam>();
    change(*next);
    newCHRParam_ = std::move(next);
}

// ------------------------------------------------------------ blocks

template <class Block>
int MyDefCamera::addBlock(BlockMap<Block> &blocks, Block block)
{
    // A null block is not stored and gets token 0, the value setBlock and the token fields use for
    // none.
    if (!block)
        return 0;
    const int token = newObserverToken();
    std::lock_guard<std::mutex> g(blocksLock_);
    blocks[token] = std::make_shared<const Block>(std::move(block));
    return token;
}

template <class Block>
void MyDefCamera::setBlock(BlockMap<Block> &blocks, int &token, Block block)
{
    const int next = block ? newObserverToken() : 0;
    std::lock_guard<std::mutex> g(blocksLock_);
    // The slot's previous block is removed even when the new one is null; a null block leaves the
    // token at 0.
    blocks.erase(token);
    token = next;
    if (next)
        blocks[next] = std::make_shared<const Block>(std::move(block));
}

// Walks the blocks as they were when the call began, without the lock: a
// block may add or remove blocks, and one removed meanwhile is not called.
template <class Block, class... Args>
void MyDefCamera::callBlocks(const BlockMap<Block> &blocks, const Args &...args)
{
    // Only weak pointers are copied. A block removed after the snapshot is freed by the map and
    // fails lock, while one already running stays alive through its locked pointer.
    std::vector<std::weak_ptr<const Block>> now;
    {
        std::lock_guard<std::mutex> g(blocksLock_);
        for (const auto &entry : blocks)
            now.push_back(entry.second);
    }
    for (const auto &weak : now)
        if (const auto block = weak.lock())
            (*block)(this, args...);
}

int MyDefCamera::addCamerarecSessionStateBlock(SessionStateBlock block)
{
    return addBlock(sessionStateBlocks_, std::move(block));
}

int MyDefCamera::addCamerarecPlayStateBlock(PlayStateBlock block)
{
    return addBlock(playStateBlocks_, std::move(block));
}

int MyDefCamera::addCamerarecIOCtrlBlock(IOCtrlBlock block)
{
    return addBlock(ioCtrlBlocks_, std::move(block));
}

void MyDefCamera::setCamerarecSessionStateBlock(SessionStateBlock block)
{
    setBlock(sessionStateBlocks_, sessionStateToken_, std::move(block));
}

void MyDefCamera::setCamerarecPlayStateBlock(PlayStateBlock block)
{
    setBlock(playStateBlocks_, playStateToken_, std::move(block));
}

void MyDefCamera::setCamerarecIOCtrlBlock(IOCtrlBlock block)
{
    setBlock(ioCtrlBlocks_, ioCtrlToken_, std::move(block));
}

void MyDefCamera::removeCamerarecBlock(int token)
{
    // A token is erased from all three maps, so the caller need not say which kind it registered.
    std::lock_guard<std::mutex> g(blocksLock_);
    sessionStateBlocks_.erase(token);
    playStateBlocks_.erase(token);
    ioCtrlBlocks_.erase(token);
}

// ------------------------------------------------------------ delegate callbacks

void MyDefCamera::receiveSessionState(WzCamera *camera, int state)
{
    if (camera != this)
        return;
    callBlocks(sessionStateBlocks_, state);  // first: a page sees the camera as the state found it
    if (state == WZ_CONNECT_STATE_LOGGED_IN) {
        // The OpenGL build keeps neither reply, so it asks for neither.
        if (!olderOwnHandling_) {
            if (getCommandFunction(WZ_P2P_SET_MD_PARAM_NEW))
                requestDeviceResolution();
            onNetQueue([](MyDefCamera &c) { c.sendBare(WZ_P2P_GET_NTP_INFO); });
        }
        // In both builds the only way back from a restart marker: the live
        // page's menus stay shut while it is set.
        int alert = isAlertState.load();
        if (alert == 101 || alert == 102 || alert == 103)
            isAlertState.compare_exchange_strong(alert, 0);
        return;
    }
    // Every state other than logged in resets this flag; only a WZ_P2P_GET_DEVICE_FISH_PARAM reply
    // sets it again.
    isAfterConnectHasGetNewFishParam = false;
    if (state == WZ_CONNECT_STATE_SESSION_LOST || state == WZ_CONNECT_STATE_OFFLINE) {
        // The actions are copied under their lock and run later on the network queue, so a
        // setStreamActions in between does not change which ones run.
        StreamActions a;
        {
            std::lock_guard<std::mutex> g(actionsLock_);
            a = actions_;
        }
        onNetQueue([a](MyDefCamera &c) {
            if (a.stopLiveShow)
                a.stopLiveShow(c);
            if (a.stopPlayback)
                a.stopPlayback(c);
        });
    }
}

void MyDefCamera::receivePlayState(WzCamera *camera, int state, int width, int height)
{
    if (camera != this)
        return;
    callBlocks(playStateBlocks_, state, width, height);  // first, as with the other blocks
    // Decoder errors end the live show only outside online playback; a playback's flags are left
    // alone.
    if (state == WZ_PLAY_STATE_H264_DECODER_ERROR || state == WZ_PLAY_STATE_DECODER_ERROR) {
        if (!isOnLinePlayingBack) {
            isLiveShow = false;
            isNowLiveShow = false;
        }
    } else if (state == WZ_PLAY_STATE_PLAYING) {
        if (!isOnLinePlayingBack && !isLiveStopRequested) {
            isLiveShow = true;
            isNowLiveShow = true;
        }
        if (!isOnLinePlayingBack && olderOwnHandling_)
            canDoubleClickForOneSingleView = true;
    } else {
        // Every other play state leaves isBeenToDouClickToLive as it is; the error and playing
        // branches both clear it.
        return;
    }
    isBeenToDouClickToLive = false;
}

void MyDefCamera::receiveIOCtrl(WzCamera *camera, int type, const uint8_t *data, int size, int status)
{
    if (camera != this)
        return;
    callBlocks(ioCtrlBlocks_, type, data, size, status);  // every reply, before the camera's own handling
    // With olderOwnHandling_ the camera itself handles only live start and stop, while the blocks
    // above still saw every reply.
    if (olderOwnHandling_ && uint32_t(type) != WZ_P2P_START_LIVE && uint32_t(type) != WZ_P2P_STOP_LIVE)
        return;
    // A refused command comes with a negative size; a parser never sees it as
    // bytes.
    const uint8_t *bytes = size > 0 ? data : nullptr;
    switch (uint32_t(type)) {
    case WZ_P2P_START_LIVE:
        onLiveStartReply(bytes, size, status, getChipVersion() == 1);
        break;
    case WZ_P2P_STOP_LIVE:
        onLiveStopReply(status);
        break;
    case WZ_P2P_SET_VIDEO_PARAM_EXT:
        if (status < 0)
            isBeenToDouClickToLive = false;
        break;
    case WZ_P2P_GET_FUNCTION:
        if (status >= 0 && size > 0)
            commandFunction.set(std::make_shared<const CommandFunction>(bytes, size_t(size), false));
        break;
    case WZ_P2P_GET_RESOLUTION:
        if (status >= 0 && wz::records::replyHolds(bytes, size, kResolutionRead))
            ResolutionLV = int(wz::rl32(bytes + 8));
        break;
    case WZ_P2P_GET_DEVICE_FISH_PARAM: {
        // Set even for a refused reply: the flag records that the reply came, not that the device
        // is a fish device.
        isAfterConnectHasGetNewFishParam = true;
        bool fish = false;
        if (status >= 0) {
            fishDevInfo.set(FishDevInfo::initWithData(bytes, size));
            // The device counts as fish only when the reply holds at least 4 bytes with 1 as its
            // first 32-bit value; a refused or short reply stores 0 under the camera's
            // UserDefaults key.
            fish = wz::records::replyHolds(bytes, size, 4) && wz::rl32(bytes) == 1;
        }
        isFishDevice = fish;
        wz::UserDefaults::standardUserDefaults().setInteger(fish ? 1 : 0, fishDeviceKey(uid()));
        break;
    }
    case WZ_P2P_GET_ALARM_SOUND:
        if (status >= 0)
            ala_SoundModel.set(alarmSoundModel::initWithData(bytes, size));
        break;
    case WZ_P2P_GET_HUMAN_RECOGNITION:
        if (status >= 0)
            HRParam.set(humanRecognitionParam::initWithData(bytes, size));
        break;
    case WZ_P2P_GET_CAR_HUMAN_SWITCH:
    case WZ_P2P_GET_CAR_HUMAN_PARAM:
    case WZ_P2P_GET_CAR_HUMAN_LINK:
        // All three reply types feed one record, each passing its type along, through the
        // copy-on-write of changeNewCHRParam.
        if (status >= 0)
            changeNewCHRParam([&](CarAndHumanRecParam &p) { p.setInfosWithData(bytes, size, type); });
        break;
    case WZ_P2P_GET_MD_PARAM:
        // copyMdParamArea keeps the parsed area only when its number is 1 to 4.
        copyMdParamArea(MdParam::initWithData(bytes, size));
        break;
    case WZ_P2P_GET_EXTERNAL_ALARM:
        ext_Ala_Param.set(ExternalAlarmParam::initWithData(bytes, size));
        break;
    case WZ_P2P_GET_AUDIO_ALARM:
        audioAla_Param.set(AudioAlarmParam::initWithData(bytes, size));
        break;
    case WZ_P2P_GET_ALARM_LINKAGE:
        alarmLink_Param.set(AlarmLinkageParam::initWithData(bytes, size));
        break;
    case WZ_P2P_GET_NTP_INFO:
        timeInfo.set(TimeNTPInfo::initWithData(bytes, size));
        break;
    default:
        break;
    }
}

void MyDefCamera::onLiveStartReply(const uint8_t *data, int size, int status, bool chipIsGoke)
{
    // Size first: the width and height are read only from a reply that holds them.
    const bool holds = status >= 0 && wz::records::replyHolds(data, size, kLiveReplyRead);
    uint32_t width = holds ? wz::rl32(data + 4) : 0;
    uint32_t height = holds ? wz::rl32(data + 8) : 0;
    // A failed or too short reply leaves width and height at 0, which fails this test just like an
    // out-of-range side.
    const bool ok = width >= 1 && width <= kMaxLiveSide && height >= 1 && height <= kMaxLiveSide;
    if (ok) {
        // The reply's size is a first guess; a picture of this start already
        // decoded tells the real one.
        decodedPictureSize(width, height);
        std::function<std::shared_ptr<MyDefCamera>(const QString &)> lookup;
        {
            std::lock_guard<std::mutex> g(storeLock);
            lookup = store().cameraWithUid;
        }
        // Without a data store (a tool, a test) the camera keeps them itself.
        MyDefCamera *stored = this;
        std::shared_ptr<MyDefCamera> held;
        // With a lookup, the values go to the store's camera for this UID, which may be another
        // object than this one; a lookup that finds none stores nothing.
        if (lookup) {
            held = lookup(uid());
            stored = held.get();
        }
        if (stored) {
            // Codec byte 5 is stored as "5", any other value as "4".
            stored->str_H264OrH265.set(data[0] == 5 ? QStringLiteral("5") : QStringLiteral("4"));
            stored->u32VideoWidth = width;
            stored->u32VideoHeight = height;
            stored->isGoke = chipIsGoke;
        }
        // The store may let its camera go at any moment, and a camera must
        // never be destroyed on a receive thread (its teardown joins it):
        // the hold always ends on a global queue.
        if (held)
            wz::dispatchGlobal(wz::QueuePriority::Default, [last = std::move(held)] {});
        // A stop asked for meanwhile keeps the live flags down, even though the start succeeded.
        if (!isLiveStopRequested) {
            isLiveShow = true;
            isNowLiveShow = true;
        }
        isBeenToDouClickToLive = false;
        return;
    }
    // A failed or out-of-range start stops the live show through the current stop action and drops
    // a recording that ran with it.
    std::function<void(MyDefCamera &)> stop;
    {
        std::lock_guard<std::mutex> g(actionsLock_);
        stop = actions_.stopLiveShow;
    }
    onNetQueue(stop);
    isLiveShow = false;
    isNowLiveShow = false;
    if (isRecordToLiveShowRecording) {
        isRecordToLiveShowRecording = false;
        isRecording = false;
    }
    isBeenToDouClickToLive = false;
}

void MyDefCamera::onLiveStopReply(int status)
{
    StreamActions a;
    {
        std::lock_guard<std::mutex> g(actionsLock_);
        a = actions_;
    }
    // A refused stop only queues the stop action; the flags stay as they were.
    if (status < 0) {
        onNetQueue(a.stopLiveShow);
        return;
    }
    isBeenToDouClickToLive = false;
    // isLiveShow falls only when the stop was made by hand; isNowLiveShow always does.
    if (manualCloseLiveShow)
        isLiveShow = false;
    isNowLiveShow = false;
    // A pending re-live request is consumed here, and it keeps recording, talk and listening
    // running across the restart.
    if (isNeedToKeepCameraToReLiveShow.exchange(false))
        return;
    if (isRecording) {
        onNetQueue(a.stopRecording);
        finishLiveRecording();
    }
    isRecording = false;
    isRecordToLiveShowRecording = false;
    // exchange(false) queues each stop once, even when two stop replies arrive.
    if (isTalking.exchange(false))
        onNetQueue(a.stopTalk);
    if (isListening.exchange(false))
        onNetQueue(a.stopListening);
}

// Closes the running recording's row: its end is now, and it is kept only
// when it lasted two seconds or more.
void MyDefCamera::finishLiveRecording()
{
    // The slot is cleared before the row is closed, so a second call finds nothing and inserts
    // nothing.
    auto item = localVidIntem();
    localVidIntem.set(nullptr);
    if (!item)
        return;
    // The end is read on the item's own day: a recording from 120000 to 120001 lasts 1 second and
    // is dropped.
    item->setEndTimeStr(now().toString(QStringLiteral("HHmmss")));
    if (item->endTime() - item->startTime() < 2)
        return;
    std::function<bool(const LocalVideoItem &)> insert;
    {
        std::lock_guard<std::mutex> g(storeLock);
        insert = store().insertLocalVideo;
    }
    if (insert)
        insert(*item);
}

// ------------------------------------------------------------ small services

bool MyDefCamera::getIfNowUserIsAdminNeedStateLogin(bool onlyWhileLoggedIn) const
{
    // True when the camera still uses the factory password; with onlyWhileLoggedIn, a logged-in
    // session is needed as well.
    if (onlyWhileLoggedIn && getConnectState() != WZ_CONNECT_STATE_LOGGED_IN)
        return false;
    return password() == factoryPassword_;
}

Locked<std::shared_ptr<MdParam>> *MyDefCamera::mdParamArea(int number)
{
    switch (number) {
    case 1:
        return &gmMdParamArea1;
    case 2:
        return &gmMdParamArea2;
    case 3:
        return &gmMdParamArea3;
    case 4:
        return &gmMdParamArea4;
    default:
        return nullptr;
    }
}

void MyDefCamera::copyMdParamArea(const std::shared_ptr<MdParam> &area)
{
    if (!area)
        return;
    if (auto slot = mdParamArea(int(area->u32Area)))
        slot->set(area);
}

QVariantMap MyDefCamera::dic(const QVariant &object)
{
    // An invalid object gives an empty map, and object() on a map without "model" returns an
    // invalid QVariant, so the two round-trip.
    if (!object.isValid())
        return {};
    return {{QStringLiteral("model"), object}};
}

QVariant MyDefCamera::object(const QVariantMap &dic) { return dic.value(QStringLiteral("model")); }

void MyDefCamera::returnBlock(bool success, int command, const QVariant &object, const QVariant &information)
{
    std::weak_ptr<WzCamera> weak = weak_from_this();
    wz::dispatchMain([weak, success, command, object, information] {
        auto self = std::static_pointer_cast<MyDefCamera>(weak.lock());
        if (self && self->returnCommandBlock)
            self->returnCommandBlock(success, command, success ? object : QVariant(), information);
    });
}

void MyDefCamera::returnGetBlockWithCommand(int command, const QVariant &object, const QVariant &information)
{
    // A get succeeds exactly when it produced a valid object; a set succeeds when its reply size
    // is not negative.
    returnBlock(object.isValid(), command, object, information);
}

void MyDefCamera::returnSetBlockWithCommand(int command, int size, const QVariant &object,
                                            const QVariant &information)
{
    returnBlock(size >= 0, command, object, information);
}

QString MyDefCamera::fishDeviceKey(const QString &uid) { return QStringLiteral("isFishDevice_%1").arg(uid); }

// ------------------------------------------------------------ timers

// Both timers start 10 ms after they are asked for, on the main queue, and
// then tick on the main run loop. A timer asked for again within those 10 ms
// is made once: only the latest request's start makes it.
void MyDefCamera::startTimer(TimerSlot MyDefCamera::*slot, std::chrono::milliseconds interval,
                             void (MyDefCamera::*tick)())
{
    stopTimer(this->*slot);
    // stopTimer has already bumped the generation, and this bumps it again. If a first request
    // captured 2, a second within 10 ms moves it to 3 and then 4, so the first deferred start sees
    // 4, not 2, and returns.
    const uint64_t generation = ++(this->*slot).generation;
    std::weak_ptr<WzCamera> weak = weak_from_this();
    wz::dispatchMainAfter(10ms, [weak, slot, interval, tick, generation] {
        auto self = std::static_pointer_cast<MyDefCamera>(weak.lock());
        if (!self || (self.get()->*slot).generation != generation)
            return;
        (self.get()->*slot).timer = wz::RunLoopTimer::scheduled(interval, true, [weak, tick](wz::RunLoopTimer &) {
            if (auto cam = std::static_pointer_cast<MyDefCamera>(weak.lock()))
                (cam.get()->*tick)();
        });
    });
}

void MyDefCamera::stopTimer(TimerSlot &slot)
{
    ++slot.generation;  // a start still waiting its 10 ms is dropped
    if (slot.timer && slot.timer->isValid())
        slot.timer->invalidate();
    slot.timer.reset();
}

void MyDefCamera::setTimeRecTimer()
{
    startTimer(&MyDefCamera::timeRec_, 1000ms, &MyDefCamera::repeatStopRecordCuaseTimeOut);
}

void MyDefCamera::deleteTimeRecTimer() { stopTimer(timeRec_); }

void MyDefCamera::repeatStopRecordCuaseTimeOut()
{
    // Without a start or a day end the tick checks what it has.
    const QDateTime t = now();
    const bool dayOver = todayLastDate.isValid() && t >= todayLastDate;
    const bool long_ = startRecDate.isValid() && t >= startRecDate.addSecs(kRecordingCutSeconds);
    if (!dayOver && !long_)
        return;
    // The timer stops and the start is cleared before the block runs, so a block that calls
    // setTimeRecTimer again gets a fresh timer that this tick does not undo.
    deleteTimeRecTimer();
    startRecDate = QDateTime();
    if (finishRecordCauseTimeOutBlock)
        finishRecordCauseTimeOutBlock(this);
}

void MyDefCamera::setJudgeTimer()
{
    startTimer(&MyDefCamera::alarmMsg_, 10000ms, &MyDefCamera::repeatCheckTheAlarmMessage);
}

void MyDefCamera::deleteJudgeTimer() { stopTimer(alarmMsg_); }

void MyDefCamera::repeatCheckTheAlarmMessage()
{
    // The tick acts once: it clears the alarm state and stops its own timer, so the block runs
    // about 10 seconds after the latest setJudgeTimer.
    isDeviceAlarmMessageState = false;
    deleteJudgeTimer();
    if (dealFinishAlarmMsgBlock)
        dealFinishAlarmMsgBlock(this);
}
