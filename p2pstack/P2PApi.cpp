/*
 * Public P2P_ and PPPP_ entry points over a Stack, whose sessions live in a table of StackSlot
 * entries, each guarded by its own mutex. A handle is built from a slot index and that slot's
 * generation. Every call looks its session up again through Slot_SessionLocked under the slot's
 * lock, and the code relies on that lookup to refuse a handle whose slot now holds a newer
 * session. P2P_Init must succeed first: most calls return -1 while initialised is false, and
 * P2P_DeInit clears it before teardown. PPPP_ calls add fixed timeouts and limits to the P2P_
 * ones, and each overload without a Stack acts on Stack::processDefault().
 */
#include "p2pstack/P2PApi.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/Channel.h"
#include "p2pstack/Dispatch.h"
#include "p2pstack/LanRoles.h"
#include "p2pstack/NatDetect.h"
#include "p2pstack/ServerString.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/SlotAccess.h"
#include "p2pstack/StackLog.h"
#include "p2pstack/Utils.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits, outside the slot's lock, on the channel's receive queue of the
// handle's session: 1 when in-order bytes are held, 0 when the time came or a
// stop was asked (the session's end, or `stop` set), -11 when the handle names
// no session and -14 for a channel without a queue. The session and the queue are held
// for the wait, so a close during it frees neither under it.
int waitReadable(Stack &st, int handle, uint32_t channel, std::chrono::steady_clock::time_point until,
                 const std::atomic<uint8_t> *stop, int minBytes = 1, int blockHeader = 0,
                 const std::function<int64_t(const uint8_t *header)> *blockSize = nullptr) {
    // Only the shared pointers are taken under the slot's lock; the wait runs without it, so
    // writes, reads and closes on the same slot are not held up by a sleeping reader.
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) return -11;
    CSessionPtr s;
    std::shared_ptr<PktQueue> q;
    {
        std::lock_guard<std::mutex> g(slot->mutex);
        if (!Slot_SessionLocked(*slot, handle)) return -11;
        s = slot->session;
        if (channel >= s->recvQueues.size() || !s->recvQueues[channel]) return -14;
        q = s->recvQueues[channel];
    }
    // The predicate ends the wait once the session status leaves 0 or the caller's stop flag is
    // set; either ending gives 0, like a timeout.
    return PktQueue_waitReadable(
               q.get(), until,
               [&] { return CSession_Status_Get(s.get()) != 0 || (stop && stop->load(std::memory_order_relaxed)); },
               minBytes, blockHeader, blockSize)
               ? 1
               : 0;
}

}  // namespace

// ---- slot helpers -----------------------------------------------------------------

int Slot_HandleAt(Stack &st, int index) {
    // -1 for an index out of range or a free slot; the whole-table loops in P2P_DeInit,
    // P2P_BreakAll and P2P_Check pass that -1 on as the handle.
    if (index < 0 || index >= int(st.slotTable.size())) return -1;
    StackSlot &slot = *st.slotTable[size_t(index)];
    std::lock_guard<std::mutex> g(slot.mutex);
    return slot.used ? Handle_Make(index, slot.generation) : -1;
}

CSession *Slot_Owner(Stack &st, int handle) {
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) return nullptr;
    std::lock_guard<std::mutex> g(slot->mutex);
    // The pointer is returned after the lock is dropped; P2P_Close uses it only to test that the
    // handle still names a session.
    return Slot_SessionLocked(*slot, handle);
}

// Caller holds slot.mutex. The handle is built from the slot's generation as it stands at this
// moment.
int Slot_FillLocked(StackSlot &slot, int index, std::shared_ptr<CSession> session) {
    slot.session = std::move(session);
    slot.used = true;
    return Handle_Make(index, slot.generation);
}

int Slot_Release(Stack &st, int handle) {
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) return -11;
    std::lock_guard<std::mutex> g(slot->mutex);
    // A handle that no longer names this slot's session gets -11 and frees nothing.
    if (!Slot_SessionLocked(*slot, handle)) return -11;
    Slot_FreeLocked(*slot);
    return 0;
}

// ---- initialisation -----------------------------------------------------------------

int P2P_GetAPIVersion() { return int(P2P_API_VERSION); }

