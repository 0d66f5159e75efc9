// The camera session object: creation, server lookup, the connect thread
// and the ways a session ends.
#include "WzP2PSDK/control/WzCamera.h"

#include <algorithm>

#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <thread>

#include "WzP2PSDK/control/WzCameraAudio.h"
#include "WzP2PSDK/control/WzCameraCommand.h"
#include "WzP2PSDK/control/WzCameraDownload.h"
#include "WzP2PSDK/control/WzCameraPlayback.h"
#include "WzP2PSDK/control/WzCameraQos.h"
#include "WzP2PSDK/control/WzCameraRecording.h"
#include "WzP2PSDK/control/WzConnectGate.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/UidList.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/push/WzPush.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "platform/foundation/Dispatch.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;
constexpr int kOpenTimeout = -3;
constexpr int kOpenInvalidUid = -4;
constexpr int kOpenOffline = -6;
constexpr int kOpenRetrySoon = -1;
constexpr int kUidListRequestMax = 255;

// The back-end guess before the directory has been read: the first four
// characters against the own-stack prefixes of the first built-in table.
int guessBackend(const QString &uid)
{
    if (uid.size() <= 4)
        return P2P_BACKEND_PPCS;
    const std::string head = uid.left(4).toStdString();
    for (const DirectoryGroup &g : DirectoryDeployment_Get().firstTable)
        if (g.transport == P2P_BACKEND_OWN)
            for (const std::string &p : g.prefixes)
                if (p == head)
                    return P2P_BACKEND_OWN;
    return P2P_BACKEND_PPCS;
}

}  // namespace

std::shared_ptr<WzCamera> WzCamera::initWithUid(const QString &uid, const QString &username,
                                                const QString &password)
{
    return std::shared_ptr<WzCamera>(new WzCamera(uid, username, password));
}

WzCamera::WzCamera(const QString &uid, const QString &username, const QString &password)
    : queueSendIOCtrl(std::make_shared<WzCommandQueue>()),
      uid_(uid),
      uidUtf8_(uid.toStdString()),
      username_(username),
      password_(password),
      wz_getuid(std::make_unique<WzGetUid>()),
      m_showImg(WzImageViewPath::make(uid.toStdString())),
      command_(std::make_unique<WzCameraCommand>(*this, queueSendIOCtrl, commandSession())),
      audio_(std::make_unique<WzCameraAudio>(*this, static_cast<WzStreamState &>(*this))),
      download_(std::make_unique<WzCameraDownload>(*this, static_cast<WzStreamState &>(*this))),
      playback_(std::make_unique<WzCameraPlayback>(
          *this, static_cast<WzStreamState &>(*this),
          WzCameraPlayback::FrameWorkers{[this] { startFrameWorkers(true); }, [this] { stopFrameWorkers(); }})),
      recording_(std::make_unique<WzCameraRecording>(
          *this, static_cast<WzStreamState &>(*this),
          [this](uint8_t *data, int length) { decipherReply(0, data, length, 0, false); })),
      qos_(std::make_unique<WzCameraQos>(*this, static_cast<WzStreamState &>(*this)))
{
    setConnectState(WZ_CONNECT_STATE_OFFLINE);
    p2pSDKVersion = guessBackend(uid);
}

WzCameraCommand::Session WzCamera::commandSession()
{
    WzCameraCommand::Session s;
    s.handle = [this](const std::function<void(int)> &underLock) {
        std::lock_guard<std::mutex> lk(myhandleLock);
        const int handle = sessionHandle;
        underLock(handle);
        return handle;
    };
    s.encipher = [this](uint32_t type, uint8_t *data, int size, uint32_t &crc, uint32_t &keyStamp) {
        encipherCommand(type, data, size, crc, keyStamp);
    };
    s.readReply = [this](uint32_t type, int ext, uint8_t *data, int result, uint16_t crc) {
        return readCommandReply(type, ext, data, result, crc);
    };
    s.decipher = [this](uint32_t type, uint8_t *data, int result, uint16_t crc) {
        if (loginEXT == 1)
            decipherReply(type, data, result, crc, false);
    };
    // The login's handler first, then each stream area's.
    s.handlers = [this](int code, uint8_t *buffer, int result) {
        return chechCommandLogin(code, buffer, result, result) || chechCommandLiveShow(code, buffer, result, result) ||
               chechCommandTalk(code, buffer, result, result) || chechCommandPlackback(code, buffer, result, result) ||
               chechCommandDownload(code, buffer, result, result);
    };
    s.breakSession = [this](int handle, int result, int channel) { breakSession(handle, result, channel); };
    return s;
}

