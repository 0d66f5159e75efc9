#pragma once
// Internal to the stack's API files: how they reach a slot and the session
// in it. A slot index is only a number; the session object is what tells a
// connect loop that the slot is still its own.
#include <memory>
#include <mutex>
#include <vector>

#include "p2pstack/ServerString.h"
#include "p2pstack/Session.h"
#include "p2pstack/Stack.h"

// The slot at index, or nullptr when the index is outside the table.
inline StackSlot *Stack_SlotAt(Stack &st, int index) {
    if (index < 0 || index >= int(st.slotTable.size())) return nullptr;
    return st.slotTable[size_t(index)].get();
}

// The session in a used slot (caller holds the slot's mutex), or nullptr.
inline CSession *Slot_SessionLocked(StackSlot &slot) { return slot.used ? slot.session.get() : nullptr; }

// Runs fn(session) under the slot's mutex; -11 when the index is outside
// the table or the slot is free.
template <class F>
int Slot_WithSession(Stack &st, int index, F fn) {
    StackSlot *slot = Stack_SlotAt(st, index);
    if (!slot) return -11;
    std::lock_guard<std::mutex> g(slot->mutex);
    CSession *s = Slot_SessionLocked(*slot);
    return s ? fn(s) : -11;
}

// Frees the slot's session and the slot (caller holds the slot's mutex).
inline void Slot_FreeLocked(StackSlot &slot) {
    if (slot.session) CSession_Free(slot.session);
    slot.session.reset();
    slot.used = false;
}

// Closes the slot only while it still holds `owner`, whatever its status: a
// connect that gives up never frees a slot another connect has taken since.
int Slot_ReleaseIfOwned(Stack &st, int index, const CSession *owner);

// One connect step of the slot's session (_SessionStart / _SessionStartExt);
// -11 when the slot is free or, with owner given, holds another session.
int Slot_Step(Stack &st, int index, const CSession *owner, bool lowPower, const char *ipText);

// The session the slot holds now (nullptr when free).
CSession *Slot_Owner(Stack &st, int index);

// The usable servers (at most 6) of a caller's ServerString and its UID-check
// table; the count, or -5 when it names none.
int Stack_ServersOf(const char *serverString, std::vector<sockaddr_in> *out, UidCheckTable *table);
