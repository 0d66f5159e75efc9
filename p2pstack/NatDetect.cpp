/*
 * Finds the host's LAN address, its public address and a NAT type by sending one Hello from a
 * fresh UDP socket to each server and classifying every answer. NetworkDetect owns the socket and
 * the receive loop. Each datagram it reads goes through receiveOne, which yields an IPv4 source
 * even in IPv6 mode, and then to NatDetect. NatDetect compares the answer with what the run has
 * seen so far in NatDetectState and rewrites NAT_Type each time. P2P_NetDetect and
 * P2P_NetDetectByServer only choose the server list and store the result in the stack's network
 * record.
 */
#include "p2pstack/NatDetect.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "p2pstack/Packets.h"
#include "p2pstack/ServerString.h"
#include "p2pstack/SessionQueue.h"
#include "p2pstack/Sockets.h"
#include "p2pstack/Stack.h"
#include "p2pstack/StackLog.h"
#include "p2pstack/Utils.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

std::string ipText(const sockaddr_in &a) {
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

// Copies at most 15 characters, so the 16-byte field always ends in a zero; the memset also clears
// any longer text left from before.
void setText16(char dst[16], const std::string &s) {
    std::memset(dst, 0, 16);
    std::memcpy(dst, s.data(), s.size() < 15 ? s.size() : 15);
}

// Receives one datagram into node, its source in IPv4 form. The count, or
// -1 with errno set.
int receiveOne(int fd, bool v6, PktNode *node) {
    ssize_t n;
    // In IPv6 mode both source forms are kept, and the converted IPv4 one is what NatDetect and
    // the log use.
    if (v6) {
        sockaddr_in6 from6{};
        socklen_t len = sizeof from6;
        n = recvfrom(fd, node->data, PKT_MAX_DATAGRAM, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from6), &len);
        if (n >= 0) {
            node->from6 = from6;
            sockaddr_in v4{};
            IOS_IPV6toIPV4(&from6, &v4);
            node->from = v4;
        }
    } else {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        n = recvfrom(fd, node->data, PKT_MAX_DATAGRAM, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
        if (n >= 0) node->from = from;
    }
    if (n < 0) return -1;
    node->length = uint16_t(n);
    return int(n);
}

}  // namespace

