// The connect calls of the stack API, the loop that drives a slot until it is
// connected, failed or timed out, and the 10-ms connect step of each kind.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/Dispatch.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/ServerString.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/SlotAccess.h"
#include "p2pstack/WakeUp.h"
#include "p2pstack/StackLog.h"
#include "p2pstack/Utils.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Log label for the mode; anything neither direct nor relay, the unknown mode included, gets the
// fallback text, whose spelling alone depends on lowPower.
const char *modeName(uint8_t mode, bool lowPower) {
    if (mode == kModeDirect) return "P2P";
    if (mode == kModeRelay) return "Relay";
    return lowPower ? "UNKNOWN" : "UnKnown";
}

// Steps of a client (kinds 0, and the low-power form) once it acts. Called
// with the slot's mutex held; status is what the step read.
int clientAct(CSession *s, int status, uint16_t hb, int idle, bool lowPower) {
    // clientAct runs only on steps where hb is a multiple of 100, so hb < 100 means the first
    // step: the status becomes 4, stamped now, and Hello goes to the servers once, with a
    // broadcast for the ordinary form when LAN search is on.
    timeval now = WZ_TimeNow();
    if (hb < 100) {
        status = 4;
        CSession_Status_Set(s, 4, {}, {}, now);
        WZ_LOGV("client send S_Pkt_Hello!!!!!----------------\n");
        CSession_Hello_Send(s);
        if (!lowPower && s->lanSearch == 1) {
            WZ_LOGV("client send S_Pkt_LanSearch!!!!!----------------\n");
            S_Pkt_LanSearch(s);
        }
    }
    // wakeDone is read under statusLock; the low-power sends below depend on it.
    int wakeDone;
    {
        std::lock_guard<std::mutex> g(s->statusLock);
        wakeDone = s->wakeDone;
    }
    // A low-power LAN search goes out at hb 0, 100 and 200, and on any later acting step once the
    // device is awake and no request round has been counted.
    if (lowPower && s->lanSearch == 1 && (hb <= 200 || (wakeDone == 1 && s->bReqCount == 0))) {
        WZ_LOGV("client send S_Pkt_LanSearch!!!!!----------------hbCounter=%d\n", hb);
        S_Pkt_LanSearch(s);
    }
    // A sleeping device is not asked for until its wake-up phase is over.
    bool requests = !(lowPower && hb < 400 && wakeDone == 0);
    // With hb <= 999, P2P requests go out at hb 0, 100 … 900, ten at most; past that the mode is
    // set back to unknown.
    if (requests) {
        if (hb <= 999) {
            int reqAck = 0;
            CSession_Status_Get(s, &reqAck);
            WZ_LOGV("TYPE_CLIENT-----S_Pkt_P2PReq hbCounter=%d ReqAck=%d bReqCount=%d\n\n", hb, reqAck,
                    s->bReqCount);
            CSession_P2PReq_Send(s);
        } else if (s->bMode != kModeUnknown) {
            s->bMode = kModeUnknown;
            WZ_LOGV("bad status,reset the bMode to UnKnown!!!\n");
        }
        // bReqCount counts request rounds, so the relay list is asked for on the third, fifth,
        // seventh round: with rounds at hb 0, 100 and 200 the first ListReq goes out at hb 200.
        if (s->bReqCount >= 2 && s->bReqCount % 2 == 0) {
            WZ_LOGV("TYPE_CLIENT-----S_Pkt_ListReq hbCounter=%d bReqCount=%d nowStatus=%d\n\n", hb, s->bReqCount,
                    status);
            CSession_ListReq_Send(s);
        }
    }
    // An idle flag set by the receive thread after an empty wait is cleared here, with this step's
    // status and a new stamp, so the next act needs another empty wait.
    if (idle == 1) CSession_Status_Set(s, status, {}, {}, now, 0);
    // Only rounds that sent requests advance bReqCount; the value is kept as int8_t by the cast.
    if (requests) s->bReqCount = int8_t(s->bReqCount + 1);
    return status;
}

