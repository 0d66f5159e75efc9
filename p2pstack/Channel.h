#pragma once
// Reliable, ordered data channels of a connected session over Drw and
// DrwAck: writing and reading, the send thread with its window and
// retransmission rules, and the handling of received data and acknowledgements.
#include <cstdint>

#include <sys/time.h>

#include "p2pstack/Packets.h"

struct CSession;
struct PktQueue;
struct RttState;
struct PktAckRecord;
struct ChannelStat;

// Queues len bytes on the channel's send queue; the bytes taken (fewer when
// the queue filled), or -1 for a missing queue or a packet not made.
int CSession_DataWrite(CSession *s, uint32_t channel, const uint8_t *data, int len);
// Wakes the send thread when it sleeps for want of work (after a write or a
// received acknowledgement).
void CSession_WakeSender(CSession *s);
// Moves up to len in-order bytes into buf; the count (0 when nothing is
// ready), or -14 for a missing queue.
int CSession_DataRead(CSession *s, uint32_t channel, uint8_t *buf, int len);
// writePending = packets waiting to be sent x payload size; readable =
// payload bytes held in the receive queue. 0, or -30 for a missing queue.
int CSession_BufferCheck(CSession *s, uint32_t channel, uint32_t *writePending, uint32_t *readable);
// Fills the 24-byte statistics records of the receive and send queue; 0 or -30.
int CSession_ChannelStatus_Get(CSession *s, uint32_t channel, ChannelStat *recvStat, ChannelStat *sendStat);

// Handlers for a connected session (the dispatcher has checked the datagram).
void CSession_Drw_Deal(CSession *s, PktNode *node);  // keeps or releases the node
void CSession_DrwAck_Deal(CSession *s, PktNode *node);
// Sends the channel's pending acknowledgements as one DrwAck; how many.
int CSession_DrwAck_Flush(CSession *s, uint8_t marker, uint32_t channel);

// Send thread body and its steps.
void _SendThread(CSession *s);
int CSession_CongestionInit(CSession *s);
void CSession_AckStep(CSession *s, int ccType);
void CSession_PeriodStep(CSession *s, int ccType);
void CSession_SendStep(CSession *s);
// Whether the send thread has anything to do: packets to send or in flight,
// or acknowledgements to match.
bool CSession_SendPending(CSession *s);
// Takes up to *count new packets, one per channel per pass in ascending
// channel order; returns the chain and the number taken in *count.
PktNode *CSession_TakeNewPackets(CSession *s, int *count);
// Sends a chain of new packets, stamping each; the number sent before the
// first failure.
int _sendNewData(int rto, PktNode *chain, int isIPv6);
// Resends copies of the first count packets of the sent queue; how many.
int _rawData_Send(CSession *s, int count);

// The acknowledgement pass over the sent queue: frees acknowledged packets,
// samples round trips, and resends every packet due, early or on time-out,
// up to a bound per pass. *fastResent is 1 when one went early; *resent
// counts those resent on time-out. Returns the packets left.
int PktQueue_ackCheck(PktQueue *sent, PktAckRecord *records, int n, int *rto, int *fastResent, int *resent,
                      RttState *rtt, uint8_t *sampled, uint8_t *congested, int isIPv6);
// Early resend of one packet when a later one on its channel was
// acknowledged. highest/has: per channel 0..7, the newest acknowledged
// sequence number of the batch and whether the batch had one. 1 when resent.
int Pkt_FastSend(PktNode *node, const uint16_t highest[8], const bool has[8], int threshold, const timeval &now,
                 int isIPv6);
