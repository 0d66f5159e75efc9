// The device role: a listen registers the UID with the servers and waits for
// a client, and the LAN listener's answers to searches on UDP 32108.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/Dispatch.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/SlotAccess.h"
#include "p2pstack/StackLog.h"
#include "p2pstack/Utils.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

// A cancelled control returns -11 before any session exists. ctl->handle shows the handle only
// while StartSession runs and is -1 afterwards. On failure the slot is released; quiet suppresses
// the log lines.
int listenRun(Stack &st, const char *uid, int timeoutSec, int lanSearch, const std::vector<sockaddr_in> &servers,
              P2PConnectControl *ctl, bool quiet) {
    if (ctl && ctl->cancel.load()) return -11;
    int h = GetSession(st, kKindDevice, uint8_t(lanSearch), uid, 0, timeoutSec, uint32_t(servers.size()),
                       servers.empty() ? nullptr : servers.data());
    if (h < 0) {
        if (!quiet) WZ_LOGV("error--GetSession=%d!!!!!!!\n\n", h);
        return h;
    }
    st.BroadcastListen();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ctl) ctl->handle = h;
    int r = StartSession(st, h, nullptr, timeoutSec, ctl);
    if (ctl) ctl->handle = -1;
    if (r != 0) {
        if (!quiet) WZ_LOGV("session failed!!,cause is %d\n\n", r);
        Slot_Release(st, h);
        return r;
    }
    SessionQueueEntry e;
    e.handle = h;
    // The session is queued only when _SessionCheck returns 0, but the handle is returned either
    // way.
    if (_SessionCheck(st, h, &e.info) == 0) SessionQueue_addSession(st.sessionQueue.get(), e);
    if (!quiet) WZ_LOGV("session ok,handle is %d\n\n", h);
    return h;
}

int checkAgainst(const UidCheckTable &table, const char *uid) {
    // An empty table skips the check.
    if (table.count <= 0) return 0;
    char out[WZ_UID_TEXT_MAX + 1] = {};
    int r = WZ_CheckUid(uid, out, sizeof out, table);
    // Only negative results pass through; positive ones become 0.
    return r < 0 ? r : 0;
}

}  // namespace

int P2P_Listen(Stack &st, const char *uid, int timeoutSec, int, int lanSearch, P2PConnectControl *ctl) {
    if (!st.initialised.load()) {
        WZ_LOGV("--ERROR_PPPP_NOT_INITIALIZED!!!!!!!\n\n");
        return -1;
    }
    if (!uid || std::strlen(uid) > size_t(WZ_UID_TEXT_MAX)) {
        WZ_LOGV("--ERROR_PPPP_INVALID_ID!!!!!!!\n\n");
        return -4;
    }
    if (int r = checkAgainst(st.uidCheck, uid); r < 0) {
        WZ_LOGV("--ID verified failed locally!!!!!!!\n\n");
        return r;
    }
    {
        std::lock_guard<std::mutex> g(st.superNode.mutex);
        // Stored as the super-node ID before the listen runs, so it stays even when the listen
        // fails.
        st.superNode.id = std::string(uid).substr(0, WZ_UID_TEXT_MAX);
    }
    return listenRun(st, uid, timeoutSec, lanSearch, st.servers, ctl, false);
}

int P2P_ListenByServer(Stack &st, const char *uid, int timeoutSec, int, int lanSearch, const char *serverString,
                       P2PConnectControl *ctl) {
    if (!st.initialised.load()) return -1;
    if (!uid || std::strlen(uid) > size_t(WZ_UID_TEXT_MAX)) return -4;
    std::vector<sockaddr_in> servers;
    UidCheckTable table{};
    // Servers and the check table come from serverString, not from the stack, and the super-node
    // ID is left unchanged.
    if (Stack_ServersOf(serverString, &servers, &table) < 0) {
        WZ_LOGV("GetSession=%d,svrNmb=%d\n", -5, 0);
        return -5;
    }
    if (int r = checkAgainst(table, uid); r < 0) return r;
    return listenRun(st, uid, timeoutSec, lanSearch, servers, ctl, true);
}

int _SessionRespLanSearchExt(Stack &st, int handle, const sockaddr_in &searcher, const char *nodeName) {
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) return -11;
    std::lock_guard<std::mutex> g(slot->mutex);
    CSession *s = Slot_SessionLocked(*slot, handle);
    // Returns 0 without replying for a missing session, a non-device session or a status of 0 or
    // below. Returns 1 after sending the ack, and -11 for an unknown slot.
    if (!s || s->bCorD != kKindDevice || CSession_Status_Get(s) <= 0) return 0;
    WZ_LOGV("session[%d] response!!!\n", handle);
    CSession_LanSearchExtAck_SendTo(s, nodeName, searcher);
    return 1;
}

void LanSearchDeal(Stack &st, const PktNode *node) {
    // Packets shorter than 4 bytes are ignored.
    if (!node || node->length < 4) return;
    // A sender that already has a session on the broadcast socket gets no answer.
    if (SessionQueue_findAddr(st.sessionQueue.get(), st.bcastSocket.load(), node->from) == 0) {
        WZ_LOGV("broadcast session existed[%d]\n", st.bcastSocket.load());
        return;
    }
    int type = Pkt_Check(node->data, node->length);
    if (type == int(PktType::LanSearch)) {
        // A LanSearch is answered with a PunchPkt from every live device session. A LanSearchExt
        // gets an ack carrying the node name from each slot.
        for (int i = 0; i < int(st.slotTable.size()); ++i) {
            StackSlot &slot = *st.slotTable[size_t(i)];
            std::lock_guard<std::mutex> g(slot.mutex);
            CSession *s = Slot_AnySessionLocked(slot);
            if (s && s->bCorD == kKindDevice && CSession_Status_Get(s) > 0) CSession_PunchPkt_SendTo(s, node->from);
        }
    } else if (type == int(PktType::LanSearchExt)) {
        for (int i = 0; i < int(st.slotTable.size()); ++i)
            _SessionRespLanSearchExt(st, Slot_HandleAt(st, i), node->from, st.nodeName.c_str());
    }
}
