// The stack API over its slots: initialisation limits, the slot table, read
// and write budgets, check, break and close, and the connect step's schedule
// of requests as a stand-in server sees it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "p2pstack/Channel.h"
#include "p2pstack/Dispatch.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/ServerString.h"
#include "p2pstack/SlotAccess.h"
#include "tests/p2pstack/SessionTestKit.h"

using namespace sessiontest;

namespace {

std::string serverString() {
    WZ_CodeTableInit();
    return WZ_MakeServerString({"127.0.0.1"}).value_or("");
}

struct InitStack {
    Stack st;
    explicit InitStack(int sessions = 4, int channels = 8, int queue = 256) {
        EXPECT_EQ(P2P_Init(st, serverString().c_str(), sessions, channels, queue, 1024, nullptr), 0);
    }
    ~InitStack() { P2P_DeInit(st); }
};

TEST(P2PInit, OutOfRangeLimitsFallBackAndPayloadIsFixed) {
    struct {
        int sessions, channels, queue, payload;
        int wantSessions, wantChannels, wantQueue;
    } cases[] = {
        {0, 17, 0, 100, 6, 8, 128},      {65, 0, 1025, 4096, 6, 8, 128},
        {64, 16, 1024, 1024, 64, 16, 1024}, {1, 1, 1, 1, 1, 1, 1},
    };
    for (auto &c : cases) {
        Stack st;
        ASSERT_EQ(P2P_Init(st, serverString().c_str(), c.sessions, c.channels, c.queue, c.payload, nullptr), 0);
        EXPECT_EQ(st.maxSessions, c.wantSessions);
        EXPECT_EQ(int(st.slotTable.size()), c.wantSessions);
        EXPECT_EQ(st.channels, c.wantChannels);
        EXPECT_EQ(st.queueSize, c.wantQueue);
        EXPECT_EQ(st.payloadSize, 1024);
        EXPECT_EQ(st.nodeName, "p2p_node");
        EXPECT_EQ(P2P_DeInit(st), 0);
    }
}

TEST(P2PInit, LifecycleResults) {
    Stack st;
    uint8_t buf[8];
    int len = 8;
    // Before initialisation every call says so (and a read reports 0 bytes).
    EXPECT_EQ(P2P_DeInit(st), -1);
    EXPECT_EQ(P2P_Connect(st, "ABCD-123456-EFGH", 0, 0, 1), -1);
    EXPECT_EQ(P2P_Listen(st, "ABCD-123456-EFGH", 1, 0, 0), -1);
    EXPECT_EQ(P2P_Read(st, 0, 0, buf, &len, 10), -1);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(P2P_Write(st, 0, 0, buf, 8, 100), -1);
    EXPECT_EQ(P2P_Close(st, 0), -1);
    EXPECT_EQ(P2P_BreakAll(st, kBreakAny, nullptr), -1);
    // A string without a usable server leaves the stack uninitialised.
    EXPECT_LT(P2P_Init(st, "QQ", 4, 8, 128, 1024, nullptr), 0);
    EXPECT_LT(P2P_Init(st, nullptr, 4, 8, 128, 1024, nullptr), 0);
    EXPECT_FALSE(st.initialised.load());

    ASSERT_EQ(P2P_Init(st, serverString().c_str(), 4, 8, 128, 1024, "node-a"), 0);
    EXPECT_EQ(P2P_Init(st, serverString().c_str(), 8, 8, 128, 1024, "node-b"), -2);
    EXPECT_EQ(st.maxSessions, 4);
    EXPECT_EQ(st.nodeName, "node-a");
    EXPECT_EQ(P2P_Close(st, 4), -11);
    EXPECT_EQ(P2P_Close(st, -1), -11);
    EXPECT_EQ(P2P_DeInit(st), 0);
    EXPECT_EQ(P2P_DeInit(st), -1);
    EXPECT_EQ(PPPP_GetAPIVersion(), 0x120B0E01);
}

TEST(P2PSlots, UidRulesAndExhaustion) {
    InitStack s(2);
    RawPeer server;
    sockaddr_in srv = server.addr();
    // Normalised UIDs of up to 24 characters are valid device IDs.
    struct {
        const char *uid;
        bool ok;
    } cases[] = {{"ABCDEFGH-12345678-ABCDEF", true}, {"abcd_123456_efgh", true}, {"", false},
                 {"1234-ABCD", false},                 {nullptr, false}};
    for (auto &c : cases) {
        int h = GetSession(s.st, kKindClient, 0, c.uid, 0, 5, 1, &srv);
        if (!c.ok) {
            EXPECT_EQ(h, -4) << (c.uid ? c.uid : "null");
            continue;
        }
        ASSERT_GE(h, 0) << c.uid;
        EXPECT_EQ(Handle_Index(h), 0) << c.uid;
        EXPECT_EQ(_SessionBreak(s.st, h, kBreakAny, nullptr), 0);
    }
    EXPECT_EQ(P2P_Connect(s.st, "ABCDEFGHI-123456-ABCDEF", 0, 0, 1), -4);  // 25 characters
    EXPECT_EQ(Handle_Index(GetSession(s.st, kKindClient, 0, kTestUid, 0, 5, 1, &srv)), 0);
    EXPECT_EQ(GetSession(s.st, kKindClient, 0, kTestUid, 0, 5, 1, &srv), 1);  // a slot's first session: its index
    EXPECT_EQ(GetSession(s.st, kKindClient, 0, kTestUid, 0, 5, 1, &srv), -17);
}

// A client session of the stack joined to a device session made by hand.
struct Joined {
    InitStack s;
    CSessionPtr device;
    int h = -1;
    explicit Joined(int queue = 256) : s(4, 8, queue) {
        device = makeSession(s.st, kKindDevice);
        CSessionPtr client = makeSession(s.st, kKindClient);
        EXPECT_TRUE(punchConnect(client.get(), device.get(), device->localPort, client->localPort));
        h = s.st.attachSession(client);
    }
    ~Joined() {
        if (device) CSession_Free(device);
    }
};

TEST(P2PReadWrite, ReadReturnsTimeOutWithWhatArrived) {
    Joined j;
    ASSERT_GE(j.h, 0);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(CSession_DataWrite(j.device.get(), 1, ten, 10), 10);
    uint8_t buf[24] = {};
    int len = 24;
    EXPECT_EQ(P2P_Read(j.s.st, j.h, 1, buf, &len, 200), -3);
    EXPECT_EQ(len, 10);
    EXPECT_EQ(std::memcmp(buf, ten, 10), 0);
    // The rest arrives: a read of exactly that completes.
    ASSERT_EQ(CSession_DataWrite(j.device.get(), 1, ten, 10), 10);
    len = 10;
    EXPECT_EQ(PPPP_Read(j.s.st, j.h, 1, buf, &len, 2000), 0);
    EXPECT_EQ(len, 10);
}

// A reader of rare data is told when some arrives on the channels it chose,
// and of nothing else.
TEST(P2PReadWrite, ReadNotifyTellsOfDataOnTheChosenChannelsOnly) {
    Joined j;
    ASSERT_GE(j.h, 0);
    std::atomic<int> told{0};
    ASSERT_EQ(P2P_SetReadNotify(j.s.st, j.h, 1u << 0 | 1u << 4, [&] { ++told; }), 0);
    const uint8_t four[4] = {1, 2, 3, 4};
    uint8_t buf[4];
    const auto sendAndRead = [&](uint32_t channel) {
        ASSERT_EQ(CSession_DataWrite(j.device.get(), channel, four, 4), 4);
        int len = 4;
        ASSERT_EQ(P2P_Read(j.s.st, j.h, channel, buf, &len, 5000), 0);
    };
    sendAndRead(2);
    sendAndRead(4);
    EXPECT_TRUE(waitFor([&] { return told == 1; }, 5000));
    EXPECT_EQ(told, 1) << "told of channel 4 alone";
    // Ended: data on a chosen channel tells nobody.
    ASSERT_EQ(P2P_SetReadNotify(j.s.st, j.h, 0, {}), 0);
    sendAndRead(0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(P2P_SetReadNotify(j.s.st, 3, 1, [] {}), -11);  // a free slot
}

// A reader asleep on the notice learns of its session's end at once, however
// the session ends: its handle is done with and may soon name another session.
TEST(P2PReadWrite, ReadNotifyTellsOfTheSessionsEnd) {
    struct {
        const char *how;
        std::function<void(Joined &)> end;
    } cases[] = {
        {"the peer closes", [](Joined &j) { CSession_Free(j.device); }},
        {"the peer goes silent",
         [](Joined &j) {
             CSession_Status_Set(j.device.get(), -1);  // ended quietly: no Close goes out
             CSession_Free(j.device);
             CSession *client = Slot_Owner(j.s.st, j.h);
             for (int i = 0; i < 20 && CSession_Maintain(client, 0) == 0; ++i) {
             }
             EXPECT_EQ(_SessionStatusGet(j.s.st, j.h), -13);
         }},
        {"a break", [](Joined &j) { _SessionStatusSet(j.s.st, j.h, -16); }},
        {"a local close", [](Joined &j) { EXPECT_EQ(P2P_Close(j.s.st, j.h), 0); }},
        {"the stack ends", [](Joined &j) { EXPECT_EQ(P2P_DeInit(j.s.st), 0); }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.how);
        Joined j;
        ASSERT_GE(j.h, 0);
        auto told = std::make_shared<std::atomic<int>>(0);
        ASSERT_EQ(P2P_SetReadNotify(j.s.st, j.h, 1u << 0, [told] { ++*told; }), 0);
        c.end(j);
        EXPECT_TRUE(waitFor([&] { return told->load() >= 1; }, 5000));
    }
}

TEST(P2PReadWrite, DataSentBeforeThePeerClosedIsReadBeforeTheClose) {
    Joined j;
    ASSERT_GE(j.h, 0);
    const uint8_t ten[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    ASSERT_EQ(CSession_DataWrite(j.device.get(), 0, ten, 10), 10);
    uint32_t readable = 0;
    for (int i = 0; i < 500 && readable < 10; ++i) {
        P2P_ChannelBufferCheck(j.s.st, j.h, 0, nullptr, &readable);
        if (readable < 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(readable, 10u);
    CSession_Free(j.device);  // the device closes: Close goes to the client
    for (int i = 0; i < 500 && _SessionStatusGet(j.s.st, j.h) != -12; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(_SessionStatusGet(j.s.st, j.h), -12);
    uint8_t buf[10] = {};
    int len = 10;
    EXPECT_EQ(P2P_Read(j.s.st, j.h, 0, buf, &len, 200), 0);
    EXPECT_EQ(len, 10);
    EXPECT_EQ(std::memcmp(buf, ten, 10), 0);
    // All read: now the close.
    len = 4;
    EXPECT_EQ(P2P_Read(j.s.st, j.h, 0, buf, &len, 200), -12);
    EXPECT_EQ(len, 0);
}

TEST(P2PReadWrite, WriteToAQueueThatTakesNothingTimesOut) {
    InitStack s(2, 2, 2);  // two packets per channel queue
    RawPeer silentPeer;    // never acknowledges
    CSessionPtr c = makeSession(s.st, kKindClient);
    forceConnected(c.get(), silentPeer.addr());
    int h = s.st.attachSession(c);
    ASSERT_GE(h, 0);
    std::vector<uint8_t> data(20000, 0x5A);  // far more than the queues hold
    EXPECT_EQ(P2P_Write(s.st, h, 0, data.data(), 20000, 300), -3);
    // A channel the session does not have is refused, not waited on.
    EXPECT_EQ(P2P_Write(s.st, h, 5, data.data(), 10, 300), -30);
    // Closed by the peer: reads and writes give its status.
    CSession_Status_Set(c.get(), -12);
    int len = 4;
    EXPECT_EQ(P2P_Write(s.st, h, 1, data.data(), 10, 300), -12);
    EXPECT_EQ(P2P_Read(s.st, h, 1, data.data(), &len, 100), -12);
}

TEST(P2PBreakClose, BreakAndCloseTouchOnlyWhatTheyMayTouch) {
    InitStack s(4);
    RawPeer peer;
    sockaddr_in srv = peer.addr();
    CSessionPtr connected = makeSession(s.st, kKindClient);
    forceConnected(connected.get(), peer.addr());
    int hc = s.st.attachSession(connected);
    int hd = GetSession(s.st, kKindDevice, 0, kTestUid, 0, 5, 1, &srv);
    int hl = GetSession(s.st, kKindClient, 0, kTestUid, 0, 5, 1, &srv);
    ASSERT_EQ(hc, 0);
    ASSERT_EQ(hd, 1);
    ASSERT_EQ(hl, 2);

    // Closing a session still connecting leaves it in its slot.
    EXPECT_EQ(P2P_Close(s.st, hl), 0);
    EXPECT_EQ(_SessionStatusGet(s.st, hl), 4);
    // A break with a UID that is not the session's frees nothing.
    EXPECT_EQ(_SessionBreak(s.st, hl, kBreakClients, "ZZZZ-999999-ZZZZ"), 0);
    EXPECT_EQ(_SessionStatusGet(s.st, hl), 4);
    // The client break frees connecting clients only.
    EXPECT_EQ(PPPP_Connect_Break(s.st), 0);
    EXPECT_EQ(_SessionStatusGet(s.st, hl), -11);
    EXPECT_EQ(_SessionStatusGet(s.st, hc), 0);
    EXPECT_EQ(_SessionStatusGet(s.st, hd), 4);
    EXPECT_EQ(_SessionBreak(s.st, hd, kBreakDevices, kTestUid), 0);
    EXPECT_EQ(_SessionStatusGet(s.st, hd), -11);

    // A closed session: check gives its status and copies nothing.
    CSession_Status_Set(connected.get(), -13);
    connected.reset();
    SessionInfo info;
    info.Socket = 0x77777777;
    EXPECT_EQ(PPPP_Check(s.st, hc, &info), -13);
    EXPECT_EQ(info.Socket, 0x77777777);
    EXPECT_EQ(P2P_Close(s.st, hc), 0);
    EXPECT_EQ(_SessionStatusGet(s.st, hc), -11);
}

// What a caller wrote before its close reaches the peer before the Close,
// also over a road that loses a quarter of the datagrams: the closed session
// stays until the peer has acknowledged all of it. Its handle is done with
// at once.
TEST(P2PBreakClose, ACloseDeliversWhatWasWrittenBeforeIt) {
    InitStack s(4);
    CSessionPtr client = makeSession(s.st, kKindClient);
    CSessionPtr device = makeSession(s.st, kKindDevice);
    LossyProxy proxy({0.25, 0, 0, 7});
    proxy.start(client->localPort, device->localPort);
    ASSERT_TRUE(punchConnect(client.get(), device.get(), proxy.portFacingA(), proxy.portFacingB()));
    const int hc = s.st.attachSession(client);
    const int hd = s.st.attachSession(device);
    client.reset();
    device.reset();
    proxy.impair(true);

    std::vector<uint8_t> data(40000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + i / 251);
    ASSERT_EQ(P2P_Write(s.st, hc, 1, data.data(), int(data.size()), 1000), int(data.size()));
    ASSERT_EQ(P2P_Close(s.st, hc), 0);
    EXPECT_EQ(_SessionStatusGet(s.st, hc), -11);

    std::vector<uint8_t> got(data.size());
    int len = int(got.size());
    EXPECT_EQ(P2P_Read(s.st, hd, 1, got.data(), &len, 20000), 0);
    EXPECT_EQ(len, int(data.size()));
    EXPECT_TRUE(got == data);
    // Then the session ends: by the Close, or by the heartbeat when the road
    // lost every Close.
    EXPECT_TRUE(waitFor([&] { return _SessionStatusGet(s.st, hd) < 0; }, 10000));
    EXPECT_EQ(P2P_Close(s.st, hd), 0);
    proxy.stop();
}

TEST(P2PCheck, ConnectedSessionReportsInfoAndChannelStatistics) {
    Joined j;
    ASSERT_GE(j.h, 0);
    const uint8_t data[2048] = {};
    ASSERT_EQ(PPPP_Write(j.s.st, j.h, 3, data, 2048), 2048);
    std::vector<P2PStatusRecord> recs(4);
    ASSERT_EQ(P2P_Check(j.s.st, j.h, recs.data()), 0);
    EXPECT_EQ(recs[0].channelCount, 8);
    EXPECT_EQ(recs[0].info.bCorD, kKindClient);
    EXPECT_EQ(recs[0].info.bMode, kModeDirect);
    EXPECT_EQ(ntohs(recs[0].info.RemoteAddr.sin_port), j.device->localPort);
    EXPECT_GT(recs[0].sendStat[3].nextSeq, 0);
    EXPECT_EQ(recs[0].sendStat[2].nextSeq, 0);
    // All slots: one record each, free ones untouched.
    EXPECT_EQ(P2P_Check(j.s.st, P2P_CHECK_ALL, recs.data()), 4);
    EXPECT_EQ(recs[1].channelCount, 0);
    EXPECT_EQ(P2P_Check(j.s.st, 4, recs.data()), -11);
    uint32_t pending = 99, readable = 99;
    EXPECT_EQ(PPPP_Check_Buffer(j.s.st, 1, 0, &pending, &readable), -11);  // a free slot
    EXPECT_EQ(pending, 99u);
}

// A handle names one session for ever: once its session is closed, a handle
// kept by a slow thread reaches nothing of the session the slot holds next
// (another camera's), and reads as a bad handle, never as an empty channel.
TEST(P2PHandles, AKeptHandleReachesNothingOfTheSlotsNextSession) {
    Joined j;
    ASSERT_EQ(j.h, 0);
    Stack &st = j.s.st;
    const int kept = j.h;
    ASSERT_EQ(P2P_Close(st, kept), 0);

    CSessionPtr device = makeSession(st, kKindDevice);
    CSessionPtr client = makeSession(st, kKindClient);
    ASSERT_TRUE(punchConnect(client.get(), device.get(), device->localPort, client->localPort));
    const int next = st.attachSession(client);
    ASSERT_GE(next, 0);
    EXPECT_NE(next, kept);
    EXPECT_EQ(Handle_Index(next), Handle_Index(kept));
    const uint8_t four[4] = {1, 2, 3, 4};
    ASSERT_EQ(CSession_DataWrite(device.get(), 1, four, 4), 4);
    ASSERT_TRUE(waitFor(
        [&] {
            uint32_t readable = 0;
            return PPPP_Check_Buffer(st, next, 1, nullptr, &readable) == 0 && readable == 4;
        },
        5000));

    uint8_t buf[4] = {};
    int len = 4;
    EXPECT_EQ(P2P_Read(st, kept, 1, buf, &len, 50), -11);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(P2P_Write(st, kept, 1, four, 4, 100), -11);
    uint32_t pending = 99, readable = 99;
    EXPECT_EQ(PPPP_Check_Buffer(st, kept, 1, &pending, &readable), -11);
    EXPECT_EQ(readable, 99u);
    SessionInfo info;
    EXPECT_EQ(PPPP_Check(st, kept, &info), -11);
    ChannelStat sendStat, recvStat;
    EXPECT_EQ(P2P_ChannelStatusCheck(st, kept, 1, &sendStat, &recvStat), -11);
    EXPECT_EQ(P2P_ReadWait(st, kept, 1, 50, nullptr), -11);
    EXPECT_EQ(P2P_SetReadNotify(st, kept, 1u << 1, [] {}), -11);
    EXPECT_EQ(_SessionStatusSet(st, kept, -14), -11);
    EXPECT_EQ(_SessionBreak(st, kept, kBreakAny, nullptr), -11);
    EXPECT_EQ(P2P_Close(st, kept), -11);

    // The next session lost nothing: still connected, its bytes all there,
    // and its peer heard no Close.
    EXPECT_EQ(_SessionStatusGet(st, next), 0);
    len = 4;
    EXPECT_EQ(P2P_Read(st, next, 1, buf, &len, 2000), 0);
    EXPECT_EQ(std::memcmp(buf, four, 4), 0);
    EXPECT_EQ(CSession_Status_Get(device.get()), 0);
    EXPECT_EQ(P2P_Close(st, next), 0);
    CSession_Free(device);
}

// However a session leaves its slot (a break while it connects, the stack's
// end), the handle it had names none of the slot's later sessions.
TEST(P2PHandles, NoWayOutOfASlotLetsItsHandleReachTheNextSession) {
    struct {
        const char *how;
        std::function<void(InitStack &, int)> end;
    } cases[] = {
        {"a break", [](InitStack &s, int) { EXPECT_EQ(PPPP_Connect_Break(s.st), 0); }},
        {"a give-up", [](InitStack &s, int h) { EXPECT_EQ(Slot_Release(s.st, h), 0); }},
        {"the stack's end and a new start",
         [](InitStack &s, int) {
             EXPECT_EQ(P2P_DeInit(s.st), 0);
             EXPECT_EQ(P2P_Init(s.st, serverString().c_str(), 2, 8, 256, 1024, nullptr), 0);
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.how);
        InitStack s(2);
        RawPeer server;
        sockaddr_in srv = server.addr();
        const int kept = GetSession(s.st, kKindClient, 0, kTestUid, 0, 5, 1, &srv);
        ASSERT_EQ(kept, 0);
        c.end(s, kept);
        const int next = GetSession(s.st, kKindClient, 0, kTestUid, 0, 5, 1, &srv);
        ASSERT_GE(next, 0);
        EXPECT_EQ(Handle_Index(next), 0);
        EXPECT_NE(next, kept);
        EXPECT_EQ(_SessionStatusGet(s.st, kept), -11);
        EXPECT_EQ(_SessionStart(s.st, kept, nullptr), -11);
        EXPECT_EQ(_SessionBreak(s.st, kept, kBreakAny, nullptr), -11);
        EXPECT_EQ(_SessionStatusGet(s.st, next), 4);
    }
}

// The connect step's schedule, as a stand-in server receives it: the first
// step greets and asks, later steps act only on whole seconds that passed in
// silence, the relay list is asked on every other acting step from the
// second, P2P requests stop at 10 s, and a refusal ends the connect at 4 s.
TEST(P2PConnectStep, RequestScheduleAndRefusal) {
    InitStack s(2);
    RawPeer server;
    sockaddr_in srv = server.addr();
    int h = GetSession(s.st, kKindClient, 0, kTestUid, 0, 20, 1, &srv);
    ASSERT_EQ(h, 0);
    CSession *c = Slot_Owner(s.st, h);
    auto stepAt = [&](uint16_t hb, int idle) {
        CSession_Status_Set(c, {}, {}, hb, {}, idle);
        int r = _SessionStart(s.st, h, nullptr);
        return std::make_pair(r, countTypes(server.drain(60)));
    };
    struct {
        uint16_t hb;
        int idle;
        int hello, p2pReq, listReq;
    } steps[] = {
        {0, 0, 1, 1, 0},    // first step
        {50, 1, 0, 0, 0},   // not a whole second
        {100, 0, 0, 0, 0},  // the socket was not silent
        {200, 1, 0, 1, 1},  // second acting step: relay list too
        {300, 1, 0, 1, 0},
        {400, 1, 0, 1, 1},
        {1000, 1, 0, 0, 0},  // from 10 s only the relay road goes on
        {1100, 1, 0, 0, 1},
    };
    for (auto &st : steps) {
        auto [r, types] = stepAt(st.hb, st.idle);
        EXPECT_EQ(r, 4) << st.hb;
        EXPECT_EQ(types[uint8_t(PktType::Hello)], st.hello) << st.hb;
        EXPECT_EQ(types[uint8_t(PktType::P2PReq)], st.p2pReq) << st.hb;
        EXPECT_EQ(types[uint8_t(PktType::ListReq)], st.listReq) << st.hb;
    }
    EXPECT_EQ(c->bMode.load(), kModeUnknown);
    int reqAck = 0;
    CSession_Status_Get(c, &reqAck);
    EXPECT_EQ(reqAck, 99);  // nobody answered: no verdict

    CSession_Status_Set(c, {}, -6);
    EXPECT_EQ(stepAt(398, 0).first, 4);
    EXPECT_EQ(stepAt(400, 0).first, -6);
    EXPECT_EQ(_SessionStatusGet(s.st, h), -6);
    EXPECT_EQ(_SessionClose(s.st, h), 0);
    EXPECT_EQ(_SessionStatusGet(s.st, h), -11);
    EXPECT_EQ(_SessionStart(s.st, h, nullptr), -11);  // a free slot
}

}  // namespace
