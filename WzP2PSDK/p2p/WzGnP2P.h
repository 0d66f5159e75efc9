#pragma once
// Back-end 0 of the P2P API (the WZ_GN_P2P_ family): sessions and channels
// through the PPCS interface (platform/ppcs). Over it the command header's
// extension fields are not sent, frame payloads are read with the caller's
// time-out in pieces of any size, a drain checks the channel every pass and
// counts a failed read as an empty one, and a LAN session is told by its
// ports. Plain C++.
#include "WzP2PSDK/p2p/P2PBackend.h"

class WzGnP2P : public P2PBackend {
public:
    const char *name() const override { return "PPCS"; }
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
    // The PPCS sessions run on our own stack, so their readers sleep on its
    // channels as the own back-end's do instead of polling.
    int waitReadable(int handle, int channel, int timeoutMs, const std::atomic<uint8_t> *stop,
                     const P2PBlockShape *block = nullptr) override;
    void wakeReaders(int handle) override;
    bool setReadNotify(int handle, uint32_t channelMask, std::function<void()> notify) override;
    bool sendsExtensionFields() const override { return false; }
    P2PPayloadPieceRule framePayloadRule() const override { return P2PPayloadPieceRule{}; }
    P2PDrainRule drainRule() const override { return P2PDrainRule{true, false}; }

    // The connect mode of a checked session: 1 relay for any non-zero bMode,
    // else 2 LAN when the LAN and WAN ports agree, else 0 P2P.
    static int modeOf(const SessionInfo &info);
};
