// Runs inside the private network namespace (netns-run): loopback only, plus
// the namespace's own veth addresses.
#include "p2pstack/Sockets.h"
#include "tests/p2pstack/AddrText.h"

#include <arpa/inet.h>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using wztest::ipText;
using wztest::v4;
using wztest::v6;

namespace {

int openFds()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    closedir(d);
    return n - 1;  // the directory's own descriptor
}

// Runs body in a forked child, where no other thread can open or close
// descriptors while they are counted. Returns the child's exit code.
int inChild(const std::function<int()> &body)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// A listening TCP socket on loopback with an ephemeral port.
int tcpListener(uint16_t *port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = v4("127.0.0.1");
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// A connected pair over loopback: the client end from Tcp_ScktConnect, the
// server end accepted from lfd (listening on port). False when either fails.
bool tcpPair(int lfd, uint16_t port, int *client, int *server)
{
    sockaddr_in to = v4("127.0.0.1", port);
    *client = Tcp_ScktConnect(reinterpret_cast<sockaddr *>(&to), sizeof to, 5000);
    *server = *client > 0 ? accept(lfd, nullptr, nullptr) : -1;
    return *client > 0 && *server > 0;
}

bool haveIPv6Loopback()
{
    int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 a = v6("::1");
    bool ok = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

}  // namespace

// ---- UDP --------------------------------------------------------------------

TEST(UdpSockets, OpenSendReceiveIPv4)
{
    int port = 0;
    int rx = Udp_ScktOpen(&port);
    ASSERT_GT(rx, 0);
    ASSERT_GT(port, 0);  // chosen port written back in host order
    int given = port;
    int tx = Udp_ScktOpen(&given);
    EXPECT_EQ(tx, -1);  // the port is taken
    EXPECT_EQ(given, port);
    given = 0;
    tx = Udp_ScktOpen(&given);
    ASSERT_GT(tx, 0);
    EXPECT_NE(given, port);
    // A given port that is free: opened on it, the variable left as it was.
    int spare = 0;
    Skt_Close(Udp_ScktOpen(&spare));
    int again = spare;
    int reopened = Udp_ScktOpen(&again);
    ASSERT_GT(reopened, 0);
    EXPECT_EQ(again, spare);
    sockaddr_in bound{};
    socklen_t boundLen = sizeof bound;
    getsockname(reopened, reinterpret_cast<sockaddr *>(&bound), &boundLen);
    EXPECT_EQ(ntohs(bound.sin_port), spare);
    Skt_Close(reopened);

    const char msg[] = "hello over loopback";
    EXPECT_EQ(Udp_PktSend(msg, int(sizeof msg), tx, v4("127.0.0.1", uint16_t(port))), int(sizeof msg));
    char buf[64] = {};
    sockaddr_storage from{};
    socklen_t fromLen = sizeof from;
    ASSERT_EQ(Udp_PktRecv(buf, sizeof buf, rx, reinterpret_cast<sockaddr *>(&from), &fromLen, 1), int(sizeof msg));
    EXPECT_STREQ(buf, msg);
    ASSERT_EQ(from.ss_family, AF_INET);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in *>(&from)->sin_port), given);

    // A datagram longer than the buffer is cut to the buffer's size.
    char big[300];
    std::memset(big, 'x', sizeof big);
    EXPECT_EQ(Udp_PktSend(big, int(sizeof big), tx, v4("127.0.0.1", uint16_t(port))), 300);
    fromLen = sizeof from;
    EXPECT_EQ(Udp_PktRecv(buf, 10, rx, reinterpret_cast<sockaddr *>(&from), &fromLen, 1), 10);

    // Nothing to read: 0 after the whole-second time-out.
    fromLen = sizeof from;
    EXPECT_EQ(Udp_PktRecv(buf, sizeof buf, rx, reinterpret_cast<sockaddr *>(&from), &fromLen, 1), 0);

    // The sockets are non-blocking and allow broadcast.
    EXPECT_TRUE(fcntl(rx, F_GETFL) & O_NONBLOCK);
    int on = 0;
    socklen_t onLen = sizeof on;
    getsockopt(rx, SOL_SOCKET, SO_BROADCAST, &on, &onLen);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(Skt_Close(rx), 1);
    EXPECT_EQ(Skt_Close(tx), 1);
}