// Device kinds log in on the first step and then only once hb reaches 3000, about 30 s of 10-ms
// steps.
void deviceAct(Stack &st, CSession *s, uint16_t hb) {
    if (hb != 0 && hb < 3000) return;
    if (s->bCorD == kKindSuperDevice) {
        WZ_LOGV("S_Pkt_SDevLgn!!!!--- session's Socket=%d\n", s->socket);
        CSession_SDevLgn_Send(s);
    } else if (s->lanSearch == 1) {
        WZ_LOGV("send PKT_DevLgn!!!!!--------hbCounter=%d----%s----%u\n", hb, UidRecord_ToString(s->uid).c_str(),
                unsigned(WZ_TimeNow().tv_sec));
        CSession_Hello_Send(s);
        // Without a network-info store the NAT type sent is 8.
        int nat = st.netInfo ? NetInfoStore_GetNatType(st.netInfo.get()) : 8;
        CSession_DevLgn_Send(s, int16_t(nat), st.versionWord);
    }
    // The heartbeat counter is set back to 1 here, and Slot_Step's increment makes it 2, so the
    // next login comes about 2998 steps later.
    CSession_Status_Set(s, {}, {}, uint16_t(1));
}

}  // namespace

// One connect step under the slot's mutex, which stays held while statusLock is taken inside. The
// result is -11 when the handle has no slot or no live session, 0 once connected, a negative
// status on failure, and otherwise the positive set-up status, which keeps runLoop going.
int Slot_Step(Stack &st, int handle, bool lowPower, const char *ipText) {
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) return -11;
    std::lock_guard<std::mutex> g(slot->mutex);
    CSession *s = Slot_SessionLocked(*slot, handle);
    if (!s) {
        WZ_LOGV("session[%d]'used=%d\n", handle, slot->used ? 1 : 0);
        return -11;
    }
    int reqAck = 0, idle = 0;
    uint16_t hb = 0;
    int status = CSession_Status_Get(s, &reqAck, &hb, nullptr, &idle);
    // A negative server answer waits until 400 steps have run (800 for low power), about 4 or 8 s,
    // because a later answer of 0 can still replace it. After that it becomes the session's status
    // and the result: a reqAck of -2 at hb 420 ends a normal connect with -2.
    if (status > 0 && reqAck < 0 && hb >= (lowPower ? 800 : 400)) {
        WZ_LOGV("ReqAck=%d error exit hbCounter=%d \n\n", reqAck, hb);
        CSession_Status_Set(s, reqAck);
        return reqAck;
    }
    if (status == 0) {
        WZ_LOGV("create session success nettype %s %s %s\n\n", modeName(s->bMode, lowPower), "", "");
        return 0;
    }
    if (status < 0) {
        if (lowPower) WZ_LOGV("ret=%d hbCounter=%d ReqAck=%d\n\n", status, hb, reqAck);
        return status;
    }
    switch (s->bCorD) {
    case kKindClient: {
        int wakeDone;
        {
            std::lock_guard<std::mutex> w(s->statusLock);
            wakeDone = s->wakeDone;
        }
        // A client acts only on hundredth steps, and then only on the first step, after an empty
        // receive wait, or while a low-power device is not yet awake. Example: at hb 300 with idle
        // 0 and the device awake, nothing is sent.
        bool act = hb % 100 == 0 && (hb == 0 || idle == 1 || (lowPower && wakeDone == 0));
        if (act) status = clientAct(s, status, hb, idle, lowPower);
        break;
    }
    case kKindDevice:
    case kKindSuperDevice: deviceAct(st, s, hb); break;
    case kKindClientByIp:
        // Connect by IP sends two LAN searches to the given address every 100 steps, 10 ms apart,
        // with the slot's mutex held through both sleeps.
        if (hb % 100 == 0) {
            for (int i = 0; i < 2; ++i) {
                CSession_LanSearch_SendTo(s, ipText);
                sleepMs(10);
            }
        }
        break;
    case kKindClientLan:
        if (hb % 100 == 0 && s->lanSearch == 1) S_Pkt_LanSearch(s);
        break;
    default: break;
    }
    {
        std::lock_guard<std::mutex> c(s->statusLock);
        // The counter moves under statusLock, the lock the receive side resets it under.
        s->hbCounter = uint16_t(s->hbCounter + 1);
    }
    return status;
}

int _SessionStart(Stack &st, int handle, const char *ipText) { return Slot_Step(st, handle, false, ipText); }
int _SessionStartExt(Stack &st, int handle) { return Slot_Step(st, handle, true, nullptr); }

