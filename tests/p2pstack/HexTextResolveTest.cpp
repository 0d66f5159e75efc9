// The stack's diagnostic text helpers (hex dump, hex text, casing), the
// resolver wrappers and the local-address probe, which must learn the
// route's source address without sending anything.
#include "p2pstack/HexText.h"
#include "p2pstack/Resolve.h"
#include "p2pstack/StackDeployment.h"
#include "p2pstack/Utils.h"
#include "tests/p2pstack/AddrText.h"
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>

using wztest::ipText;
using wztest::v4;

namespace {

// ---- hex text and casing ------------------------------------------------------

TEST(HexText, DumpLinesOffsetsAndPrintables)
{
    // Passing 24 leaves out the final 'J' and the terminator, so the second dump line ends at 'I'.
    const char data[] = "Hello, P2P!\x01\x02\xff ABCDEFGHIJ";  // 24 bytes
    std::string dump = WZ_HexDumpText(data, 24);
    // Sixteen bytes per line after an 8-digit hex offset, with an extra space after the eighth
    // byte. Non-printable bytes show as '.' in the text column. The short last line is padded so
    // its text column lines up.
    EXPECT_EQ(dump,
              "00000000  48 65 6c 6c 6f 2c 20 50  32 50 21 01 02 ff 20 41  |Hello, P2P!... A|\n"
              "00000010  42 43 44 45 46 47 48 49                           |BCDEFGHI|\n");

    // The printer writes the same text and counts its lines.
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    // The stream form returns the number of lines it wrote: 2 for 24 bytes.
    EXPECT_EQ(WZ_HexDump(f, data, 24), 2);
    rewind(f);
    char back[256] = {};
    size_t n = fread(back, 1, sizeof back - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(back, n), dump);

    // Zero bytes write nothing and count 0 lines. A null stream, null data or a negative length
    // gives -1. The text form gives an empty string for null data.
    EXPECT_EQ(WZ_HexDump(stdout, data, 0), 0);
    EXPECT_EQ(WZ_HexDump(nullptr, data, 4), -1);
    EXPECT_EQ(WZ_HexDump(stdout, nullptr, 4), -1);
    EXPECT_EQ(WZ_HexDump(stdout, data, -1), -1);
    EXPECT_EQ(WZ_HexDumpText(nullptr, 4), "");
}

TEST(HexText, BytesToHexAndBackAgainstPython)
{
    // The reference hex comes from python3, so without it the test is skipped and not failed.
    if (!wztest::haveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    std::vector<uint8_t> bytes(256);
    // Fills 255 down to 0, the same order as Python's range(255, -1, -1).
    for (int i = 0; i < 256; ++i)
        bytes[size_t(i)] = uint8_t(255 - i);
    std::string pyHex;
    ASSERT_EQ(wztest::run("python3 -c 'print(bytes(range(255,-1,-1)).hex(), end=\"\")'", &pyHex), 0);

    // 513 = 2 digits per byte × 256 + 1 terminator. The return value of 512 counts the digits
    // without the terminator.
    std::vector<char> text(513);
    ASSERT_EQ(WZ_BytesToHex(bytes.data(), 256, text.data(), 513), 512);
    EXPECT_EQ(std::string(text.data()), pyHex);

    // Upper-casing Python's lower-case text shows that decoding also reads upper-case digits.
    std::string upper = pyHex;
    WZ_StrToUpper(upper.data());
    std::vector<uint8_t> back(256);
    ASSERT_EQ(WZ_HexToBytes(upper.c_str(), back.data(), 256), 256);  // either case reads
    EXPECT_EQ(back, bytes);

    // Bad input leaves the output untouched.
    char small[5] = "keep";
    // Two bytes need 4 digits plus a terminator. With room for only 4, the call fails and leaves
    // "keep" as it was.
    EXPECT_EQ(WZ_BytesToHex(bytes.data(), 2, small, 4), -1);  // needs 5
    EXPECT_STREQ(small, "keep");
    EXPECT_EQ(WZ_BytesToHex(bytes.data(), 2, small, 5), 4);
    uint8_t out[2] = {7, 7};
    // Odd length, non-hex digits, spaces, and three bytes of input for a two-byte buffer must each
    // be refused.
    for (const char *bad : {"abc", "zz", "0g", "a b ", "001122"})
        EXPECT_EQ(WZ_HexToBytes(bad, out, 2), -1) << bad;
    // After all those refusals the output still holds its old value.
    EXPECT_EQ(out[0], 7);
    // An empty string decodes to zero bytes rather than failing.
    EXPECT_EQ(WZ_HexToBytes("", out, 2), 0);
    EXPECT_EQ(WZ_HexToBytes(nullptr, out, 2), -1);
    EXPECT_EQ(WZ_BytesToHex(nullptr, 1, small, 5), -1);
}

TEST(HexText, CasingInPlace)
{
    // Ends in a two-byte UTF-8 letter. Both calls return the string's full length in bytes.
    char text[] = "Wz-000123_aBc\xc3\xa9!";
    EXPECT_EQ(WZ_StrToUpper(text), int(std::strlen(text)));
    EXPECT_STREQ(text, "WZ-000123_ABC\xc3\xa9!");  // only ASCII letters change
    EXPECT_EQ(WZ_StrToLower(text), int(std::strlen(text)));
    EXPECT_STREQ(text, "wz-000123_abc\xc3\xa9!");
    char empty[] = "";
    EXPECT_EQ(WZ_StrToUpper(empty), 0);
    EXPECT_EQ(WZ_StrToUpper(nullptr), -1);
    EXPECT_EQ(WZ_StrToLower(nullptr), -1);
}

TEST(TimeDiff, PointerFormMatchesAndRefusesMissingTimes)
{
    // 36000 s + 250 µs − 999999 µs = 35999 s + 251 µs, which the expected value writes as
    // 35999·10⁶ + 250 + 1.
    timeval later{36000, 250}, earlier{0, 999999};
    EXPECT_EQ(WZ_TimeDiffUs64(&later, &earlier), int64_t(35999) * 1000000 + 250 + 1);
    EXPECT_EQ(WZ_TimeDiffUs64(&later, &earlier), WZ_TimeDiffUs(later, earlier));
    // A null pointer on either side gives 0 instead of a difference.
    EXPECT_EQ(WZ_TimeDiffUs64(nullptr, &earlier), 0);
    EXPECT_EQ(WZ_TimeDiffUs64(&later, nullptr), 0);
}

// ---- resolver wrappers ------------------------------------------------------

sockaddr_storage storage(const sockaddr_in &a)
{
    // Copies the address into zeroed storage, as resolver answers are carried in sockaddr_storage.
    sockaddr_storage s{};
    std::memcpy(&s, &a, sizeof a);
    return s;
}

sockaddr_storage storage(const sockaddr_in6 &a)
{
    sockaddr_storage s{};
    std::memcpy(&s, &a, sizeof a);
    return s;
}

TEST(Resolve, WrappersOverAScriptedResolver)
{
    int asked = 0;
    // Counts every call. cam.example answers IPv6 first, then IPv4. six.example has only IPv6. Any
    // other name fails with -2.
    WZ_Resolver scripted = [&](const char *host, std::vector<sockaddr_storage> *answers) {
        ++asked;
        if (std::string(host) == "cam.example")
            answers->insert(answers->end(), {storage(wztest::v6("2001:db8::7")), storage(v4("192.0.2.7"))});
        else if (std::string(host) == "six.example")
            answers->push_back(storage(wztest::v6("2001:db8::6")));
        else
            return -2;  // EAI_NONAME
        return 0;
    };
    in_addr a{};
    ASSERT_EQ(WZ_GetHostIPv4_With("cam.example", &a, scripted), 0);
    // The IPv4 form skips the leading IPv6 answer and takes the first IPv4 one.
    EXPECT_EQ(ipText(sockaddr_in{AF_INET, 0, a, {}}), "192.0.2.7");  // the first IPv4 answer

    std::vector<sockaddr_storage> all;
    // The all-addresses form keeps the resolver's order and puts port 32100 on both families.
    ASSERT_EQ(WZ_GetHostAddrs_With("cam.example", 32100, &all, scripted), 2);
    ASSERT_EQ(all[0].ss_family, AF_INET6);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in6 &>(all[0]).sin6_port), 32100);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in &>(all[1]).sin_port), 32100);

    in_addr untouched{};
    untouched.s_addr = 0x01020304;
    // An answer with no IPv4 gives -1. A resolver failure passes its own -2 through. In both cases
    // the output stays untouched.
    EXPECT_EQ(WZ_GetHostIPv4_With("six.example", &untouched, scripted), -1);  // no IPv4 answer
    EXPECT_EQ(WZ_GetHostIPv4_With("nobody.example", &untouched, scripted), -2);
    EXPECT_EQ(WZ_GetHostAddrs_With("nobody.example", 1, &all, scripted), -2);
    EXPECT_EQ(untouched.s_addr, 0x01020304u);

    // Texts that cannot be host names never reach the resolver.
    asked = 0;
    // 254 characters, one of the texts that must be refused.
    const std::string tooLong(254, 'a');
    for (const char *bad : {"", "cam example", "cam\n.example", "../etc", "a;b", tooLong.c_str()})
        EXPECT_EQ(WZ_GetHostIPv4_With(bad, &a, scripted), -1) << bad;
    EXPECT_EQ(WZ_GetHostIPv4_With(nullptr, &a, scripted), -1);
    EXPECT_EQ(WZ_GetHostAddrs_With("cam.example", 1, nullptr, scripted), -1);
    // A count of 0 shows that each rejected text, and the null arguments, were refused before the
    // resolver was called.
    EXPECT_EQ(asked, 0);
}