// The unnamed int, where PPPP_Initialize passes payloadSize, is not read here.
int P2P_Init(Stack &st, const char *serverString, int maxSessions, int channels, int queueSize, int,
             const char *nodeName) {
    std::lock_guard<std::mutex> life(st.lifeLock);
    // A second P2P_Init while running gets -2; lifeLock keeps Init and DeInit from overlapping.
    if (st.initialised.load()) return -2;
    // Limits are set before the server string is checked, so they change even when parsing fails
    // below.
    st.setLimits(maxSessions, channels, queueSize, nodeName);

    WZ_CodeTableInit();
    sockaddr_in parsed[SERVER_MAX]{};
    UidCheckTable table{};
    // A negative parse result is returned as-is; nothing has been created yet, so there is nothing
    // to undo.
    int n = WZ_ParseServerString(serverString, parsed, &table);
    if (n < 0) {
        WZ_LOGV("server string invalid!!![%d]\n\n", n);
        return n;
    }
    std::vector<sockaddr_in> servers;
    for (int i = 0; i < n && i < SERVER_MAX; ++i) {
        if (parsed[i].sin_addr.s_addr == 0) continue;  // a host that did not resolve
        servers.push_back(parsed[i]);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &parsed[i].sin_addr, text, sizeof text);
        WZ_LOGV("server [%s:%d]\n\n", text, ntohs(parsed[i].sin_port));
    }
    if (servers.empty()) {
        WZ_LOGV("no serverip parsed[%d],please check server string!!!\n\n", n);
        return -5;
    }
    // From here on, each failure must undo createState. The server list and uid table are filled
    // before the listener and response thread start.
    if (int r = st.createState(); r < 0) return r;
    st.servers = servers;
    st.uidCheck = table;
    if (int r = st.BCstListen_Start(); r < 0) {
        st.destroyState();
        return r;
    }
    if (st.RespThread_Start() < 0) {
        st.destroyState();
        return -22;
    }
    // Set last, so calls that test initialised see the stack only after both threads have started.
    st.initialised = true;
    return 0;
}

int P2P_DeInit(Stack &st) {
    std::lock_guard<std::mutex> life(st.lifeLock);
    // exchange makes a second or concurrent DeInit return -1, and new API calls fail their
    // initialised test before teardown begins.
    if (!st.initialised.exchange(false)) return -1;
    // The listener and response threads are stopped before any session is closed.
    st.BCstListen_Stop();
    st.RespThread_Stop();
    for (int i = 0; i < int(st.slotTable.size()); ++i) {
        // Each slot gets a break and then a close; a free slot yields -1 as the handle.
        const int h = Slot_HandleAt(st, i);
        _SessionBreak(st, h, kBreakAny, nullptr);
        _SessionClose(st, h);
    }
    st.destroyState();
    st.uidCheck = UidCheckTable{};
    {
        std::lock_guard<std::mutex> g(st.superNode.mutex);
        st.superNode.on = 0;
        st.superNode.id.clear();
        st.superNode.handle = -1;
    }
    return 0;
}

// ---- slot operations -------------------------------------------------------------

int _SessionCreate(Stack &st, int index, uint8_t kind, uint8_t lanSearch, const char *uid, uint16_t localPort,
                   int timeoutSec, uint32_t svrNmb, const sockaddr_in *servers, int *handle) {
    if (index < 0 || index >= int(st.slotTable.size())) return -11;
    StackSlot &slot = *st.slotTable[size_t(index)];
    std::lock_guard<std::mutex> g(slot.mutex);
    // 99 tells GetSession the slot is taken, so it moves on to the next slot.
    if (slot.used) return 99;
    int result = 0;
    CSessionPtr s = CSession_Get(&st, kind, lanSearch, uid, localPort, timeoutSec, svrNmb, servers, st.netInfo.get(),
                                 uint32_t(st.channels), uint32_t(st.queueSize), st.payloadSize, &result);
    // A negative code from CSession_Get is passed on; a null session without one becomes -22.
    if (!s) return result < 0 ? result : -22;
    const int h = Slot_FillLocked(slot, index, std::move(s));
    if (handle) *handle = h;
    return 0;
}