namespace {

// The connect loop. It follows the handle's session: if a break frees it
// (and another connect takes the slot), the loop ends with -11 and leaves the
// newcomer alone.
int runLoop(Stack &st, int handle, const char *ipText, int timeoutSec, P2PConnectControl *ctl, bool lowPower) {
    WZ_LOGV("settimeout=%d seconds\n", timeoutSec);
    auto start = std::chrono::steady_clock::now();
    // A negative timeout counts as 0, so the check after the first sleep already times out.
    auto limit = std::chrono::milliseconds(int64_t(timeoutSec < 0 ? 0 : timeoutSec) * 1000);
    // The first step runs at once and each later one after a 10-ms sleep; the loop ends on the
    // first result of 0 or below.
    int r = Slot_Step(st, handle, lowPower, ipText);
    while (r > 0) {
        sleepMs(10);
        // A cancel is checked after every sleep; it frees the slot and reports -11.
        if (ctl && ctl->cancel.load()) {
            Slot_Release(st, handle);
            return -11;
        }
        if (std::chrono::steady_clock::now() - start > limit) {
            // A time-out only sets status -3; the next Slot_Step sees the negative status and
            // returns it, which ends the loop.
            _SessionStatusSet(st, handle, -3);
            if (lowPower) WZ_LOGV("the timer %d seconds out \n", timeoutSec);
        }
        r = Slot_Step(st, handle, lowPower, ipText);
    }
    // A cancel that races with success still wins: the connected slot is freed and -11 returned.
    if (r == 0 && ctl && ctl->cancel.load()) {
        Slot_Release(st, handle);
        return -11;
    }
    return r;
}

}  // namespace

int StartSession(Stack &st, int handle, const char *ipText, int timeoutSec, P2PConnectControl *ctl) {
    return runLoop(st, handle, ipText, timeoutSec, ctl, false);
}

int StartSessionExt(Stack &st, int handle, int timeoutSec, P2PConnectControl *ctl) {
    return runLoop(st, handle, nullptr, timeoutSec, ctl, true);
}

namespace {

// Settings of one connect; the defaults give a normal client with no LAN search, a 20-s limit and
// no servers.
struct ConnectPlan {
    uint8_t kind = kKindClient;
    uint8_t lanSearch = 0;
    const char *uid = nullptr;
    const char *ipText = nullptr;
    int timeoutSec = 20;
    std::vector<sockaddr_in> servers;
    bool lowPower = false;
    int wakeCount = 0;
    const sockaddr_in *wakeServers = nullptr;
};

// Steps 5 to 9 of every connect: slot, loop, open-session queue, handle.
int connectRun(Stack &st, const ConnectPlan &p, P2PConnectControl *ctl) {
    // A cancel before the start takes no slot at all.
    if (ctl && ctl->cancel.load()) return -11;
    int h = GetSession(st, p.kind, p.lanSearch, p.uid, 0, p.timeoutSec, uint32_t(p.servers.size()),
                       p.servers.empty() ? nullptr : p.servers.data());
    if (h < 0) {
        WZ_LOGV("failed:GetSession return %d\n", h);
        return h;
    }
    // The handle is readable through ctl only while the loop runs, and is set back to -1 before
    // any release or return.
    if (ctl) ctl->handle = h;
    // A low-power connect hands its wake servers to StartCheck first and then runs the low-power
    // loop, which takes no address text.
    if (p.lowPower) StartCheck(st, h, p.uid, p.wakeCount, p.wakeServers);
    int r = p.lowPower ? StartSessionExt(st, h, p.timeoutSec, ctl) : StartSession(st, h, p.ipText, p.timeoutSec, ctl);
    if (ctl) ctl->handle = -1;
    // Any nonzero loop result releases the slot, so a failing caller gets the code and no handle.
    if (r != 0) {
        WZ_LOGV("StartSession return %d\n", r);
        Slot_Release(st, h);
        return r;
    }
    SessionQueueEntry e;
    e.handle = h;
    // The session joins the open-session queue only when _SessionCheck gives 0; the handle is
    // returned either way.
    if (_SessionCheck(st, h, &e.info) == 0) SessionQueue_addSession(st.sessionQueue.get(), e);
    WZ_LOGV("now the SessionQueue has %d nodes\n", SessionQueue_count(st.sessionQueue.get()));
    return h;
}

// A null UID fails too; the limit counts the characters without the terminator.
bool uidLengthOk(const char *uid) { return uid && std::strlen(uid) <= size_t(WZ_UID_TEXT_MAX); }

int localCheck(Stack &st, const char *uid) {
    // The local check runs only when the stack holds a UID table; the checked text written to out
    // is discarded, and only a negative result counts.
    if (st.uidCheck.count <= 0) return 0;
    char out[WZ_UID_TEXT_MAX + 1] = {};
    int r = WZ_CheckUid(uid, out, sizeof out, st.uidCheck);
    return r < 0 ? r : 0;
}

}  // namespace

