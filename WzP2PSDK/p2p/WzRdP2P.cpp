/*
 * Back-end 1 of the P2P API: each P2PBackend call becomes a call on the own stack, which is either
 * the process-wide one or a Stack passed in that must outlive the object. Connects run through
 * connects_, so a break can reach one UID's connect or, at deinit, all of them. Channel numbers
 * outside 0..7 are refused before they reach the stack. Frame waits sleep in the stack until bytes
 * arrive, or a whole frame when a block shape is given.
 */
#include "WzP2PSDK/p2p/WzRdP2P.h"

#include <arpa/inet.h>

#include <cstdio>

#include "WzP2PSDK/tools/Wz_Log.h"
#include "p2pstack/LanRoles.h"
#include "p2pstack/NatDetect.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/Stack.h"

namespace {

constexpr int kLogType = 1;
constexpr int kErrorLevel = 1;
constexpr int kMaxSessions = 64;
// Channels 0 to 7: channelFits holds every read, write, check and wait to this range before the
// channel is narrowed to uint8_t, so no value wraps.
constexpr int kChannels = 8;
constexpr int kQueueSize = 256;
constexpr int kIgnoredPayload = 1024;
constexpr int kConnectSeconds = 20;  // what the stack's own PPPP connect allows
constexpr int kLanSearch = 1;

bool channelFits(int channel) { return channel >= 0 && channel < kChannels; }

}  // namespace

WzRdP2P::WzRdP2P() : stack_(Stack::processDefault()) {}

WzRdP2P::WzRdP2P(Stack &stack) : stack_(stack) {}

int WzRdP2P::init(const char *serverString)
{
    apiVersion();
    WZ_LOG(Wz_LogEstr, "server string", serverString ? serverString : "", kLogType, 0);
    apiVersion();
    int r = PPPP_Initialize(stack_, serverString, kMaxSessions, kChannels, kQueueSize, kIgnoredPayload,
                            WZ_RD_P2P_NODE_NAME);
    // A failed initialize is logged and returned without the P2P_SuperNode call.
    if (r < 0) {
        WZ_LOG(Wz_LogE1, "PPPP_Initialize failed", r, 0, kLogType, kErrorLevel);
        return r;
    }
    P2P_SuperNode(stack_, 0, 0);
    return r;
}

int WzRdP2P::deInit()
{
    // Every connect in progress is told to give up before the stack is deinitialized; the deinit
    // result is logged and 0 returned.
    connects_.breakAll();
    int r = PPPP_DeInitialize(stack_);
    WZ_LOG(Wz_LogE1, "PPPP_DeInitialize", r, 0, kLogType, 0);
    return 0;
}

uint32_t WzRdP2P::apiVersion()
{
    const uint32_t v = uint32_t(PPPP_GetAPIVersion());
    char text[20];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF),
                  int(v & 0xFF));
    WZ_LOG(Wz_LogEstr, "PPPP version", text, kLogType, 0);
    return v;
}

int WzRdP2P::networkDetect(NetInfo *info) { return P2P_NetDetect(stack_, info, 0); }

int WzRdP2P::connect(const char *uid)
{
    // The lambda captures uid and the stack by reference, and connects_.run supplies the control
    // object; connectBreak and deInit reach running connects through the same connects_.
    return connects_.run(uid, [&](P2PConnectControl *ctl) {
        return P2P_Connect(stack_, uid, kLanSearch, 0, kConnectSeconds, ctl);
    });
}

int WzRdP2P::connectByServer(const char *uid, const char *serverString)
{
    return connects_.run(uid, [&](P2PConnectControl *ctl) {
        return P2P_ConnectByServer(stack_, uid, kLanSearch, 0, serverString, kConnectSeconds, ctl);
    });
}

void WzRdP2P::connectBreak(const char *uid) { connects_.breakUid(uid); }

int WzRdP2P::forceClose(int handle)
{
    int r = PPPP_ForceClose(stack_, handle);
    WZ_LOG(Wz_LogE2, "PPPP_ForceClose", handle, r, 0, kLogType, 0);
    return r;
}

// Relay only when bMode is exactly 1; otherwise LAN means a private or link-local remote address,
// unlike the PPCS back-end, which compares ports.
int WzRdP2P::modeOf(const SessionInfo &info)
{
    if (info.bMode == 1)
        return 1;
    return WZ_RD_P2P_IsLanAddr(info.RemoteAddr.sin_addr) ? 2 : 0;
}

int WzRdP2P::sessionMode(int handle, int *mode)
{
    // one session only: the stack's check-every-slot handle is not a session
    if (handle < 0 || handle == P2P_CHECK_ALL)
        return ERROR_PPPP_INVALID_SESSION_HANDLE;
    SessionInfo info;
    int r = PPPP_Check(stack_, handle, &info);
    if (r < 0)
        return r;
    if (mode)
        *mode = modeOf(info);
    return 0;
}

int WzRdP2P::read(int handle, int channel, uint8_t *buffer, int *count, int timeoutMs)
{
    if (!channelFits(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPPP_Read(stack_, handle, uint8_t(channel), buffer, count, timeoutMs);
}

int WzRdP2P::write(int handle, int channel, const uint8_t *data, int length)
{
    if (!channelFits(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPPP_Write(stack_, handle, uint8_t(channel), data, length);
}

int WzRdP2P::checkBuffer(int handle, int channel, uint32_t *waiting, uint32_t *readable)
{
    if (!channelFits(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPPP_Check_Buffer(stack_, handle, uint8_t(channel), waiting, readable);
}

int WzRdP2P::waitReadable(int handle, int channel, int timeoutMs, const std::atomic<uint8_t> *stop,
                          const P2PBlockShape *block)
{
    if (!channelFits(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    if (block && block->size)
        return P2P_ReadWait(stack_, handle, uint32_t(channel), timeoutMs, stop, block->headerSize, &block->size);
    return P2P_ReadWait(stack_, handle, uint32_t(channel), timeoutMs, stop);
}

void WzRdP2P::wakeReaders(int handle) { P2P_ReadWake(stack_, handle); }

bool WzRdP2P::setReadNotify(int handle, uint32_t channelMask, std::function<void()> notify)
{
    // True only when the stack accepts the notification.
    return P2P_SetReadNotify(stack_, handle, channelMask, std::move(notify)) == 0;
}

P2PPayloadPieceRule WzRdP2P::framePayloadRule() const
{
    return P2PPayloadPieceRule{32768, 100, 100};
}

// Drains on this back-end skip the per-pass buffer check and stop at the first failed read.
P2PDrainRule WzRdP2P::drainRule() const { return P2PDrainRule{false, true}; }

bool WZ_RD_P2P_IsLanAddr(const in_addr &addr)
{
    const uint32_t a = ntohl(addr.s_addr);
    const uint32_t o1 = a >> 24, o2 = a >> 16 & 0xFF;
    return o1 == 10 || (o1 == 172 && o2 >= 16 && o2 <= 31) || (o1 == 192 && o2 == 168) ||
           (o1 == 169 && o2 == 254);
}

int WZ_RD_P2P_CheckIpText(const char *text)
{
    if (!text)
        return -1;
    int n[4];
    char dot[3];
    char tail;
    // a fifth field or trailing text makes it something other than an address
    if (std::sscanf(text, "%d%c%d%c%d%c%d%c", &n[0], &dot[0], &n[1], &dot[1], &n[2], &dot[2], &n[3], &tail) != 7)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (dot[i] != '.')
            return -1;
    for (int v : n)
        if (v < 0 || v > 255)
            return -1;
    return 0;
}