// Tries the slots in index order and returns the first handle created, waiting 10 ms after each
// failed slot. Only the last slot's result is kept. With four slots all in use, every try gives 99
// and the result is -17. If the last try instead failed with another code, that code is returned.
int GetSession(Stack &st, uint8_t kind, uint8_t lanSearch, const char *uid, uint16_t localPort, int timeoutSec,
               uint32_t svrNmb, const sockaddr_in *servers) {
    if (!uid) {
        WZ_LOGV("invalid id is NULL\n");
        return -4;
    }
    std::string norm = WZ_UidNormalize(uid);
    // The normalised uid must be 1 to WZ_UID_TEXT_MAX characters long.
    if (norm.empty() || int(norm.size()) > WZ_UID_TEXT_MAX) {
        WZ_LOGV("invalid id [%s]\n", uid);
        return -4;
    }
    int last = -17;
    for (int i = 0; i < int(st.slotTable.size()); ++i) {
        int handle = -1;
        last = _SessionCreate(st, i, kind, lanSearch, norm.c_str(), localPort, timeoutSec, svrNmb, servers, &handle);
        if (last == 0) return handle;
        sleepMs(10);
    }
    if (last == 99) {
        WZ_LOGV("now max-session reached!!!\n");
        return -17;
    }
    return last;
}

int _SessionCheck(Stack &st, int handle, SessionInfo *info) {
    return Slot_WithSession(st, handle, [&](CSession *s) { return CSession_SessionInfo_Get(s, info); });
}

int _SessionStatusGet(Stack &st, int handle) {
    return Slot_WithSession(st, handle, [](CSession *s) { return CSession_Status_Get(s); });
}

int _SessionStatusSet(Stack &st, int handle, int status) {
    return Slot_WithSession(st, handle, [&](CSession *s) { return CSession_Status_Set(s, status); });
}

int _SessionBreak(Stack &st, int handle, int breakType, const char *uid) {
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) {
        WZ_LOGV("invalid handle[%d]\n", handle);
        return -11;
    }
    std::lock_guard<std::mutex> g(slot->mutex);
    CSession *s = Slot_SessionLocked(*slot, handle);
    if (!s) {
        WZ_LOGV("session[%d] not used\n", handle);
        return -11;
    }
    // Only sessions with a status above 0 are broken; a status of 0 or below is left alone and
    // still reported as 0.
    if (CSession_Status_Get(s) <= 0) return 0;
    uint8_t kind = s->bCorD;
    bool applies = breakType == kBreakAny ||
                   (breakType == kBreakClients && (kind == kKindClient || kind == kKindClientLan)) ||
                   (breakType == kBreakDevices && kind == kKindDevice) ||
                   (breakType == kBreakSuperDevices && kind == kKindSuperDevice);
    if (!applies) return 0;
    // -16 is set before the uid test, so a super-device session whose uid does not match is still
    // marked.
    if (breakType == kBreakSuperDevices) CSession_Status_Set(s, -16);
    if (uid) {
        std::string given = WZ_UidNormalize(uid);
        std::string own = UidRecord_ToString(s->uid);
        // The session's own uid must occur somewhere in the given text: own "AB-1" matches given
        // "AB-1" or "XAB-1". No match leaves the slot in use.
        if (given.empty() || given.find(own) == std::string::npos) return 0;
    }
    Slot_FreeLocked(*slot);
    return 0;
}

int _SessionWrite(Stack &st, int handle, uint32_t channel, const uint8_t *data, int length) {
    return Slot_WithSession(st, handle, [&](CSession *s) {
        int status = CSession_Status_Get(s);
        // Writes only while status is 0; any other status, positive ones included, is returned
        // unchanged.
        if (status != 0) return status;
        int r = CSession_DataWrite(s, channel, data, length);
        // Any write failure becomes -30; otherwise r bytes were taken, possibly fewer than length.
        return r < 0 ? -30 : r;
    });
}

int _SessionRead(Stack &st, int handle, uint32_t channel, uint8_t *buf, int wanted) {
    return Slot_WithSession(st, handle, [&](CSession *s) {
        int status = CSession_Status_Get(s);
        // A positive status is returned without reading.
        if (status > 0) return status;
        int r = CSession_DataRead(s, channel, buf, wanted);
        // Data that arrived in order before the peer closed is still read;
        // the close is reported once it is all read.
        if (status < 0 && r <= 0) r = status;
        if (r < 0) WZ_LOGV("2 ret=%d, DataSizeToRead=%d\n", r, wanted);
        return r;
    });
}

