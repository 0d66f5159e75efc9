/*
 * Holds one stack's process-wide state: the slot table that handles index into, the session queue,
 * the NetInfo store, and two worker threads. The response thread walks every slot every 10 ms for
 * heartbeats and acknowledgements, and it also runs down sessions that are lingering after detach.
 * The LAN thread reads search broadcasts and passes them to LanSearchDeal. destroyState stops the
 * threads before freeing slots, because they reach sessions through the table. It also keeps each
 * slot's generation, so handles from before a recreate stay stale.
 */
#include "p2pstack/Stack.h"

#include <chrono>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "p2pstack/Channel.h"
#include "p2pstack/Dispatch.h"
#include "p2pstack/LanRoles.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/Session.h"
#include "p2pstack/SlotAccess.h"
#include "p2pstack/StackLog.h"

WZ_STACK_LOG_FILE_SWITCH();

Stack &Stack::processDefault() {
    // A function-local static is built on first call, once, even when several threads call at the
    // same time.
    static Stack instance;
    return instance;
}

Stack::~Stack() { destroyState(); }

void Stack::setLimits(int sessions, int channelCount, int queue, const char *node) {
    // Values out of range fall back to defaults instead of being clamped: sessions 0 or 65 gives
    // 6, channels 17 gives 8, queue 2000 gives 128.
    maxSessions = (sessions >= 1 && sessions <= 64) ? sessions : 6;
    channels = (channelCount >= 1 && channelCount <= 16) ? channelCount : 8;
    queueSize = (queue >= 1 && queue <= 1024) ? queue : 128;
    payloadSize = kPayloadSize;
    // Names longer than 32 characters are cut to 32, and null uses the default name.
    nodeName = node ? std::string(node).substr(0, 32) : std::string("p2p_node");
}

int Stack::createState() {
    slotTable.clear();
    for (int i = 0; i < maxSessions; ++i) {
        slotTable.push_back(std::make_unique<StackSlot>());
        // Generations saved by the last destroyState carry over, so a handle from before the reset
        // does not match a new session in the same slot.
        if (size_t(i) < keptGenerations_.size()) slotTable.back()->generation = keptGenerations_[size_t(i)];
    }
    // One entry more than the number of sessions.
    sessionQueue = SessionQueue_New(maxSessions + 1);
    netInfo = NetInfoStore_New();
    if (!sessionQueue || !netInfo) {
        destroyState();
        return -22;
    }
    // Only the second flag is set, since a zero argument leaves its flag unchanged.
    NetInfoStore_SetFlags(netInfo.get(), 0, 1, 0);
    versionWord = kVersionWord;
    {
        std::lock_guard<std::mutex> g(superNode.mutex);
        superNode.on = 0;
        superNode.id.clear();
        superNode.handle = -1;
    }
    return 0;
}

void Stack::destroyState() {
    // The super-node thread steps its slot through the table: it must be
    // gone before the table is.
    if (!slotTable.empty()) SuperNode_Close(*this);
    {
        // A super-node thread that ended by itself is still to be joined.
        std::lock_guard<std::mutex> g(superNode.threadLock);
        if (superNode.thread.joinable()) superNode.thread.join();
    }
    // The LAN thread and the response thread are stopped before slots are freed, since both reach
    // sessions through the table.
    BCstListen_Stop();
    RespThread_Stop();
    // all = true ends every lingering session now, whatever it still had to send.
    lingerTick(0, true);
    if (keptGenerations_.size() < slotTable.size()) keptGenerations_.resize(slotTable.size());
    for (size_t i = 0; i < slotTable.size(); ++i) {
        StackSlot &slot = *slotTable[i];
        std::lock_guard<std::mutex> g(slot.mutex);
        Slot_FreeLocked(slot);
        // Slot_FreeLocked has already advanced the generation, and the advanced value is what
        // createState restores.
        keptGenerations_[i] = slot.generation;
    }
    slotTable.clear();
    if (sessionQueue) SessionQueue_Free(sessionQueue);
    if (netInfo) NetInfoStore_Free(netInfo);
    servers.clear();
}

