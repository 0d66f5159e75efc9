#pragma once
// The connect side of one camera session: the server look-up by UID prefix,
// the connect thread that opens and reopens the session (its retries, its
// reconnects, its place at the set-up gate), the session's handle, the
// connect state, and the ways a session ends. It owns that state and the
// connect worker; the login's kind and form, the command channel's
// bookkeeping and the stream endings that are not public are reached
// through the calls it is given, everything else through the camera's public
// operations.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "WzP2PSDK/control/CameraIOSessionProtocol.h"
#include "WzP2PSDK/control/WzConnectGate.h"
#include "WzP2PSDK/control/WzThread.h"

class WzCamera;
class WzGetUid;

// What the connect side asks of the session around it.
struct WzCameraConnectSession {
    // The login's kind from the directory (1 encrypted, 0 plain), and the
    // encrypted form to send next (0 the newer, 1 the older).
    std::function<void(int kind)> setLoginKind;
    std::function<void(int form)> setLoginForm;
    // The command channel: drops the commands queued for `handle`; forgets
    // its threads' states.
    std::function<void(int handle)> flushCommands;
    std::function<void()> clearCommandStates;
    // The stream endings the session's ends call besides the public ones.
    std::function<void()> stopLive;
    std::function<void()> stopQos;
    std::function<void()> stopRecordingThread;
};

class WzCameraConnect {
public:
    using Session = WzCameraConnectSession;
    using ConnectWait = std::function<void(WzThread &t, double seconds)>;

    WzCameraConnect(WzCamera &camera, Session session);
    ~WzCameraConnect();
    WzCameraConnect(const WzCameraConnect &) = delete;
    WzCameraConnect &operator=(const WzCameraConnect &) = delete;

    // The operations of WzCamera's connect block, with the camera's threads.
    // Any thread.
    void connect();
    // Any thread but the workers it stops: it waits for them.
    void disconnect();
    void delete_camera();
    // Any thread.
    void disconnect_session();
    void disconnect_inner(int report);
    void setConnectState(int state);
    int getConnectState() const { return connectState.load(); }
    void setReconnectTimes(int seconds) { reconnectTimes.store(seconds); }
    int reconnectInterval() const { return reconnectTimes.load(); }
    void setLoginTimeout(int milliseconds) { loginTimeoutMs.store(milliseconds); }
    // Any thread, before the first connect.
    void setConnectWait(ConnectWait wait) { connectWait_ = std::move(wait); }
    void setConnectEnding(std::function<void()> hook) { connectEnding_ = std::move(hook); }
    // Any thread. Whether the connect thread is inside a session open.
    bool connecting() const { return bConnectThreadState.load(); }
    // Any thread.
    bool hasConnectThread() const { return threadConnect.isRunning(); }
    std::string FindP2PSer(const QString &prefix);
    int GetList4Ser2UserDef(const QString &uid);
    static QString uidPrefix(const QString &uid);
    int sessionHandleValue() const { return sessionHandle.load(); }
    int connectModeValue() const { return connectMode.load(); }
    int p2pSDKVersionValue() const { return p2pSDKVersion.load(); }
    // The older loop and its login flag (WzCameraOlderConnect.cpp); any thread.
    void getDevLogin_flag();
    void startOlderConnect();
    static void setOlderConnectServers(std::string first, std::string second);

    // What the camera's other parts and its endings use; any thread.
    // The handle read under the handle lock, inside which `underLock` runs.
    int handleUnderLock(const std::function<void(int handle)> &underLock);
    // The UID the open session was opened for.
    QString askedUid() const;
    bool closeSession();
    // Takes the session's handle out under the handle lock, when it is still
    // `only` (any handle for -1); -1 when there is none to take. Whoever takes
    // it closes it, once, outside the lock: a close waits for the session's
    // threads and its peer.
    int takeSessionHandle(int only = -1);
    // Closes the session `handle` after a command read on `channel` failed.
    void breakSession(int handle, int result, int channel);
    // Stops the session's workers and closes it: a wrong password after a login.
    void Pwd_Error();
    bool loggedInBefore() const { return before_Connected.load(); }
    void setLoggedIn() { before_Connected = true; }

    // Ending the camera: the connect is called off, its place given back and
    // an open in progress broken (returns at once); then, from a thread that
    // is not the connect thread, the open's end is waited for.
    void callOff() { isRunningConnectThread = false; }
    void stopConnect();
    void waitForOpenEnd();
    void leaveGate() { WzConnectGate::shared().leave(connectTurn_); }
    WzWorkerSlot &thread() { return threadConnect; }

    // The older connect loop (WzCameraOlderConnect.cpp); connect thread.
    void doConnect(WzThread &t);

private:
    // Starts the connect thread unless the connect was called off meanwhile.
    void startConnectThread();
    // A place among the cameras setting up (WzConnectGate); false when the
    // thread stopped or the connect was called off while it waited.
    bool waitForConnectTurn(WzThread &t);
    void endOpen();
    void doConnect_EXT(WzThread &t);
    // The server a connect thread opens with: looked up by the first thread
    // and kept for the ones after a call-off, as a thread that idled would
    // keep it; dropped when the camera's connect ends for good.
    std::string connectServer(WzThread &t);
    void dropServer();
    bool openSessionOnce(WzThread &t, const std::string &server);
    void keepSession(int handle);
    bool sessionOpen() const;
    void connectWait(WzThread &t, double seconds);
    void breakOpenInProgress();
    void sendLogin();

    WzCamera &camera_;
    const Session session_;
    const QString uid_;
    const std::string uidUtf8_;

    std::atomic<int> connectState{WZ_CONNECT_STATE_OFFLINE};
    std::unique_ptr<WzGetUid> wz_getuid;
    mutable std::mutex myhandleLock;
    std::atomic<int> sessionHandle{-1};
    std::atomic<int> connectMode{-1};
    std::atomic<int> p2pSDKVersion{0};
    std::atomic<int> reconnectTimes{10};
    std::atomic<int> loginTimeoutMs{15000};
    std::atomic<bool> isRunningConnectThread{false};
    std::atomic<bool> bConnectThreadState{false};
    std::atomic<bool> before_Connected{false};
    ConnectWait connectWait_;
    std::function<void()> connectEnding_;
    std::atomic<bool> openInProgress_{false};  // inside WZ_P2P_SessionOpenByServer; disconnect leaves it
    std::mutex openLock_;                      // with openEnded_: the open's end wakes a stop waiting for it
    std::condition_variable openEnded_;
    std::mutex connectStartLock_;
    std::mutex lookupLock_;
    std::optional<std::string> keptServer_;
    const std::shared_ptr<WzConnectGate::Turn> connectTurn_ = std::make_shared<WzConnectGate::Turn>();
    static constexpr int kSaveUidSize = 32;
    char saveUID[kSaveUidSize] = {};  // written by the connect thread before the command threads start

    // Last: it stops first, while the state above is whole.
    WzWorkerSlot threadConnect;
};
