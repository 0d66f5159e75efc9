#pragma once
// The receive side of a session: the receive thread, the dispatcher that
// picks a handler by packet type and session status, the handshake, relay,
// heartbeat and close handlers, and the packet senders.
#include <cstdint>

#include <netinet/in.h>

#include "p2pstack/Packets.h"

struct CSession;

// Receive thread body: one datagram per wait of up to 1 s, each to the
// dispatcher, until recvRun is cleared or the status turns negative.
void _RecvThread(CSession *session);

// Dispatches one received datagram; takes ownership of the node.
void CSession_Pkt_Proc(CSession *session, PktNode *node);

// Clears hbCounter when the node comes from the session's peer.
void CSession_PeerCheck(CSession *session, const PktNode *node);

// One heartbeat step: an Alive to the peer, or Close and status -13 once the
// peer has been silent for more than 10 steps (15 when relayed). Returns the
// status after the step, -11 for no session.
int CSession_Maintain(CSession *session, int sendAlive);

// Forwards a datagram between the two ends of a relay node; returns 0.
int _SForward_Deal(CSession *session, const PktNode *node);

// Handlers (status is what the dispatcher read under the status lock).
void CSession_HelloAck_Deal(CSession *s, const PktNode *node, int status);
void CSession_RlyTo_Deal(CSession *s, const PktNode *node);
void CSession_DevLgnAck_Deal(CSession *s, const PktNode *node);
void CSession_P2pReqAck_Deal(CSession *s, const PktNode *node);
void CSession_RlyReqAck_Deal(CSession *s, const PktNode *node);
void CSession_PunchTo_Deal(CSession *s, const PktNode *node);
void CSession_PunchPkt_Deal(CSession *s, const PktNode *node);
void CSession_P2pRdy_Deal(CSession *s, const PktNode *node);
void CSession_ListReqAck_Deal(CSession *s, const PktNode *node);
void CSession_RlyHello_Deal(CSession *s, const PktNode *node);
void CSession_RlyHelloAck_Deal(CSession *s, const PktNode *node);
void CSession_RlyPort_Deal(CSession *s, const PktNode *node);
void CSession_RlyPortAck_Deal(CSession *s, const PktNode *node, int status, const timeval &stamp);
void CSession_HelloTo_Deal(CSession *s, const PktNode *node);
void CSession_HelloToAck_Deal(CSession *s, const PktNode *node, int status);
void CSession_RlyRdy_Deal(CSession *s, const PktNode *node);
void CSession_SdevRun_Deal(CSession *s, const PktNode *node);
void CSession_SdevLgnAck_Deal(CSession *s, const PktNode *node);
void CSession_Alive_Deal(CSession *s, const PktNode *node, int status);
void CSession_AliveAck_Deal(CSession *s, const PktNode *node, int status);
void CSession_Close_Deal(CSession *s, const PktNode *node);

// Senders: each builds one packet and sends it on the session's socket; the
// result of the last send (a byte count or negative), -1 when not built.
int CSession_Hello_Send(CSession *s);
int CSession_P2PReq_Send(CSession *s);
int CSession_DevLgn_Send(CSession *s, int16_t natType, uint16_t version);
int CSession_SDevLgn_Send(CSession *s);
int CSession_ListReq_Send(CSession *s);
int CSession_RlyReq_Send(CSession *s, const uint8_t mark[4], uint16_t port, const sockaddr_in &relay);
int S_Pkt_LanSearch(CSession *s);
int CSession_LanSearch_SendTo(CSession *s, const char *ipText);
int CSession_LanSearchExt_Send(CSession *s);
int CSession_LanSearchExtAck_SendTo(CSession *s, const char *nodeName, const sockaddr_in &to);
int CSession_PunchPkt_SendTo(CSession *s, const sockaddr_in &to);
int CSession_HelloToAck_SendTo(CSession *s, const uint8_t mark[4], const sockaddr_in &to);
int CSession_P2pRdy_SendTo(CSession *s, const sockaddr_in &to);
int CSession_RlyHello_SendTo(CSession *s, const sockaddr_in &to);
int CSession_RlyHelloAck_SendTo(CSession *s, const sockaddr_in &to);
int CSession_RlyPort_SendTo(CSession *s, const sockaddr_in &to);
int CSession_RlyToAck_SendTo(CSession *s, const sockaddr_in &to);
int CSession_RlyPortAck_SendTo(CSession *s, const sockaddr_in &to);
int CSession_RlyRdy_SendTo(CSession *s, const UidRecord &uid, const sockaddr_in &to);
int CSession_Alive_Send(CSession *s);
int CSession_AliveAck_Send(CSession *s);
int CSession_Close_Send(CSession *s);

// Directed broadcast address of a LAN address for the session-level search:
// o1, 255 if o1 is 10 else o2, 255 if o1 is 172 else o3, 255.
sockaddr_in LanSearch_BroadcastAddr(const sockaddr_in &lanAddr);
