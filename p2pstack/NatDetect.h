#pragma once
// Network detection: one Hello from a fresh UDP socket to every server, the
// host's LAN address, the public address the servers saw, and the NAT type
// from how their HelloAck answers agree.
//
// NAT_Type values: 1 IP-restricted cone, 2 port-restricted cone, 3 symmetric,
// 4 full cone (answer from the marker 10.10.10.10:32200), 8 the servers
// disagree about the public address.
#include <cstdint>

#include <netinet/in.h>

#include "p2pstack/InfoRecords.h"

class Stack;
struct PktNode;

enum NatType : int8_t {
    NAT_TYPE_UNKNOWN = 0,
    NAT_TYPE_RESTRICTED_CONE = 1,
    NAT_TYPE_PORT_RESTRICTED_CONE = 2,
    NAT_TYPE_SYMMETRIC = 3,
    NAT_TYPE_FULL_CONE = 4,
    NAT_TYPE_DISAGREE = 8,
};

// How long NetworkDetect waits for each answer.
constexpr int NAT_ANSWER_WAIT_MS = 3000;
// Answers after which the detection stops without a final wait.
constexpr int NAT_MAX_ANSWERS = 12;

// What one detection run remembers between answers: the first answering
// server's address and the public address of the first classified answer.
struct NatDetectState {
    bool haveFirstServer = false;
    sockaddr_in firstServer{};
    sockaddr_in wanAddr{};
};

// Classifies one answer (a datagram with its source in answer->from) and
// updates NAT_Type and MyWanIP. A datagram shorter than 16 bytes changes
// nothing. Always 0 (-1 for a missing argument).
int NatDetect(NatDetectState *state, NetInfo *info, const PktNode *answer);

// Zeroes *out, then detects against count servers from a socket bound to
// localPort (0: any). 0 when at least one answer came; -3 when none came
// within the wait; -18 when no socket or the servers' addresses cannot be
// prepared. With out null, does nothing and returns 0. waitMs bounds each
// wait for an answer.
int NetworkDetect(NetInfo *out, int localPort, int count, const sockaddr_in *servers,
                  int waitMs = NAT_ANSWER_WAIT_MS);

// Detection against the stack's servers; on success the record is also
// stored in the stack's network record. -1 when not initialised or without
// servers. The time-out is not used: each answer is awaited 3 s.
int P2P_NetDetect(Stack &st, NetInfo *out, int timeoutUnused);
// The same against the servers of serverString; -7 when it yields none.
int P2P_NetDetectByServer(Stack &st, NetInfo *out, int ignored, const char *serverString);
