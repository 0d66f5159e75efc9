// Both transport back-ends under the P2P API against a simulated camera that
// echoes every channel: commands on channel 0 and media frames on channel 2
// make the round trip with the framing each back-end puts on the wire;
// closing one session or breaking one UID's connect leaves the others alone.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/WzGnP2P.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "p2pstack/Packets.h"
#include "p2pstack/SlotAccess.h"
#include "p2pstack/Utils.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimDevice.h"

using camsim::P2PServer;
using camsim::SimDevice;

namespace {

constexpr const char *kUidA = "WZTEST-123456-ABCDEF";
constexpr const char *kUidB = "WZTEST-654321-ABCDEF";

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    std::mt19937 rng(seed);
    for (auto &b : v)
        b = uint8_t(rng());
    return v;
}

// Polls a response read until something arrived (the echo needs a moment);
// -1003 only means "not yet".
int readResponse(int backend, int h, uint32_t *cmd, std::vector<uint8_t> &buf, int *ext, uint16_t *crc)
{
    int r = P2P_ERR_NOTHING_TO_READ;
    for (int i = 0; i < 1000 && r == P2P_ERR_NOTHING_TO_READ; ++i) {
        r = WZ_P2P_Cmd_ReadResponse(backend, h, 0, cmd, buf.data(), ext, crc, int(buf.size()), 200);
        if (r == P2P_ERR_NOTHING_TO_READ)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return r;
}

// As above for frames, where 0 means "nothing readable yet".
int readFrame(int backend, int h, std::vector<uint8_t> &buf)
{
    int r = 0;
    for (int i = 0; i < 1000 && r == 0; ++i) {
        r = WZ_P2P_ReadFrame(backend, h, P2P_CHANNEL_LIVE, buf.data(), int(buf.size()), 500);
        if (r == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return r;
}

std::vector<uint8_t> frame(uint32_t flag, const std::vector<uint8_t> &payload)
{
    FrameHeader h;
    h.u32FrameFlag = flag;
    h.u32FrameLen = uint32_t(payload.size());
    h.u32TimeStamp = 40;
    h.u32KeyFrame = 1;
    std::vector<uint8_t> out(P2P_FRAME_HEADER_SIZE + payload.size());
    FrameHeader_Write(h, out.data(), out.size());
    std::copy(payload.begin(), payload.end(), out.begin() + P2P_FRAME_HEADER_SIZE);
    return out;
}

class BackendE2e : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The device answers on the namespace's LAN as well as through the
        // server's punched road.
        sockaddr_in lan{};
        GetLanIP(&lan);
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &lan.sin_addr, ip, sizeof ip);
        if (std::string(ip).rfind("10.77.0.", 0) != 0)
            GTEST_SKIP() << "not inside the test network namespace";
        ASSERT_EQ(server.start(), 0);
        backend = GetParam();
        if (backend == P2P_BACKEND_OWN)
            WZ_P2P_SetBackend(backend, std::make_shared<WzRdP2P>());
        else
            WZ_P2P_SetBackend(backend, std::make_shared<WzGnP2P>());
        ASSERT_EQ(WZ_P2P_Init(backend, server.serverString().c_str()), 0);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        WZ_P2P_DeInit(backend);
        WZ_P2P_SetBackend(backend, nullptr);
    }

    std::unique_ptr<SimDevice> startDevice(const char *uid)
    {
        SimDevice::Options o;
        o.uid = uid;
        o.serverString = server.serverString();
        auto d = std::make_unique<SimDevice>(o);
        EXPECT_EQ(d->start(), 0);
        EXPECT_TRUE(server.waitDeviceLogin(uid, 5000));
        return d;
    }

    int open(const char *uid)
    {
        int h = -1;
        EXPECT_EQ(WZ_P2P_SessionOpenByServer(backend, &h, uid, server.serverString().c_str()), 0) << uid;
        return h;
    }

    // A plain command makes the round trip and comes back as its response.
    void expectCommandEcho(int h, uint32_t code)
    {
        const std::vector<uint8_t> payload = randomBytes(120, code);
        ASSERT_EQ(WZ_P2P_Cmd_Request(backend, h, 0, code, payload.data(), int(payload.size())), 0);
        std::vector<uint8_t> buf(P2P_MAX_COMMAND_PAYLOAD);
        uint32_t cmd = 0;
        int ext = -1;
        uint16_t crc = 0;
        ASSERT_EQ(readResponse(backend, h, &cmd, buf, &ext, &crc), int(payload.size()));
        EXPECT_EQ(cmd, code);
        EXPECT_EQ(ext, 0);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), buf.begin()));
    }

    P2PServer server;
    int backend = 0;
};