TEST(Resolve, SystemResolverReadsAddressLiterals)
{
    // Literals are answered without asking any name server.
    in_addr a{};
    // The system form turns a dotted IPv4 literal straight into the address.
    ASSERT_EQ(WZ_GetHostIPv4("127.0.0.9", &a), 0);
    EXPECT_EQ(ipText(sockaddr_in{AF_INET, 0, a, {}}), "127.0.0.9");
    std::vector<sockaddr_storage> all;
    ASSERT_EQ(WZ_GetHostAddrs("::1", 80, &all), 1);
    EXPECT_EQ(all[0].ss_family, AF_INET6);
    // "::1" is a valid IPv6 literal, but the IPv4 form has no answer to give and returns -1.
    EXPECT_EQ(WZ_GetHostIPv4("::1", &a), -1);
}

// ---- local-address probe ------------------------------------------------------

struct UdpReceiver {
    // Created in the member initializer, before the constructor binds it. Nothing here checks for
    // errors; the test asserts a non-zero port instead.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    explicit UdpReceiver(const char *ip)
    {
        // Port 0 leaves the choice to the kernel, and getsockname reads the chosen port back into
        // addr.
        sockaddr_in a = v4(ip, 0);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    }
    ~UdpReceiver() { close(fd); }
    bool heardWithin(int ms)
    {
        // True if a datagram became readable within ms milliseconds.
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }
};

