// The client's LAN search and wake-on-LAN: datagram layouts and reply rules
// on their own, then searches against simulated LAN devices over the
// namespace's broadcast and multicast paths.
#include "WzP2PSDK/tools/WzSearchSDK.h"
#include "WzP2PSDK/tools/callbackSearch.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/LanDevice.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

using wztest::waitUntil;

// Builds a reply datagram: the status line, CSeq 1, the given Client-ID, the fields, then one more
// CRLF that closes the header block. The tests vary only the id and the fields to reach each
// acceptance rule.
std::string reply(const std::string &id, const std::string &fields)
{
    return "VNS/1.0 200 OK\r\nCSeq:1\r\nClient-ID:" + id + "\r\n" + fields + "\r\n";
}
// A complete platform-7 field set. Other cases change one field by searching for the exact
// substrings "UID=", "cam\r\n", "Http-Port", "00:11" and "WZPA-000001-ABCDE", so editing this text
// can silently break those cases.
const std::string kFields =
    "Platform-Type=7\r\nUID=WZPA-000001-ABCDE\r\nMAC=00:11:22:33:44:55\r\nIP=10.77.0.2\r\nHttp-Port=8080\r\n"
    "Device-Name=cam\r\nSoftware-Version=1.2.3\r\n";

TEST(LanSearchFormat, SearchDatagramAndMagicPacket)
{
    const std::string id = createClientID_one();
    // Only the length (32) and that every character is a letter are checked. No particular letters
    // are expected.
    ASSERT_EQ(id.size(), 32u);
    for (char c : id)
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c))) << id;
    EXPECT_EQ(createClientID_one(), id);  // once per process

    char d[SEARCH_DATAGRAM];
    // The buffer is pre-filled with 'x' so that the zero count at the end proves
    // Search_BuildRequest writes every byte of SEARCH_DATAGRAM, not just the text.
    std::memset(d, 'x', sizeof d);
    Search_BuildRequest(d, id.c_str());
    // Layout by offset: a 36-byte prefix, the 32-byte id at 36..67, and a 44-byte tail at 68..111.
    // That gives 112 bytes of text, and everything after it must be zero.
    EXPECT_EQ(std::string(d, 36), "SEARCH * VNS/1.0\r\nCSeq:1\r\nClient-ID:");
    EXPECT_EQ(std::string(d + 36, 32), id);
    EXPECT_EQ(std::string(d + 68, 44), "\r\nAccept-Type:text/VNP\r\nContent-Length:0\r\n\r\n");
    EXPECT_EQ(std::count(d + 112, d + SEARCH_DATAGRAM, '\0'), SEARCH_DATAGRAM - 112);

    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    uint8_t magic[WOL_PACKET];
    // Six 0xff bytes followed by sixteen copies of the MAC make 6 + 96 = 102 bytes. The hex
    // comparison covers the whole WOL_PACKET.
    Wol_BuildMagic(magic, mac);
    std::string expected = "ffffffffffff";
    for (int i = 0; i < 16; ++i)
        expected += "001122334455";
    EXPECT_EQ(wztest::hex(magic, sizeof magic), expected);
}

TEST(LanSearchFormat, ValueParsing)
{
    // One line per parse case: a quoted value, a plain value, a lone opening quote, digits
    // followed by letters, a 40-digit value, and a final value with no CRLF after it.
    const char *text = "A=\"quoted\"\r\nB=plain\r\nQ=\"\r\nN=80abc\r\nL=" "0123456789012345678901234567890123456789"
                       "\r\nT=no end";
    const int len = int(std::strlen(text));
    // Eight bytes, so a copied text value keeps at most 7 characters plus the terminator. L's 40
    // digits therefore come back as "0123456".
    char field[8];
    struct {
        const char *key;
        int result;
        const char *value;
    } texts[] = {{"A=", 0, "quoted"}, {"B=", 0, "plain"}, {"Q=", 0, ""}, {"L=", 0, "0123456"},
                 {"T=", -1, ""},     {"Z=", -1, ""}};
    for (const auto &t : texts) {
        field[0] = '\0';
        // With 1 the value is copied as text, and with 0 it is read as an int32. "T=" fails
        // because its value has no closing CRLF, "Z=" fails because it is absent, and "Q=" with a
        // lone quote gives an empty string.
        EXPECT_EQ(ParseData_callback(text, len, t.key, 1, field, sizeof field), t.result) << t.key;
        if (t.result == 0) {
            EXPECT_STREQ(field, t.value) << t.key;
        }
    }
    int32_t n = -1;
    EXPECT_EQ(ParseData_callback(text, len, "N=", 0, &n, sizeof n), 0);
    // Only the leading digits of "80abc" are read, so the result is 80.
    EXPECT_EQ(n, 80);
    EXPECT_EQ(ParseData_callback(text, len, "B=", 0, &n, sizeof n), 0);
    // "plain" has no leading digits, yet the call still succeeds and stores 0.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ParseData_callback(text, len, "L=", 0, &n, sizeof n), 0);  // 32 digits read, no overrun
    // With a length of 0, nothing is searched, so even a key present in the buffer gives -1.
    EXPECT_EQ(ParseData_callback(text, 0, "B=", 1, field, sizeof field), -1);
}

