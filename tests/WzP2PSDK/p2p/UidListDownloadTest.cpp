// The UID-list download and its TCP helpers against the simulated directory
// server and plain loopback sockets.
#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/UidList.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzTcpHelpers.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/p2p/LoopbackPorts.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/DirectoryServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A listener that never accepts: connects succeed, replies never come.
struct SilentListener {
    // The socket is made as a member initialiser, before the constructor body runs, so the body
    // can bind it at once.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentListener()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The port field is left zero, so the system picks a free loopback port; getsockname then
        // writes the chosen address back into a, and port is read from it.
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(fd, 4);
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentListener() { close(fd); }
    // A connection waiting in the backlog makes a listening socket readable, so poll returning 1
    // within ms means a client has connected even though nothing ever accepts it.
    bool connectionWaiting(int ms) const
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    }
};

// Each test starts the simulated directory server and, in TearDown, restores the deployment saved
// at construction, so server lists set by useServers do not reach later tests.
class Download : public ::testing::Test {
protected:
    DirectoryDeployment saved = DirectoryDeployment_Get();
    camsim::DirectoryServer server;
    void SetUp() override { ASSERT_GT(server.start(), 0); }
    void TearDown() override { DirectoryDeployment_Set(saved); }
    // Replaces only the UID-list servers, in the order given, and keeps every other field of the
    // saved deployment.
    void useServers(std::vector<int> ports)
    {
        DirectoryDeployment d = saved;
        d.uidListServers.clear();
        for (int p : ports)
            d.uidListServers.push_back({"127.0.0.1", p});
        ASSERT_EQ(DirectoryDeployment_Set(d), 0);
    }
    // Lets callers skip the length out-parameter: a null length is routed to a local that is
    // thrown away.
    static std::optional<std::string> get(const std::string &request, int *status, int *length = nullptr,
                                          int timeoutMs = 2000)
    {
        int ignored = 0;
        return WZGet_UidList(request.data(), int(request.size()), length ? length : &ignored, status, timeoutMs);
    }
};

TEST_F(Download, ListFromTheSecondServerUpdatesTheDirectory)
{
    UidListRecord r;
    r.prefix = "DLOAD";
    r.serverString = "ABCDEFGHIJKLMNOPQRSTUVWX";
    r.push = "127.0.0.1";
    r.push2 = "127.0.0.2";
    r.transport = 1;
    r.loginKind = 1;
    const std::string list = UidList_FormatLine(r);
    server.setList(list);
    // The closed port comes first, so a list arriving at all shows the download moved on to the
    // second server after the first refused the connect.
    useServers({closedLoopbackPort(), server.port()});

    int status = 0, length = 0;
    const std::string request = "DLOAD-000123-ABCDE:WZP2PForMac";
    std::optional<std::string> text = get(request, &status, &length);
    ASSERT_TRUE(text);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(*text, list);
    EXPECT_EQ(length, int(list.size()));
    // Exactly one request reached the live server, and it carried the request text unchanged.
    EXPECT_EQ(server.requests(), std::vector<std::string>{request});

    wztest::TempDir dir;
    wz::UserDefaults defaults(QString::fromStdString(dir.str() + "/UserDefaults.ini"));
    WzGetUid directory(defaults);
    directory.SeedAtStart();
    // Right after seeding, DLOAD is still unknown, so the entry found below can only come from the
    // downloaded text.
    EXPECT_FALSE(directory.Find4UserDef("DLOAD"));
    ASSERT_EQ(directory.WriteUid2UserDef(std::move(*text)), 1);
    std::optional<UserDefEntry> e = directory.Find4UserDef("DLOAD");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->p2p, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(e->push2, "127.0.0.2");
}

// Each raw reply is malformed in one way; every one must give no text, status 1 because a server
// was reached, and no descriptor left open.
TEST_F(Download, RefusedRepliesGiveNothingWithStatusOne)
{
    useServers({server.port()});
    const std::vector<std::vector<uint8_t>> replies = {
        {0x30, 0x00, 0x00, 0x04, 'a', 'b', 'c', 'd'},  // an echo of the request tag
        {0x30, 0x01, 0x50, 0x01},                      // 20481 announced
        {0x30, 0x01, 0x00, 0x0A, 'a', 'b', 'c'},       // short text
        {0x30},                                        // short head
    };
    for (const auto &raw : replies) {
        SCOPED_TRACE(wztest::hex(raw.data(), raw.size()));
        server.setRawReply(raw);
        int status = 0;
        // Comparing the descriptor count before and after each call shows the socket is closed on
        // every refusal path.
        const int fds = openFds();
        EXPECT_FALSE(get("X-1:app", &status));
        EXPECT_EQ(status, 1);
        EXPECT_EQ(openFdsSettled(fds), fds);
    }
}

// Status -1 means no server took the connection, unlike the status 1 of a reached server whose
// reply is refused.
TEST_F(Download, NoServerReachableGivesStatusMinusOne)
{
    useServers({closedLoopbackPort(), closedLoopbackPort()});
    int status = 0;
    const int fds = openFds();
    EXPECT_FALSE(get("X-1:app", &status));
    EXPECT_EQ(status, -1);
    EXPECT_EQ(openFdsSettled(fds), fds);
}

