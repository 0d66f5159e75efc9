#pragma once
// The P2P API: the one door through which the SDK facade and the camera
// session reach a camera. Every function takes a back-end number first (0 the
// PPCS back-end, 1 our own stack; any other number does nothing and returns
// 0) and carries out its operation over that back-end's channels with the
// framing of P2PFraming.h. Results: 0 or more success, P2PResult codes, or
// the back-end's own negative codes passed through. Plain C++, no Qt.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "WzP2PSDK/p2p/P2PBackend.h"
#include "WzP2PSDK/p2p/P2PFraming.h"

constexpr int P2P_BACKEND_PPCS = 0;
constexpr int P2P_BACKEND_OWN = 1;

// Installs (or, with null, removes) the back-end of number 0 or 1; other
// numbers are ignored. Meant for start-up: calls in flight keep the back-end
// they started with.
void WZ_P2P_SetBackend(int backend, std::shared_ptr<P2PBackend> impl);
std::shared_ptr<P2PBackend> WZ_P2P_GetBackend(int backend);

int WZ_P2P_Init(int backend, const char *serverString);
int WZ_P2P_DeInit(int backend);
// The back-end's version word (a.b.c.d, a in the top byte), as an int.
int WZ_P2P_GetSDKInfo(int backend);
// The detection result; the NetInfo record is printed to standard output.
int WZ_P2P_GetNetworkDetect(int backend);

// The handle is opaque and non-negative, and names one session for ever:
// once the session is closed, every call with it fails with the back-end's
// bad-handle code (-11), whatever session the back-end opened since.
int WZ_P2P_SessionOpen(int backend, int *handle, const char *uid);
int WZ_P2P_SessionOpenByServer(int backend, int *handle, const char *uid, const char *serverString);
// Makes an open still in progress to this UID give up; other cameras'
// connects go on.
int WZ_P2P_SessionOpenBreak(int backend, const char *uid);
// Closes this session only; always 0.
int WZ_P2P_SessionClose(int backend, int handle);
// 0 with the mode (0 P2P, 1 relay, 2 LAN), or the back-end's code with the
// mode untouched.
int WZ_P2P_SessionStatus(int backend, int handle, int *mode);

// One command (header and payload in a single write) on channel 0.
int WZ_P2P_Cmd_Request(int backend, int handle, int channel, uint32_t cmd, const uint8_t *payload, int length);
int WZ_P2P_Cmd_RequestExt(int backend, int handle, int channel, uint32_t cmd, const uint8_t *payload, int length,
                          uint32_t crc);
int WZ_P2P_Cmd_RequestNewExt(int backend, int handle, int channel, uint32_t cmd, const uint8_t *payload,
                             int length, uint32_t crc, uint32_t keyStamp);

// One response from channel 0, 1 or 4: the payload length, or a failure.
// The command code is reported even when the response is then refused.
// A payload longer than bufferLength is consumed and refused with -1000.
int WZ_P2P_Cmd_ReadResponse(int backend, int handle, int channel, uint32_t *cmd, uint8_t *buffer, int *extFlag,
                            uint16_t *crc, int bufferLength, int timeoutMs);

// Throws stale bytes away until `emptyReads` reads came back empty.
int WZ_P2P_StartChannel(int backend, int handle, int channel, int emptyReads);
// A talk frame or audio upload, in pieces of at most 32768 bytes.
int WZ_P2P_WriteFrame(int backend, int handle, int channel, const uint8_t *data, int length);
// One media frame into buffer (header, then payload): the total length, a
// marker type value, 0 when nothing was readable, or a failure.
int WZ_P2P_ReadFrame(int backend, int handle, int channel, uint8_t *buffer, int bufferSize, int timeoutMs);
int WZ_P2P_ReadFrame_New(int backend, int handle, int channel, uint8_t *buffer, int bufferSize, int timeoutMs);
// One download block (DownloadHeader and payload): 12 + payload, 0, or a failure.
int WZ_P2P_ReadDownLoad(int backend, int handle, int channel, uint8_t *buffer, int bufferSize, int timeoutMs);
// Waits up to timeoutMs for bytes on a frame channel, so that a reader that
// found nothing sleeps until the next frame comes instead of polling: 1 when
// bytes came, 0 after the time-out or a WZ_P2P_StopRead, or a failure. Where
// the back-end can, it waits until the whole next frame (with a header of
// headerSize bytes) is there, so that the reader wakes once a frame.
int WZ_P2P_WaitFrame(int backend, int handle, int channel, int timeoutMs, int headerSize = P2P_FRAME_HEADER_SIZE);
// Ends the frame or download read in progress on the handle at its next
// check, and a WZ_P2P_WaitFrame at once.
void WZ_P2P_StopRead(int backend, int handle);

// Kept for the interface's shape: on either back-end (and any other number)
// it does nothing and returns 0.
int WZ_P2P_SessionSetValue(int backend, int handle, uint32_t value);

// The NetInfo printout, one prefixed line per field.
void P2P_PrintNetInfo(FILE *out, const NetInfo &info);