int _SessionClose(Stack &st, int handle) {
    WZ_LOGV("start close [%d]\n", handle);
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) return 0;
    int closed = 0;
    {
        std::lock_guard<std::mutex> g(slot->mutex);
        CSession *s = Slot_SessionLocked(*slot, handle);
        // A handle that names no session is treated as status 1, so nothing is freed.
        const int status = s ? CSession_Status_Get(s) : 1;
        if (status <= 0) {
            // What the caller wrote before the close reaches the peer first.
            if (status == 0 && CSession_SendPending(s)) st.lingerSession(std::move(slot->session));
            Slot_FreeLocked(*slot);
            closed = 1;
        }
    }
    WZ_LOGV("end close [%d]but tag[%d]\n", handle, closed);
    // Always 0, whether or not the slot was freed; closed reaches only the log.
    return 0;
}

// ---- API over the slots ------------------------------------------------------------

int P2P_BreakAll(Stack &st, int breakType, const char *uid) {
    if (!st.initialised.load()) return -1;
    int n = 0;
    for (int i = 0; i < int(st.slotTable.size()); ++i)
        if (_SessionBreak(st, Slot_HandleAt(st, i), breakType, uid) >= 0) ++n;
    return n;
}

int P2P_Write(Stack &st, int handle, uint32_t channel, const uint8_t *data, int length, int budgetMs) {
    if (!st.initialised.load()) return -1;
    if (!Stack_SlotAt(st, handle)) return -11;
    if (!data || length < 0) return -5;
    int r = _SessionWrite(st, handle, channel, data, length);
    if (r < 0) return r;
    int total = r;
    int retries = 0;
    while (total < length) {
        // After the first write, budgetMs / 100 retries are allowed, 100 ms apart: a budget of
        // 1000 gives 10 retries, about 1 s. Below 100 there are none, so a partial first write
        // ends at once with -3. The bytes already accepted are not reported in that case.
        if (++retries > budgetMs / 100) return -3;
        sleepMs(100);
        r = _SessionWrite(st, handle, channel, data + total, length - total);
        if (r < 0) return r;
        total += r;
    }
    return total;
}

int P2P_Read(Stack &st, int handle, uint32_t channel, uint8_t *buffer, int *length, int timeoutMs) {
    if (!length) return -5;
    // *length is zeroed before any check, so every early return reports 0 bytes.
    int wanted = *length;
    *length = 0;
    if (!st.initialised.load()) return -1;
    if (!Stack_SlotAt(st, handle)) return -11;
    if (!buffer || wanted < 0) return -5;
    int total = 0;
    int result;
    // A negative timeout counts as 0. Time is tested only after a read, so even then one read
    // happens before -3.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        int r = _SessionRead(st, handle, channel, buffer + total, wanted - total);
        // A negative status, returned once the in-order data is drained, ends the loop; the bytes
        // read so far still go out through *length.
        if (r < 0) {
            result = r;
            break;
        }
        total += r;
        if (total >= wanted) {
            result = 0;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            result = -3;
            break;
        }
        // Asleep until the next in-order bytes, the session's end or the time-out.
        waitReadable(st, handle, channel, until, nullptr, wanted - total);
    }
    *length = total;
    return result;
}

int P2P_ReadWait(Stack &st, int handle, uint32_t channel, int timeoutMs, const std::atomic<uint8_t> *stop,
                 int blockHeader, const std::function<int64_t(const uint8_t *header)> *blockSize) {
    if (!st.initialised.load()) return -1;
    // waitReadable's 1, 0, -11 or -14 is returned unchanged; blockHeader and blockSize go to the
    // queue's wait as given.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    return waitReadable(st, handle, channel, until, stop, 1, blockHeader, blockSize);
}

void P2P_ReadWake(Stack &st, int handle) {
    if (!st.initialised.load()) return;
    Slot_WithSession(st, handle, [](CSession *s) {
        // Wakes the waiters on every channel queue so they re-run their stop test, for example a
        // P2P_ReadWait whose stop flag was just set.
        for (const auto &q : s->recvQueues) PktQueue_wakeReaders(q.get());
        return 0;
    });
}

