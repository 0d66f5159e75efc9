// Feeds arbitrary datagrams to a session's packet dispatcher. The first byte
// picks the session (client, device, relay node), its status (connected or
// in set-up) and its mode; the second whether the datagram comes from the
// peer (which the session also greeted as a relay and punched towards), its
// server or a stranger; the rest is the datagram.
//
// Handlers answer to addresses taken from the datagrams, so the target first
// moves into a network namespace of its own where nothing leaves the process.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "p2pstack/AckSets.h"
#include "p2pstack/Channel.h"
#include "p2pstack/Dispatch.h"
#include "p2pstack/PktQueue.h"
#include "p2pstack/Session.h"
#include "p2pstack/Stack.h"

namespace {

sockaddr_in loopbackAddr(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

void isolateNetwork() {
    if (unshare(CLONE_NEWNET) != 0) {
        std::perror("p2p_dispatch fuzz: a private network namespace is needed (run as root or under netns-run)");
        std::abort();
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFFLAGS, &ifr) == 0) {
        ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP);
        ioctl(fd, SIOCSIFFLAGS, &ifr);
    }
    close(fd);
    // The stack prints every failed send; keep the fuzzer's output readable.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

struct Harness {
    Stack stack;
    CSessionPtr sessions[3];
    const sockaddr_in peer = loopbackAddr(40001);
    const sockaddr_in server = loopbackAddr(40002);
    const sockaddr_in stranger = loopbackAddr(40003);
    std::vector<PktAckRecord> acks;

    Harness() {
        isolateNetwork();
        stack.setLimits(4, 8, 64, nullptr);
        stack.createState();
        const uint8_t kinds[3] = {kKindClient, kKindDevice, kKindSuperDevice};
        for (int i = 0; i < 3; ++i) {
            int result = 0;
            sessions[i] = CSession_Get(&stack, kinds[i], 0, "ABCD-123456-EFGH", 0, 20, 1, &server,
                                       stack.netInfo.get(), 8, 64, 1024, &result);
            if (!sessions[i]) std::abort();
            // The fuzzer is the only one to dispatch: no receive or send thread.
            _SendThread_Stop(sessions[i].get());
            _RecvThread_Stop(sessions[i].get());
        }
        acks.resize(8 * 64);
    }

    void reset(CSession *s, int status, uint8_t mode) {
        {
            std::lock_guard<std::mutex> g(s->addrLock);
            s->devAddr = s->bCorD == kKindSuperDevice ? server : peer;
            s->clientAddr = peer;
            s->wanAddr = loopbackAddr(40009);
            std::memcpy(s->relayMark, "MARK", 4);
            s->namedRelay = peer;
            s->relaysGreeted.add(peer);
            s->punchHosts.add(peer);
        }
        s->bMode = mode;
        std::lock_guard<std::mutex> g(s->statusLock);
        s->status = status;
        s->ReqAck = 99;
        s->hbCounter = 0;
        s->stamp = timeval{};
    }

    // Keeps memory flat between inputs.
    void drain(CSession *s) {
        uint8_t buf[4096];
        for (uint32_t ch = 0; ch < s->channelCount; ++ch)
            while (CSession_DataRead(s, ch, buf, sizeof buf) > 0) {
            }
        PktAck_takeAll(s->ackSet.get(), acks.data(), int(acks.size()));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Harness h;
    if (size < 2) return 0;
    uint8_t sel = data[0];
    const sockaddr_in *sources[3] = {&h.peer, &h.server, &h.stranger};
    const sockaddr_in &from = *sources[data[1] % 3];
    CSession *s = h.sessions[sel % 3].get();
    int status = (sel >> 2) & 1 ? 0 : 1 + ((sel >> 5) & 3);
    uint8_t mode = uint8_t((sel >> 3) & 3) % 3;
    h.reset(s, status, mode);
    PktNode *node = PktNode_New();
    if (!node) return 0;
    size_t len = size - 2 > PKT_MAX_DATAGRAM ? PKT_MAX_DATAGRAM : size - 2;
    std::memcpy(node->data, data + 2, len);
    node->length = uint16_t(len);
    node->from = from;
    node->stamp = timeval{};
    CSession_Pkt_Proc(s, node);
    h.drain(s);
    return 0;
}