// Parses a caller's ServerString into at most 6 usable servers; -5 for none.
int Stack_ServersOf(const char *serverString, std::vector<sockaddr_in> *out, UidCheckTable *table) {
    WZ_CodeTableInit();
    sockaddr_in parsed[SERVER_MAX]{};
    UidCheckTable t{};
    int n = WZ_ParseServerString(serverString, parsed, &t);
    out->clear();
    for (int i = 0; i < n && i < SERVER_MAX; ++i)
        if (parsed[i].sin_addr.s_addr != 0) out->push_back(parsed[i]);
    if (table) *table = t;
    return out->empty() ? -5 : int(out->size());
}

namespace {

ConnectPlan planOf(uint8_t kind, int lanSearch, const char *uid, int timeoutSec) {
    ConnectPlan p;
    p.kind = kind;
    p.lanSearch = uint8_t(lanSearch);
    p.uid = uid;
    p.timeoutSec = timeoutSec;
    return p;
}

// The caller's own servers for a connect; -5 (logged) when it names none.
int serversFromString(const char *serverString, ConnectPlan *p) {
    // No UID table is taken from the string, and the connects that use it make no local UID check.
    if (Stack_ServersOf(serverString, &p->servers, nullptr) >= 0) return 0;
    WZ_LOGV("GetSession=%d,svrNmb=%d\n", -5, 0);
    return -5;
}

}  // namespace

int P2P_Connect(Stack &st, const char *uid, int lanSearch, int, int timeoutSec, P2PConnectControl *ctl) {
    // The unnamed int argument is not used; the stack's configured servers are copied into the
    // plan.
    if (!st.initialised.load()) return -1;
    if (!uidLengthOk(uid)) return -4;
    if (int r = localCheck(st, uid); r < 0) return r;
    ConnectPlan p = planOf(kKindClient, lanSearch, uid, timeoutSec);
    p.servers = st.servers;
    return connectRun(st, p, ctl);
}

int P2P_ConnectByServer(Stack &st, const char *uid, int lanSearch, int, const char *serverString, int timeoutSec,
                        P2PConnectControl *ctl) {
    if (!st.initialised.load()) return -1;
    if (!uidLengthOk(uid)) return -4;
    ConnectPlan p = planOf(kKindClient, lanSearch, uid, timeoutSec);
    if (int r = serversFromString(serverString, &p); r < 0) return r;
    return connectRun(st, p, ctl);
}

int P2P_ConnectByIP(Stack &st, const char *ipText, const char *uid, int timeoutSec, P2PConnectControl *ctl) {
    if (!st.initialised.load()) return -1;
    // The address text must be non-empty, at most 24 characters, not start with a newline and pass
    // WZ_ChkIPLegal; otherwise -7 is returned before the UID is checked.
    if (!ipText || std::strlen(ipText) > 24 || !*ipText || ipText[0] == '\n' || WZ_ChkIPLegal(ipText) != 0)
        return -7;
    if (!uidLengthOk(uid)) return -4;
    // Connect by IP always runs with lanSearch 2 and an empty server list.
    ConnectPlan p = planOf(kKindClientByIp, 2, uid, timeoutSec);
    p.ipText = ipText;
    return connectRun(st, p, ctl);
}

int P2P_ConnectLan(Stack &st, const char *uid, int lanSearch, int, int timeoutSec, P2PConnectControl *ctl) {
    if (!st.initialised.load()) return -1;
    if (!uidLengthOk(uid)) return -4;
    if (int r = localCheck(st, uid); r < 0) return r;
    ConnectPlan p = planOf(kKindClientLan, lanSearch, uid, timeoutSec);
    p.servers = st.servers;
    return connectRun(st, p, ctl);
}

int P2P_ConnectLP(Stack &st, const char *uid, int lanSearch, int, const char *serverString, int timeoutSec,
                  int wakeCount, const sockaddr_in *wakeServers, P2PConnectControl *ctl) {
    if (!st.initialised.load()) return -1;
    if (!uidLengthOk(uid)) return -4;
    // Low power needs at least one wake server; -31 otherwise, before the server string is parsed.
    if (wakeCount <= 0 || !wakeServers) return -31;
    ConnectPlan p = planOf(kKindClient, lanSearch, uid, timeoutSec);
    if (int r = serversFromString(serverString, &p); r < 0) return r;
    p.lowPower = true;
    p.wakeCount = wakeCount;
    p.wakeServers = wakeServers;
    return connectRun(st, p, ctl);
}