int NatDetect(NatDetectState *state, NetInfo *info, const PktNode *answer) {
    if (!state || !info || !answer) return -1;
    // A short datagram is not an error: 0 keeps the receive loop going with NAT_Type unchanged.
    if (answer->length < 16) {
        WZ_LOGV("Message to small for a p2p_hello_ack\n\n");
        return 0;
    }
    // The address record at offset 4; a 16-to-19-byte answer carries its
    // port and address but not all of its padding.
    uint8_t record[ADDR_RECORD_SIZE] = {};
    // length is at least 16 here, so have is at least 12; a 20-byte answer gives have = 16 and
    // copies min(16, ADDR_RECORD_SIZE) bytes.
    size_t have = size_t(answer->length) - 4;
    std::memcpy(record, answer->data + 4, have < sizeof record ? have : sizeof record);
    sockaddr_in temp = AddrRecord_Read(record);
    std::string tempIp = ipText(temp);

    // MyWanIP is empty only until the first classified answer, because NetworkDetect zeroes the
    // record; that answer fixes the reference public address and port in state->wanAddr.
    bool first = info->MyWanIP[0] == 0;
    if (first) {
        setText16(info->MyWanIP, tempIp);
        state->wanAddr = temp;
        WZ_LOGV("wanAddrLen==0,netInfo->MyWanAddr %s:%d\n\n", info->MyWanIP, ntohs(temp.sin_port));
    } else {
        WZ_LOGV("tempAddr=%s:%d first addr %s:%d\n", tempIp.c_str(), ntohs(temp.sin_port),
                ipText(state->firstServer).c_str(), ntohs(state->firstServer.sin_port));
    }

    const sockaddr_in &from = answer->from;
    // The marker source is tested before any comparison, so even the first answer can give full
    // cone, and a later answer can overwrite it.
    if (ntohl(from.sin_addr.s_addr) == FULL_CONE_MARKER_IP && ntohs(from.sin_port) == FULL_CONE_MARKER_PORT) {
        info->NAT_Type = NAT_TYPE_FULL_CONE;
        WZ_LOGV("NAT_Type=FULL_CONE_NAT\n");
        return 0;
    }
    // Whole-text comparison: a public address that is only a prefix of the
    // first one ("1.2.3.4" in "1.2.3.45") is a different address.
    if (!first && tempIp != std::string(info->MyWanIP, strnlen(info->MyWanIP, sizeof info->MyWanIP))) {
        info->NAT_Type = NAT_TYPE_DISAGREE;
        WZ_LOGV("NAT_UNKNOWN netInfo->MyWanIP[%s],inet_ntoa(tempAddr.sin_addr)[%s]\n\n", info->MyWanIP,
                tempIp.c_str());
        return 0;
    }
    // Same public address but another public port than the first server saw:
    // the NAT maps each destination to its own port.
    if (!first && temp.sin_port != state->wanAddr.sin_port) {
        info->NAT_Type = NAT_TYPE_SYMMETRIC;
        WZ_LOGV("SYMMETRIC_NAT wanAddr.sin_port[%d],tempAddr.sin_port[%d] \n\n", ntohs(state->wanAddr.sin_port),
                ntohs(temp.sin_port));
        return 0;
    }
    // Reached with the same public address and port as the first answer. On the first answer, from
    // is the first server itself, since NetworkDetect records it before this call, so the type
    // starts as port-restricted. A later answer whose source port differs turns it to restricted
    // cone; the last answer's verdict is what remains.
    if (from.sin_port == state->firstServer.sin_port) {
        info->NAT_Type = NAT_TYPE_PORT_RESTRICTED_CONE;
        WZ_LOGV("NAT_Type=RESTRICTED_PORT_CONE_NAT\n");
    } else {
        info->NAT_Type = NAT_TYPE_RESTRICTED_CONE;
        WZ_LOGV("RESTRICTED_CONE_NAT ntohs(from_addr0->sin_port)[%d],from_port[%d]\n\n",
                ntohs(state->firstServer.sin_port), ntohs(from.sin_port));
    }
    return 0;
}

