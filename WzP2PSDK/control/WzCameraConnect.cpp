// The connect side of a camera session (see WzCameraConnect.h): server
// look-up, the connect thread and the ways a session ends.
#include "WzP2PSDK/control/WzCameraConnect.h"

#include <QCoreApplication>

#include <chrono>
#include <cstring>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/UidList.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"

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

WzCameraConnect::WzCameraConnect(WzCamera &camera, Session session)
    : camera_(camera),
      session_(std::move(session)),
      uid_(camera.uid()),
      uidUtf8_(uid_.toStdString()),
      wz_getuid(std::make_unique<WzGetUid>()),
      p2pSDKVersion(guessBackend(uid_))
{
}

WzCameraConnect::~WzCameraConnect()
{
    threadConnect.stopAndJoin();
}

// ---------------------------------------------------------------- states

int WzCameraConnect::handleUnderLock(const std::function<void(int handle)> &underLock)
{
    std::lock_guard<std::mutex> lk(myhandleLock);
    const int handle = sessionHandle;
    underLock(handle);
    return handle;
}

QString WzCameraConnect::askedUid() const
{
    std::lock_guard<std::mutex> lk(myhandleLock);
    return QString::fromUtf8(saveUID, qsizetype(strnlen(saveUID, sizeof saveUID)));
}

void WzCameraConnect::breakSession(int handle, int result, int channel)
{
    // Only the session that failed: another thread may have closed it
    // already, and the connect thread may have opened the next one.
    if (takeSessionHandle(handle) < 0)
        return;
    WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("command read failed, session closed"), result, channel, 0, kLogType,
                    kError);
    WZ_P2P_SessionClose(p2pSDKVersion, handle);
    setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

void WzCameraConnect::setConnectState(int state)
{
    connectState = state;
    // Logged in, or the attempt is over: the next camera may set up.
    if (state != WZ_CONNECT_STATE_CONNECTING && state != WZ_CONNECT_STATE_NO_SERVER &&
        state != WZ_CONNECT_STATE_SESSION_LOST)
        WzConnectGate::shared().leave(connectTurn_);
    camera_.callbackSessionState(state);
}

// ---------------------------------------------------------------- lookup

QString WzCameraConnect::uidPrefix(const QString &uid)
{
    const qsizetype dash = uid.indexOf(QLatin1Char('-'));
    if (dash >= 4 && uid.size() >= 6)
        return uid.left(dash);
    return QStringLiteral(" ");
}

std::string WzCameraConnect::FindP2PSer(const QString &prefix)
{
    auto entry = wz_getuid->Find4UserDef(prefix);
    if (!entry) {
        setConnectState(WZ_CONNECT_STATE_NO_SERVER);
        GetList4Ser2UserDef(uid_);
        entry = wz_getuid->Find4UserDef(prefix);
    }
    if (entry) {
        p2pSDKVersion = entry->sdkv;
        session_.setLoginKind(entry->pwd);
        return entry->p2p.toStdString();
    }
    // Last resort: the own-stack group of the built-in table, encrypted login.
    p2pSDKVersion = P2P_BACKEND_OWN;
    session_.setLoginKind(1);
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("no directory entry, built-in server for"), prefix, kLogType, kError);
    return Directory_DefaultServerString(P2P_BACKEND_OWN);
}

int WzCameraConnect::GetList4Ser2UserDef(const QString &uid)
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

// ---------------------------------------------------------------- connect