QString WzCamera::username() const
{
    std::lock_guard<std::mutex> g(loginLock_);
    return username_;
}

void WzCamera::setUsername(const QString &username)
{
    std::lock_guard<std::mutex> g(loginLock_);
    username_ = username;
}

QString WzCamera::password() const
{
    std::lock_guard<std::mutex> g(loginLock_);
    return password_;
}

void WzCamera::setPassword(const QString &password)
{
    std::lock_guard<std::mutex> g(loginLock_);
    password_ = password;
}

std::string WzCamera::userUtf8() const
{
    std::lock_guard<std::mutex> g(loginLock_);
    return username_.toStdString();
}

std::string WzCamera::passwordUtf8() const
{
    std::lock_guard<std::mutex> g(loginLock_);
    return password_.toStdString();
}

WzCamera::~WzCamera()
{
    stopWorkersAndJoin();
    closeSession();
    if (mplaychange)
        mplaychange->clearFrame();
}

void WzCamera::stopAllWorkers()
{
    isRunningConnectThread = false;
    threadConnect.stop();
    WzConnectGate::shared().leave(connectTurn_);
    breakOpenInProgress();
    for (WzWorkerSlot *slot : workerSlots())
        slot->stop();
}

void WzCamera::stopWorkersAndJoin()
{
    stopAllWorkers();
    // A break that came just before the open registered misses it; repeat it
    // now and then until the open has returned (never on the connect thread
    // itself). The open's end wakes the wait.
    const auto connectThread = threadConnect.thread();
    if (connectThread && !connectThread->isWorkerThread()) {
        std::unique_lock<std::mutex> lk(openLock_);
        while (!openEnded_.wait_for(lk, std::chrono::milliseconds(100), [this] { return !openInProgress_; })) {
            lk.unlock();
            breakOpenInProgress();
            lk.lock();
        }
    }
    releaseImageView();
    for (WzWorkerSlot *slot : workerSlots())
        slot->stopAndJoin();
    WzConnectGate::shared().leave(connectTurn_);
}

void WzCamera::stopTogether(const std::vector<std::shared_ptr<WzCamera>> &cameras, std::size_t threads)
{
    for (const auto &c : cameras)
        c->isRunningConnectThread = false;
    for (const auto &c : cameras)
        c->stopAllWorkers();
    wz::applyConcurrently(cameras.size(), threads, [&cameras](std::size_t i) { cameras[i]->stopWorkersAndJoin(); });
}

std::array<WzWorkerSlot *, 12> WzCamera::workerSlots()
{
    return {&threadConnect,         &command_->sendThread(), &command_->receiveThread(), &threadReceiveFrame,
            &threadDecodeVideo,     &audio_->decodeThread(), &audio_->sendThread(), &qos_->qosThread(),
            &qos_->alarmThread(),   &recording_->thread(),   &download_->thread(),  &audio_->playRecThread()};
}

// ---------------------------------------------------------------- states

