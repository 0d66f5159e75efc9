// Wake-up exchanges with simulated wake-up servers over loopback TCP.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteStream.h"
#include "p2pstack/SlotAccess.h"
#include "p2pstack/WakeUp.h"
#include "p2pstack/WakeUpDeployment.h"
#include "tests/p2pstack/SessionTestKit.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/WakeUpServer.h"

using camsim::WakeUpServer;
using namespace sessiontest;

namespace {

// Both awaitThreads and the fixture's destructor wait at most this long, so a hung exchange fails
// the test instead of blocking it.
constexpr int kAwaitMs = 20000;  // bound for all wake-up threads of a test

// Attaches one client session to a fresh stack and passes one shared WakeUpWatch to every
// StartCheck call. Tests then read its started, finished and marked counters to see what the
// wake-up threads did.
struct WakeFixture {
    TestStack ts;
    // Set to the handle returned by attachSession. Tests assert it is not negative before they use
    // it.
    int slot = -1;
    // Taken before the session is moved into the stack, so tests can still read its wakeDone
    // afterwards.
    CSession *session = nullptr;
    std::shared_ptr<WakeUpWatch> watch = std::make_shared<WakeUpWatch>();

    WakeFixture() {
        CSessionPtr s = makeSession(ts.stack, kKindClient);
        session = s.get();
        slot = ts.stack.attachSession(std::move(s));
    }
    // The destructor body runs before members are destroyed. Waiting here keeps the stack and the
    // watch alive until every started thread has finished.
    ~WakeFixture() { awaitThreads(); }

    // True once the finished count catches up with the started count, false after kAwaitMs. With
    // nothing started both counts are 0, so it returns true at once.
    bool awaitThreads() {
        return waitFor([&] { return watch->finished.load() == watch->started.load(); }, kAwaitMs);
    }
    // Reads wakeDone under statusLock because other threads may write it while the test reads.
    static int wakeDone(CSession *s) {
        std::lock_guard<std::mutex> g(s->statusLock);
        return s->wakeDone;
    }
};

// An address where nothing listens: connects to it are refused.
sockaddr_in closedPort() {
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads that port back.
    // The socket is closed without ever listening, so a connect to the port is refused unless
    // something else takes it in the meantime.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return a;
}

}  // namespace

// StartCheck returns 0 once its threads are started, but the exchange itself runs on those
// threads. That is why the test waits on awaitThreads before it reads any result.
TEST(WakeUpExchange, SleepingDeviceGetsStateThenWakeOnOneConnection) {
    WakeFixture f;
    ASSERT_GE(f.slot, 0);
    WakeUpServer server(WAKEUP_ASLEEP);
    ASSERT_GT(server.start(), 0);
    sockaddr_in servers[1] = {server.addr()};
    const char *given = "abcd-123456-efgh";
    // The times taken just before and after the call bound the second in which the request was
    // built. The search below tries each second in that range.
    timeval before{}, after{};
    gettimeofday(&before, nullptr);
    ASSERT_EQ(StartCheck(f.ts.stack, f.slot, given, 1, servers, f.watch), 0);
    gettimeofday(&after, nullptr);
    ASSERT_TRUE(f.awaitThreads());

    EXPECT_EQ(WakeFixture::wakeDone(f.session), 1);
    EXPECT_EQ(f.watch->marked.load(), 1);
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    // One connection carrying two requests: a state query first, then a wake.
    ASSERT_EQ(reqs[0].size(), 2u);
    const auto &state = reqs[0][0], &wake = reqs[0][1];
    EXPECT_EQ(state[1], WAKEUP_CMD_STATE);
    EXPECT_EQ(wake[1], WAKEUP_CMD_WAKE);
    // The two requests may differ only in the command byte at index 1.
    for (size_t i = 0; i < state.size(); ++i) {
        if (i != 1) {
            EXPECT_EQ(state[i], wake[i]) << "byte " << i;
        }
    }

    // The request against an independent reading of its fields.
    EXPECT_EQ(wztest::hex(state.data(), 8), "200a004031081620");
    UidRecord uid;
    ASSERT_EQ(UidRecord_FromText(kTestUid, &uid), 0);
    uint8_t record[UID_RECORD_SIZE];
    UidRecord_Write(record, uid);
    EXPECT_EQ(std::memcmp(state.data() + 8, record, UID_RECORD_SIZE), 0);
    // Offsets 28, 32, 36 and 40 hold the hash of the text as given, the request time, the
    // microseconds and the token.
    EXPECT_EQ(wz::rl32(state.data() + 28), WZ_OneAtATime(given));
    uint32_t usec = wz::rl32(state.data() + 36);
    EXPECT_LT(usec, 1000000u);
    // The request carries a time value made by WakeUp_RequestTime rather than the second itself.
    // Each second in the bracket is therefore tried through that function, and sec stays -1 if
    // none matches.
    long sec = -1;
    for (long s = before.tv_sec; s <= after.tv_sec; ++s)
        if (WakeUp_RequestTime(s, usec) == wz::rl32(state.data() + 32)) sec = s;
    ASSERT_GE(sec, 0) << "request time matches no second of the call";
    std::string b64;
    // The expected token is openssl's one-line Base64 of "given:sec:usec". The request keeps only
    // its first 31 characters.
    ASSERT_EQ(wztest::run("printf '%s' '" + std::string(given) + ":" + std::to_string(sec) + ":" +
                              std::to_string(usec) + "' | openssl base64 -A",
                          &b64),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(state.data() + 40), WAKEUP_TOKEN_SIZE), b64.substr(0, 31));
    // Byte 71 comes right after the 31-byte token that starts at 40 and must be zero.
    EXPECT_EQ(state[71], 0);
}