TEST_P(BackendE2e, CommandsAndFramesEchoThroughTheCamera)
{
    auto device = startDevice(kUidA);
    const int h = open(kUidA);
    ASSERT_GE(h, 0);
    int mode = -1;
    ASSERT_EQ(WZ_P2P_SessionStatus(backend, h, &mode), 0);
    EXPECT_NE(mode, 1);  // direct (on the LAN or punched), never relayed

    // The login form with extension fields: only our own stack sends them.
    const std::vector<uint8_t> login = randomBytes(688, 7);
    const uint16_t sum = P2P_PayloadCrc(login.data(), login.size());
    ASSERT_EQ(WZ_P2P_Cmd_RequestNewExt(backend, h, 0, 0x1000, login.data(), int(login.size()), sum, 0x11223344u), 0);
    auto b = WZ_P2P_GetBackend(backend);
    std::vector<uint8_t> wire(P2P_COMMAND_HEADER_SIZE + login.size());
    int count = int(wire.size());
    ASSERT_EQ(b->read(h, 0, wire.data(), &count, 5000), 0);
    CommandHeader hdr;
    ASSERT_EQ(CommandHeader_Read(&hdr, wire.data(), wire.size()), P2P_COMMAND_HEADER_SIZE);
    EXPECT_EQ(hdr.u32Magic, P2P_COMMAND_MAGIC);
    EXPECT_EQ(hdr.u32DataLen, 688u);
    EXPECT_EQ(hdr.u32Cmd, 0x1000u);
    EXPECT_EQ(hdr.s32Result, 0);
    if (backend == P2P_BACKEND_OWN) {
        EXPECT_EQ(hdr.u8ExtFlag, P2P_EXT_FLAG_VALID);
        EXPECT_EQ(hdr.u16Crc, sum);
        EXPECT_EQ(hdr.u32KeyStamp, 0x11223344u);
    } else {
        EXPECT_EQ(hdr.u8ExtFlag, 0);
        EXPECT_EQ(hdr.u16Crc, 0);
        EXPECT_EQ(hdr.u32KeyStamp, 0u);
    }
    EXPECT_TRUE(std::equal(login.begin(), login.end(), wire.begin() + P2P_COMMAND_HEADER_SIZE));

    expectCommandEcho(h, 0x3102);

    // A key frame larger than one piece, then a header-only end marker.
    const std::vector<uint8_t> video = frame(WZ_P2P_VIDEO_FRAME_FLAG, randomBytes(100000, 9));
    ASSERT_EQ(WZ_P2P_WriteFrame(backend, h, P2P_CHANNEL_LIVE, video.data(), int(video.size())), 0);
    const std::vector<uint8_t> marker = frame(WZ_P2P_DEV_PLAYBACK_END_FLAG, {});
    ASSERT_EQ(WZ_P2P_WriteFrame(backend, h, P2P_CHANNEL_LIVE, marker.data(), int(marker.size())), 0);
    std::vector<uint8_t> buf(200000);
    ASSERT_EQ(readFrame(backend, h, buf), int(video.size()));
    EXPECT_TRUE(std::equal(video.begin(), video.end(), buf.begin()));
    EXPECT_EQ(readFrame(backend, h, buf), int(WZ_P2P_DEV_PLAYBACK_END_FLAG));

    EXPECT_EQ(WZ_P2P_SessionClose(backend, h), 0);
    EXPECT_LT(WZ_P2P_SessionStatus(backend, h, &mode), 0);
    EXPECT_LT(WZ_P2P_Cmd_Request(backend, h, 0, 0x3102, nullptr, 0), 0);
}

TEST_P(BackendE2e, ClosingOneSessionLeavesTheOtherOpen)
{
    auto deviceA = startDevice(kUidA);
    auto deviceB = startDevice(kUidB);
    const int a = open(kUidA);
    const int b = open(kUidB);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(WZ_P2P_SessionClose(backend, a), 0);
    int mode = -1;
    EXPECT_LT(WZ_P2P_SessionStatus(backend, a, &mode), 0);
    EXPECT_EQ(WZ_P2P_SessionStatus(backend, b, &mode), 0);
    expectCommandEcho(b, 0x413C);
    EXPECT_EQ(WZ_P2P_SessionClose(backend, b), 0);
}