int P2P_SetReadNotify(Stack &st, int handle, uint32_t channelMask, std::function<void()> notify) {
    if (!st.initialised.load()) return -1;
    return Slot_WithSession(st, handle, [&](CSession *s) {
        std::lock_guard<std::mutex> g(s->readNotifyLock);
        // A zero mask or an empty function clears both, so no notify is kept under mask 0.
        const bool on = channelMask != 0 && notify;
        s->readNotify = on ? std::move(notify) : std::function<void()>{};
        s->readNotifyMask.store(on ? channelMask : 0);
        return 0;
    });
}

int P2P_ChannelBufferCheck(Stack &st, int handle, uint32_t channel, uint32_t *writePending, uint32_t *readable) {
    if (!st.initialised.load()) return -1;
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) return -11;
    std::lock_guard<std::mutex> g(slot->mutex);
    // A handle whose session was closed reads as a bad handle, never as an
    // empty channel: the slot may hold another camera's session by now.
    CSession *s = Slot_SessionLocked(*slot, handle);
    if (!s) return -11;
    // A session still at a positive status also reads as a bad handle; a negative status is
    // returned as-is.
    int status = CSession_Status_Get(s);
    if (status > 0) {
        WZ_LOGV("session[%d]\n", handle);
        return -11;
    }
    if (status < 0) return status;
    uint32_t w = 0, r = 0;
    int rc = CSession_BufferCheck(s, channel, &w, &r);
    if (rc < 0) return rc;
    // Both outputs are optional.
    if (writePending) *writePending = w;
    if (readable) *readable = r;
    return 0;
}

int P2P_ChannelStatusCheck(Stack &st, int handle, uint32_t channel, ChannelStat *sendStat, ChannelStat *recvStat) {
    if (!st.initialised.load()) return -1;
    return Slot_WithSession(st, handle, [&](CSession *s) {
        // -5 unless at least one output is given.
        if (!sendStat && !recvStat) return -5;
        ChannelStat rs{}, ss{};
        // A channel in range fills one pair and returns that call's result. Any other value fills
        // sendStat[ch] and recvStat[ch] for every channel and returns the channel count, so those
        // arrays must hold channelCount entries. CSession_ChannelStatus_Get takes the receive
        // record before the send record.
        if (channel < s->channelCount) {
            int r = CSession_ChannelStatus_Get(s, channel, &rs, &ss);
            if (sendStat) *sendStat = ss;
            if (recvStat) *recvStat = rs;
            return r;
        }
        for (uint32_t ch = 0; ch < s->channelCount; ++ch) {
            CSession_ChannelStatus_Get(s, ch, &rs, &ss);
            if (sendStat) sendStat[ch] = ss;
            if (recvStat) recvStat[ch] = rs;
        }
        return int(s->channelCount);
    });
}

int P2P_Close(Stack &st, int handle) {
    if (!st.initialised.load()) return -1;
    // A second close of a handle must not reach the slot's next session.
    if (!Slot_Owner(st, handle)) return -11;
    _SessionClose(st, handle);
    // The session queue entry is removed even when _SessionClose left the slot in use because the
    // status was positive.
    SessionQueue_removeSession(st.sessionQueue.get(), handle);
    return 0;
}

namespace {

// Fills one record; the session status, -11 when the handle names no session.
int checkOne(Stack &st, int handle, P2PStatusRecord *rec) {
    return Slot_WithSession(st, handle, [&](CSession *s) {
        // At most P2P_CHANNELS_MAX channels fit the record's arrays. The count is written even
        // when the status below is non-zero, but the channel stats are filled only at status 0.
        uint32_t channels = s->channelCount < P2P_CHANNELS_MAX ? s->channelCount : P2P_CHANNELS_MAX;
        rec->channelCount = uint16_t(channels);
        int status = CSession_SessionInfo_Get(s, &rec->info);
        if (status != 0) return status;
        for (uint32_t ch = 0; ch < channels; ++ch)
            CSession_ChannelStatus_Get(s, ch, &rec->recvStat[ch], &rec->sendStat[ch]);
        return 0;
    });
}

}  // namespace

int P2P_Check(Stack &st, int handle, P2PStatusRecord *records) {
    if (!st.initialised.load()) return -1;
    if (!records) return -5;
    if (handle == P2P_CHECK_ALL) {
        // records is indexed by slot, so it must hold slotTable.size() entries. Each slot's own
        // result is dropped, and the slot count is returned.
        for (int i = 0; i < int(st.slotTable.size()); ++i) {
            checkOne(st, Slot_HandleAt(st, i), &records[i]);
            sleepMs(10);
        }
        return int(st.slotTable.size());
    }
    return checkOne(st, handle, records);
}