TEST(LanSearchFormat, ReplyAcceptance)
{
    const std::string id = createClientID_one();
    struct {
        const char *what;
        std::string datagram;
        bool accepted;
    } cases[] = {
        {"camera 7", reply(id, kFields), true},
        {"camera 8", reply(id, "Platform-Type=8\r\n" + kFields.substr(kFields.find("UID="))), true},
        {"echo of a search line", "SEARCH * VNS/1.0\r\nClient-ID:" + id + "\r\n" + kFields, true},
        {"platform 9", reply(id, "Platform-Type=9\r\n" + kFields.substr(kFields.find("UID="))), false},
        {"no platform", reply(id, kFields.substr(kFields.find("UID="))), false},
        {"other client", reply(std::string(32, 'a'), kFields), false},
        {"no status line", "Client-ID:" + id + "\r\n" + kFields, false},
        {"empty name", reply(id, std::string(kFields).replace(kFields.find("cam\r\n"), 3, "")), false},
        {"no port", reply(id, std::string(kFields).replace(kFields.find("Http-Port"), 4, "Xttp")), false},
        {"empty MAC", reply(id, std::string(kFields).replace(kFields.find("00:11"), 17, "")), false},
    };
    // The cases expect platforms 7 and 8, and an echoed SEARCH line, to be accepted. They expect
    // rejection for platform 9, no platform, another Client-ID, no status line, an empty
    // Device-Name, a missing Http-Port, or an empty MAC.
    for (const auto &c : cases) {
        SearchInfo info;
        // A return of 0 means accepted. It is compared as a bool against the expected outcome.
        EXPECT_EQ(Search_AcceptReply(c.datagram.c_str(), int(c.datagram.size()), id.c_str(), &info) == 0, c.accepted)
            << c.what;
    }
    SearchInfo info;
    const std::string quoted = reply(id, std::string(kFields).replace(kFields.find("WZPA-000001-ABCDE"), 17,
                                                                      "\"WZPA-000001-ABCDE\""));
    // The surrounding quotes are stripped: the stored UID is the bare text, and the port and
    // version are parsed from the same reply.
    ASSERT_EQ(Search_AcceptReply(quoted.c_str(), int(quoted.size()), id.c_str(), &info), 0);
    EXPECT_STREQ(info.uid, "WZPA-000001-ABCDE");
    EXPECT_EQ(info.httpPort, 8080);
    EXPECT_STREQ(info.version, "1.2.3");
    // A UID longer than its 48-byte field is cut, never written past it.
    const std::string longUid = reply(id, std::string(kFields).replace(kFields.find("WZPA-000001-ABCDE"), 17,
                                                                       std::string(100, 'U')));
    ASSERT_EQ(Search_AcceptReply(longUid.c_str(), int(longUid.size()), id.c_str(), &info), 0);
    // 100 'U' characters give 47 characters plus the terminator.
    EXPECT_EQ(std::strlen(info.uid), 47u);
}

// ---- over the network -----------------------------------------------------

struct Collector : OnSearchResult {
    // Guards got. The lock is needed because results may arrive on the search's threads while the
    // test calls count and uids.
    std::mutex m;
    // Tuple order: uid, ip, port, name, version.
    std::vector<std::tuple<std::string, std::string, int, std::string, std::string>> got;
    void receiveSearchResult(const char *uid, const char *ip, int port, const char *name,
                             const char *version) override
    {
        std::lock_guard<std::mutex> lock(m);
        got.emplace_back(uid, ip, port, name, version);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m);
        return got.size();
    }
    std::vector<std::string> uids()
    {
        std::lock_guard<std::mutex> lock(m);
        std::vector<std::string> u;
        for (auto &g : got)
            u.push_back(std::get<0>(g));
        return u;
    }
};