TEST(WakeUpExchange, OnlyThreeOfFiveServersAskedAndWakeDoneSetOnce) {
    WakeFixture f;
    std::vector<std::unique_ptr<WakeUpServer>> srv;
    sockaddr_in servers[5];
    for (int i = 0; i < 5; ++i) {
        srv.push_back(std::make_unique<WakeUpServer>(WAKEUP_ONLINE));
        ASSERT_GT(srv.back()->start(), 0);
        servers[i] = srv.back()->addr();
    }
    ASSERT_EQ(StartCheck(f.ts.stack, f.slot, kTestUid, 5, servers, f.watch), 0);
    ASSERT_TRUE(f.awaitThreads());
    // Five online servers are given, but only three threads start, one connection each. The
    // session is still marked only once.
    EXPECT_EQ(f.watch->started.load(), 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(srv[size_t(i)]->connections(), i < 3 ? 1 : 0) << "server " << i;
    EXPECT_EQ(WakeFixture::wakeDone(f.session), 1);
    EXPECT_EQ(f.watch->marked.load(), 1);
}

TEST(WakeUpExchange, OfflineOrUnreachableLeavesWakeDoneClear) {
    WakeFixture f;
    WakeUpServer offline(7);
    ASSERT_GT(offline.start(), 0);
    sockaddr_in servers[2] = {offline.addr(), closedPort()};
    ASSERT_EQ(StartCheck(f.ts.stack, f.slot, kTestUid, 2, servers, f.watch), 0);
    ASSERT_TRUE(f.awaitThreads());
    // Both threads finish, including the one whose connect is refused, yet neither of them sets
    // wakeDone.
    EXPECT_EQ(f.watch->finished.load(), 2);
    EXPECT_EQ(WakeFixture::wakeDone(f.session), 0);
    auto reqs = offline.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].size(), 1u);  // no wake request to an off-line device
}

// Each of these calls returns 0 and starts nothing: zero servers, a null server list, a handle
// whose slot is free, and an index past the table.
TEST(WakeUpExchange, NothingStartedWithoutSessionOrServers) {
    WakeFixture f;
    WakeUpServer server;
    ASSERT_GT(server.start(), 0);
    sockaddr_in servers[1] = {server.addr()};
    EXPECT_EQ(StartCheck(f.ts.stack, f.slot, kTestUid, 0, servers, f.watch), 0);
    EXPECT_EQ(StartCheck(f.ts.stack, f.slot, kTestUid, 1, nullptr, f.watch), 0);
    EXPECT_EQ(StartCheck(f.ts.stack, 7, kTestUid, 1, servers, f.watch), 0);   // free slot
    EXPECT_EQ(StartCheck(f.ts.stack, 99, kTestUid, 1, servers, f.watch), 0);  // no such slot
    EXPECT_EQ(f.watch->started.load(), 0);
    EXPECT_EQ(WakeFixture::wakeDone(f.session), 0);
}

TEST(WakeUpExchange, ThreadThatCannotStartEndsTheWakePhase) {
    WakeFixture f;
    WakeUpServer server;
    ASSERT_GT(server.start(), 0);
    sockaddr_in servers[1] = {server.addr()};
    // Makes the next thread start fail. It is switched off right after so later tests start
    // threads normally.
    WakeUp_TestFailThreadStarts(1);
    EXPECT_EQ(StartCheck(f.ts.stack, f.slot, kTestUid, 1, servers, f.watch), -1);
    WakeUp_TestFailThreadStarts(0);
    // Even though no thread ran, the failed start sets wakeDone to 1, which ends the wake phase
    // for the session.
    EXPECT_EQ(WakeFixture::wakeDone(f.session), 1);
    EXPECT_EQ(f.watch->started.load(), 0);
}

TEST(WakeUpExchange, LateThreadLeavesTheSlotsNextSessionAlone) {
    WakeFixture f;
    WakeUpServer server(WAKEUP_ASLEEP);  // the thread then sleeps 2 s before it marks
    ASSERT_GT(server.start(), 0);
    sockaddr_in servers[1] = {server.addr()};
    ASSERT_EQ(StartCheck(f.ts.stack, f.slot, kTestUid, 1, servers, f.watch), 0);
    // Waiting for both requests puts the thread inside its 2 s pause when the slot is swapped
    // below.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1 && server.requests()[0].size() == 2; }, 10000));
    // Detaching and reattaching gives the same slot index a new handle. The old thread still holds
    // the old handle.
    ASSERT_EQ(f.ts.stack.detachSession(f.slot), 0);
    CSessionPtr next = makeSession(f.ts.stack, kKindClient);
    CSession *nextRaw = next.get();
    // The same slot, under a handle of its own.
    const int nextHandle = f.ts.stack.attachSession(std::move(next));
    ASSERT_GE(nextHandle, 0);
    EXPECT_NE(nextHandle, f.slot);
    EXPECT_EQ(Handle_Index(nextHandle), Handle_Index(f.slot));
    ASSERT_TRUE(f.awaitThreads());
    // The late thread finds that its handle no longer names a session, so it marks nothing and the
    // new session stays clear.
    EXPECT_EQ(f.watch->marked.load(), 0);
    EXPECT_EQ(WakeFixture::wakeDone(nextRaw), 0);
}