void P2P_ConnectCancel(P2PConnectControl *ctl) {
    if (ctl) ctl->cancel = true;
}

int P2P_SetBindAddress(Stack &st, const char *ipText) {
    in_addr a{};
    // An empty string stores 0, any address. A null string, or text refused by WZ_ChkIPLegal or
    // inet_pton, gives -5 and keeps the previous value.
    if (ipText && *ipText == '\0') {
        a.s_addr = 0;
    } else if (!ipText || WZ_ChkIPLegal(ipText) != 0 || inet_pton(AF_INET, ipText, &a) != 1) {
        return -5;
    }
    st.bindAddress = a.s_addr;
    return 0;
}

// ---- PPPP entry points ---------------------------------------------------------------

int PPPP_GetAPIVersion() { return P2P_GetAPIVersion(); }

int PPPP_Initialize(Stack &st, const char *serverString, int maxSessions, int channels, int queueSize,
                    int payloadSize, const char *nodeName) {
    return P2P_Init(st, serverString, maxSessions, channels, queueSize, payloadSize, nodeName);
}
int PPPP_DeInitialize(Stack &st) { return P2P_DeInit(st); }
// PPPP_ connects use fixed timeouts: 20 s here and for ByServer and LP, 10 s for LAN and by-IP.
int PPPP_Connect(Stack &st, const char *uid, int lanSearch, int port) {
    return P2P_Connect(st, uid, lanSearch, port, 20);
}
int PPPP_ConnectByServer(Stack &st, const char *uid, int lanSearch, int port, const char *serverString) {
    return P2P_ConnectByServer(st, uid, lanSearch, port, serverString, 20);
}
int PPPP_Connect_Break(Stack &st) {
    // Any non-negative count becomes 0.
    int r = P2P_BreakAll(st, kBreakClients, nullptr);
    return r < 0 ? r : 0;
}
int PPPP_Connect_BreakHandle(Stack &st, int handle) {
    if (!st.initialised.load()) return -1;
    return _SessionBreak(st, handle, kBreakClients, nullptr);
}
int PPPP_Check(Stack &st, int handle, SessionInfo *info) {
    // For P2P_CHECK_ALL, one record per slot plus one is allocated, and info receives slot 0's
    // record.
    std::vector<P2PStatusRecord> recs(handle == P2P_CHECK_ALL ? st.slotTable.size() + 1 : 1);
    int r = P2P_Check(st, handle, recs.data());
    if (r >= 0 && info) *info = recs[0].info;
    return r;
}
int PPPP_ForceClose(Stack &st, int handle) { return P2P_Close(st, handle); }
int PPPP_Write(Stack &st, int handle, uint8_t channel, const uint8_t *data, int length) {
    int r = P2P_Write(st, handle, channel, data, length, 1000);
    // A write only partly taken within the 1000 ms budget gives -15 instead of a byte count.
    return (r >= 0 && r != length) ? -15 : r;
}
int PPPP_Read(Stack &st, int handle, uint8_t channel, uint8_t *buffer, int *length, int timeoutMs) {
    return P2P_Read(st, handle, channel, buffer, length, timeoutMs);
}
int PPPP_Check_Buffer(Stack &st, int handle, uint8_t channel, uint32_t *writePending, uint32_t *readable) {
    return P2P_ChannelBufferCheck(st, handle, channel, writePending, readable);
}