class LanSearch : public ::testing::Test {
protected:
    // Every test in this fixture starts from the same short timing values. The older-receiver test
    // replaces them with three values.
    void SetUp() override { Search_SetTiming({20, 20}); }
    void TearDown() override
    {
        // Ends any run, then waits until no search thread is alive and the module reports not
        // started, so the next test begins from a fresh module.
        end_search();
        EXPECT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
        EXPECT_FALSE(Search_IsStarted());
    }
    // The platform defaults to 7, a type the reply rules accept. Pass 9 to make a device whose
    // answers must be dropped.
    static camsim::LanDevice::Info device(const char *uid, bool broadcast, bool multicast, int platform = 7)
    {
        camsim::LanDevice::Info i;
        i.uid = uid;
        i.answerBroadcast = broadcast;
        i.answerMulticast = multicast;
        i.platformType = platform;
        return i;
    }
};

TEST_F(LanSearch, FindsDevicesOnBothPathsOncePerSearch)
{
    camsim::LanDevice viaBroadcast(device("WZPA-000001-AAAAA", true, false));
    camsim::LanDevice viaMulticast(device("WZPA-000002-BBBBB", false, true));
    camsim::LanDevice both(device("WZPA-000003-CCCCC", true, true));
    auto quotedInfo = device("WZPA-000004-DDDDD", true, true);
    quotedInfo.quoted = true;
    camsim::LanDevice quoted(quotedInfo);
    // Answers on both paths like the others, but with platform 9.
    camsim::LanDevice foreign(device("WZPA-000009-ZZZZZ", true, true, 9));
    for (camsim::LanDevice *d : {&viaBroadcast, &viaMulticast, &both, &quoted, &foreign})
        ASSERT_TRUE(d->start());

    auto collector = std::make_shared<Collector>();
    auto sdk = WzSearchSDK::init();
    sdk->setDelegate(collector);
    sdk->search2();
    // Waits for the four accepted devices. The foreign one is shown to stay out later, once the
    // bursts have been answered.
    ASSERT_TRUE(waitUntil([&] { return collector->count() >= 4; }));
    // Every burst has gone out and been answered, repeatedly.
    ASSERT_TRUE(waitUntil([&] { return both.searchesOn(12222) >= 6 && both.searchesOn(12109) >= 6; }));
    // The foreign device answers with the others: 200 ms show it stays out.
    EXPECT_TRUE(wztest::quietFor(200ms, [&] { return collector->count() > 4; }));
    // Results arrive from two paths and several devices in any order, so they are sorted before
    // comparison.
    std::vector<std::string> uids = collector->uids();
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(uids, (std::vector<std::string>{"WZPA-000001-AAAAA", "WZPA-000002-BBBBB", "WZPA-000003-CCCCC",
                                              "WZPA-000004-DDDDD"}));
    {
        std::lock_guard<std::mutex> lock(collector->m);
        // Every result carries the simulator's own fixed values, not the texts used in the format
        // tests.
        for (auto &[uid, ip, port, name, version] : collector->got) {
            EXPECT_EQ(ip, "10.77.0.2");
            EXPECT_EQ(port, 80);
            EXPECT_EQ(name, "camsim");
            EXPECT_EQ(version, "1.0.0");
        }
    }
    // Four entries in the list, although "both" and "quoted" answered on each path, repeatedly.
    EXPECT_EQ(sdk->deviceListUid().size(), 4u);

    // A second search2 delivers the devices again, without new threads.
    const int threads = Search_LiveThreads();
    // The second search must deliver all four again, raising the count to 8, and must reuse the
    // live threads rather than start more.
    sdk->search2();
    ASSERT_TRUE(waitUntil([&] { return collector->count() >= 8; }));
    EXPECT_EQ(Search_LiveThreads(), threads);
    sdk->stop();
}

