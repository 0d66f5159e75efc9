/*
 * Implements the PPCS functions over one process-wide Stack by forwarding to the PPPP_ and P2P_
 * functions, with checks on channels and handles made first. Connects go through a StackConnects
 * object that receives each connect as a callback taking a control pointer. Its breakAll runs
 * before the stack's own break and before de-initialisation.
 */
#include "platform/ppcs/PPCS_API.h"

#include "p2pstack/LanRoles.h"
#include "p2pstack/NatDetect.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/Stack.h"
#include "platform/ppcs/StackConnects.h"

namespace {

constexpr int kQueueSize = 256;
constexpr const char *kNodeName = "ppcs";

StackConnects &connects()
{
    static StackConnects c;
    return c;
}

// Channels count from 0, so PPCS_CHANNELS itself is out of range; with a count of 8, channel 7
// passes and 8 is refused.
bool validChannel(uint8_t channel) { return channel < PPCS_CHANNELS; }

}  // namespace

Stack &PPCS_Stack()
{
    // Never destroyed: the kit lives for the process, and its threads may
    // still run while statics are torn down.
    static Stack *st = new Stack;
    return *st;
}

uint32_t PPCS_GetAPIVersion() { return PPCS_API_VERSION; }

int PPCS_Initialize(const char *serverString)
{
    return PPPP_Initialize(PPCS_Stack(), serverString, PPCS_MAX_SESSIONS, PPCS_CHANNELS, kQueueSize,
                           Stack::kPayloadSize, kNodeName);
}

int PPCS_DeInitialize()
{
    connects().breakAll();
    return PPPP_DeInitialize(PPCS_Stack());
}

// Any non-zero char turns sharing on; the stack receives exactly 0 or 1.
int PPCS_Share_Bandwidth(char onOff) { return P2P_SuperNode(PPCS_Stack(), onOff ? 1 : 0, 0); }

int PPCS_NetworkDetect(NetInfo *info, uint16_t)
{
    if (!info)
        return ERROR_PPPP_INVALID_PARAMETER;
    return P2P_NetDetect(PPCS_Stack(), info, 0);
}

int PPCS_Connect(const char *uid, char enableLanSearch, uint16_t udpPort)
{
    // The connect runs inside connects().run under this uid, which hands the stack call its
    // control pointer.
    return connects().run(uid, [&](P2PConnectControl *ctl) {
        return P2P_Connect(PPCS_Stack(), uid, enableLanSearch, udpPort, PPCS_CONNECT_SECONDS, ctl);
    });
}

int PPCS_ConnectByServer(const char *uid, char enableLanSearch, uint16_t udpPort, const char *serverString)
{
    return connects().run(uid, [&](P2PConnectControl *ctl) {
        return P2P_ConnectByServer(PPCS_Stack(), uid, enableLanSearch, udpPort, serverString,
                                   PPCS_CONNECT_SECONDS, ctl);
    });
}

int PPCS_Connect_Break()
{
    connects().breakAll();
    return PPPP_Connect_Break(PPCS_Stack());
}

int PPCS_Connect_BreakUid(const char *uid)
{
    // Before initialisation this reports not-initialised instead of 0, and nothing is broken.
    if (!PPCS_Stack().initialised.load())
        return ERROR_PPPP_NOT_INITIALIZED;
    connects().breakUid(uid);
    return 0;
}

int PPCS_ForceClose(int handle) { return PPPP_ForceClose(PPCS_Stack(), handle); }

int PPCS_Check(int handle, SessionInfo *info)
{
    // one session only: the stack's check-every-slot handle is not the kit's
    if (handle < 0 || handle == P2P_CHECK_ALL)
        return ERROR_PPPP_INVALID_SESSION_HANDLE;
    return PPPP_Check(PPCS_Stack(), handle, info);
}

int PPCS_Write(int handle, uint8_t channel, const uint8_t *data, int size)
{
    // A bad channel returns INVALID_PARAMETER here, before the stack or the session is touched.
    if (!validChannel(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPPP_Write(PPCS_Stack(), handle, channel, data, size);
}

int PPCS_Read(int handle, uint8_t channel, uint8_t *data, int *size, int timeoutMs)
{
    if (!validChannel(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPPP_Read(PPCS_Stack(), handle, channel, data, size, timeoutMs);
}

int PPCS_Check_Buffer(int handle, uint8_t channel, uint32_t *writeSize, uint32_t *readSize)
{
    if (!validChannel(channel))
        return ERROR_PPPP_INVALID_PARAMETER;
    return PPPP_Check_Buffer(PPCS_Stack(), handle, channel, writeSize, readSize);
}
