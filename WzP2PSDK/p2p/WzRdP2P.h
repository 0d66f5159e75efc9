#pragma once
// Back-end 1 of the P2P API (the WZ_RD_P2P_ family): sessions and channels
// on our own stack through its PPPP-style entry points. The framing above it
// is the API's; this back-end sends the command header's extension fields
// and reads frame payloads in pieces of at most 32768 bytes with 100 ms each.
// Plain C++.
#include <netinet/in.h>

#include "WzP2PSDK/p2p/P2PBackend.h"
#include "platform/ppcs/StackConnects.h"

class Stack;

// Node name given to the stack at initialisation.
constexpr const char *WZ_RD_P2P_NODE_NAME = "vantrel";

class WzRdP2P : public P2PBackend {
public:
    // Over the given stack; the process default when none is named.
    WzRdP2P();
    explicit WzRdP2P(Stack &stack);

    const char *name() const override { return "PPPP"; }
    int init(const char *serverString) override;
    int deInit() override;
    uint32_t apiVersion() override;
    int networkDetect(NetInfo *info) override;
    int connect(const char *uid) override;
    int connectByServer(const char *uid, const char *serverString) override;
    void connectBreak(const char *uid) override;
    int forceClose(int handle) override;
    int sessionMode(int handle, int *mode) override;
    int read(int handle, int channel, uint8_t *buffer, int *count, int timeoutMs) override;
    int write(int handle, int channel, const uint8_t *data, int length) override;
    int checkBuffer(int handle, int channel, uint32_t *waiting, uint32_t *readable) override;
    int waitReadable(int handle, int channel, int timeoutMs, const std::atomic<uint8_t> *stop,
                     const P2PBlockShape *block = nullptr) override;
    void wakeReaders(int handle) override;
    bool setReadNotify(int handle, uint32_t channelMask, std::function<void()> notify) override;
    bool sendsExtensionFields() const override { return true; }
    P2PPayloadPieceRule framePayloadRule() const override;
    P2PDrainRule drainRule() const override;

    // The connect mode of a checked session: 1 relay when bMode is 1, else 2
    // LAN for a private or link-local peer address, else 0 P2P.
    static int modeOf(const SessionInfo &info);

private:
    Stack &stack_;
    StackConnects connects_;
};

// Private (10/8, 172.16/12, 192.168/16) or link-local (169.254/16) address.
bool WZ_RD_P2P_IsLanAddr(const in_addr &addr);
// 0 for a dotted IPv4 text of four numbers each below 256, else -1.
int WZ_RD_P2P_CheckIpText(const char *text);