TEST(LocalProbe, LearnsTheSourceAddressAndSendsNothing)
{
    // The receiver sits where the probe points, so any datagram the probe sent would land here.
    UdpReceiver target("127.0.0.1");
    ASSERT_GT(ntohs(target.addr.sin_port), 0);
    sockaddr_in local{};
    ASSERT_EQ(WZ_ProbeLocalIPTowards(target.addr, &local), 0);
    EXPECT_EQ(ipText(local), "127.0.0.1");
    // Only the source address is learned. The port comes back as 0.
    EXPECT_EQ(local.sin_port, 0);
    EXPECT_FALSE(target.heardWithin(300)) << "the probe sent a datagram";

    // The deployment's probe address (loopback here) is what the plain form asks.
    StackDeployment saved = StackDeployment_Get();
    StackDeployment d = saved;
    d.localProbeHost = "127.0.0.1";
    d.localProbePort = ntohs(target.addr.sin_port);
    ASSERT_EQ(StackDeployment_Set(d), 0);
    // The plain form takes its target from the deployment just set.
    ASSERT_EQ(WZ_ProbeLocalIP(&local), 0);
    EXPECT_EQ(ipText(local), "127.0.0.1");
    EXPECT_FALSE(target.heardWithin(300));

    // Bad probes are refused: by the deployment, and by the probe itself.
    for (const char *bad : {"", "localhost", "127.0.0.256", "1.2.3"}) {
        // Set refuses each of these host texts with -1. Only a dotted IPv4 literal is accepted.
        d.localProbeHost = bad;
        EXPECT_EQ(StackDeployment_Set(d), -1) << bad;
    }
    d.localProbeHost = "127.0.0.1";
    d.localProbePort = 0;
    EXPECT_EQ(StackDeployment_Set(d), -1);
    ASSERT_EQ(StackDeployment_Set(saved), 0);
    // The probe itself refuses a zero port, a non-IPv4 family and a null output.
    EXPECT_EQ(WZ_ProbeLocalIPTowards(v4("127.0.0.1", 0), &local), -1);  // no port
    sockaddr_in wrongFamily = target.addr;
    wrongFamily.sin_family = AF_INET6;
    EXPECT_EQ(WZ_ProbeLocalIPTowards(wrongFamily, &local), -1);
    EXPECT_EQ(WZ_ProbeLocalIPTowards(target.addr, nullptr), -1);
}

