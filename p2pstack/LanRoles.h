#pragma once
// The LAN and relay roles of a node besides the client connect: the
// stand-alone LAN searches that list the devices answering on the broadcast
// port, and the super-node role in which a node offers itself to the servers
// as a relay. (The device listen and the listener's answers to searches are
// in the stack API.)
#include <cstddef>
#include <cstdint>

#include "p2pstack/Utils.h"

class Stack;

// One device found by P2P_NodesLanSearch. The UID field holds the longest
// normalised UID with its terminator.
struct LanSearchEntry {
    char ip[16] = {};                    // dotted IPv4 text, zero-padded
    char uid[WZ_UID_TEXT_MAX + 1] = {};  // "%s-%06d-%s"
};

// One node found by P2P_NodesLanSearchExt.
struct LanSearchExtEntry {
    char ip[16] = {};
    char uid[WZ_UID_TEXT_MAX + 1] = {};
    char name[33] = {};  // node name, "old_node" for a device that answered only LanSearch
};

constexpr int LAN_SEARCH_MAX_MS = 2000;
constexpr int LAN_SEARCH_EXT_EMPTY_WAITS = 7;

// Broadcasts LanSearch on UDP 32108 (again after every empty 100-ms wait)
// for timeLimitMs and lists each answering address once, at most
// maxEntries. The number of entries, -5 (no output, no room, or a limit
// above 2000 ms), -18 (no socket).
int P2P_NodesLanSearch(LanSearchEntry *entries, int maxEntries, int timeLimitMs);
// Broadcasts LanSearchExt and LanSearch and lists the answering nodes with
// their names until maxEntries are held, seven 300-ms waits have passed
// empty, or timeLimitMs has passed at an answer. Results as above.
int P2P_NodesLanSearchExt(LanSearchExtEntry *entries, int maxEntries, int timeLimitMs);

// Switches the super-node role: off closes or breaks the super-node session
// if there is one; either way the new value is stored. 0, or -1 when the
// stack is not initialised.
int P2P_SuperNode(Stack &st, int on, int ignored);
// Opens (or re-opens) the super-node session for the ID of the last listen
// when the stored NAT type is 0 or 1, and starts its thread. The handle, 0
// when the node does not qualify, or GetSession's negative result.
int SuperNode_Open(Stack &st);
// Closes (or breaks) the super-node session, records "off", waits (bounded)
// for its thread to end. The old handle.
int SuperNode_Close(Stack &st);
// The super-node ID (into id, idSize bytes, cut and terminated), on/off; the handle.
int SuperNode_Get(Stack &st, char *id, size_t idSize, uint8_t *on);
void SuperNode_Set(Stack &st, const char *id, uint8_t on, int handle);
// Starts the thread that steps the super-node session every 10 ms (one at a
// time per stack). 0, or -22 when it cannot be started.
int start_superDev_thread(Stack &st, int handle);