void WzCameraConnect::connect()
{
    // The next encrypted login starts with the newer form. A session already
    // open has its login on the way or done, and that login's answer is read
    // against the form it went out in: a reset now would make a plain or
    // older login's answer look like a camera refusing the newer form, and
    // the camera would be logged in again on a new session. Under the handle
    // lock, a session the connect thread keeps after this check is logged in
    // after the reset.
    handleUnderLock([this](int handle) {
        if (handle < 0)
            session_.setLoginForm(0);
    });
    if (!wz_getuid)
        wz_getuid = std::make_unique<WzGetUid>();
    {
        // Under the start lock: a connect thread that ends because it was
        // called off decides so under it too, so this arming is never lost.
        // Nothing here waits: that thread takes the lock on its way out.
        std::lock_guard<std::mutex> g(connectStartLock_);
        if (threadConnect.isRunning()) {
            if (!isRunningConnectThread.exchange(true))
                WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("connect loop armed"), uid_, kLogType, kInfo);
            if (auto t = threadConnect.thread())
                t->weakup();
            return;
        }
        // Armed before the thread exists, so that a disconnect while the
        // camera waits for its turn calls the start off.
        isRunningConnectThread = true;
        // A thread stopped but still on its way out gives the camera's place
        // back as it ends, so this start takes none: it follows that thread
        // at once, and takes its place before it opens.
        if (const auto previous = threadConnect.thread(); previous && !previous->isFinished()) {
            threadConnect.startWithoutWaiting([this](WzThread &t) { doConnect_EXT(t); });
            return;
        }
    }
    const std::weak_ptr<WzCamera> weak = camera_.weak_from_this();
    if (weak.expired()) {  // not shared-owned: nothing can start it later
        startConnectThread();
        return;
    }
    // The camera's reference keeps this part while the start runs.
    const auto turn = connectTurn_;
    const auto go = [this, weak, turn] {
        if (const auto self = weak.lock())
            startConnectThread();
        else
            WzConnectGate::shared().leave(turn);
    };
    if (WzConnectGate::shared().enter(turn, go))
        startConnectThread();
}

void WzCameraConnect::startConnectThread()
{
    {
        std::lock_guard<std::mutex> g(connectStartLock_);
        if (isRunningConnectThread) {
            threadConnect.startWithoutWaiting([this](WzThread &t) { doConnect_EXT(t); });
            return;
        }
    }
    // Outside the lock: the place given back may start other cameras.
    WzConnectGate::shared().leave(connectTurn_);
}

bool WzCameraConnect::waitForConnectTurn(WzThread &t)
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

bool WzCameraConnect::sessionOpen() const
{
    return sessionHandle.load() >= 0;
}

void WzCameraConnect::connectWait(WzThread &t, double seconds)
{
    if (connectWait_)
        connectWait_(t, seconds);
    else
        t.sleep(seconds);
}

// An open can take many seconds; ending the camera must not wait for it.
// The break names this camera's UID, so other cameras' opens go on.
void WzCameraConnect::breakOpenInProgress()
{
    if (openInProgress_)
        WZ_P2P_SessionOpenBreak(p2pSDKVersion, uidUtf8_.c_str());
}

void WzCameraConnect::stopConnect()
{
    isRunningConnectThread = false;
    threadConnect.stop();
    dropServer();
    WzConnectGate::shared().leave(connectTurn_);
    breakOpenInProgress();
}

void WzCameraConnect::waitForOpenEnd()
{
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
}

int WzCameraConnect::takeSessionHandle(int only)
{
    std::lock_guard<std::mutex> lk(myhandleLock);
    const int handle = sessionHandle.load();
    if (handle < 0 || (only >= 0 && handle != only))
        return -1;
    sessionHandle = -1;
    connectMode = -1;
    return handle;
}

bool WzCameraConnect::closeSession()
{
    const int handle = takeSessionHandle();
    if (handle < 0)
        return false;
    WZ_P2P_SessionClose(p2pSDKVersion, handle);
    return true;
}

std::string WzCameraConnect::connectServer(WzThread &t)
{
    {
        std::lock_guard<std::mutex> lk(lookupLock_);
        if (keptServer_)
            return *keptServer_;
    }
    p2pSDKVersion = P2P_BACKEND_PPCS;
    std::string server = FindP2PSer(uidPrefix(uid_));
    // Not after a disconnect: the camera's next thread looks up anew.
    std::lock_guard<std::mutex> lk(lookupLock_);
    if (t.isRunning())
        keptServer_ = server;
    return server;
}

void WzCameraConnect::dropServer()
{
    std::lock_guard<std::mutex> lk(lookupLock_);
    keptServer_.reset();
}