int PPPP_NetworkDetect(Stack &st, NetInfo *info, int timeoutMs) { return P2P_NetDetect(st, info, timeoutMs); }
int PPPP_SuperNode(Stack &st, int on) { return P2P_SuperNode(st, on, 0); }
int PPPP_InitializeNewAPI(Stack &st, const char *serverString) {
    // Only a server string containing '-' is accepted; the limits are fixed and the node name is
    // "newAPI".
    if (!serverString || !std::strchr(serverString, '-')) return -5;
    return P2P_Init(st, serverString, 32, 8, 128, 1024, "newAPI");
}
int PPPP_Listen(Stack &st, const char *uid, int timeoutSec, int lanSearch) {
    return P2P_Listen(st, uid, timeoutSec, 0, lanSearch);
}
int PPPP_Listen_Break(Stack &st) {
    int r = P2P_BreakAll(st, kBreakDevices, nullptr);
    return r < 0 ? r : 0;
}
int PPPP_Connect_BreakUid(Stack &st, const char *uid) {
    int r = P2P_BreakAll(st, kBreakAny, uid);
    return r < 0 ? r : 0;
}
int PPPP_ConnectLan(Stack &st, const char *uid, int lanSearch, int port) {
    return P2P_ConnectLan(st, uid, lanSearch, port, 10);
}
int PPPP_ConnectByIP(Stack &st, const char *ipText, const char *uid) { return P2P_ConnectByIP(st, ipText, uid, 10); }
int PPPP_ConnectLP(Stack &st, const char *uid, int lanSearch, int port, const char *serverString, int wakeCount,
                   const sockaddr_in *wakeServers) {
    return P2P_ConnectLP(st, uid, lanSearch, port, serverString, 20, wakeCount, wakeServers);
}
int PPPP_Close(Stack &st, int handle) { return P2P_Close(st, handle); }
int PPPP_FindSession(Stack &st, int socket, const sockaddr_in &peer) {
    if (!st.initialised.load()) return -1;
    return SessionQueue_findAddr(st.sessionQueue.get(), socket, peer);
}

// Each overload below without a Stack acts on the process-wide default stack; the #undef keeps the
// macro local to this file.
#define WZ_DEFAULT Stack::processDefault()
int PPPP_NetworkDetect(NetInfo *info, int timeoutMs) { return PPPP_NetworkDetect(WZ_DEFAULT, info, timeoutMs); }
int PPPP_SuperNode(int on) { return PPPP_SuperNode(WZ_DEFAULT, on); }
int PPPP_InitializeNewAPI(const char *serverString) { return PPPP_InitializeNewAPI(WZ_DEFAULT, serverString); }
int PPPP_Listen(const char *uid, int timeoutSec, int lanSearch) {
    return PPPP_Listen(WZ_DEFAULT, uid, timeoutSec, lanSearch);
}
int PPPP_Listen_Break() { return PPPP_Listen_Break(WZ_DEFAULT); }
int PPPP_Connect_BreakUid(const char *uid) { return PPPP_Connect_BreakUid(WZ_DEFAULT, uid); }
int PPPP_ConnectLan(const char *uid, int lanSearch, int port) {
    return PPPP_ConnectLan(WZ_DEFAULT, uid, lanSearch, port);
}
int PPPP_ConnectByIP(const char *ipText, const char *uid) { return PPPP_ConnectByIP(WZ_DEFAULT, ipText, uid); }
int PPPP_ConnectLP(const char *uid, int lanSearch, int port, const char *serverString, int wakeCount,
                   const sockaddr_in *wakeServers) {
    return PPPP_ConnectLP(WZ_DEFAULT, uid, lanSearch, port, serverString, wakeCount, wakeServers);
}
int PPPP_Close(int handle) { return PPPP_Close(WZ_DEFAULT, handle); }
int PPPP_FindSession(int socket, const sockaddr_in &peer) { return PPPP_FindSession(WZ_DEFAULT, socket, peer); }
int PPPP_LanSearch(LanSearchEntry *entries, int maxEntries, int timeLimitMs) {
    // LAN search takes no Stack and is passed straight through.
    return P2P_NodesLanSearch(entries, maxEntries, timeLimitMs);
}
int PPPP_LanSearchExt(LanSearchExtEntry *entries, int maxEntries, int timeLimitMs) {
    return P2P_NodesLanSearchExt(entries, maxEntries, timeLimitMs);
}
// Both do nothing and always return 0.
int PPPP_ReservedA() { return 0; }
int PPPP_ReservedB() { return 0; }

