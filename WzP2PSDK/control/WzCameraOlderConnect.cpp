// The OpenGL build's extra connect routines: the login-flag test by UID
// prefix and the older connect loop. Nothing in the client calls them; the
// connect thread of both builds runs doConnect_EXT.
#include <chrono>
#include <mutex>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraConnect.h"
#include "WzP2PSDK/imageview/WzOlderLog.h"
#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"

namespace {

// Both waits are in seconds and go to connectWait, so an idle or connected thread looks again ten
// times a second, and a failed open waits one second before the next try.
constexpr double kIdlePoll = 0.1;    // seconds between looks while idle or connected
constexpr double kRetryWait = 1.0;   // seconds between two failed opens

// Server strings shared by every camera's older connect loop. `set` records whether they hold
// values, given by setOlderConnectServers or filled from the directory defaults at the first
// lookup, so later lookups reuse them and values given beforehand are never replaced by the
// defaults.
struct OlderServers {
    std::mutex lock;
    bool set = false;
    std::string first, second;
};

// A function-local static, so the record is built at first use and shared by all threads; its own
// mutex guards the fields.
OlderServers &olderServers()
{
    static OlderServers servers;
    return servers;
}

// The server string a UID's first four characters pick; empty for the
// servers given at initialisation.
std::string olderServerFor(const std::string &uid)
{
    // substr from position 0 accepts any length, so a UID shorter than four characters gives a
    // shorter head that matches none of the prefixes, and the function returns empty without
    // touching the shared record.
    const std::string head = uid.substr(0, 4);
    const bool first = head == "XXXX" || head == "YYYY" || head == "ZZZZ";
    const bool second = head == "IIII" || head == "JJJJ" || head == "KKKK";
    if (!first && !second)
        return {};
    OlderServers &s = olderServers();
    std::lock_guard<std::mutex> lk(s.lock);
    // Filled once under the lock: the first group takes the own backend's default string, the
    // second the PPCS default.
    if (!s.set) {
        s.first = Directory_DefaultServerString(P2P_BACKEND_OWN);
        s.second = Directory_DefaultServerString(P2P_BACKEND_PPCS);
        s.set = true;
    }
    return first ? s.first : s.second;
}

}  // namespace

// Replaces both strings and marks them set, so later lookups never fall back to the directory
// defaults; a running doConnect keeps the server it already chose.
void WzCameraConnect::setOlderConnectServers(std::string first, std::string second)
{
    OlderServers &s = olderServers();
    std::lock_guard<std::mutex> lk(s.lock);
    s.first = std::move(first);
    s.second = std::move(second);
    s.set = true;
}

void WzCameraConnect::getDevLogin_flag()
{
    // Only these two prefixes set the older login form; any other UID leaves the session's form as
    // it was and never resets it to 0.
    const QString prefix = uidPrefix(uid_);
    if (prefix == QLatin1String("SSSS") || prefix == QLatin1String("NNNN"))
        session_.setLoginForm(1);
}

void WzCameraConnect::startOlderConnect()
{
    // With the thread alive, it only sets the run flag again and wakes the thread, so the idle
    // wait at the top of doConnect ends and no second thread starts.
    if (threadConnect.isRunning()) {
        isRunningConnectThread = true;
        if (auto t = threadConnect.thread())
            t->weakup();
        return;
    }
    threadConnect.start([this](WzThread &t) { doConnect(t); });
}

void WzCameraConnect::doConnect(WzThread &t)
{
    WZ_OLDER_LOG(QStringLiteral("doConnect start uid:%1").arg(uid_));
    std::lock_guard<WzThread> hold(t);
    // Set before the loop, so the first pass opens at once instead of idling.
    isRunningConnectThread = true;
    // The server is chosen once per run of the thread; a later change of servers applies from the
    // next start.
    const std::string server = olderServerFor(uidUtf8_);
    bool gaveUp = false;
    while (t.isRunning() && !gaveUp) {
        // Each outer pass starts closed, so after the run flag is cleared from outside, the old
        // session is dropped before the thread idles.
        closeSession();
        while (!isRunningConnectThread && t.isRunning())
            connectWait(t, kIdlePoll);
        if (!t.isRunning())
            break;
        // Counts consecutive failed opens in this pass; a successful open sets it back to 0.
        int failures = 0;
        while (isRunningConnectThread && t.isRunning()) {
            // While a session is open the loop only polls; once sessionOpen turns false the loop
            // falls through and opens again.
            while (sessionOpen() && isRunningConnectThread && t.isRunning())
                connectWait(t, kIdlePoll);
            if (!isRunningConnectThread || !t.isRunning())
                break;
            setConnectState(WZ_CONNECT_STATE_CONNECTING);
            bConnectThreadState = true;
            int handle = -1;
            const int version = p2pSDKVersion;
            // Marked, so that ending the camera breaks an open under way.
            openInProgress_ = true;
            const int r = !t.isRunning() ? -1
                          : server.empty()
                              ? WZ_P2P_SessionOpen(version, &handle, uidUtf8_.c_str())
                              : WZ_P2P_SessionOpenByServer(version, &handle, uidUtf8_.c_str(), server.c_str());
            openInProgress_ = false;
            if (r < 0 || handle < 0) {
                bConnectThreadState = false;
                // With reconnectTimes at 2, ++failures gives 1, 2, then 3, so the third failed
                // open in a row gives up; at 0 the first failure does.
                if (++failures > reconnectTimes.load()) {
                    WZ_OLDER_LOG(QStringLiteral("doConnect gives up uid:%1 result:%2").arg(uid_).arg(r));
                    // Clearing the run flag and setting gaveUp end both loops, so the thread
                    // closes the session and exits instead of idling; only startOlderConnect
                    // starts it again.
                    isRunningConnectThread = false;
                    session_.stopLive();
                    camera_.stopTalk();
                    session_.stopRecordingThread();
                    setConnectState(WZ_CONNECT_STATE_OFFLINE);
                    gaveUp = true;
                    break;
                }
                connectWait(t, kRetryWait);
                continue;
            }
            // The handle is kept before the IO thread starts and before the login, since both
            // reach the session through the camera.
            keepSession(handle);
            int mode = -1;
            // connectMode keeps its earlier value when the status query fails.
            if (WZ_P2P_SessionStatus(version, handle, &mode) == 0)
                connectMode = mode;
            camera_.startIOThread();
            camera_.login();
            bConnectThreadState = false;
            failures = 0;
            WZ_OLDER_LOG(QStringLiteral("doConnect connected uid:%1 mode:%2").arg(uid_).arg(connectMode.load()));
        }
    }
    // A session opened while the thread was being stopped must not outlive it.
    closeSession();
    bConnectThreadState = false;
    WZ_OLDER_LOG(QStringLiteral("doConnect end uid:%1").arg(uid_));
}