void WzCamera::breakSession(int handle, int result, int channel)
{
    // Only the session that failed: another thread may have closed it
    // already, and the connect thread may have opened the next one.
    if (takeSessionHandle(handle) < 0)
        return;
    WZ_NSLOG(Wz_NSLogE2, QStringLiteral("command read failed, session closed"), result, channel, 0, kLogType, kError);
    WZ_P2P_SessionClose(p2pSDKVersion, handle);
    setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

void WzCamera::setConnectState(int state)
{
    connectState = state;
    // Logged in, or the attempt is over: the next camera may set up.
    if (state != WZ_CONNECT_STATE_CONNECTING && state != WZ_CONNECT_STATE_NO_SERVER &&
        state != WZ_CONNECT_STATE_SESSION_LOST)
        WzConnectGate::shared().leave(connectTurn_);
    callbackSessionState(state);
}

bool WzCamera::getThreadState() const
{
    return command_->threadsBusy() || bConnectThreadState;
}

// ---------------------------------------------------------------- lookup

QString WzCamera::uidPrefix(const QString &uid)
{
    const qsizetype dash = uid.indexOf(QLatin1Char('-'));
    if (dash >= 4 && uid.size() >= 6)
        return uid.left(dash);
    return QStringLiteral(" ");
}

std::string WzCamera::FindP2PSer(const QString &prefix)
{
    auto entry = wz_getuid->Find4UserDef(prefix);
    if (!entry) {
        setConnectState(WZ_CONNECT_STATE_NO_SERVER);
        GetList4Ser2UserDef(uid_);
        entry = wz_getuid->Find4UserDef(prefix);
    }
    if (entry) {
        p2pSDKVersion = entry->sdkv;
        loginEXT = entry->pwd;
        return entry->p2p.toStdString();
    }
    // Last resort: the own-stack group of the built-in table, encrypted login.
    p2pSDKVersion = P2P_BACKEND_OWN;
    loginEXT = 1;
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("no directory entry, built-in server for"), prefix, kLogType, kError);
    return Directory_DefaultServerString(P2P_BACKEND_OWN);
}

int WzCamera::GetList4Ser2UserDef(const QString &uid)
{
    QByteArray request = (uid + QLatin1Char(':') + QCoreApplication::applicationName()).toUtf8();
    if (request.size() > kUidListRequestMax)
        request.truncate(kUidListRequestMax);
    int replyLength = 0, status = 0;
    auto text = WZGet_UidList(request.constData(), int(request.size()), &replyLength, &status, UIDLIST_TIMEOUT_MS);
    if (status == -1)
        return -1;
    if (text && !text->empty()) {
        wz_getuid->WriteUid2UserDef(std::move(*text));
        return 1;
    }
    return -2;
}

std::optional<std::string> WzCamera::getRedirectUrl(const std::string &host, int port, const std::string &path)
{
    return WZUPGrade_GetRedirctUrl(host.c_str(), port, path.c_str());
}

std::optional<std::string> WzCamera::getRedirectUrl_EXT(const std::string &host, int port, const std::string &path,
                                                        int seconds)
{
    return WZUPGrade_GetRedirctUrl_EXT(host.c_str(), port, path.c_str(), seconds);
}

// ---------------------------------------------------------------- connect

void WzCamera::connect()
{
    login_flag = 0;  // the next encrypted login starts with the newer form
    if (!wz_getuid)
        wz_getuid = std::make_unique<WzGetUid>();
    if (threadConnect.isRunning()) {
        if (!isRunningConnectThread.exchange(true))
            WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("connect loop armed"), uid_, kLogType, kInfo);
        if (auto t = threadConnect.thread())
            t->weakup();
        return;
    }
    // Armed before the thread exists, so that a disconnect while the camera
    // waits for its turn calls the start off.
    isRunningConnectThread = true;
    const std::weak_ptr<WzCamera> weak = weak_from_this();
    if (weak.expired()) {  // not shared-owned: nothing can start it later
        startConnectThread();
        return;
    }
    const auto turn = connectTurn_;
    const auto go = [weak, turn] {
        if (const auto self = weak.lock())
            self->startConnectThread();
        else
            WzConnectGate::shared().leave(turn);
    };
    if (WzConnectGate::shared().enter(turn, go))
        startConnectThread();
}