TEST_F(LanSearch, RepeatSendsBothBurstsAgainAndStopEndsDelivery)
{
    camsim::LanDevice dev(device("WZPA-000005-EEEEE", false, false));  // counts, never answers
    // Answers late, so that its answers can only arrive after the stop even
    // on a loaded machine.
    auto lateInfo = device("WZPA-000006-FFFFF", true, true);
    lateInfo.answerDelayMs = 300;
    camsim::LanDevice answering(lateInfo);
    ASSERT_TRUE(dev.start());
    auto collector = std::make_shared<Collector>();
    auto sdk = WzSearchSDK::init();
    sdk->setDelegate(collector);
    sdk->search2();
    // Once at least six searches have arrived on each port, the counts are taken as the size of
    // one search's bursts.
    ASSERT_TRUE(waitUntil([&] { return dev.searchesOn(12222) >= 6 && dev.searchesOn(12109) >= 6; }));
    const int broadcastOnce = dev.searchesOn(12222);
    const int multicastOnce = dev.searchesOn(12109);
    sdk->search2();
    // A second search2 re-sends the bursts, doubling the count.
    ASSERT_TRUE(waitUntil([&] { return dev.searchesOn(12109) >= 2 * multicastOnce; }));
    sdk->stop();
    ASSERT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
    // Exactly double after the stop: no burst is sent after stop, and none after the first
    // search's bursts ended.
    EXPECT_EQ(dev.searchesOn(12222), 2 * broadcastOnce);
    EXPECT_EQ(dev.searchesOn(12109), 2 * multicastOnce);
    EXPECT_EQ(multicastOnce, 6);

    // Stopped at once: the bursts still go out, nothing reaches the delegate.
    ASSERT_TRUE(answering.start());
    // Starting and stopping at once still lets the full bursts go out, giving three times the
    // single count. Any answer, though, must not reach the delegate.
    sdk->search2();
    sdk->stop();
    ASSERT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
    EXPECT_EQ(dev.searchesOn(12109), 3 * multicastOnce);
    ASSERT_TRUE(waitUntil([&] { return answering.searchesOn(12109) >= 1; }));
    // The late answers come within 600 ms of the bursts; none is delivered.
    EXPECT_TRUE(wztest::quietFor(600ms, [&] { return collector->count() > 0; }));
}

TEST_F(LanSearch, WakeOnLanMagicPacketReachesTheBroadcastPort)
{
    // SO_REUSEADDR lets this socket bind WOL_PORT as a plain listener and receive the magic
    // packets.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(WOL_PORT);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);

    auto sdk = WzSearchSDK::init();
    // Too few MAC bytes: the call returns -1 and does not start the module.
    EXPECT_EQ(sdk->Wol_WakeUp("00:11:22"), -1);
    EXPECT_FALSE(Search_IsStarted());
    // Returns 6, the number of MAC bytes read, giving 00 11 22 33 44 05.
    EXPECT_EQ(sdk->Wol_WakeUp("00:11:22:33:44:5g"), 6);  // "5g" reads as 5
    // One pass: sixty magic packets, then the run idles until it is ended.
    int packets = 0;
    // Reads until one second passes with no datagram. Each datagram must be exactly one magic
    // packet.
    for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 1000) == 1;) {
        uint8_t buf[2048];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        ASSERT_EQ(n, WOL_PACKET);
        EXPECT_EQ(wztest::hex(buf, 12), "ffffffffffff001122334405");
        // Offset 96 is the sixteenth MAC copy: 6 + 15 × 6.
        EXPECT_EQ(wztest::hex(buf + 96, 6), "001122334405");
        ++packets;
    }
    EXPECT_EQ(packets, 60);
    // After the packets are sent, the run still holds the module until end_search.
    EXPECT_TRUE(Search_IsStarted());

    // The run hands the module back when it ends: a search then starts anew.
    end_search();
    ASSERT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
    EXPECT_FALSE(Search_IsStarted());
    close(fd);
}

// What the older receivers heard: UID texts, under a lock (they deliver on
// their own threads).
std::mutex g_olderLock;
std::vector<std::string> g_olderHeard;
// Only the UID is kept. The other fields are already checked by the acceptance tests.
void olderResult(const char *uid, const char *, const char *, int, const char *, const char *)
{
    std::lock_guard<std::mutex> lock(g_olderLock);
    g_olderHeard.push_back(uid);
}
// What they heard but the probes that showed them listening, in order of UID.
std::vector<std::string> olderHeard()
{
    // Probe UIDs are removed and the rest is sorted, since the two receivers deliver in any order.
    std::lock_guard<std::mutex> lock(g_olderLock);
    std::vector<std::string> heard;
    for (const std::string &uid : g_olderHeard)
        if (uid.find("PROBE") == std::string::npos)
            heard.push_back(uid);
    std::sort(heard.begin(), heard.end());
    return heard;
}
bool olderHeardProbes()
{
    std::lock_guard<std::mutex> lock(g_olderLock);
    // True only when both probes have been heard, one on each receiver's port.
    return std::count(g_olderHeard.begin(), g_olderHeard.end(), "WZPA-000009-PROBE") &&
           std::count(g_olderHeard.begin(), g_olderHeard.end(), "WZPA-000010-PROBE");
}

