/*
 * Runs the stand-alone LAN searches and the super-node role. A search opens a UDP socket on any
 * port and broadcasts search packets. It then collects answers into the caller's array,
 * deduplicated by sender IP text, until a count or time limit is reached. The super-node state
 * (id, on, handle) is shared under st.superNode.mutex, and the thread object under a separate
 * threadLock. SuperNode_Open creates or recreates the session and starts a thread that steps it
 * every 10 ms until the handle is cleared, the stack de-initialises, or a step returns
 * non-positive. SuperNode_Close clears the handle first, then joins the thread.
 */
#include "p2pstack/LanRoles.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "p2pstack/P2PApi.h"
#include "p2pstack/Packets.h"
#include "p2pstack/Session.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/Sockets.h"
#include "p2pstack/Stack.h"
#include "p2pstack/StackLog.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

// After this many milliseconds the thread marks the session -3. The session timeout passed to
// GetSession is given in seconds.
constexpr int kSuperNodeLifetimeMs = 5 * 60 * 1000;
constexpr int kSuperNodeSessionSec = 5 * 60;

// The super-node role prints its messages without the stack's prefix.
__attribute__((format(printf, 1, 2))) void plainLog(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    // Flushed so each message appears at once, even when stdout is buffered.
    std::fflush(stdout);
}

// Needs size >= 1. Zero-fills, then copies at most size - 1 bytes, so the result is always
// terminated.
void copyText(char *dst, size_t size, const std::string &s) {
    std::memset(dst, 0, size);
    std::memcpy(dst, s.data(), s.size() < size - 1 ? s.size() : size - 1);
}

std::string ipText(const sockaddr_in &a) {
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

// Receives one answer into node. The count; -1 when the receive failed
// (the transient errors are retried while *retries is below 3).
int receiveAnswer(int fd, PktNode *node, int *retries) {
    for (;;) {
        // Reset on each attempt, because recvfrom overwrites it.
        socklen_t len = sizeof node->from;
        ssize_t n = recvfrom(fd, node->data, PKT_MAX_DATAGRAM, MSG_DONTWAIT,
                             reinterpret_cast<sockaddr *>(&node->from), &len);
        if (n >= 0) {
            node->length = uint16_t(n);
            return int(n);
        }
        // EINTR, EAGAIN and ECONNREFUSED are retried, but the counter belongs to the caller and
        // spans the whole search. After three retries in total, any further such error returns -1
        // at once.
        if ((errno != EINTR && errno != EAGAIN && errno != ECONNREFUSED) || *retries >= 3) return -1;
        ++*retries;
    }
}

template <class Entry>
bool listed(const Entry *entries, int count, const std::string &ip) {
    for (int i = 0; i < count; ++i)
        if (ip == entries[i].ip) return true;
    return false;
}

// Returns true when the wait saw data.
bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, ms);
    // A timeout, a poll error or an event other than POLLIN gives false.
    return r > 0 && (p.revents & POLLIN);
}

int64_t elapsedMs(const timeval &start) { return WZ_TimeDiffMs(WZ_TimeNow(), start); }

// The common start of both searches: the arguments, then a socket on any
// port. The socket, or -5 / -18.
int openSearch(const void *entries, int maxEntries, int timeLimitMs) {
    if (!entries || maxEntries <= 0 || timeLimitMs > LAN_SEARCH_MAX_MS) return -5;
    int port = 0;
    // Port 0 asks for any free port.
    int fd = Udp_ScktOpen(&port);
    return fd < 0 ? -18 : fd;
}