void WzCamera::startConnectThread()
{
    std::lock_guard<std::mutex> g(connectStartLock_);
    if (!isRunningConnectThread) {
        WzConnectGate::shared().leave(connectTurn_);
        return;
    }
    threadConnect.start([this](WzThread &t) { doConnect_EXT(t); });
}

bool WzCamera::waitForConnectTurn(WzThread &t)
{
    const std::weak_ptr<WzThread> thread = t.shared_from_this();
    WzConnectGate &gate = WzConnectGate::shared();
    if (gate.enter(connectTurn_, [thread] {
            if (const auto w = thread.lock())
                w->notify();
        }))
        return true;
    while (t.isRunning() && isRunningConnectThread) {
        if (t.waitUntil(1.0, [this] { return connectTurn_->held(); }))
            return true;
    }
    gate.leave(connectTurn_);
    return false;
}

bool WzCamera::sessionOpen() const
{
    return sessionHandle.load() >= 0;
}

void WzCamera::connectWait(WzThread &t, double seconds)
{
    if (connectWait_)
        connectWait_(t, seconds);
    else
        t.sleep(seconds);
}

// An open can take many seconds; ending the camera must not wait for it.
// The break names this camera's UID, so other cameras' opens go on.
void WzCamera::breakOpenInProgress()
{
    if (openInProgress_)
        WZ_P2P_SessionOpenBreak(p2pSDKVersion, uidUtf8_.c_str());
}

int WzCamera::takeSessionHandle(int only)
{
    std::lock_guard<std::mutex> lk(myhandleLock);
    const int handle = sessionHandle.load();
    if (handle < 0 || (only >= 0 && handle != only))
        return -1;
    sessionHandle = -1;
    connectMode = -1;
    return handle;
}

bool WzCamera::closeSession()
{
    const int handle = takeSessionHandle();
    if (handle < 0)
        return false;
    WZ_P2P_SessionClose(p2pSDKVersion, handle);
    return true;
}

void WzCamera::doConnect_EXT(WzThread &t)
{
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("connect thread start"), uid_, kLogType, kInfo);
    const QString prefix = uidPrefix(uid_);
    p2pSDKVersion = P2P_BACKEND_PPCS;
    const std::string server = FindP2PSer(prefix);

    while (t.isRunning()) {
        closeSession();
        if (!isRunningConnectThread) {
            WzConnectGate::shared().leave(connectTurn_);
            bConnectThreadState = false;
            connectWait(t, 0.1);
            continue;
        }
        bool announced = false;
        auto openedAt = std::chrono::steady_clock::now();
        while (isRunningConnectThread && t.isRunning()) {
            if (before_Connected) {
                if (!isRunningConnectThread)
                    break;
                WzConnectGate::shared().leave(connectTurn_);  // no place is held while waiting
                connectWait(t, reconnectTimes.load());
                if (!t.isRunning())
                    break;
            }
            bConnectThreadState = false;
            if (!sessionOpen()) {
                announced = false;
                if (!waitForConnectTurn(t))
                    break;
                openedAt = std::chrono::steady_clock::now();
                if (!openSessionOnce(t, server))
                    break;
            }
            if (sessionOpen() && connectState != WZ_CONNECT_STATE_LOGGED_IN &&
                std::chrono::steady_clock::now() - openedAt > std::chrono::milliseconds(loginTimeoutMs.load())) {
                // A login that never completes ends like an open that timed out.
                WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("login timed out"), uid_, kLogType, kError);
                closeSession();
                if (!before_Connected)
                    isRunningConnectThread = false;
                setConnectState(WZ_CONNECT_STATE_OFFLINE);
                break;
            }
            if (sessionOpen()) {
                if (!announced)
                    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("camera connected"), uid_, kLogType, kInfo);
                announced = true;
                connectWait(t, 0.1);
            }
        }
        WzConnectGate::shared().leave(connectTurn_);
    }
    // A session opened while the thread was being stopped must not outlive it.
    closeSession();
    WzConnectGate::shared().leave(connectTurn_);
    bConnectThreadState = false;
    WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("connect thread end"), uid_, kLogType, kInfo);
}

