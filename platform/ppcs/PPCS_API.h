#pragma once
// The PPCS client interface of transport 0, implemented over a second
// instance of our own P2P stack (not the process default), so that
// transport-0 cameras are reached through our protocol. Results follow the
// kit's numbering, which is the own stack's: 0 or more success, the negative
// PPPPResult codes failure. Server strings are in our own encoding. Plain C++.
#include <cstdint>

#include "p2pstack/InfoRecords.h"

class Stack;

// 3.0.7.0, a in the top byte.
constexpr uint32_t PPCS_API_VERSION = 0x03000700u;
// Channels 0 to 7.
constexpr int PPCS_CHANNELS = 8;
constexpr int PPCS_MAX_SESSIONS = 64;
// How long one connect may take before it gives up with -3.
constexpr int PPCS_CONNECT_SECONDS = 20;

uint32_t PPCS_GetAPIVersion();
// 0, -2 when already initialised, or the server string's code (-5, -7).
int PPCS_Initialize(const char *serverString);
int PPCS_DeInitialize();
// The node-role switch: whether this node offers itself as a relay (1) or
// not (0). 0, or -1 when not initialised.
int PPCS_Share_Bandwidth(char onOff);
// Fills info against the initialised servers; 0 or a negative code.
int PPCS_NetworkDetect(NetInfo *info, uint16_t udpPort);

// Block until the session is up or the attempt failed: the handle or a
// negative code. udpPort 0: any local port.
int PPCS_Connect(const char *uid, char enableLanSearch, uint16_t udpPort);
int PPCS_ConnectByServer(const char *uid, char enableLanSearch, uint16_t udpPort, const char *serverString);
// Every connect in progress gives up.
int PPCS_Connect_Break();
// The connects in progress to this UID give up; others go on.
int PPCS_Connect_BreakUid(const char *uid);
int PPCS_ForceClose(int handle);
int PPCS_Check(int handle, SessionInfo *info);

// The count written, or a negative code.
int PPCS_Write(int handle, uint8_t channel, const uint8_t *data, int size);
// *size in: bytes wanted; out: bytes read. 0 when all arrived, -3 when the
// time-out passed first, another negative code on failure.
int PPCS_Read(int handle, uint8_t channel, uint8_t *data, int *size, int timeoutMs);
int PPCS_Check_Buffer(int handle, uint8_t channel, uint32_t *writeSize, uint32_t *readSize);

// The stack behind this interface: for readers that wait on its channels
// instead of polling, and for tests that look at it.
Stack &PPCS_Stack();