void superDev_thread(Stack &st) {
    timeval start = WZ_TimeNow();
    for (;;) {
        int handle;
        {
            // The handle is read under the mutex because SuperNode_Close and P2P_SuperNode change
            // it from other threads.
            std::lock_guard<std::mutex> g(st.superNode.mutex);
            handle = st.superNode.handle;
        }
        // A de-initialising stack is about to free its slots.
        if (handle < 0 || !st.initialised.load()) {
            WZ_LOGA("superNode thread break!!!!!\n\n");
            break;
        }
        // Once the lifetime has passed, the status is set to -3 before every further step.
        if (elapsedMs(start) > kSuperNodeLifetimeMs) _SessionStatusSet(st, handle, -3);
        int r = _SessionStart(st, handle, nullptr);
        if (r <= 0) {
            WZ_LOGA("ret[%d] superNode thread break!!!!!here relay setup or session status unnormal\n\n", r);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Cleared on exit, so start_superDev_thread can join this thread and start a new one.
    st.superNode.threadRunning = false;
}

// Waits for a super-node thread that has ended or is ending (the caller
// made it end: no handle, or a stack no longer initialised).
void joinSuperThread(Stack &st) {
    // Serialises with start_superDev_thread, which also joins and assigns the thread object.
    std::lock_guard<std::mutex> g(st.superNode.threadLock);
    if (st.superNode.thread.joinable()) st.superNode.thread.join();
}

// A new super-node session for the stored ID (caller holds the super-node
// mutex); the handle or GetSession's negative result.
int newSuperSession(Stack &st) {
    // GetSession receives a pointer into this local copy of the server list.
    std::vector<sockaddr_in> servers = st.servers;
    return GetSession(st, kKindSuperDevice, 1, st.superNode.id.c_str(), 0, kSuperNodeSessionSec,
                      uint32_t(servers.size()), servers.empty() ? nullptr : servers.data());
}

// Closes a finished session or breaks one still connecting.
void closeOrBreak(Stack &st, int handle, int status, bool log) {
    // A status of 0 or below closes the session; a positive status breaks it with
    // kBreakSuperDevices. Only SuperNode_Close asks for the log line.
    if (status <= 0) {
        _SessionClose(st, handle);
        if (log) plainLog("colse SuperDev[handle=%d]!!\n", handle);
    } else {
        _SessionBreak(st, handle, kBreakSuperDevices, nullptr);
        if (log) plainLog("break SuperDev[handle=%d]!!\n", handle);
    }
}

}  // namespace

// ---- stand-alone LAN searches ------------------------------------------------

int P2P_NodesLanSearch(LanSearchEntry *entries, int maxEntries, int timeLimitMs) {
    WZ_LOGV("start ------search\n");
    int fd = openSearch(entries, maxEntries, timeLimitMs);
    if (fd < 0) return fd;
    Send_Pkt_LanSearch(fd);
    timeval start = WZ_TimeNow();
    int count = 0, retries = 0;
    PktNode node;
    // Each empty 100-ms wait re-sends LanSearch, so the broadcast repeats until the limit passes.
    while (elapsedMs(start) <= timeLimitMs) {
        if (!waitReadable(fd, 100)) {
            Send_Pkt_LanSearch(fd);
            continue;
        }
        node = PktNode{};
        if (receiveAnswer(fd, &node, &retries) < 0) continue;
        UidRecord uid;
        // Only answers that parse as a PunchPkt carrying a UID are listed.
        if (Pkt_Parse_Uid(node.data, node.length, PktType::PunchPkt, &uid) < 0) continue;
        std::string ip = ipText(node.from);
        // Once the array is full, the loop still runs to the time limit and ignores answers. Dedup
        // by IP text keeps the replies to repeated broadcasts from listing a device twice.
        if (count >= maxEntries || listed(entries, count, ip)) continue;
        LanSearchEntry &e = entries[count++];
        e = LanSearchEntry{};
        copyText(e.ip, sizeof e.ip, ip);
        UidRecord_ToText(uid, e.uid, sizeof e.uid);
    }
    close(fd);
    WZ_LOGV("end ------search\n");
    return count;
}

int P2P_NodesLanSearchExt(LanSearchExtEntry *entries, int maxEntries, int timeLimitMs) {
    WZ_LOGV("start ------search_ext\n");
    int fd = openSearch(entries, maxEntries, timeLimitMs);
    if (fd < 0) return fd;
    Send_Pkt_LanSearchExt(fd);
    Send_Pkt_LanSearch(fd);
    timeval start = WZ_TimeNow();
    // empty is never reset, so seven idle 300-ms waits in total, about 2.1 s of silence, end the
    // search.
    int count = 0, retries = 0, empty = 0;
    PktNode node;
    while (count < maxEntries) {
        if (!waitReadable(fd, 300)) {
            if (++empty >= LAN_SEARCH_EXT_EMPTY_WAITS) break;
            Send_Pkt_LanSearchExt(fd);
            Send_Pkt_LanSearch(fd);
            continue;
        }
        node = PktNode{};
        if (receiveAnswer(fd, &node, &retries) >= 0) {
            std::string ip = ipText(node.from);
            LanSearchExtAckBody ext;
            UidRecord uid;
            bool isExt = Pkt_Parse_LanSearchExtAck(node.data, node.length, &ext) == 0;
            // A LanSearchExt ack is tried first. A PunchPkt counts only otherwise and is listed
            // under the name "old_node".
            bool isPunch = !isExt && Pkt_Parse_Uid(node.data, node.length, PktType::PunchPkt, &uid) == 0;
            if ((isExt || isPunch) && !listed(entries, count, ip)) {
                LanSearchExtEntry &e = entries[count++];
                e = LanSearchExtEntry{};
                copyText(e.ip, sizeof e.ip, ip);
                UidRecord_ToText(isExt ? ext.uid : uid, e.uid, sizeof e.uid);
                copyText(e.name, sizeof e.name, isExt ? std::string(ext.nodeName) : std::string("old_node"));
            }
        }
        // The time limit is checked only after a wait that saw data; idle stretches end through
        // the empty count instead.
        if (elapsedMs(start) > timeLimitMs) break;
    }
    close(fd);
    WZ_LOGV("end ------search ext\n");
    return count;
}

// ---- super node ------------------------------------------------------------------

int P2P_SuperNode(Stack &st, int on, int) {
    if (!st.initialised.load()) {
        WZ_LOGA("--ERROR_PPPP_NOT_INITIALIZED!!!!!!!\n\n");
        return -1;
    }
    std::unique_lock<std::mutex> g(st.superNode.mutex);
    if (!on) {
        WZ_LOGV("p2p client comming and close supernode superID=%s,handle=%d\n\n", st.superNode.id.c_str(),
                st.superNode.handle);
        int handle = st.superNode.handle;
        if (handle >= 0) {
            int status = _SessionStatusGet(st, handle);
            WZ_LOGV("p2p client comming and close supernode status[%d] superID=%s,handle=%d\n\n", status,
                    st.superNode.id.c_str(), handle);
            // The mutex is released while the session is closed. After relocking, the handle is
            // cleared only if it is still the same one, since another thread may have stored a new
            // handle meanwhile.
            g.unlock();
            closeOrBreak(st, handle, status, false);
            g.lock();
            if (st.superNode.handle == handle) st.superNode.handle = -1;
        }
    }
    // Stored even when there was no session; the third argument is ignored.
    st.superNode.on = on ? 1 : 0;
    return 0;
}

int SuperNode_Open(Stack &st) {
    // Without a NetInfo store nat is -1, which fails the check below.
    int nat = st.netInfo ? NetInfoStore_GetNatType(st.netInfo.get()) : -1;
    plainLog("here to open supernode[%s][%4d] natType=%d\n", wzstacklog::baseName(__FILE__), __LINE__, nat);
    int handle;
    {
        std::lock_guard<std::mutex> g(st.superNode.mutex);
        // on is set to 1 even when the node does not qualify and 0 is returned.
        st.superNode.on = 1;
        // Only a node that is reachable from outside can relay: no NAT or an
        // IP-restricted cone.
        if (nat > 1 || nat < 0 || st.superNode.id.empty()) {
            plainLog("_g_superDev.mDid is NULL or NAT_Type[%d]!!!\n", nat);
            return 0;
        }
        const char *sid = st.superNode.id.c_str();
        handle = st.superNode.handle;
        if (handle < 0) {
            handle = newSuperSession(st);
            if (handle < 0) {
                plainLog("newStart SuperDev failed!!![%d]\n", handle);
                return handle;
            }
            st.superNode.handle = handle;
            plainLog("newStart SuperDev[handle=%d, SID=%s, bOnff=%d]!!\n", handle, sid, st.superNode.on);
        } else if (int status = _SessionStatusGet(st, handle); status >= 0) {
            plainLog("Existed SuperDev[handle=%d, SID=%s, bOnff=%d]!!\n", handle, sid, st.superNode.on);
        } else {
            plainLog("need-reStart SuperDev[handle=%d for ret=%d]!!\n", handle, status);
            _SessionClose(st, handle);
            SessionQueue_removeSession(st.sessionQueue.get(), handle);
            st.superNode.handle = -1;
            handle = newSuperSession(st);
            if (handle < 0) {
                plainLog("reStart SuperDev failed!!![%d]\n", handle);
                return handle;
            }
            st.superNode.handle = handle;
            plainLog("reStart SuperDev[handle=%d, SID=%s, bOnff=%d]!!\n", handle, sid, st.superNode.on);
        }
    }
    // Called outside the mutex. If a thread already runs, this returns 0, and the result is not
    // passed on either way.
    start_superDev_thread(st, handle);
    return handle;
}

int SuperNode_Close(Stack &st) {
    int old;
    {
        std::lock_guard<std::mutex> g(st.superNode.mutex);
        old = st.superNode.handle;
        // Unlike P2P_SuperNode, this closes the session while holding the mutex.
        if (old >= 0) closeOrBreak(st, old, _SessionStatusGet(st, old), true);
        st.superNode.on = 0;
        st.superNode.handle = -1;
    }
    // The thread sees the handle gone within one 10-ms turn.
    joinSuperThread(st);
    return old;
}

int SuperNode_Get(Stack &st, char *id, size_t idSize, uint8_t *on) {
    std::lock_guard<std::mutex> g(st.superNode.mutex);
    if (id && idSize > 0) copyText(id, idSize, st.superNode.id);
    if (on) *on = st.superNode.on;
    return st.superNode.handle;
}

void SuperNode_Set(Stack &st, const char *id, uint8_t on, int handle) {
    std::lock_guard<std::mutex> g(st.superNode.mutex);
    // Cut to WZ_UID_TEXT_MAX characters. A null id gives an empty string, which makes
    // SuperNode_Open return 0.
    st.superNode.id = id ? std::string(id).substr(0, WZ_UID_TEXT_MAX) : std::string();
    st.superNode.on = on;
    st.superNode.handle = handle;
}

int start_superDev_thread(Stack &st, int) {
    {
        std::lock_guard<std::mutex> g(st.superNode.threadLock);
        if (st.superNode.threadRunning) return 0;  // the running thread already steps the session
        if (st.superNode.thread.joinable()) st.superNode.thread.join();  // one that ended by itself
        // Set before the thread is created, so a second caller sees it running at once; it is
        // reset if creation throws.
        st.superNode.threadRunning = true;
        try {
            // st is captured by reference, so the Stack must outlive the thread; SuperNode_Close
            // joins it.
            st.superNode.thread = std::thread([&st] { superDev_thread(st); });
        } catch (const std::system_error &) {
            st.superNode.threadRunning = false;
            WZ_LOGA("superDev_thread failed!!\n\n");
            return -22;
        }
    }
    WZ_LOGA("superDev_thread sucessfully!!\n\n");
    return 0;
}