void WzCamera::endOpen()
{
    {
        std::lock_guard<std::mutex> lk(openLock_);
        openInProgress_ = false;
    }
    openEnded_.notify_all();
}

// One attempt; false when the inner loop must end.
bool WzCamera::openSessionOnce(WzThread &t, const std::string &server)
{
    // A connect called off (a refused login, a disconnect) leaves the state
    // it set alone.
    if (!t.isRunning() || !isRunningConnectThread)
        return false;
    setConnectState(WZ_CONNECT_STATE_CONNECTING);
    bConnectThreadState = true;
    openInProgress_ = true;
    // A disconnect that came before the flag was set finds no open to break.
    if (!t.isRunning() || !isRunningConnectThread) {
        endOpen();
        bConnectThreadState = false;
        return false;
    }
    int handle = -1;
    const int version = p2pSDKVersion;
    const int r = WZ_P2P_SessionOpenByServer(version, &handle, uidUtf8_.c_str(), server.c_str());
    endOpen();
    WZ_NSLOG(Wz_NSLogE4, QStringLiteral("session open"), r, version, loginEXT.load(), handle, 0, kLogType,
             r < 0 ? kError : kInfo);
    if (r == kOpenTimeout || r == kOpenInvalidUid || r == kOpenOffline) {
        bConnectThreadState = false;
        if (!before_Connected)
            isRunningConnectThread = false;
        stopLive();
        stopTalk();
        stopRecording();
        setConnectState(r == kOpenInvalidUid ? WZ_CONNECT_STATE_CONNECT_FAILED : WZ_CONNECT_STATE_OFFLINE);
        return false;
    }
    if (r < 0) {
        bConnectThreadState = false;
        if (!isRunningConnectThread)
            return false;
        WzConnectGate::shared().leave(connectTurn_);
        connectWait(t, r == kOpenRetrySoon ? 1.0 : double(reconnectTimes.load()));
        return true;
    }
    {
        std::lock_guard<std::mutex> lk(myhandleLock);
        // The UID to check is in place before any worker can see the session.
        std::memset(saveUID, 0, sizeof saveUID);
        std::strncpy(saveUID, uidUtf8_.c_str(), sizeof saveUID - 1);
        sessionHandle = handle;
    }
    if (isRunningConnectThread) {
        int mode = -1;
        if (WZ_P2P_SessionStatus(version, handle, &mode) == 0)
            connectMode = mode;
        startIOThread();
        sendLogin();
    }
    bConnectThreadState = false;
    return true;
}

void WzCamera::sendLogin()
{
    if (loginEXT != 1)
        login();
    else if (login_flag == 1)
        login_EXT(0);
    else
        login_NewEXT(0);
}

// ---------------------------------------------------------------- endings

// disconnect is delete_camera plus the cleared flags and the state report.
void WzCamera::disconnect()
{
    delete_camera();
    bConnectThreadState = false;
    command_->clearThreadStates();
    before_Connected = false;
    setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

void WzCamera::delete_camera()
{
    isRunningConnectThread = false;
    closeSession();
    threadConnect.stop();
    breakOpenInProgress();
    stopIOThread();
    stopLive();
    stopTalk();
    stopRecording();
}

void WzCamera::disconnect_session()
{
    isRunningConnectThread = false;
    command_->flushCommands(sessionHandle.load());
    if (closeSession()) {
        stopQos();
        stopLive();
        stopTalk();
        stopRecording();
    }
    before_Connected = false;
    setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

void WzCamera::disconnect_inner(int report)
{
    // Called off before the close: the connect thread must not take the
    // closed session as a reason to open another.
    const bool wasRunning = isRunningConnectThread.exchange(false);
    if (!closeSession()) {
        isRunningConnectThread = wasRunning;  // nothing was open: nothing changes
        return;
    }
    stopIOThread();
    stopLive();
    stopTalk();
    stopPlayback();
    stopRecording();
    if (report == 1)
        setConnectState(WZ_CONNECT_STATE_OFFLINE);
}