// Towards an address beyond this host, the route's source address comes back
// and not one frame (not even an ARP request) leaves on the interface. Needs
// the test namespace's 10.77.0.0/24 LAN and a packet socket.
TEST(LocalProbe, NoFrameLeavesTowardsARemoteAddress)
{
    // Index 0 means the nsv0 interface does not exist. Together with the LAN address check, this
    // skips the test outside the namespace.
    unsigned ifindex = if_nametoindex("nsv0");
    sockaddr_in lan{};
    GetLanIP(&lan);
    if (ifindex == 0 || ipText(lan) != "10.77.0.1")
        GTEST_SKIP() << "not inside the test network namespace";
    // Opening a packet socket needs privilege, so a failure skips the test rather than failing it.
    int sniff = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (sniff < 0)
        GTEST_SKIP() << "no packet socket";
    sockaddr_ll ll{};
    ll.sll_family = AF_PACKET;
    ll.sll_protocol = htons(ETH_P_ALL);
    ll.sll_ifindex = int(ifindex);
    // Bound to nsv0 alone, so only frames on the test LAN are seen.
    ASSERT_EQ(bind(sniff, reinterpret_cast<sockaddr *>(&ll), sizeof ll), 0);

    // 10.77.0.99 belongs to nobody; other tests' traffic on the LAN is told
    // apart by that address.
    sockaddr_in local{};
    // The probe must return the LAN's own address as the route's source towards the unowned host.
    ASSERT_EQ(WZ_ProbeLocalIPTowards(v4("10.77.0.99", 53), &local), 0);
    EXPECT_EQ(ipText(local), "10.77.0.1");

    in_addr probe{};
    inet_pton(AF_INET, "10.77.0.99", &probe);
    int towardsProbe = 0;
    // Listens for 500 ms in 50 ms polls, counting every frame aimed at the probe address.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{sniff, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        uint8_t frame[2048];
        ssize_t n = recv(sniff, frame, sizeof frame, 0);
        // 42 bytes is a 14-byte Ethernet header plus a 28-byte ARP body, enough for both 4-byte
        // reads below.
        if (n < 42)
            continue;
        // The EtherType sits in bytes 12 and 13 and is read high byte first.
        uint16_t type = uint16_t(frame[12] << 8 | frame[13]);
        // IPv4 destination at 30, ARP target address at 38.
        if ((type == ETH_P_IP && std::memcmp(frame + 30, &probe, 4) == 0) ||
            (type == ETH_P_ARP && std::memcmp(frame + 38, &probe, 4) == 0))
            ++towardsProbe;
    }
    close(sniff);
    EXPECT_EQ(towardsProbe, 0);
}

}  // namespace