void sendTo(int port, const std::string &datagram)
{
    // Sends one datagram to a loopback port. Failures are not checked; callers wait on what the
    // receivers report instead.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    close(fd);
}

// The two older receivers hear their own ports, pass on only accepted
// replies, take no part in a search run, and end by themselves when their
// life (shortened here) is over.
TEST_F(LanSearch, OlderReceiversHearTheirPortsAndEndByThemselves)
{
    // The third value is the shortened life after which both receivers end by themselves.
    Search_SetTiming({20, 20, 1500});
    // A null callback is refused with -1 and starts nothing.
    EXPECT_EQ(start_search_recv_broadcast(nullptr), -1);
    EXPECT_EQ(start_search_recv_mulip(nullptr), -1);
    ASSERT_EQ(start_search_recv_broadcast(olderResult), 0);
    ASSERT_EQ(start_search_recv_mulip(olderResult), 0);
    // Each receiver runs one thread of its own, and neither marks the search module as started.
    EXPECT_EQ(Search_LiveThreads(), 2);
    EXPECT_FALSE(Search_IsStarted());
    end_search();  // not theirs to end

    const std::string id = createClientID_one();
    auto fields = [](const char *uid) {
        return "Platform-Type=8\r\nUID=" + std::string(uid) +
               "\r\nMAC=00:11:22:33:44:55\r\nIP=10.77.0.2\r\nHttp-Port=80\r\nDevice-Name=cam\r\n"
               "Software-Version=1\r\n";
    };
    // Both listen once each has heard a probe (one sent before it bound is lost).
    ASSERT_TRUE(waitUntil([&] {
        // The probes are re-sent on every poll until both have been heard.
        sendTo(SEARCH_BROADCAST_PORT, reply(id, fields("WZPA-000009-PROBE")));
        sendTo(SEARCH_MULTICAST_PORT, reply(id, fields("WZPA-000010-PROBE")));
        return olderHeardProbes();
    }));
    // Carries another Client-ID, so it must be dropped. The exact list checked below shows it
    // never arrives.
    sendTo(SEARCH_BROADCAST_PORT, reply("someone-else", fields("WZPA-000008-FOREIGN")));
    sendTo(SEARCH_BROADCAST_PORT, reply(id, fields("WZPA-000011-AAAAA")));
    sendTo(SEARCH_MULTICAST_PORT, reply(id, fields("WZPA-000012-BBBBB")));
    ASSERT_TRUE(waitUntil([] { return olderHeard().size() >= 2; }));
    EXPECT_EQ(olderHeard(), (std::vector<std::string>{"WZPA-000011-AAAAA", "WZPA-000012-BBBBB"}));
    // The threads end without any call, once their life is over.
    ASSERT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
    // Sent after both receivers have ended. No callback may see it.
    sendTo(SEARCH_BROADCAST_PORT, reply(id, fields("WZPA-000013-CCCCC")));
    // A listener hears a datagram on loopback at once: 200 ms show none does.
    EXPECT_TRUE(wztest::quietFor(200ms, [] { return olderHeard().size() > 2; }));
}

TEST_F(LanSearch, StartWhileWindingDownSearchesAfresh)
{
    camsim::LanDevice dev(device("WZPA-000007-GGGGG", true, true));
    ASSERT_TRUE(dev.start());
    auto collector = std::make_shared<Collector>();
    auto sdk = WzSearchSDK::init();
    sdk->setDelegate(collector);
    sdk->search2();
    sdk->stop();
    // The new search must deliver even though the stopped run's threads have not finished.
    sdk->search2();  // the ended run's threads are still winding down
    ASSERT_TRUE(waitUntil([&] { return collector->count() >= 1; }));
    EXPECT_EQ(collector->uids().front(), "WZPA-000007-GGGGG");
    sdk->stop();
}

}  // namespace
