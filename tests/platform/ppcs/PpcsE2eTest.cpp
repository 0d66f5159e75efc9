// The PPCS interface over its own stack instance: lifecycle results in the
// stack's numbering, independence from the process-default stack, and a
// session to a simulated camera (check record, timed reads, buffer counts,
// echo, close) plus the breaks of connects in progress.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/P2PApi.h"
#include "p2pstack/Packets.h"
#include "p2pstack/Stack.h"
#include "p2pstack/Utils.h"
#include "platform/ppcs/PPCS_API.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimDevice.h"

using camsim::P2PServer;
using camsim::SimDevice;

namespace {

constexpr const char *kUid = "WZTEST-123456-ABCDEF";

TEST(Ppcs, LifecycleUsesTheStacksCodesOnItsOwnStack)
{
    P2PServer server;
    ASSERT_EQ(server.start(), 0);
    const std::string s = server.serverString();

    EXPECT_EQ(PPCS_GetAPIVersion(), 0x03000700u);
    SessionInfo info;
    EXPECT_EQ(PPCS_Check(0, &info), ERROR_PPPP_NOT_INITIALIZED);
    EXPECT_EQ(PPCS_Connect(kUid, 0, 0), ERROR_PPPP_NOT_INITIALIZED);
    EXPECT_EQ(PPCS_Share_Bandwidth(0), ERROR_PPPP_NOT_INITIALIZED);
    EXPECT_EQ(PPCS_DeInitialize(), ERROR_PPPP_NOT_INITIALIZED);
    EXPECT_EQ(PPCS_Initialize(""), ERROR_PPPP_INVALID_PARAMETER);
    EXPECT_EQ(PPCS_Initialize(nullptr), ERROR_PPPP_INVALID_PARAMETER);

    ASSERT_EQ(PPCS_Initialize(s.c_str()), 0);
    EXPECT_EQ(PPCS_Initialize(s.c_str()), ERROR_PPPP_ALREADY_INITIALIZED);
    EXPECT_EQ(PPCS_Share_Bandwidth(0), 0);
    // the process-default stack is a different one, still free to start
    EXPECT_NE(&PPCS_Stack(), &Stack::processDefault());
    EXPECT_FALSE(Stack::processDefault().initialised.load());
    EXPECT_EQ(PPCS_DeInitialize(), 0);
    EXPECT_EQ(PPCS_Initialize(s.c_str()), 0);  // and again after a de-initialisation
    EXPECT_EQ(PPCS_DeInitialize(), 0);
}

class PpcsSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.start(), 0);
        ASSERT_EQ(PPCS_Initialize(server.serverString().c_str()), 0);
    }
    void TearDown() override { PPCS_DeInitialize(); }
    P2PServer server;
};

TEST_F(PpcsSession, ConnectedSessionReadsWritesAndCloses)
{
    // The LAN of the test namespace and the punched road, side by side.
    sockaddr_in lan{};
    GetLanIP(&lan);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &lan.sin_addr, ip, sizeof ip);
    if (std::string(ip).rfind("10.77.0.", 0) != 0)
        GTEST_SKIP() << "not inside the test network namespace";
    SimDevice::Options o;
    o.uid = kUid;
    o.serverString = server.serverString();
    SimDevice device(o);
    ASSERT_EQ(device.start(), 0);
    ASSERT_TRUE(server.waitDeviceLogin(kUid, 5000));

    const int h = PPCS_ConnectByServer("wztest-123456-abcdef", 1, 0, server.serverString().c_str());
    ASSERT_GE(h, 0);
    SessionInfo info;
    ASSERT_EQ(PPCS_Check(h, &info), 0);
    EXPECT_STREQ(info.UID, kUid);
    EXPECT_EQ(info.bCorD, 0);
    EXPECT_EQ(PPCS_Check(P2P_CHECK_ALL, &info), ERROR_PPPP_INVALID_SESSION_HANDLE);

    // Nothing sent yet: a read runs out of time with no bytes.
    uint8_t buf[4096];
    int count = 100;
    EXPECT_EQ(PPCS_Read(h, 3, buf, &count, 50), ERROR_PPPP_TIME_OUT);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(PPCS_Read(h, 8, buf, &count, 50), ERROR_PPPP_INVALID_PARAMETER);

    std::vector<uint8_t> out(3000);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(i * 7);
    ASSERT_EQ(PPCS_Write(h, 5, out.data(), int(out.size())), int(out.size()));
    uint32_t readable = 0;
    for (int i = 0; i < 500 && readable < out.size(); ++i) {
        ASSERT_EQ(PPCS_Check_Buffer(h, 5, nullptr, &readable), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(readable, out.size());
    count = 1000;  // a part of what waits, then the rest
    ASSERT_EQ(PPCS_Read(h, 5, buf, &count, 2000), 0);
    EXPECT_EQ(count, 1000);
    count = 2000;
    ASSERT_EQ(PPCS_Read(h, 5, buf + 1000, &count, 2000), 0);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), buf));

    EXPECT_EQ(PPCS_ForceClose(h), 0);
    EXPECT_LT(PPCS_Check(h, &info), 0);
    EXPECT_LT(PPCS_Write(h, 0, out.data(), 10), 0);
}

// Two connects wait on a server that never answers: the UID break ends one,
// the general break the other, each with the cancel code.
TEST_F(PpcsSession, BreaksEndConnectsInProgress)
{
    P2PServer silent;
    ASSERT_EQ(silent.start(), 0);
    silent.setSilent(true);
    const std::string ss = silent.serverString();
    auto connect = [&](const char *uid) {
        return std::async(std::launch::async, [uid, ss] { return PPCS_ConnectByServer(uid, 0, 0, ss.c_str()); });
    };
    auto a = connect("WZHANG-000001-ABCDEF");
    auto b = connect("WZHANG-000002-ABCDEF");
    for (int i = 0; i < 500 && silent.count(uint8_t(PktType::Hello)) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(silent.count(uint8_t(PktType::Hello)), 2);

    EXPECT_EQ(PPCS_Connect_BreakUid("WZHANG-000001-ABCDEF"), 0);
    EXPECT_EQ(a.get(), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(b.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(PPCS_Connect_Break(), 0);
    EXPECT_EQ(b.get(), ERROR_PPPP_INVALID_SESSION_HANDLE);
}

}  // namespace