int P2P_Init(const char *serverString, int maxSessions, int channels, int queueSize, int payloadSize,
             const char *nodeName) {
    return P2P_Init(WZ_DEFAULT, serverString, maxSessions, channels, queueSize, payloadSize, nodeName);
}
int P2P_DeInit() { return P2P_DeInit(WZ_DEFAULT); }
int P2P_BreakAll(int breakType, const char *uid) { return P2P_BreakAll(WZ_DEFAULT, breakType, uid); }
int P2P_Write(int handle, uint32_t channel, const uint8_t *data, int length, int budgetMs) {
    return P2P_Write(WZ_DEFAULT, handle, channel, data, length, budgetMs);
}
int P2P_Read(int handle, uint32_t channel, uint8_t *buffer, int *length, int timeoutMs) {
    return P2P_Read(WZ_DEFAULT, handle, channel, buffer, length, timeoutMs);
}
int P2P_ChannelBufferCheck(int handle, uint32_t channel, uint32_t *writePending, uint32_t *readable) {
    return P2P_ChannelBufferCheck(WZ_DEFAULT, handle, channel, writePending, readable);
}
int P2P_ChannelStatusCheck(int handle, uint32_t channel, ChannelStat *sendStat, ChannelStat *recvStat) {
    return P2P_ChannelStatusCheck(WZ_DEFAULT, handle, channel, sendStat, recvStat);
}
int P2P_Close(int handle) { return P2P_Close(WZ_DEFAULT, handle); }
int P2P_Check(int handle, P2PStatusRecord *records) { return P2P_Check(WZ_DEFAULT, handle, records); }
int P2P_Connect(const char *uid, int lanSearch, int localPort, int timeoutSec, P2PConnectControl *ctl) {
    return P2P_Connect(WZ_DEFAULT, uid, lanSearch, localPort, timeoutSec, ctl);
}
int P2P_ConnectByServer(const char *uid, int lanSearch, int localPort, const char *serverString, int timeoutSec,
                        P2PConnectControl *ctl) {
    return P2P_ConnectByServer(WZ_DEFAULT, uid, lanSearch, localPort, serverString, timeoutSec, ctl);
}
int P2P_ConnectByIP(const char *ipText, const char *uid, int timeoutSec, P2PConnectControl *ctl) {
    return P2P_ConnectByIP(WZ_DEFAULT, ipText, uid, timeoutSec, ctl);
}
int P2P_ConnectLan(const char *uid, int lanSearch, int localPort, int timeoutSec, P2PConnectControl *ctl) {
    return P2P_ConnectLan(WZ_DEFAULT, uid, lanSearch, localPort, timeoutSec, ctl);
}
int P2P_Listen(const char *uid, int timeoutSec, int ignored, int lanSearch, P2PConnectControl *ctl) {
    return P2P_Listen(WZ_DEFAULT, uid, timeoutSec, ignored, lanSearch, ctl);
}
int PPPP_Initialize(const char *serverString, int maxSessions, int channels, int queueSize, int payloadSize,
                    const char *nodeName) {
    return PPPP_Initialize(WZ_DEFAULT, serverString, maxSessions, channels, queueSize, payloadSize, nodeName);
}
int PPPP_DeInitialize() { return PPPP_DeInitialize(WZ_DEFAULT); }
int PPPP_Connect(const char *uid, int lanSearch, int port) { return PPPP_Connect(WZ_DEFAULT, uid, lanSearch, port); }
int PPPP_ConnectByServer(const char *uid, int lanSearch, int port, const char *serverString) {
    return PPPP_ConnectByServer(WZ_DEFAULT, uid, lanSearch, port, serverString);
}
int PPPP_Connect_Break() { return PPPP_Connect_Break(WZ_DEFAULT); }
int PPPP_Connect_BreakHandle(int handle) { return PPPP_Connect_BreakHandle(WZ_DEFAULT, handle); }
int PPPP_Check(int handle, SessionInfo *info) { return PPPP_Check(WZ_DEFAULT, handle, info); }
int PPPP_ForceClose(int handle) { return PPPP_ForceClose(WZ_DEFAULT, handle); }
int PPPP_Write(int handle, uint8_t channel, const uint8_t *data, int length) {
    return PPPP_Write(WZ_DEFAULT, handle, channel, data, length);
}
int PPPP_Read(int handle, uint8_t channel, uint8_t *buffer, int *length, int timeoutMs) {
    return PPPP_Read(WZ_DEFAULT, handle, channel, buffer, length, timeoutMs);
}
int PPPP_Check_Buffer(int handle, uint8_t channel, uint32_t *writePending, uint32_t *readable) {
    return PPPP_Check_Buffer(WZ_DEFAULT, handle, channel, writePending, readable);
}
#undef WZ_DEFAULT