// Datagrams that wait together are read together, in the order they came,
// each cut to its own buffer; never more than asked, the rest stays queued.
TEST(UdpSockets, BatchReadTakesWhatWaitsInOrder)
{
    int port = 0, txPort = 0;
    int rx = Udp_ScktOpen(&port);
    int tx = Udp_ScktOpen(&txPort);
    ASSERT_GT(rx, 0);
    ASSERT_GT(tx, 0);
    const sockaddr_in to = v4("127.0.0.1", uint16_t(port));
    const std::string sent[] = {"one", "two", std::string(300, 'x'), "four"};
    for (const std::string &d : sent)
        ASSERT_EQ(Udp_PktSend(d.data(), int(d.size()), tx, to), int(d.size()));
    char bufs[3][64] = {};
    UdpDatagram batch[3];
    for (int i = 0; i < 3; ++i) {
        batch[i].buf = bufs[i];
        batch[i].size = 64;
    }
    ASSERT_EQ(Udp_PktRecvMany(rx, batch, 3, 1), 3);
    EXPECT_EQ(std::string(bufs[0], size_t(batch[0].length)), "one");
    EXPECT_EQ(std::string(bufs[1], size_t(batch[1].length)), "two");
    EXPECT_EQ(batch[2].length, 64);  // cut to its buffer
    EXPECT_EQ(batch[0].from.ss_family, AF_INET);
    EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in *>(&batch[1].from)->sin_port), txPort);
    ASSERT_EQ(Udp_PktRecvMany(rx, batch, 3, 1), 1);
    EXPECT_EQ(std::string(bufs[0], size_t(batch[0].length)), "four");
    // Nothing waits: 0 after the time-out; a closed descriptor: -1.
    EXPECT_EQ(Udp_PktRecvMany(rx, batch, 3, 1), 0);
    Skt_Close(rx);
    Skt_Close(tx);
    EXPECT_EQ(Udp_PktRecvMany(rx, batch, 3, 1), -1);
}

