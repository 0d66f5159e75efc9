#include "p2pstack/Stack.h"

#include <chrono>
#include <cstring>

#include "p2pstack/Channel.h"
#include "p2pstack/Dispatch.h"
#include "p2pstack/Session.h"
#include "p2pstack/StackLog.h"

WZ_STACK_LOG_FILE_SWITCH();

Stack &Stack::processDefault() {
    static Stack instance;
    return instance;
}

Stack::~Stack() { destroyState(); }

void Stack::setLimits(int sessions, int channelCount, int queue, const char *node) {
    maxSessions = (sessions >= 1 && sessions <= 64) ? sessions : 6;
    channels = (channelCount >= 1 && channelCount <= 16) ? channelCount : 8;
    queueSize = (queue >= 1 && queue <= 1024) ? queue : 128;
    payloadSize = kPayloadSize;
    nodeName = node ? std::string(node).substr(0, 32) : std::string("p2p_node");
}

int Stack::createState() {
    slots.clear();
    for (int i = 0; i < maxSessions; ++i) slots.push_back(std::make_unique<StackSlot>());
    sessionQueue = SessionQueue_New(maxSessions + 1);
    netInfo = NetInfoStore_New();
    if (!sessionQueue || !netInfo) {
        destroyState();
        return -22;
    }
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
    RespThread_Stop();
    for (auto &slot : slots) {
        std::lock_guard<std::mutex> g(slot->mutex);
        if (slot->session) CSession_Free(slot->session);
        slot->used = false;
    }
    slots.clear();
    if (sessionQueue) SessionQueue_Free(sessionQueue);
    if (netInfo) NetInfoStore_Free(netInfo);
    servers.clear();
}

int Stack::attachSession(std::shared_ptr<CSession> session) {
    for (size_t i = 0; i < slots.size(); ++i) {
        std::lock_guard<std::mutex> g(slots[i]->mutex);
        if (slots[i]->used) continue;
        slots[i]->used = true;
        slots[i]->session = std::move(session);
        return int(i);
    }
    return -17;
}

int Stack::detachSession(int handle) {
    if (handle < 0 || handle >= int(slots.size())) return -11;
    std::lock_guard<std::mutex> g(slots[size_t(handle)]->mutex);
    StackSlot &slot = *slots[size_t(handle)];
    if (!slot.used) return -11;
    if (slot.session) CSession_Free(slot.session);
    slot.used = false;
    return 0;
}

// ---- response thread ----------------------------------------------------------

void Stack::respTick(int tick) {
    for (auto &slot : slots) {
        std::lock_guard<std::mutex> g(slot->mutex);
        CSession *s = slot->used ? slot->session.get() : nullptr;
        if (!s || CSession_Status_Get(s) != 0) continue;
        if (tick == 30) CSession_Maintain(s, 1);
        for (uint32_t ch = 0; ch < s->channelCount; ++ch) CSession_DrwAck_Flush(s, DRW_MARKER, ch);
    }
}

void Stack::respLoop() {
    std::lock_guard<std::mutex> life(respLock_);
    int tick = 0;
    while (respRun_.load()) {
        respTick(tick);
        tick = tick == 30 ? 0 : tick + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int Stack::RespThread_Start() {
    if (respRun_.exchange(true)) return 0;
    try {
        respThread_ = std::thread([this] { respLoop(); });
    } catch (const std::system_error &) {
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
