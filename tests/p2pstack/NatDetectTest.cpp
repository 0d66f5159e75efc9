// NAT classification of HelloAck answers, one answer sequence per row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "p2pstack/NatDetect.h"
#include "p2pstack/Packets.h"
#include "tests/p2pstack/AddrText.h"

using wztest::v4;

namespace {

// One HelloAck as received: the answering server's address, the public mapping it reports, and a
// datagram length that rows shorten below the usual 20.
struct Answer {
    const char *fromIp;
    uint16_t fromPort;
    const char *publicIp;
    uint16_t publicPort;
    int length = 20;  // datagram length
};

struct Case {
    const char *name;
    std::vector<Answer> answers;
    int natType;
    const char *wanIp;
};

// The length is overwritten after building, so a row can cut off the reported address; from is set
// here because NatDetect reads the sender from the node.
PktNode answerNode(const Answer &a) {
    PktNode n;
    Pkt_Build_HelloAck(&n, v4(a.publicIp, a.publicPort));
    n.length = uint16_t(a.length);
    n.from = v4(a.fromIp, a.fromPort);
    return n;
}

}  // namespace

TEST(NatDetect, ClassifiesAnswerSequences) {
    const std::vector<Case> cases = {
        {"one answer", {{"127.0.0.1", 32100, "203.0.113.7", 40000}}, 2, "203.0.113.7"},
        {"full-cone marker first", {{"10.10.10.10", 32200, "203.0.113.7", 40000}}, 4, "203.0.113.7"},
        {"marker port only", {{"10.10.10.11", 32200, "203.0.113.7", 40000}}, 2, "203.0.113.7"},
        {"servers disagree",
         {{"127.0.0.1", 32100, "203.0.113.7", 40000}, {"127.0.0.2", 32100, "198.51.100.9", 40000}},
         8,
         "203.0.113.7"},
        {"prefix of the first address is another address",
         {{"127.0.0.1", 32100, "203.0.113.77", 40000}, {"127.0.0.2", 32100, "203.0.113.7", 40000}},
         8,
         "203.0.113.77"},
        {"same mapping, other server port",
         {{"127.0.0.1", 32100, "203.0.113.7", 40000}, {"127.0.0.2", 32101, "203.0.113.7", 40000}},
         1,
         "203.0.113.7"},
        {"same mapping, same server port",
         {{"127.0.0.1", 32100, "203.0.113.7", 40000}, {"127.0.0.2", 32100, "203.0.113.7", 40000}},
         2,
         "203.0.113.7"},
        {"mapping port differs per server",
         {{"127.0.0.1", 32100, "203.0.113.7", 40000}, {"127.0.0.2", 32100, "203.0.113.7", 40001}},
         3,
         "203.0.113.7"},
        {"last answer's verdict stands",
         {{"127.0.0.1", 32100, "203.0.113.7", 40000},
          {"127.0.0.2", 32100, "198.51.100.9", 40000},
          {"127.0.0.3", 32100, "203.0.113.7", 40000}},
         2,
         "203.0.113.7"},
        {"12-byte answer changes nothing", {{"127.0.0.1", 32100, "203.0.113.7", 40000, 12}}, 0, ""},
        {"16-byte answer still carries the address", {{"127.0.0.1", 32100, "203.0.113.7", 40000, 16}}, 2,
         "203.0.113.7"},
        {"short first answer, full second is the first classified",
         {{"127.0.0.1", 32100, "203.0.113.7", 40000, 12}, {"127.0.0.2", 32101, "198.51.100.9", 40000}},
         1,
         "198.51.100.9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NetInfo info;
        // A fresh state per case, so no first server carries over between rows.
        NatDetectState state;
        for (const Answer &a : c.answers) {
            PktNode n = answerNode(a);
            // The test records the first answer's sender as the first server itself, before
            // NatDetect runs; later answers are judged against it, which is how a differing server
            // port gives type 1 and the same port gives 2.
            if (!state.haveFirstServer) {
                state.haveFirstServer = true;
                state.firstServer = n.from;
            }
            EXPECT_EQ(NatDetect(&state, &info, &n), 0);
        }
        // Only the state after the last answer is checked, since each answer may replace the
        // verdict.
        EXPECT_EQ(info.NAT_Type, c.natType);
        EXPECT_STREQ(std::string(info.MyWanIP, strnlen(info.MyWanIP, 16)).c_str(), c.wanIp);
    }
}

TEST(NatDetect, RefusesMissingArguments) {
    NetInfo info;
    NatDetectState state;
    PktNode n;
    // Any null argument is refused with -1.
    EXPECT_EQ(NatDetect(nullptr, &info, &n), -1);
    EXPECT_EQ(NatDetect(&state, nullptr, &n), -1);
    EXPECT_EQ(NatDetect(&state, &info, nullptr), -1);
    EXPECT_EQ(NetworkDetect(nullptr, 0, 1, nullptr), 0);
}