int NetworkDetect(NetInfo *out, int localPort, int count, const sockaddr_in *servers, int waitMs) {
    if (!out) return 0;
    *out = NetInfo{};
    if (!servers || count <= 0) return -18;
    if (count > SERVER_MAX) count = SERVER_MAX;

    sockaddr_in lan{};
    GetLanIP(&lan);
    setText16(out->MyLanIP, ipText(lan));

    sockaddr_in6 servers6[SERVER_MAX]{};
    // mode 1 selects the IPv6 socket and Hello; any other non-negative mode keeps IPv4.
    int mode = IOS_Server_IPV4toIPV6(count, servers, servers6);
    if (mode < 0) {
        WZ_LOGV("IOS_Server_IPV4toIPV6 error !!!!\n\n");
        return -18;
    }
    bool v6 = mode == 1;
    int port = localPort;
    if (v6)
        WZ_LOGA("IOS_Server_IN_IPV6_MODE!!!!\n\n");
    else
        WZ_LOGA("IOS_Server_NOT_SUPPORT_IPV6!!!!\n\n");
    int fd = v6 ? Udp_ScktOpen_IPv6(&port) : Udp_ScktOpen(&port);
    if (fd < 0) {
        WZ_LOGV("sckfd cant be gotten!!!!\n\n");
        return -18;
    }
    int sent = v6 ? Send_Pkt_HelloExt(fd, servers6, count) : Send_Pkt_Hello(fd, servers, count);
    // A send of at least a packet header counts as internet reach, whether or not any server
    // answers.
    if (sent >= PKT_HEADER_SIZE) {
        out->bFlagInternet = 1;
        WZ_LOGV("Send_Pkt_Hello success ,enable internet!!!!\n\n");
    }
    WZ_LOGV(" svrNmb=%d first server %s MyLanIP=%s port:%d\n\n", count, ipText(servers[0]).c_str(), out->MyLanIP,
            port);

    NatDetectState state;
    PktNode node;
    int answers = 0;
    int retries = 0;
    // Failed receives on a readable socket must not spin for ever: the whole
    // detection is bounded by the answer count's worth of waits.
    timeval start = WZ_TimeNow();
    // With the default 3000 ms wait this is 13 × 3000 = 39000 ms.
    const int64_t overallMs = int64_t(NAT_MAX_ANSWERS + 1) * waitMs;
    while (answers < NAT_MAX_ANSWERS) {
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, waitMs);
        if (r < 0 && errno == EINTR) continue;
        // A timeout or poll error ends the run at once; any answer so far makes it a success.
        if (r <= 0) {
            close(fd);
            if (answers > 0) {
                WZ_LOGV("recv Send_Pkt_Hello timeout!!!!\n\n");
                return 0;
            }
            WZ_LOGV("no one server response ,timeout!!!!\n\n");
            return -3;
        }
        // Tested after each poll, so a steady stream of datagrams, good or bad, cannot keep the
        // loop alive past overallMs.
        if (WZ_TimeDiffMs(WZ_TimeNow(), start) > overallMs) break;
        node = PktNode{};
        int n = receiveOne(fd, v6, &node);
        // retries is not reset per datagram, so a whole run makes at most three extra receive
        // attempts.
        while (n < 0 && (errno == EINTR || errno == EAGAIN || errno == ECONNREFUSED) && retries < 3) {
            ++retries;
            n = receiveOne(fd, v6, &node);
        }
        if (n < 0) continue;
        ++answers;
        WZ_LOGV("from server   %s:%d recv_len=%d\n\n", ipText(node.from).c_str(), ntohs(node.from.sin_port), n);
        out->bFlagHostResolved = 1;
        out->bFlagServerHello = 1;
        // The first server to answer is the reference for NatDetect's port test and must be stored
        // before that call.
        if (!state.haveFirstServer) {
            state.haveFirstServer = true;
            state.firstServer = node.from;
        }
        NatDetect(&state, out, &node);
    }
    close(fd);
    return answers > 0 ? 0 : -3;
}

namespace {

int detectAndStore(Stack &st, NetInfo *out, int count, const sockaddr_in *servers) {
    // Uses local port 0 and the default wait. A null out makes NetworkDetect return 0, and this
    // returns that 0.
    int r = NetworkDetect(out, 0, count, servers);
    if (r != 0 || !out) return r;
    // The stored record changes only after a successful run.
    if (st.netInfo) NetInfoStore_Set(st.netInfo.get(), out);
    WZ_LOGV("get natType is %d\n\n", out->NAT_Type);
    return 0;
}

}  // namespace

int P2P_NetDetect(Stack &st, NetInfo *out, int) {
    if (!st.initialised.load() || st.servers.empty()) return -1;
    std::vector<sockaddr_in> servers = st.servers;
    return detectAndStore(st, out, int(servers.size()), servers.data());
}

int P2P_NetDetectByServer(Stack &st, NetInfo *out, int, const char *serverString) {
    if (!st.initialised.load()) return -1;
    if (!serverString) return -7;
    std::string s(serverString);
    // Only the text before the first '-' names servers; with no '-', find gives npos and the whole
    // string is used.
    std::string part1 = s.substr(0, s.find('-'));
    sockaddr_in parsed[SERVER_MAX]{};
    int n = WZ_GetServer(part1, parsed);
    std::vector<sockaddr_in> servers;
    for (int i = 0; i < n && i < SERVER_MAX; ++i)
        if (parsed[i].sin_addr.s_addr != 0) servers.push_back(parsed[i]);
    if (servers.empty()) return -7;
    return detectAndStore(st, out, int(servers.size()), servers.data());
}
