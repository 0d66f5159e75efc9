/*
 * Implements the PPCS back-end by forwarding each P2P operation to the matching PPCS call, logging
 * some of the results. Channel-based calls first check the channel against PPCS_CHANNELS and
 * return ERROR_PPPP_INVALID_PARAMETER when it is out of range. Blocking waits, wake-ups and read
 * notifications go to the shared P2P stack obtained from PPCS_Stack() rather than to PPCS
 * directly.
 */
#include "WzP2PSDK/p2p/WzGnP2P.h"

#include <cstdio>

#include "WzP2PSDK/tools/Wz_Log.h"
#include "p2pstack/P2PApi.h"
#include "platform/ppcs/PPCS_API.h"

namespace {

constexpr int kLogType = 1;
constexpr int kErrorLevel = 1;
constexpr char kLanSearch = 1;

// Rejects negative channels and any at or above PPCS_CHANNELS before the uint8_t casts below.
bool channelFits(int channel) { return channel >= 0 && channel < PPCS_CHANNELS; }

}  // namespace

int WzGnP2P::init(const char *serverString)
{
    apiVersion();
    WZ_LOG(Wz_LogEstr, "server string", serverString ? serverString : "", kLogType, 0);
    // The version is split into its four bytes, top byte first; for example, 0x01020304 logs 1, 2,
    // 3, 4.
    const uint32_t v = apiVersion();
    WZ_LOG(Wz_LogE4, "PPCS version", int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF), 0,
           kLogType, 0);
    int r = PPCS_Initialize(serverString);
    if (r < 0) {
        WZ_LOG(Wz_LogE1, "PPCS_Initialize failed", r, 0, kLogType, kErrorLevel);
        return r;
    }
    // This runs only after a non-negative initialise result, and that result is returned
    // unchanged.
    PPCS_Share_Bandwidth(0);
    return r;
}

int WzGnP2P::deInit()
{
    int r = PPCS_DeInitialize();
    WZ_LOG(Wz_LogE1, "PPCS_DeInitialize", r, 0, kLogType, 0);
    // Callers get 0 whatever PPCS_DeInitialize returned; its result only reaches the log.
    return 0;
}

uint32_t WzGnP2P::apiVersion()
{
    const uint32_t v = PPCS_GetAPIVersion();
    WZ_LOG(Wz_LogE1, "PPCS_GetAPIVersion", int(v), 1, kLogType, 0);
    return v;
}

int WzGnP2P::networkDetect(NetInfo *info) { return PPCS_NetworkDetect(info, 0); }

int WzGnP2P::connect(const char *uid) { return PPCS_Connect(uid, kLanSearch, 0); }

int WzGnP2P::connectByServer(const char *uid, const char *serverString)
{
    int r = PPCS_ConnectByServer(uid, kLanSearch, 0, serverString);
    WZ_LOG(Wz_LogEstr, "PPCS_ConnectByServer", uid ? uid : "", kLogType, 0);
    WZ_LOG(Wz_LogE1, "PPCS_ConnectByServer result", r, 0, kLogType, 0);
    return r;
}

void WzGnP2P::connectBreak(const char *uid) { PPCS_Connect_BreakUid(uid); }

int WzGnP2P::forceClose(int handle)
{
    WZ_LOG(Wz_LogE1, "closing", handle, 0, kLogType, 0);
    int r = PPCS_ForceClose(handle);
    WZ_LOG(Wz_LogE2, "PPCS_ForceClose", handle, r, 0, kLogType, 0);
    return r;
}

int WzGnP2P::modeOf(const SessionInfo &info)
{
    // A non-zero bMode gives 1; otherwise the result is 2 when the local LAN and WAN ports are
    // equal, else 0.
    if (info.bMode != 0)
        return 1;
    return info.MyLanAddr.sin_port == info.MyWanAddr.sin_port ? 2 : 0;
}

int WzGnP2P::sessionMode(int handle, int *mode)
{
    SessionInfo info;
    int r = PPCS_Check(handle, &info);
    // A negative PPCS_Check result is passed through and *mode is left untouched; mode may be
    // null.
    if (r < 0)
        return r;
    if (mode)
        *mode = modeOf(info);
    return 0;
}

int WzGnP2P::read(int handle, int channel, uint8_t *buffer, int *count, int timeoutMs)
{
    if (!channelFits(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPCS_Read(handle, uint8_t(channel), buffer, count, timeoutMs);
}

int WzGnP2P::write(int handle, int channel, const uint8_t *data, int length)
{
    if (!channelFits(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPCS_Write(handle, uint8_t(channel), data, length);
}

int WzGnP2P::checkBuffer(int handle, int channel, uint32_t *waiting, uint32_t *readable)
{
    if (!channelFits(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPCS_Check_Buffer(handle, uint8_t(channel), waiting, readable);
}

int WzGnP2P::waitReadable(int handle, int channel, int timeoutMs, const std::atomic<uint8_t> *stop,
                          const P2PBlockShape *block)
{
    if (!channelFits(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    // The block shape is passed on only when its size is non-zero; otherwise the plain wait is
    // used.
    if (block && block->size)
        return P2P_ReadWait(PPCS_Stack(), handle, uint32_t(channel), timeoutMs, stop, block->headerSize, &block->size);
    return P2P_ReadWait(PPCS_Stack(), handle, uint32_t(channel), timeoutMs, stop);
}

void WzGnP2P::wakeReaders(int handle) { P2P_ReadWake(PPCS_Stack(), handle); }

bool WzGnP2P::setReadNotify(int handle, uint32_t channelMask, std::function<void()> notify)
{
    // The result is true only when the stack returns 0.
    return P2P_SetReadNotify(PPCS_Stack(), handle, channelMask, std::move(notify)) == 0;
}
