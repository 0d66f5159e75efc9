/*
 * Keeps two small stores, each guarded by its own mutex: a bounded list of session entries and one
 * NetInfo record. Every function holds the store's mutex for its whole body, so callers need no
 * lock of their own, and a null store gives -1 (0 for the count). Entries go in through
 * SessionQueue_addSession, which turns away a second socket for an address already held, and come
 * out by handle through SessionQueue_removeSession.
 */
#include "p2pstack/SessionQueue.h"

#include <cstring>
#include <new>

#include "p2pstack/Utils.h"

namespace {
// Compares every byte of the structures, family and padding included, so two addresses match only
// when they are byte for byte equal.
bool sameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return std::memcmp(&a, &b, sizeof(sockaddr_in)) == 0;
}
}  // namespace

std::shared_ptr<SessionQueue> SessionQueue_New(int capacity) {
    // With nothrow the pointer comes back empty when allocation fails, so callers test it.
    return std::shared_ptr<SessionQueue>(new (std::nothrow) SessionQueue(capacity));
}

void SessionQueue_Free(std::shared_ptr<SessionQueue> &queue) {
    SessionQueue_clean(queue.get());
    queue.reset();
}

void SessionQueue_clean(SessionQueue *queue) {
    if (!queue) return;
    std::lock_guard<std::mutex> g(queue->mutex);
    queue->entries.clear();
}

int SessionQueue_addSession(SessionQueue *queue, const SessionQueueEntry &entry) {
    if (!queue) return -1;
    // One hold for the duplicate search and the insertion, so two connects
    // finishing at once cannot both add the same peer.
    std::lock_guard<std::mutex> g(queue->mutex);
    // The same socket with the same address is not counted as a duplicate; only another socket at
    // that address is.
    for (const auto &e : queue->entries)
        if (e.info.Socket != entry.info.Socket && sameAddr(e.info.RemoteAddr, entry.info.RemoteAddr)) return -1;
    // Returns 0 when full, -1 for a duplicate, otherwise the new size (at least 1), so a caller
    // can tell all three cases apart.
    if (int(queue->entries.size()) >= queue->capacity) return 0;
    queue->entries.push_back(entry);
    return int(queue->entries.size());
}

int SessionQueue_findAddr(SessionQueue *queue, int32_t socket, const sockaddr_in &remoteAddr) {
    if (!queue) return -1;
    std::lock_guard<std::mutex> g(queue->mutex);
    for (const auto &e : queue->entries)
        if (e.info.Socket != socket && sameAddr(e.info.RemoteAddr, remoteAddr)) return 0;
    return -1;
}

int SessionQueue_removeSession(SessionQueue *queue, int32_t handle) {
    if (!queue) return -1;
    std::lock_guard<std::mutex> g(queue->mutex);
    for (auto it = queue->entries.begin(); it != queue->entries.end(); ++it) {
        // Erases only the first entry with this handle and stops there.
        if (it->handle == handle) {
            queue->entries.erase(it);
            return 0;
        }
    }
    return -1;
}

int SessionQueue_count(SessionQueue *queue) {
    if (!queue) return 0;
    std::lock_guard<std::mutex> g(queue->mutex);
    return int(queue->entries.size());
}

std::shared_ptr<NetInfoStore> NetInfoStore_New() {
    std::shared_ptr<NetInfoStore> store(new (std::nothrow) NetInfoStore);
    if (store) {
        store->created = WZ_TimeNow();
        // A new store starts with NAT_Type 8 until a detection result replaces it.
        store->info.NAT_Type = 8;
    }
    return store;
}

void NetInfoStore_Free(std::shared_ptr<NetInfoStore> &store) { store.reset(); }

int NetInfoStore_SetFlags(NetInfoStore *store, uint8_t internet, uint8_t resolved, uint8_t hello) {
    if (!store) return -1;
    std::lock_guard<std::mutex> g(store->mutex);
    // A zero argument leaves its flag unchanged, so this call can set flags but never clear them.
    if (internet) store->info.bFlagInternet = internet;
    if (resolved) store->info.bFlagHostResolved = resolved;
    if (hello) store->info.bFlagServerHello = hello;
    return 1;
}

int NetInfoStore_Get(NetInfoStore *store, NetInfo *out) {
    if (!store || !out) return -1;
    std::lock_guard<std::mutex> g(store->mutex);
    *out = store->info;
    return 1;
}

int NetInfoStore_Set(NetInfoStore *store, const NetInfo *in) {
    if (!store || !in) return -1;
    std::lock_guard<std::mutex> g(store->mutex);
    store->info = *in;
    return 1;
}

int NetInfoStore_GetNatType(NetInfoStore *store) {
    if (!store) return -1;
    std::lock_guard<std::mutex> g(store->mutex);
    return store->info.NAT_Type;
}

int NetInfoStore_SetNatType(NetInfoStore *store, int type) {
    if (!store) return -1;
    std::lock_guard<std::mutex> g(store->mutex);
    // Stored as int8_t, so only values from -128 to 127 come back unchanged.
    store->info.NAT_Type = int8_t(type);
    return 1;
}
