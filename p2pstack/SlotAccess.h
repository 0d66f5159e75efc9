#pragma once
// Internal to the stack's API files: how they reach a slot and the session
// in it through a handle.
//
// A handle names one session for ever: the slot's index sits in its low bits
// and the slot's generation above them. A slot's generation moves on each
// time the slot is freed, so a handle kept past its session's end matches no
// later session in that slot, and every call refuses it (-11) instead of
// reading or closing another camera's session. The first session in a slot
// has generation 0: its handle is the slot's index.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "p2pstack/ServerString.h"
#include "p2pstack/Session.h"
#include "p2pstack/Stack.h"

// Room for the 64 slots; the check-every-slot handle (999) decodes to no slot.
constexpr int kHandleSlotBits = 8;
// 23 bits of generation keep every handle non-negative.
constexpr uint32_t kHandleGenerationMask = 0x7FFFFF;

inline int Handle_Make(int index, uint32_t generation) {
    return int((generation & kHandleGenerationMask) << kHandleSlotBits) | index;
}
inline int Handle_Index(int handle) { return handle & ((1 << kHandleSlotBits) - 1); }
inline uint32_t Handle_Generation(int handle) { return uint32_t(handle) >> kHandleSlotBits; }

// The slot the handle points into, or nullptr when the handle is negative or
// its index lies outside the table. Whether the handle still names the slot's
// session is known only under the slot's mutex (Slot_SessionLocked).
inline StackSlot *Stack_SlotAt(Stack &st, int handle) {
    if (handle < 0) return nullptr;
    const int index = Handle_Index(handle);
    if (index >= int(st.slotTable.size())) return nullptr;
    return st.slotTable[size_t(index)].get();
}

// The session the handle names (caller holds the slot's mutex), or nullptr
// when the slot is free or holds a later session.
inline CSession *Slot_SessionLocked(StackSlot &slot, int handle) {
    return slot.used && slot.generation == Handle_Generation(handle) ? slot.session.get() : nullptr;
}

// The session in a used slot, whichever it is (caller holds the slot's
// mutex): for the walks over every slot.
inline CSession *Slot_AnySessionLocked(StackSlot &slot) { return slot.used ? slot.session.get() : nullptr; }

// The handle of the session in the slot at index now, or -1 when the slot is
// free or the index lies outside the table.
int Slot_HandleAt(Stack &st, int index);

// The session the handle names now, or nullptr.
CSession *Slot_Owner(Stack &st, int handle);

// Runs fn(session) under the slot's mutex; -11 when the handle names no
// session now (outside the table, a free slot, or a session that ended).
template <class F>
int Slot_WithSession(Stack &st, int handle, F fn) {
    StackSlot *slot = Stack_SlotAt(st, handle);
    if (!slot) return -11;
    std::lock_guard<std::mutex> g(slot->mutex);
    CSession *s = Slot_SessionLocked(*slot, handle);
    return s ? fn(s) : -11;
}

// Puts a session into a free slot (caller holds the slot's mutex); its handle.
int Slot_FillLocked(StackSlot &slot, int index, std::shared_ptr<CSession> session);

// Frees the slot's session and the slot, and moves the slot's generation on
// (caller holds the slot's mutex).
inline void Slot_FreeLocked(StackSlot &slot) {
    if (slot.session) CSession_Free(slot.session);
    slot.session.reset();
    if (slot.used) slot.generation = (slot.generation + 1) & kHandleGenerationMask;
    slot.used = false;
}

// Frees the handle's session whatever its status: a connect that gives up.
// -11 when the handle names no session now (another connect may have the
// slot since).
int Slot_Release(Stack &st, int handle);

// One connect step of the handle's session (_SessionStart /
// _SessionStartExt); -11 when the handle names no session now.
int Slot_Step(Stack &st, int handle, bool lowPower, const char *ipText);

// The usable servers (at most 6) of a caller's ServerString and its UID-check
// table; the count, or -5 when it names none.
int Stack_ServersOf(const char *serverString, std::vector<sockaddr_in> *out, UidCheckTable *table);