void Stack::noteSessionEnded(uint16_t localPort, const sockaddr_in &peer) {
    // A zero address and port mean no peer was ever set. Nothing is recorded, so lookups cannot
    // match an empty address.
    if (peer.sin_addr.s_addr == 0 && peer.sin_port == 0) return;  // never had a peer
    std::lock_guard<std::mutex> g(endedLock_);
    // The list is bounded. When full, the oldest entry is dropped before the newest is added.
    if (ended_.size() >= kEndedSessionsMax) ended_.pop_front();
    ended_.push_back(EndedSession{localPort, peer, WZ_TimeNow()});
}

bool Stack::sessionEndedLately(uint16_t localPort, const sockaddr_in &peer, int withinMs) {
    timeval now = WZ_TimeNow();
    std::lock_guard<std::mutex> g(endedLock_);
    for (const EndedSession &e : ended_)
        if (e.localPort == localPort && CSession_SameAddr(e.peer, peer) && WZ_TimeDiffMs(now, e.endedAt) <= withinMs)
            return true;
    return false;
}

int Stack::attachSession(std::shared_ptr<CSession> session) {
    for (size_t i = 0; i < slotTable.size(); ++i) {
        std::lock_guard<std::mutex> g(slotTable[i]->mutex);
        // Slots are tried in index order, each under its own mutex, so the lowest free slot is
        // taken.
        if (slotTable[i]->used) continue;
        return Slot_FillLocked(*slotTable[i], int(i), std::move(session));
    }
    // -17 means every slot is in use.
    return -17;
}

int Stack::detachSession(int handle) { return Slot_Release(*this, handle); }

// ---- response thread ----------------------------------------------------------

namespace {

// The heartbeat step on every 31st tick and the pending acknowledgements of
// a connected session.
void respSession(CSession *s, int tick) {
    // Only connected sessions (status 0) get heartbeats and acknowledgements.
    if (CSession_Status_Get(s) != 0) return;
    // Ticks run from 0 to 30, so this runs once every 31 ticks, roughly every 310 ms plus the time
    // spent on the ticks.
    if (tick == 30) CSession_Maintain(s, 1);
    // Taken before the flush: a number noted during it sets it again.
    if (!s->acksPending.exchange(false, std::memory_order_acq_rel)) return;
    for (uint32_t ch = 0; ch < s->channelCount; ++ch) CSession_DrwAck_Flush(s, DRW_MARKER, ch);
}

}  // namespace

void Stack::respTick(int tick) {
    for (auto &slot : slotTable) {
        std::lock_guard<std::mutex> g(slot->mutex);
        if (CSession *s = Slot_AnySessionLocked(*slot)) respSession(s, tick);
    }
    lingerTick(tick, false);
}

void Stack::lingerSession(std::shared_ptr<CSession> session) {
    // Its handle is gone: readers waiting on it stop now.
    for (const auto &q : session->recvQueues) PktQueue_wakeReaders(q.get(), true);
    CSession_TellReader(session.get());
    std::lock_guard<std::mutex> g(lingerLock_);
    lingering_.push_back(
        Lingering{std::move(session), std::chrono::steady_clock::now() + std::chrono::milliseconds(kLingerMs)});
}