// A handle kept past its session's close names nothing: when another
// camera's session takes the same slot, every call with the kept handle is
// refused as a bad handle, and it reads, stops and closes nothing of the new
// session.
TEST_P(BackendE2e, AKeptHandleReachesNothingOfTheNextSessionInItsSlot)
{
    auto deviceA = startDevice(kUidA);
    auto deviceB = startDevice(kUidB);
    const int kept = open(kUidA);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(WZ_P2P_SessionClose(backend, kept), 0);
    const int next = open(kUidB);
    ASSERT_GE(next, 0);
    EXPECT_NE(next, kept);
    EXPECT_EQ(Handle_Index(next), Handle_Index(kept)) << "the slot is reused";

    // B's echo waits unread on its command channel.
    const std::vector<uint8_t> payload = randomBytes(120, 5);
    ASSERT_EQ(WZ_P2P_Cmd_Request(backend, next, 0, 0x413C, payload.data(), int(payload.size())), 0);
    auto b = WZ_P2P_GetBackend(backend);
    uint32_t readable = 0;
    for (int i = 0; i < 500 && readable < P2P_COMMAND_HEADER_SIZE + payload.size(); ++i) {
        ASSERT_EQ(b->checkBuffer(next, 0, nullptr, &readable), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(readable, P2P_COMMAND_HEADER_SIZE + payload.size());

    int mode = -1;
    EXPECT_EQ(WZ_P2P_SessionStatus(backend, kept, &mode), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(mode, -1);
    std::vector<uint8_t> buf(200000);
    uint32_t cmd = 0;
    EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(backend, kept, 0, &cmd, buf.data(), nullptr, nullptr, int(buf.size()), 200),
              ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(WZ_P2P_ReadFrame(backend, kept, 0, buf.data(), int(buf.size()), 200), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(WZ_P2P_Cmd_Request(backend, kept, 0, 0x3102, nullptr, 0), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(WZ_P2P_WriteFrame(backend, kept, P2P_CHANNEL_TALK, payload.data(), int(payload.size())),
              ERROR_PPPP_INVALID_SESSION_HANDLE);
    int count = 24;
    EXPECT_EQ(b->read(kept, 0, buf.data(), &count, 50), ERROR_PPPP_INVALID_SESSION_HANDLE);
    readable = 99;
    EXPECT_EQ(b->checkBuffer(kept, 0, nullptr, &readable), ERROR_PPPP_INVALID_SESSION_HANDLE);
    EXPECT_EQ(readable, 99u);
    EXPECT_EQ(b->forceClose(kept), ERROR_PPPP_INVALID_SESSION_HANDLE);
    WZ_P2P_StopRead(backend, kept);
    EXPECT_EQ(WZ_P2P_SessionClose(backend, kept), 0);

    // B lost nothing: still open, its echo whole, and it goes on echoing.
    EXPECT_EQ(WZ_P2P_SessionStatus(backend, next, &mode), 0);
    int ext = -1;
    uint16_t crc = 0;
    ASSERT_EQ(readResponse(backend, next, &cmd, buf, &ext, &crc), int(payload.size()));
    EXPECT_EQ(cmd, 0x413Cu);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), buf.begin()));
    expectCommandEcho(next, 0x3102);
    EXPECT_EQ(WZ_P2P_SessionClose(backend, next), 0);
}

// A connect that waits on a server that never answers is not touched when
// another camera's session closes; breaking its own UID ends it at once
// (the cancel code, not the 20-s time-out).
TEST_P(BackendE2e, BreakingOneUidEndsOnlyItsConnect)
{
    P2PServer silent;
    ASSERT_EQ(silent.start(), 0);
    silent.setSilent(true);
    const std::string silentString = silent.serverString();
    auto hanging = std::async(std::launch::async, [&] {
        int h = -1;
        return WZ_P2P_SessionOpenByServer(backend, &h, "WZHANG-000001-ABCDEF", silentString.c_str());
    });
    for (int i = 0; i < 500 && silent.count(uint8_t(PktType::Hello)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(silent.count(uint8_t(PktType::Hello)), 0);

    auto device = startDevice(kUidA);
    const int a = open(kUidA);
    ASSERT_GE(a, 0);
    EXPECT_EQ(WZ_P2P_SessionOpenBreak(backend, kUidB), 0);  // nobody connects to B
    EXPECT_EQ(WZ_P2P_SessionClose(backend, a), 0);
    EXPECT_EQ(hanging.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    EXPECT_EQ(WZ_P2P_SessionOpenBreak(backend, "wzhang-000001-abcdef"), 0);
    EXPECT_EQ(hanging.get(), ERROR_PPPP_INVALID_SESSION_HANDLE);
}

// The built-in start-up strings of both transports are ones their stacks
// accept, so the SDK comes up without a deployment file.
TEST(StartUp, BothTransportsAcceptTheBuiltInServerStrings)
{
    WZ_P2P_SetBackend(P2P_BACKEND_PPCS, std::make_shared<WzGnP2P>());
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
    for (int backend : {P2P_BACKEND_PPCS, P2P_BACKEND_OWN}) {
        const std::string s = Directory_DefaultServerString(backend);
        EXPECT_EQ(WZ_P2P_Init(backend, s.c_str()), 0) << backend;
        EXPECT_EQ(WZ_P2P_DeInit(backend), 0);
        WZ_P2P_SetBackend(backend, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, BackendE2e, ::testing::Values(P2P_BACKEND_PPCS, P2P_BACKEND_OWN),
                         [](const auto &info) { return info.param == P2P_BACKEND_OWN ? "own" : "ppcs"; });

}  // namespace