void WzCameraConnect::doConnect_EXT(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("connect thread start"), uid_, kLogType, kInfo);
    const std::string server = connectServer(t);

    while (t.isRunning()) {
        closeSession();
        if (!isRunningConnectThread) {
            // Called off (a refused or timed-out login, a disconnect): the
            // thread ends rather than idling, so cameras that are not
            // connecting keep no thread; the next connect starts a new one,
            // with the server this one looked up.
            // Its place is given back first: the turn belongs to that start.
            WzConnectGate::shared().leave(connectTurn_);
            bConnectThreadState = false;
            if (connectEnding_)
                connectEnding_();
            std::unique_lock<std::mutex> g(connectStartLock_);
            if (isRunningConnectThread)
                continue;  // a connect came meanwhile
            t.setIsRunning(false);
            g.unlock();
            WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("connect thread end"), uid_, kLogType, kInfo);
            return;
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
                WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("login timed out"), uid_, kLogType, kError);
                closeSession();
                if (!before_Connected)
                    isRunningConnectThread = false;
                setConnectState(WZ_CONNECT_STATE_OFFLINE);
                break;
            }
            if (sessionOpen()) {
                if (!announced)
                    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("camera connected"), uid_, kLogType, kInfo);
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
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("connect thread end"), uid_, kLogType, kInfo);
}

void WzCameraConnect::endOpen()
{
    {
        std::lock_guard<std::mutex> lk(openLock_);
        openInProgress_ = false;
    }
    openEnded_.notify_all();
}

// The handle of a session just opened, with the UID to check in place
// before any worker can see the session.
void WzCameraConnect::keepSession(int handle)
{
    std::lock_guard<std::mutex> lk(myhandleLock);
    std::memset(saveUID, 0, sizeof saveUID);
    std::strncpy(saveUID, uidUtf8_.c_str(), sizeof saveUID - 1);
    sessionHandle = handle;
}

// One attempt; false when the inner loop must end.
bool WzCameraConnect::openSessionOnce(WzThread &t, const std::string &server)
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
    WZ_CLIENT_NSLOG(Wz_NSLogE4, QStringLiteral("session open"), r, version, camera_.loginKind(), handle, 0, kLogType,
                    r < 0 ? kError : kInfo);
    if (r == kOpenTimeout || r == kOpenInvalidUid || r == kOpenOffline) {
        bConnectThreadState = false;
        if (!before_Connected)
            isRunningConnectThread = false;
        session_.stopLive();
        camera_.stopTalk();
        camera_.stopRecording();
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
    keepSession(handle);
    if (isRunningConnectThread) {
        int mode = -1;
        if (WZ_P2P_SessionStatus(version, handle, &mode) == 0)
            connectMode = mode;
        camera_.startIOThread();
        sendLogin();
    }
    bConnectThreadState = false;
    return true;
}

void WzCameraConnect::sendLogin()
{
    if (camera_.loginKind() != 1)
        camera_.login();
    else if (camera_.loginFlagValue() == 1)
        camera_.login_EXT(0);
    else
        camera_.login_NewEXT(0);
}

// ---------------------------------------------------------------- endings

// disconnect is delete_camera plus the cleared flags and the state report.
void WzCameraConnect::disconnect()
{
    delete_camera();
    bConnectThreadState = false;
    session_.clearCommandStates();
    before_Connected = false;
    setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

void WzCameraConnect::delete_camera()
{
    isRunningConnectThread = false;
    closeSession();
    threadConnect.stop();
    dropServer();  // ended for good: the next connect looks the server up again
    breakOpenInProgress();
    camera_.stopIOThread();
    session_.stopLive();
    camera_.stopTalk();
    camera_.stopRecording();
}

void WzCameraConnect::disconnect_session()
{
    isRunningConnectThread = false;
    session_.flushCommands(sessionHandle.load());
    if (closeSession()) {
        session_.stopQos();
        session_.stopLive();
        camera_.stopTalk();
        camera_.stopRecording();
    }
    before_Connected = false;
    setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

void WzCameraConnect::disconnect_inner(int report)
{
    // Called off before the close: the connect thread must not take the
    // closed session as a reason to open another.
    const bool wasRunning = isRunningConnectThread.exchange(false);
    if (!closeSession()) {
        isRunningConnectThread = wasRunning;  // nothing was open: nothing changes
        return;
    }
    camera_.stopIOThread();
    session_.stopLive();
    camera_.stopTalk();
    camera_.stopPlayback();
    camera_.stopRecording();
    if (report == 1)
        setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

void WzCameraConnect::Pwd_Error()
{
    camera_.stopIOThread();
    session_.stopQos();
    session_.stopLive();
    camera_.stopTalk();
    camera_.stopPlayback();
    camera_.stopRecording();
    closeSession();
}