void Stack::lingerTick(int tick, bool all) {
    std::vector<std::shared_ptr<CSession>> over;
    {
        std::lock_guard<std::mutex> g(lingerLock_);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = lingering_.begin(); it != lingering_.end();) {
            CSession *s = it->session.get();
            respSession(s, tick);
            // A lingering session ends when it is told to, once it has left the connected state,
            // once it has nothing pending to send, or once kLingerMs has passed.
            if (all || CSession_Status_Get(s) != 0 || !CSession_SendPending(s) || now >= it->until) {
                over.push_back(std::move(it->session));
                it = lingering_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock: a connected session sends its Close here.
    for (auto &s : over) CSession_Free(s);
}

void Stack::respLoop() {
    // respLock_ is held for the thread's whole life.
    std::lock_guard<std::mutex> life(respLock_);
    int tick = 0;
    while (respRun_.load()) {
        respTick(tick);
        // Wraps after 30, so tick values run 0 to 30.
        tick = tick == 30 ? 0 : tick + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int Stack::RespThread_Start() {
    // exchange makes a second start while one is running a no-op returning 0.
    if (respRun_.exchange(true)) return 0;
    try {
        respThread_ = std::thread([this] { respLoop(); });
    } catch (const std::system_error &) {
        // The flag is cleared so a later start can try again.
        respRun_ = false;
        WZ_LOGA("RespThread_Start failed!!\n");
        return -22;
    }
    return 0;
}

void Stack::RespThread_Stop() {
    respRun_ = false;
    if (respThread_.joinable()) respThread_.join();
}

// ---- LAN listener ----------------------------------------------------------------

int Stack::BroadcastListen() {
    // 0 when a listening socket already exists.
    if (bcastSocket.load() >= 0) return 0;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        WZ_LOGV("failed broadcast listening[%d]\n", fd);
        return -18;
    }
    // Several device stacks on one host (simulated cameras) all hear the
    // broadcasts, as separate devices on a LAN would.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a = SockAddr_Make(INADDR_ANY, LAN_SEARCH_PORT);
    // The configured bind address replaces the wildcard, so the listener can be limited to one
    // local interface.
    a.sin_addr.s_addr = bindAddress.load();
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        WZ_LOGV("failed broadcast listening[%d]\n", fd);
        close(fd);
        return -18;
    }
    int expected = -1;
    // Two calls at once can both create sockets. compare_exchange keeps the first one stored and
    // closes the other.
    if (!bcastSocket.compare_exchange_strong(expected, fd)) close(fd);  // another listen won
    WZ_LOGV("ok broadcast listening[%d]\n", bcastSocket.load());
    return 0;
}

void Stack::bcstLoop() {
    std::lock_guard<std::mutex> life(bcstLock_);
    while (bcstRun_.load()) {
        int fd = bcastSocket.load();
        // Before BroadcastListen or after stop there is no socket, so the loop polls for one every
        // 100 ms.
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, 2000);
        // A poll error, or events other than input such as those after shutdown, pause the loop
        // for 10 ms and re-check the run flag.
        if (r < 0 || (r > 0 && !(p.revents & POLLIN))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // A time-out, or a stop during the wait, reads nothing.
        if (r == 0 || !bcstRun_.load()) continue;
        PktNode *node = PktNode_New();
        if (!node) continue;
        socklen_t len = sizeof node->from;
        ssize_t n = recvfrom(fd, node->data, PKT_MAX_DATAGRAM, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&node->from),
                             &len);
        // Datagrams shorter than 4 bytes are dropped unread by LanSearchDeal.
        if (n >= 4) {
            node->length = uint16_t(n);
            LanSearchDeal(*this, node);
        }
        // The node is freed here after LanSearchDeal returns.
        PktNode_Free(node);
    }
    WZ_LOGV("_g_recvLoop for quit!!\n");
}

int Stack::BCstListen_Start() {
    if (bcstRun_.exchange(true)) return 0;
    try {
        bcstThread_ = std::thread([this] { bcstLoop(); });
    } catch (const std::system_error &e) {
        bcstRun_ = false;
        WZ_LOGA("BCstListen_Start failed!![%s,%d]\n\n", strerror(e.code().value()), e.code().value());
        return -22;
    }
    return 0;
}

void Stack::BCstListen_Stop() {
    bcstRun_ = false;
    // Taking the socket out first means the loop sees no socket on its next pass, and a concurrent
    // BroadcastListen may install a new one.
    int fd = bcastSocket.exchange(-1);
    if (fd >= 0) shutdown(fd, SHUT_RD);  // ends the 2-s wait at once
    if (bcstThread_.joinable()) bcstThread_.join();
    // The close comes after the join, so the loop cannot read from a descriptor number the system
    // has already handed out again.
    if (fd >= 0) close(fd);
}