TEST(UdpSockets, OpenSendReceiveIPv6)
{
    if (!haveIPv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback here";
    int port = 0, txPort = 0;
    int rx = Udp_ScktOpen_IPv6(&port);
    int tx = Udp_ScktOpen_IPv6(&txPort);
    ASSERT_GT(rx, 0);
    ASSERT_GT(tx, 0);
    const char msg[] = "six";
    EXPECT_EQ(Udp_PktSendExt(msg, 4, tx, v6("::1", uint16_t(port))), 4);
    char buf[16] = {};
    sockaddr_in6 from{};
    socklen_t fromLen = sizeof from;
    ASSERT_EQ(Udp_PktRecv(buf, sizeof buf, rx, reinterpret_cast<sockaddr *>(&from), &fromLen, 1), 4);
    EXPECT_STREQ(buf, "six");
    EXPECT_EQ(ntohs(from.sin6_port), txPort);
    Skt_Close(rx);
    Skt_Close(tx);
}

TEST(UdpSockets, FailuresLeaveNoDescriptorAndNeverHang)
{
    EXPECT_EQ(inChild([] {
        int port = 0;
        int held = Udp_ScktOpen(&port);
        int before = openFds();
        for (int i = 0; i < 20; ++i) {
            int p = port;
            if (Udp_ScktOpen(&p) != -1)
                return 1;
        }
        return openFds() == before && held > 0 ? 0 : 2;
    }), 0);

    // A send or a wait on a closed descriptor fails at once.
    int port = 0;
    int fd = Udp_ScktOpen(&port);
    close(fd);
    EXPECT_EQ(Udp_PktSend("x", 1, fd, v4("127.0.0.1", 9)), -1);
    char buf[4];
    socklen_t len = 0;
    EXPECT_EQ(Udp_PktRecv(buf, 4, fd, nullptr, &len, 1), -1);
    EXPECT_EQ(Skt_Close(-1), 1);
    EXPECT_EQ(Skt_Close(0), 1);
    EXPECT_NE(fcntl(0, F_GETFD), -1);  // descriptor 0 is never closed
}

// ---- TCP --------------------------------------------------------------------

TEST(TcpSockets, ConnectSendAllReceiveExact)
{
    uint16_t port = 0;
    int lfd = tcpListener(&port);
    int c, s;
    ASSERT_TRUE(tcpPair(lfd, port, &c, &s));
    EXPECT_FALSE(fcntl(c, F_GETFL) & O_NONBLOCK);  // handed back blocking

    std::string big(200000, 'q');  // more than one socket buffer
    big[123456] = '!';
    std::string got(big.size(), 0);
    std::thread reader([&] { EXPECT_EQ(Tcp_PktRecv(s, got.data(), int(got.size()), 5000), int(got.size())); });
    EXPECT_EQ(Tcp_PktSendAll(c, big.data(), int(big.size())), 0);
    reader.join();
    EXPECT_EQ(got, big);
    EXPECT_EQ(Tcp_PktSendAll(c, "", 0), 0);

    // The peer closes after 5 of 12 bytes: the partial count comes back.
    EXPECT_EQ(Tcp_PktSend("12345", 5, s), 0);
    close(s);
    char buf[12];
    EXPECT_EQ(Tcp_PktRecv(c, buf, 12, 5000), 5);
    EXPECT_EQ(std::string(buf, 5), "12345");
    // Nothing arrives: the wait ends after its time-out with what was read.
    int c2, s2;
    ASSERT_TRUE(tcpPair(lfd, port, &c2, &s2));
    EXPECT_EQ(Tcp_PktRecv(c2, buf, 12, 50), 0);
    Skt_Close(c);
    Skt_Close(c2);
    Skt_Close(s2);
    Skt_Close(lfd);
}

TEST(TcpSockets, FailedConnectsLeaveNoDescriptor)
{
    EXPECT_EQ(inChild([] {
        // A port where nothing listens: refused at once.
        uint16_t port = 0;
        int lfd = tcpListener(&port);
        close(lfd);
        int before = openFds();
        sockaddr_in to = v4("127.0.0.1", port);
        if (Tcp_ScktConnect(reinterpret_cast<sockaddr *>(&to), sizeof to, 2000) != -1)
            return 1;
        // Lengths other than 16 and 28 are refused.
        if (Tcp_ScktConnect(reinterpret_cast<sockaddr *>(&to), 8, 2000) != -1 ||
            Tcp_ScktConnect(nullptr, sizeof to, 2000) != -1)
            return 2;
        // An address family that does not match the length fails in connect.
        if (Tcp_ScktConnect(reinterpret_cast<sockaddr *>(&to), sizeof(sockaddr_in6), 2000) != -1)
            return 3;
        sockaddr_in6 to6 = v6("::1", port);
        Tcp_ScktConnect(reinterpret_cast<sockaddr *>(&to6), sizeof to6, 2000);  // -1, or no IPv6 here
        return openFds() == before ? 0 : 4;
    }), 0);
}

TEST(TcpSockets, ConnectTimesOutWithoutLeak)
{
    // An unanswered address on the namespace's own veth subnet: the SYN is
    // never answered, so only the time-out ends the wait.
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in mine = v4("10.77.0.1");
    bool inNamespace = bind(probe, reinterpret_cast<sockaddr *>(&mine), sizeof mine) == 0;
    if (!inNamespace) {
        mine = v4("10.77.0.2");
        inNamespace = bind(probe, reinterpret_cast<sockaddr *>(&mine), sizeof mine) == 0;
    }
    close(probe);
    if (!inNamespace)
        GTEST_SKIP() << "needs the test network namespace";
    EXPECT_EQ(inChild([] {
        int before = openFds();
        sockaddr_in to = v4("10.77.0.99", 9);
        int r = Tcp_ScktConnect(reinterpret_cast<sockaddr *>(&to), sizeof to, 100);
        return r == -1 && openFds() == before ? 0 : 1;
    }), 0);
}

TEST(TcpSockets, SendFailureClosesTheDescriptor)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Not a socket: the write fails, and the descriptor is closed.
    EXPECT_EQ(Tcp_PktSend("abc", 3, p[1]), -1);
    EXPECT_EQ(fcntl(p[1], F_GETFD), -1);
    EXPECT_EQ(Tcp_PktSend("abc", 0, p[0]), 0);
    EXPECT_EQ(Tcp_PktSendAll(p[1], "abc", 3), -1);  // closed descriptor
    close(p[0]);

    // A peer that has gone: no SIGPIPE, just -1.
    uint16_t port = 0;
    int lfd = tcpListener(&port);
    int c, s;
    ASSERT_TRUE(tcpPair(lfd, port, &c, &s));
    struct linger l = {1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(s);  // reset
    std::string chunk(65536, 'z');
    int r = 0;
    for (int i = 0; i < 50 && r == 0; ++i)
        r = Tcp_PktSendAll(c, chunk.data(), int(chunk.size()));
    EXPECT_EQ(r, -1);
    Skt_Close(c);
    Skt_Close(lfd);
}

// ---- NAT64 mapping ----------------------------------------------------------

namespace {

// A resolver standing in for DNS64: every address listed is answered with
// its NAT64 form (first, then the IPv4 form); the rest with IPv4 only.
WZ_Resolver fakeDns64(std::map<std::string, std::string> mapped, std::string failing = {})
{
    return [mapped, failing](const char *host, std::vector<sockaddr_storage> *out) -> int {
        if (host == failing)
            return -2;  // EAI_NONAME
        sockaddr_storage ss{};
        auto it = mapped.find(host);
        if (it != mapped.end()) {
            sockaddr_in6 a = v6(it->second.c_str());
            std::memcpy(&ss, &a, sizeof a);
            out->push_back(ss);
        }
        sockaddr_in a = v4(host);
        std::memcpy(&ss, &a, sizeof a);
        out->push_back(ss);
        return 0;
    };
}

}  // namespace

TEST(Nat64, ServerTable)
{
    const sockaddr_in servers[3] = {v4("10.0.0.1", 32100), v4("192.168.1.1", 32100), v4("127.0.0.1", 40000)};
    const std::map<std::string, std::string> all = {{"10.0.0.1", "64:ff9b::a00:1"},
                                                    {"192.168.1.1", "64:ff9b::c0a8:101"},
                                                    {"127.0.0.1", "64:ff9b::7f00:1"}};
    struct Case {
        std::map<std::string, std::string> mapped;
        std::string failing;
        int result;
    } cases[] = {
        {{}, "", 0},                                                       // all IPv4
        {all, "", 1},                                                      // all mapped
        {{{"10.0.0.1", "64:ff9b::a00:1"}, {"127.0.0.1", "64:ff9b::7f00:1"}}, "", -1},  // some, last mapped
        {{{"10.0.0.1", "64:ff9b::a00:1"}, {"192.168.1.1", "64:ff9b::c0a8:101"}}, "", 0},  // last not mapped
        {all, "192.168.1.1", -1},                                          // resolver error stops
    };
    for (const Case &c : cases) {
        sockaddr_in6 out[3];
        std::memset(out, 0xAB, sizeof out);
        EXPECT_EQ(IOS_Server_IPV4toIPV6_With(3, servers, out, fakeDns64(c.mapped, c.failing)), c.result);
        for (int i = 0; i < 3; ++i) {
            char ip[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &servers[i].sin_addr, ip, sizeof ip);
            bool filled = c.mapped.count(ip) && !(c.failing.size() && i >= 1);
            if (filled) {
                EXPECT_EQ(out[i].sin6_family, AF_INET6);
                EXPECT_EQ(ipText(out[i]), c.mapped.at(ip));
                EXPECT_EQ(out[i].sin6_port, servers[i].sin_port);
            } else {
                EXPECT_EQ(reinterpret_cast<uint8_t *>(&out[i])[0], 0xAB) << "entry " << i << " touched";
            }
        }
    }
    sockaddr_in6 out[1];
    EXPECT_EQ(IOS_Server_IPV4toIPV6_With(0, servers, out, fakeDns64({})), -1);
    EXPECT_EQ(IOS_Server_IPV4toIPV6_With(1, nullptr, out, fakeDns64({})), -1);
    // The system resolver answers a dotted literal itself, as IPv4.
    EXPECT_EQ(IOS_Server_IPV4toIPV6(3, servers, out), 0);
}

TEST(Nat64, BackToIPv4)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"64:ff9b::a00:1", "10.0.0.1"},
        {"64:ff9b::c0a8:101", "192.168.1.1"},
        {"2001:db8:1:2::ffff:7f00:1", "127.0.0.1"},
        {"::ffff:10.77.0.2", "10.77.0.2"},
    };
    for (const Case &c : cases) {
        sockaddr_in a = v4("1.1.1.1", 1);
        sockaddr_in6 in = v6(c.in, 32100);
        ASSERT_EQ(IOS_IPV6toIPV4(&in, &a), 0);
        EXPECT_EQ(ipText(a), c.out);
        EXPECT_EQ(a.sin_family, AF_INET);
        EXPECT_EQ(ntohs(a.sin_port), 32100);
        EXPECT_EQ(a.sin_zero[0] | a.sin_zero[7], 0);
    }
    sockaddr_in a;
    sockaddr_in6 b = v6("::1");
    EXPECT_EQ(IOS_IPV6toIPV4(nullptr, &a), -1);
    EXPECT_EQ(IOS_IPV6toIPV4(&b, nullptr), -1);
}

// The stack's messages as they reach standard output: one line each, its
// prefix first, no empty line after it (their texts end in one or two line
// feeds).
TEST(StackMessages, OneLineEachWithThePrefixAndNoEmptyLine)
{
    const sockaddr_in to = v4("127.0.0.1", 9);
    const uint8_t bytes[4] = {};
    sockaddr_in6 out[1];
    testing::internal::CaptureStdout();
    EXPECT_LT(Udp_PktSend(bytes, 4, -1, to), 4);
    EXPECT_EQ(IOS_Server_IPV4toIPV6_With(1, &to, out,
                                         [](const char *, std::vector<sockaddr_storage> *) { return -2; }),
              -1);
    EXPECT_LT(Udp_PktSend(bytes, 4, -1, to), 4);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::regex line(R"(\[Sockets\.cpp\]\[ *\d{1,4}\],\w+:\S.*)");
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u) << printed;
    for (const std::string &l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    EXPECT_NE(lines[0].find(",Udp_PktSend:sendto error:[9] "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(",THEN SENDLEN IS 4"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(",IOS_Server_IPV4toIPV6_With:getaddrinfo error -2"), std::string::npos) << lines[1];
    EXPECT_EQ(printed.back(), '\n');
}
