#pragma once
// The two small shared stores of a stack: the list of open sessions by peer
// address (the LAN search handler consults it so as not to answer a node it
// already has a session with) and the stack's copy of its NetInfo.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include <sys/time.h>

#include "p2pstack/InfoRecords.h"

struct SessionQueueEntry {
    SessionInfo info{};
    int32_t handle = -1;
};

struct SessionQueue {
    explicit SessionQueue(int cap) : capacity(cap) {}
    const int capacity;
    std::mutex mutex;
    std::list<SessionQueueEntry> entries;  // head first
};

std::shared_ptr<SessionQueue> SessionQueue_New(int capacity);
void SessionQueue_Free(std::shared_ptr<SessionQueue> &queue);
void SessionQueue_clean(SessionQueue *queue);
// New count; 0 when full; -1 when another socket already has this peer.
int SessionQueue_addSession(SessionQueue *queue, const SessionQueueEntry &entry);
// 0 when an entry of another socket has this peer, else -1.
int SessionQueue_findAddr(SessionQueue *queue, int32_t socket, const sockaddr_in &remoteAddr);
int SessionQueue_removeSession(SessionQueue *queue, int32_t handle);
int SessionQueue_count(SessionQueue *queue);

struct NetInfoStore {
    timeval created{};
    NetInfo info{};  // NAT_Type 8 at creation
    std::mutex mutex;
};

std::shared_ptr<NetInfoStore> NetInfoStore_New();
void NetInfoStore_Free(std::shared_ptr<NetInfoStore> &store);
// Each of the three flags changes only when the value given for it is not 0.
int NetInfoStore_SetFlags(NetInfoStore *store, uint8_t internet, uint8_t resolved, uint8_t hello);
int NetInfoStore_Get(NetInfoStore *store, NetInfo *out);
int NetInfoStore_Set(NetInfoStore *store, const NetInfo *in);
int NetInfoStore_GetNatType(NetInfoStore *store);  // -1 for no store
int NetInfoStore_SetNatType(NetInfoStore *store, int type);