TEST_F(Download, OneDownloadAtATime)
{
    SilentListener silent;
    useServers({silent.port});
    int firstStatus = 0;
    // The first download runs on its own thread with a 300 ms time-out, against a listener that
    // never replies.
    std::thread first([&] { EXPECT_FALSE(get("X-1:app", &firstStatus, nullptr, 300)); });
    // Waiting until the first call has connected makes sure the second call overlaps it.
    ASSERT_TRUE(silent.connectionWaiting(5000));
    int status = 77;
    // A call made while another is in flight returns nothing at once and leaves status untouched,
    // so 77 survives.
    EXPECT_FALSE(get("X-2:app", &status));
    EXPECT_EQ(status, 77);
    first.join();
    EXPECT_EQ(firstStatus, 1);  // connected, then the reply never came

    // Once the first has returned, the next one runs.
    server.setList("");
    useServers({server.port()});
    status = 0;
    EXPECT_TRUE(get("X-3:app", &status));
    EXPECT_EQ(status, 1);
}

// On failure the out descriptor keeps the caller's value, 12345, and no socket stays open, both
// for a refused port and for an address that cannot be parsed.
TEST(TcpHelpers, ConnectToNothingFailsWithoutLeakingASocket)
{
    const int fds = openFds();
    int fd = 12345;
    EXPECT_EQ(Wz_Push_Connect("127.0.0.1", closedLoopbackPort(), 500, &fd), -1);
    EXPECT_EQ(fd, 12345);
    EXPECT_EQ(Wz_Push_Connect("not an address", 80, 500, &fd), -1);
    EXPECT_EQ(openFdsSettled(fds), fds);
}

TEST(TcpHelpers, NatSixtyFourFormOnlyWhenTheResolverOffersItFirst)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(16888);
    inet_pton(AF_INET, "192.0.2.1", &v4.sin_addr);
    auto answer = [](std::vector<int> families) {
        return [families](const char *, std::vector<sockaddr_storage> *out) {
            for (int f : families) {
                sockaddr_storage s{};
                s.ss_family = sa_family_t(f);
                if (f == AF_INET6)
                    inet_pton(AF_INET6, "64:ff9b::c000:201", &reinterpret_cast<sockaddr_in6 &>(s).sin6_addr);
                out->push_back(s);
            }
            return 0;
        };
    };
    sockaddr_in6 v6{};
    // With IPv6 first in the answer the conversion succeeds, keeps the IPv4 port 16888 and takes
    // the resolver's IPv6 address.
    ASSERT_EQ(Addr_IPV4toIPV6_With(&v4, &v6, answer({AF_INET6, AF_INET})), 0);
    EXPECT_EQ(ntohs(v6.sin6_port), 16888);
    char text[INET6_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text), "64:ff9b::c000:201");
    // With IPv4 first the result is -1 even though an IPv6 form follows; a resolver error of -2
    // also gives -1.
    EXPECT_EQ(Addr_IPV4toIPV6_With(&v4, &v6, answer({AF_INET, AF_INET6})), -1);
    EXPECT_EQ(Addr_IPV4toIPV6_With(&v4, &v6, [](const char *, std::vector<sockaddr_storage> *) { return -2; }), -1);
    EXPECT_EQ(Addr_IPV4toIPV6(&v4, &v6), -1);  // this machine offers the IPv4 form
}

TEST(TcpHelpers, ReadResults)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    char buf[8];
    // Asking for zero bytes returns 0 without waiting.
    EXPECT_EQ(WZ_Push_Socket_Read(sv[0], buf, 0, 100), 0);
    ASSERT_EQ(write(sv[1], "abc", 3), 3);
    EXPECT_EQ(WZ_Push_Socket_Read(sv[0], buf, 3, 100), 3);
    ASSERT_EQ(write(sv[1], "ab", 2), 2);
    // Only 2 of the 4 bytes asked arrive within 100 ms, so the read gives -1.
    EXPECT_EQ(WZ_Push_Socket_Read(sv[0], buf, 4, 100), -1);  // time ran out
    // Send returns 0 on success rather than a count, and an empty send also returns 0.
    EXPECT_EQ(WZ_Push_Socket_Send(sv[1], "wxyz", 4, 100), 0);
    EXPECT_EQ(WZ_Push_Socket_Send(sv[1], "", 0, 100), 0);
    // Reading 4 now yields exactly "wxyz", so the "ab" taken by the timed-out read above is gone,
    // not left in the stream.
    EXPECT_EQ(WZ_Push_Socket_Read(sv[0], buf, 4, 100), 4);
    EXPECT_EQ(std::string(buf, 4), "wxyz");
    close(sv[1]);
    // A closed peer reads as 0, the same value as a zero-byte request.
    EXPECT_EQ(WZ_Push_Socket_Read(sv[0], buf, 4, 100), 0);  // peer closed
    EXPECT_EQ(WZ_Push_Socket_Send(sv[0], "a", 1, 100), -1);
    close(sv[0]);
}

}  // namespace
