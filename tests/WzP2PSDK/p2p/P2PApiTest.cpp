// The P2P API over a scripted back-end: dispatch by number, command framing,
// piecewise response, frame and download reads with their result codes,
// stop-read, talk-frame writes and channel draining.
#include "WzP2PSDK/p2p/WzP2PApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/WzP2PSDK/p2p_api/ScriptedP2PBackend.h"

using wztest::hex;
using wztest::unhex;

namespace {

// Session handle passed to every call in the fixture tests; the back-end records it in each read
// call, which is how the stop-read callbacks pick the handle to stop.
constexpr int kHandle = 5;

// Builds a command response as the 24-byte header followed by the payload; a non-negative dataLen
// replaces the payload size in the header, so a response can announce 10241 bytes while carrying
// none, as the length-over-limit case does.
std::vector<uint8_t> response(uint32_t cmd, int32_t result, std::vector<uint8_t> payload, uint32_t magic = 0x99999999u,
                              int64_t dataLen = -1, uint8_t extFlag = 0, uint16_t crc = 0)
{
    CommandHeader h;
    h.u32Magic = magic;
    h.u32DataLen = dataLen >= 0 ? uint32_t(dataLen) : uint32_t(payload.size());
    h.u32Cmd = cmd;
    h.s32Result = result;
    h.u8ExtFlag = extFlag;
    h.u16Crc = crc;
    // 24 is the whole command header, the size CommandHeader_Write reports in the wire-layout
    // test.
    std::vector<uint8_t> out(24);
    CommandHeader_Write(h, out.data(), out.size());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Builds a frame as a header of headerSize bytes (16 plain, 36 with the five extra words) followed
// by len bytes of fill, e.g. frame(video, 7) is 23 bytes; a marker flag gets no payload bytes even
// though len is still written, so frame(playback end, 99) is 16 bytes.
std::vector<uint8_t> frame(uint32_t flag, uint32_t len, int headerSize = 16, uint8_t fill = 0xAB)
{
    std::vector<uint8_t> out(size_t(headerSize) + (P2P_IsMarkerFrame(flag) ? 0 : len), fill);
    FrameHeaderNew h;
    h.base = {flag, len, 1234, 1};
    // The extra words 0x100 to 0x104 are what the new-header test reads back, and they are written
    // only when headerSize is 36.
    for (int i = 0; i < 5; ++i)
        h.u32Ext[i] = uint32_t(0x100 + i);
    if (headerSize == 36)
        FrameHeaderNew_Write(h, out.data(), out.size());
    else
        FrameHeader_Write(h.base, out.data(), out.size());
    return out;
}

// A download block is a 12-byte header of magic, length and type followed by len bytes of 0x5A,
// the byte the download test finds at the end of a full buffer.
std::vector<uint8_t> block(uint32_t magic, uint32_t len, uint32_t type = 1)
{
    std::vector<uint8_t> out(12 + len, 0x5A);
    DownloadHeader_Write({magic, len, type}, out.data(), out.size());
    return out;
}

// Registers one scripted back-end as number 1 (the own stack's rules) and
// another as number 0 (the kit's), and removes both afterwards.
class P2PApi : public ::testing::Test {
protected:
    // Own pieces of at most 32768 bytes, each with 100 ms, match the piece-rule test; drain
    // settings make the own stack stop draining at a read error, while the kit counts failures as
    // empty reads.
    void SetUp() override
    {
        own = std::make_shared<ScriptedP2PBackend>();
        own->pieceRule = {32768, 100, 100};
        own->drain = {false, true};
        kit = std::make_shared<ScriptedP2PBackend>();
        // Without extension fields the kit puts the plain request bytes on the wire for the Ext
        // calls.
        kit->extFields = false;
        kit->drain = {true, false};
        // The kit is number 0, so the tests that pass 0 instead of the constant reach it.
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, own);
        WZ_P2P_SetBackend(P2P_BACKEND_PPCS, kit);
    }
    void TearDown() override
    {
        // Registration is global to the API, so clearing it keeps the plain TEST cases and the
        // next fixture from seeing these back-ends.
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
        WZ_P2P_SetBackend(P2P_BACKEND_PPCS, nullptr);
    }
    std::shared_ptr<ScriptedP2PBackend> own, kit;
};

// Every field is little-endian in a fixed order: magic, length, command, result, one ext byte, two
// crc bytes, one zero byte, then the four-byte key stamp, 24 bytes in all; the magic was never set
// and still comes out as 99999999.
TEST(P2PFraming, HeadersHaveTheirWireLayout)
{
    CommandHeader c;
    c.u32DataLen = 0x0102;
    c.u32Cmd = 0x1000;
    c.s32Result = -2;
    c.u8ExtFlag = 10;
    c.u16Crc = 0xBEEF;
    c.u32KeyStamp = 0x11223344;
    uint8_t out[24];
    ASSERT_EQ(CommandHeader_Write(c, out, sizeof out), 24);
    EXPECT_EQ(hex(out, 24), "99999999020100000010000" "0feffffff0aefbe0044332211");
    CommandHeader back;
    ASSERT_EQ(CommandHeader_Read(&back, out, 24), 24);
    EXPECT_EQ(back.u16Crc, 0xBEEF);
    EXPECT_EQ(back.s32Result, -2);
    // One byte short of a header is refused with -1.
    EXPECT_EQ(CommandHeader_Read(&back, out, 23), -1);

    auto f = frame(WZ_P2P_VIDEO_FRAME_FLAG, 7);
    // The flag is written first, so a frame starts with the flag's own four bytes.
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "KQVF");
    uint8_t d[12];
    DownloadHeader_Write({P2P_DOWNLOAD_MAGIC, 3, 115}, d, sizeof d);
    // The 12 bytes are magic, length 3 and type 115 (0x73), each as a little-endian word.
    EXPECT_EQ(hex(d, 12), "888888880300000073000000");
    EXPECT_EQ(P2P_PayloadCrc(unhex("ffff02").data(), 3), 0x0200);
}

// Numbers 2 and -1 match no back-end: every call answers 0, leaves its outputs as they were
// (handle stays 77) and reaches neither registered back-end.
TEST_F(P2PApi, UnknownBackendNumbersDoNothing)
{
    for (int backend : {2, -1}) {
        SCOPED_TRACE(backend);
        int handle = 77, mode = 77;
        uint8_t buf[64] = {};
        uint32_t cmd = 0;
        EXPECT_EQ(WZ_P2P_Init(backend, "x"), 0);
        EXPECT_EQ(WZ_P2P_GetSDKInfo(backend), 0);
        EXPECT_EQ(WZ_P2P_SessionOpenByServer(backend, &handle, "ABC-123456-XYZ", "s"), 0);
        EXPECT_EQ(handle, 77);
        EXPECT_EQ(WZ_P2P_SessionStatus(backend, kHandle, &mode), 0);
        EXPECT_EQ(WZ_P2P_Cmd_Request(backend, kHandle, 0, 0x1001, buf, 4), 0);
        EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(backend, kHandle, 3, &cmd, buf, nullptr, nullptr, 64, 200), 0);
        EXPECT_EQ(WZ_P2P_WriteFrame(backend, kHandle, 1, buf, 64), 0);
        EXPECT_EQ(WZ_P2P_ReadFrame(backend, kHandle, 2, buf, 8, 500), 0);
        EXPECT_EQ(WZ_P2P_StartChannel(backend, kHandle, 2, 5), 0);
        EXPECT_EQ(WZ_P2P_SessionClose(backend, kHandle), 0);
        WZ_P2P_StopRead(backend, kHandle);
    }
    for (auto &b : {own, kit}) {
        EXPECT_TRUE(b->writes.empty());
        EXPECT_TRUE(b->reads.empty());
        EXPECT_TRUE(b->closed.empty());
        EXPECT_EQ(b->checks, 0);
    }
    // no flag was left behind by the stops above: a frame read completes
    own->deliver(2, frame(WZ_P2P_AUDIO_FRAME_FLAG, 10));
    uint8_t buf[64];
    // 26 is the 16-byte header plus the 10 payload bytes.
    EXPECT_EQ(WZ_P2P_ReadFrame(P2P_BACKEND_OWN, kHandle, 2, buf, sizeof buf, 500), 26);
}

// The entry kept for the interface's shape answers 0 for every back-end
// number and handle, and touches neither back-end.
TEST_F(P2PApi, SessionSetValueDoesNothingAnywhere)
{
    // Handles -1 and 100000 are included to show that no range check turns into an error code.
    for (int backend : {P2P_BACKEND_PPCS, P2P_BACKEND_OWN, 2, -1})
        for (int handle : {kHandle, -1, 100000})
            EXPECT_EQ(WZ_P2P_SessionSetValue(backend, handle, 0xFFFFFFFFu), 0);
    for (auto &b : {own, kit}) {
        EXPECT_TRUE(b->writes.empty());
        EXPECT_TRUE(b->reads.empty());
        EXPECT_TRUE(b->closed.empty());
        EXPECT_EQ(b->checks, 0);
    }
}

// The 10240-byte payload is the largest accepted: header and payload go out as one write of 10264
// bytes on channel 0, with the length 0x2800 and command 0x1001 in the header.
TEST_F(P2PApi, CommandIsOneWriteOfHeaderAndPayload)
{
    std::vector<uint8_t> payload(10240, 0x33);
    ASSERT_EQ(WZ_P2P_Cmd_Request(P2P_BACKEND_OWN, kHandle, 0, 0x1001, payload.data(), 10240), 0);
    ASSERT_EQ(own->writes.size(), 1u);
    EXPECT_EQ(own->writes[0].channel, 0);
    ASSERT_EQ(own->writes[0].bytes.size(), 10264u);
    EXPECT_EQ(hex(own->writes[0].bytes.data(), 24), "99999999002800000110000000000000000000000000" "0000");

    // refused before anything is sent
    payload.push_back(0);
    // Refusals with -1: one byte over the limit, any channel other than 0, and a null payload with
    // a non-zero length.
    EXPECT_EQ(WZ_P2P_Cmd_Request(P2P_BACKEND_OWN, kHandle, 0, 0x1001, payload.data(), 10241), -1);
    EXPECT_EQ(WZ_P2P_Cmd_Request(P2P_BACKEND_OWN, kHandle, 1, 0x1001, payload.data(), 4), -1);
    EXPECT_EQ(WZ_P2P_Cmd_Request(P2P_BACKEND_OWN, kHandle, 0, 0x1001, nullptr, 4), -1);
    EXPECT_EQ(own->writes.size(), 1u);

    // an empty payload is the header alone; a failing write comes back
    ASSERT_EQ(WZ_P2P_Cmd_Request(P2P_BACKEND_OWN, kHandle, 0, 0x1002, nullptr, 0), 0);
    EXPECT_EQ(own->writes.back().bytes.size(), 24u);
    // With writeFailAfter 0 the very first write fails, and its -3 is returned as it is.
    own->writeResult = -3;
    own->writeFailAfter = 0;
    EXPECT_EQ(WZ_P2P_Cmd_Request(P2P_BACKEND_OWN, kHandle, 0, 0x1002, nullptr, 0), -3);
}

// Both Ext calls set the ext byte to 10; the crc field takes the low 16 bits of the given value,
// so 0x1234F becomes 4f23 on the wire and 0xBEEF stays efbe; only the NewExt call fills the key
// stamp.
TEST_F(P2PApi, ExtensionFieldsOnlyOverTheOwnStack)
{
    const auto payload = unhex("0102030405");
    ASSERT_EQ(WZ_P2P_Cmd_RequestNewExt(P2P_BACKEND_OWN, 1, 0, 0x1000, payload.data(), 5, 0x1234F, 0xA1B2C3D4), 0);
    ASSERT_EQ(WZ_P2P_Cmd_RequestExt(P2P_BACKEND_OWN, 1, 0, 0x1000, payload.data(), 5, 0xBEEF), 0);
    EXPECT_EQ(hex(own->writes[0].bytes.data(), 24), "9999999905000000001000000000000" "00a4f2300d4c3b2a1");
    EXPECT_EQ(hex(own->writes[1].bytes.data(), 24), "9999999905000000001000000000000" "00aefbe0000000000");

    // over the kit the same calls put the plain request's bytes on the wire
    ASSERT_EQ(WZ_P2P_Cmd_RequestNewExt(P2P_BACKEND_PPCS, 1, 0, 0x1000, payload.data(), 5, 0x1234F, 0xA1B2C3D4), 0);
    ASSERT_EQ(WZ_P2P_Cmd_Request(P2P_BACKEND_PPCS, 1, 0, 0x1000, payload.data(), 5), 0);
    ASSERT_EQ(kit->writes.size(), 2u);
    EXPECT_EQ(kit->writes[0].bytes, kit->writes[1].bytes);
    EXPECT_EQ(hex(kit->writes[0].bytes.data(), 29), "999999990500000000100000000000000000000000000000" "0102030405");
}

// The 324 bytes arrive as pieces of 10, nothing, 0, 5, 9, 100 and the last 200; in that order the
// reads ask 24, 14, 14, 14, 9 to finish the header, then 300 and 200 for the payload, so the asked
// list is the trace.
TEST_F(P2PApi, ResponseAssembledFromPiecesAcrossTimeouts)
{
    std::vector<uint8_t> payload(300);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i);
    auto bytes = response(0x4117, 0, payload, 0x99999999u, -1, 10, 0x4321);
    kit->deliverSplit(0, bytes, {10, 0, 5, 9, 100});
    kit->channels[0].insert(kit->channels[0].begin() + 1, {{}, 0});  // an empty piece: a time-out with nothing

    std::vector<uint8_t> buf(10240, 0xEE);
    uint32_t cmd = 0;
    int ext = -1;
    uint16_t crc = 0;
    ASSERT_EQ(WZ_P2P_Cmd_ReadResponse(P2P_BACKEND_PPCS, kHandle, 0, &cmd, buf.data(), &ext, &crc, 10240, 200), 300);
    EXPECT_EQ(cmd, 0x4117u);
    EXPECT_EQ(ext, 10);
    EXPECT_EQ(crc, 0x4321);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 300), payload);
    // Only the announced 300 bytes are written; the byte after them keeps its 0xEE.
    EXPECT_EQ(buf[300], 0xEE);
    // every read asks for exactly the bytes still missing, with the caller's time-out
    std::vector<int> asked;
    for (auto &r : kit->reads) {
        asked.push_back(r.asked);
        EXPECT_EQ(r.timeoutMs, 200);
    }
    EXPECT_EQ(asked, (std::vector<int>{24, 14, 14, 14, 9, 300, 200}));
    EXPECT_EQ(kit->pending(0), 0u);
}

// Each response comes as its header, then its payload as a second piece; cleared means the whole
// caller buffer was zeroed, and leftOnChannel counts payload bytes the read did not consume.
TEST_F(P2PApi, ResponseFailuresAndTheirCodes)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int expect;
        bool cleared;
        size_t leftOnChannel;
    };
    const std::vector<uint8_t> p100(100, 0x11);
    // A bad magic leaves the 100 payload bytes unread, while result -2 (coded -1005) and any other
    // negative result (coded -1000) consume their payload first.
    const Case cases[] = {
        {"length over 10240", response(0x1001, 0, {}, 0x99999999u, 10241), -1000, true, 0},
        {"bad magic", response(0x1001, 0, p100, 0x12345678u), -1001, true, 100},
        {"refused, payload consumed", response(0x1001, -2, p100), -1005, true, 0},
        {"negative result", response(0x1001, -7, p100), -1000, true, 0},
        {"zero-length success", response(0x1001, 0, {}), 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        own->channels.clear();
        own->deliverSplit(0, c.bytes, {24});
        std::vector<uint8_t> buf(10240, 0xEE);
        uint32_t cmd = 0;
        int r = WZ_P2P_Cmd_ReadResponse(P2P_BACKEND_OWN, kHandle, 0, &cmd, buf.data(), nullptr, nullptr, 10240, 200);
        EXPECT_EQ(r, c.expect);
        EXPECT_EQ(cmd, 0x1001u);  // reported even when the response is then refused
        EXPECT_EQ(buf[0], c.cleared ? 0 : 0xEE);
        EXPECT_EQ(buf[10239], c.cleared ? 0 : 0xEE);
        EXPECT_EQ(own->pending(0), c.leftOnChannel);
    }
}

// Channel 3 is refused with -1004 before any readability check, channel 4 with -1003 before any
// read, and a failing check passes its own code back.
TEST_F(P2PApi, ResponseReadRefusalsBeforeReading)
{
    uint8_t buf[16];
    uint32_t cmd = 9;
    EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(P2P_BACKEND_OWN, kHandle, 3, &cmd, buf, nullptr, nullptr, 16, 200), -1004);
    EXPECT_EQ(own->checks, 0);
    EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(P2P_BACKEND_OWN, kHandle, 4, &cmd, buf, nullptr, nullptr, 16, 200), -1003);
    EXPECT_TRUE(own->reads.empty());
    own->checkResult = -11;
    EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(P2P_BACKEND_OWN, kHandle, 1, &cmd, buf, nullptr, nullptr, 16, 200), -11);
    own->checkResult = 0;
    own->readableOverride = 1;
    // With readableOverride set the read goes ahead, and the -12 from the header read is returned
    // while cmd keeps its 9, because the header never arrived.
    own->fail(0, -12);  // a lost session during the header
    EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(P2P_BACKEND_OWN, kHandle, 0, &cmd, buf, nullptr, nullptr, 16, 200), -12);
    EXPECT_EQ(cmd, 9u);
}

// The limit is the size argument (100), not the vector's 120: the 200-byte response gets -1000,
// bytes up to index 99 are zeroed, and the 20 guard bytes stay untouched.
TEST_F(P2PApi, ResponseLongerThanTheBufferIsRefusedNotOverrun)
{
    std::vector<uint8_t> big(200, 0x77);
    own->deliver(0, response(0x4160, 0, big));
    own->deliver(0, response(0x4161, 0, {1, 2, 3}));
    std::vector<uint8_t> buf(120, 0xEE);  // 100 usable, 20 guard bytes
    uint32_t cmd = 0;
    EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(P2P_BACKEND_OWN, kHandle, 0, &cmd, buf.data(), nullptr, nullptr, 100, 200), -1000);
    EXPECT_EQ(buf[99], 0);
    for (size_t i = 100; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xEE) << i;
    // the oversized payload left the channel: the next response reads cleanly
    EXPECT_EQ(WZ_P2P_Cmd_ReadResponse(P2P_BACKEND_OWN, kHandle, 0, &cmd, buf.data(), nullptr, nullptr, 100, 200), 3);
    EXPECT_EQ(cmd, 0x4161u);
}

// read(0) goes to the kit on channel 2 with room for 1000 bytes.
TEST_F(P2PApi, FrameReadResults)
{
    const int size = 1000;
    std::vector<uint8_t> buf(size + 8, 0xEE);
    auto read = [&](int backend) { return WZ_P2P_ReadFrame(backend, kHandle, 2, buf.data(), size, 500); };
    // nothing readable: 0 at once, no read
    EXPECT_EQ(read(0), 0);
    EXPECT_TRUE(kit->reads.empty());

    // exactly the room behind the header is read whole; one byte more is refused and left unread
    kit->deliver(2, frame(WZ_P2P_VIDEO_FRAME_FLAG, size - 16));
    EXPECT_EQ(read(0), size);
    EXPECT_EQ(buf[size - 1], 0xAB);
    EXPECT_EQ(buf[size], 0xEE);
    kit->deliver(2, frame(WZ_P2P_VIDEO_FRAME_FLAG, size - 15));
    EXPECT_EQ(read(0), -1002);
    EXPECT_EQ(kit->pending(2), size_t(size - 15));
    kit->channels.clear();

    // a header-only marker returns its type; the next read starts at the next header
    kit->deliver(2, frame(WZ_P2P_DEV_PLAYBACK_END_FLAG, 99));
    kit->deliver(2, frame(0x43215678, 0));
    kit->deliver(2, frame(0x12345678, 4));
    EXPECT_EQ(read(0), int(WZ_P2P_DEV_PLAYBACK_END_FLAG));
    EXPECT_EQ(read(0), 16);
    EXPECT_EQ(read(0), -1002);

    // a buffer that cannot hold the header is refused without reading
    kit->channels.clear();
    kit->reads.clear();
    kit->deliver(2, frame(WZ_P2P_VIDEO_FRAME_FLAG, 4));
    // Ten bytes cannot hold a 16-byte header, so the call returns -1002 and issues no read.
    EXPECT_EQ(WZ_P2P_ReadFrame(0, kHandle, 2, buf.data(), 10, 500), -1002);
    EXPECT_TRUE(kit->reads.empty());

    // a read failure is passed through
    kit->channels.clear();
    // readableOverride lets the read start on an empty channel, so the scripted -14 comes from the
    // read itself.
    kit->readableOverride = 5;
    kit->fail(2, -14);
    EXPECT_EQ(read(0), -14);
}

TEST_F(P2PApi, NewFrameHeaderCarriesItsExtraWords)
{
    std::vector<uint8_t> buf(200);
    // The 86 bytes are the 36-byte header plus 50 payload bytes, arriving as 20, 20 and the last
    // 46, and the result keeps the header at the front of the buffer.
    kit->deliverSplit(3, frame(WZ_P2P_VIDEO_FRAME_FLAG, 50, 36), {20, 20});
    ASSERT_EQ(WZ_P2P_ReadFrame_New(0, kHandle, 3, buf.data(), 200, 500), 86);
    FrameHeaderNew h;
    FrameHeaderNew_Read(&h, buf.data(), buf.size());
    EXPECT_EQ(h.base.u32FrameLen, 50u);
    EXPECT_EQ(h.u32Ext[0], 0x100u);
    EXPECT_EQ(h.u32Ext[4], 0x104u);
}

TEST_F(P2PApi, PayloadPieceRulePerBackend)
{
    // own stack: pieces of at most 32768 bytes, each with 100 ms, a pause after a time-out
    std::vector<uint8_t> buf(100016 + 16);
    auto bytes = frame(WZ_P2P_VIDEO_FRAME_FLAG, 100000);
    own->deliverSplit(2, bytes, {16});
    own->channels[2].insert(own->channels[2].begin() + 1, {{}, 0});  // a time-out with nothing
    // 100000 payload bytes are 3 × 32768 + 1696; one 32768 read meets the empty piece, is asked
    // again and causes the single 100 ms pause, so the trace has four 32768 asks before 1696.
    ASSERT_EQ(WZ_P2P_ReadFrame(P2P_BACKEND_OWN, kHandle, 2, buf.data(), int(buf.size()), 500), 100016);
    std::vector<std::pair<int, int>> calls;
    for (auto &r : own->reads)
        calls.push_back({r.asked, r.timeoutMs});
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{
                         {16, 500}, {32768, 100}, {32768, 100}, {32768, 100}, {32768, 100}, {1696, 100}}));
    EXPECT_EQ(own->pauses, std::vector<int>{100});

    // the kit: the caller's time-out and no piece limit
    kit->deliverSplit(2, bytes, {16, 70000});
    ASSERT_EQ(WZ_P2P_ReadFrame(P2P_BACKEND_PPCS, kHandle, 2, buf.data(), int(buf.size()), 500), 100016);
    calls.clear();
    for (auto &r : kit->reads)
        calls.push_back({r.asked, r.timeoutMs});
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{16, 500}, {100000, 500}, {30000, 500}}));
    EXPECT_TRUE(kit->pauses.empty());
}

TEST_F(P2PApi, StopReadEndsTheReadInProgressOnly)
{
    std::vector<uint8_t> buf(200000);
    own->deliverSplit(2, frame(WZ_P2P_VIDEO_FRAME_FLAG, 100000), {16, 32768});
    // The stop comes during the first payload piece, so the read ends with -11111 after exactly
    // the 16-byte header read and that piece.
    own->onRead = [](const ScriptedP2PBackend::ReadCall &c) {
        if (c.asked == 32768)
            WZ_P2P_StopRead(P2P_BACKEND_OWN, c.handle);
    };
    EXPECT_EQ(WZ_P2P_ReadFrame(P2P_BACKEND_OWN, kHandle, 2, buf.data(), int(buf.size()), 500), -11111);
    EXPECT_EQ(own->reads.size(), 2u);  // ended after the piece during which the stop came
    own->onRead = nullptr;

    // a stop with no read in progress is forgotten when the next read starts
    own->channels.clear();
    WZ_P2P_StopRead(P2P_BACKEND_OWN, kHandle);
    own->deliver(5, block(P2P_DOWNLOAD_MAGIC, 64));
    // 76 is the 12-byte download header plus 64 bytes; the stop issued with no read running did
    // not make this read fail.
    EXPECT_EQ(WZ_P2P_ReadDownLoad(P2P_BACKEND_OWN, kHandle, 5, buf.data(), 1000, 100), 76);

    // a stop during the header ends the read too; another handle is not touched
    own->deliverSplit(2, frame(WZ_P2P_AUDIO_FRAME_FLAG, 8), {8});
    // The header arrives as 8 and then 8 bytes: during the first header read the stop names handle
    // 6, which is ignored; the second header read asks 8 and stops kHandle, ending the read.
    own->onRead = [](const ScriptedP2PBackend::ReadCall &c) {
        if (c.asked == 16)
            WZ_P2P_StopRead(P2P_BACKEND_OWN, c.handle + 1);
        else
            WZ_P2P_StopRead(P2P_BACKEND_OWN, c.handle);
    };
    EXPECT_EQ(WZ_P2P_ReadFrame(P2P_BACKEND_OWN, kHandle, 2, buf.data(), 1000, 500), -11111);
}

// The stop comes from another thread while the reader waits on a silent
// channel: the read ends at its next check instead of waiting for ever.
TEST_F(P2PApi, StopReadFromAnotherThread)
{
    // 112 bytes are the 12-byte header plus the first 100 of 500 payload bytes, so after them the
    // reader has nothing left to receive.
    auto partial = block(P2P_DOWNLOAD_MAGIC, 500);
    partial.resize(112);  // the camera goes quiet 100 bytes into the payload
    kit->deliverSplit(5, partial, {12});
    // Atomic because the reader thread counts and the stopper thread polls; three silent reads
    // make sure the stop lands while the reader is already waiting.
    std::atomic<int> silentReads{0};
    kit->onRead = [&](const ScriptedP2PBackend::ReadCall &) {
        if (kit->channels[5].empty())
            ++silentReads;
    };
    std::thread stopper([&] {
        while (silentReads.load() < 3)
            std::this_thread::yield();
        WZ_P2P_StopRead(P2P_BACKEND_PPCS, kHandle);
    });
    std::vector<uint8_t> buf(1000);
    EXPECT_EQ(WZ_P2P_ReadDownLoad(P2P_BACKEND_PPCS, kHandle, 5, buf.data(), 1000, 100), -11111);
    stopper.join();
}

// Block results in order: a zero-length block returns its 12-byte header; 288 bytes plus 12 fill
// 300 exactly, sent as pieces of 12, 100 and 176; the command magic gives -1002; 289 bytes exceed
// the 300-byte room by one and also give -1002.
TEST_F(P2PApi, DownloadBlockResults)
{
    std::vector<uint8_t> buf(300, 0xEE);
    kit->deliver(5, block(P2P_DOWNLOAD_MAGIC, 0, 2));
    kit->deliverSplit(5, block(P2P_DOWNLOAD_MAGIC, 288), {12, 100});
    kit->deliver(5, block(0x99999999u, 4));
    EXPECT_EQ(WZ_P2P_ReadDownLoad(0, kHandle, 5, buf.data(), 300, 100), 12);
    EXPECT_EQ(WZ_P2P_ReadDownLoad(0, kHandle, 5, buf.data(), 300, 100), 300);
    EXPECT_EQ(buf[299], 0x5A);
    EXPECT_EQ(WZ_P2P_ReadDownLoad(0, kHandle, 5, buf.data(), 300, 100), -1002);
    kit->channels.clear();
    kit->deliver(5, block(P2P_DOWNLOAD_MAGIC, 289));
    EXPECT_EQ(WZ_P2P_ReadDownLoad(0, kHandle, 5, buf.data(), 300, 100), -1002);
    for (auto &r : kit->reads)
        EXPECT_EQ(r.timeoutMs, 100);
}

// Both writes are refused before anything is sent: 40000 bytes with 100000 already queued, and a
// single byte with 140000 queued.
TEST_F(P2PApi, TalkFrameRoomAndPieces)
{
    std::vector<uint8_t> data(40000, 1);
    own->waitingToSend = 100000;
    EXPECT_EQ(WZ_P2P_WriteFrame(P2P_BACKEND_OWN, kHandle, 1, data.data(), 40000), -1);
    own->waitingToSend = 140000;
    EXPECT_EQ(WZ_P2P_WriteFrame(P2P_BACKEND_OWN, kHandle, 1, data.data(), 1), -1);
    EXPECT_TRUE(own->writes.empty());

    own->waitingToSend = 0;
    // 40000 bytes go out as 32768 and 7232, both on channel 1.
    ASSERT_EQ(WZ_P2P_WriteFrame(P2P_BACKEND_OWN, kHandle, 1, data.data(), 40000), 0);
    ASSERT_EQ(own->writes.size(), 2u);
    EXPECT_EQ(own->writes[0].bytes.size(), 32768u);
    EXPECT_EQ(own->writes[1].bytes.size(), 7232u);
    EXPECT_EQ(own->writes[1].channel, 1);

    // a failing piece ends the frame with its code; earlier pieces stay sent
    own->writes.clear();
    own->writeResult = -5;
    // With writeFailAfter 1 the first piece succeeds and the second fails, so only one write is
    // recorded and -5 comes back.
    own->writeFailAfter = 1;
    EXPECT_EQ(WZ_P2P_WriteFrame(P2P_BACKEND_OWN, kHandle, 1, data.data(), 40000), -5);
    EXPECT_EQ(own->writes.size(), 1u);
    own->checkResult = -11;
    EXPECT_EQ(WZ_P2P_WriteFrame(P2P_BACKEND_OWN, kHandle, 1, data.data(), 4), -11);
}

TEST_F(P2PApi, DrainingFollowsEachBackendsRule)
{
    // reads that bring data do not count; empty ones do
    own->deliver(2, std::vector<uint8_t>(60000, 1));
    EXPECT_EQ(WZ_P2P_StartChannel(P2P_BACKEND_OWN, kHandle, 2, 5), 0);
    EXPECT_EQ(own->reads.size(), 7u);
    EXPECT_EQ(own->reads[0].asked, 51200);
    EXPECT_EQ(own->reads[0].timeoutMs, 100);
    // own stack: a read error stops at once, still 0
    own->reads.clear();
    // The own stack stops at the first failing read and makes no readability check.
    own->fail(2, -12);
    EXPECT_EQ(WZ_P2P_StartChannel(P2P_BACKEND_OWN, kHandle, 2, 10), 0);
    EXPECT_EQ(own->reads.size(), 1u);
    EXPECT_EQ(own->checks, 0);
    // kit: failing reads count as empty reads until the count is used up
    kit->idleResult = -12;
    // The kit makes one check per read, 10 of each; a failing check ends the drain with its -11,
    // while a count of 0 returns 0.
    EXPECT_EQ(WZ_P2P_StartChannel(P2P_BACKEND_PPCS, kHandle, 3, 10), 0);
    EXPECT_EQ(kit->reads.size(), 10u);
    EXPECT_EQ(kit->checks, 10);
    kit->checkResult = -11;
    EXPECT_EQ(WZ_P2P_StartChannel(P2P_BACKEND_PPCS, kHandle, 3, 10), -11);
    EXPECT_EQ(WZ_P2P_StartChannel(P2P_BACKEND_PPCS, kHandle, 3, 0), 0);
}

TEST_F(P2PApi, SessionOpenCloseAndStatus)
{
    int handle = -1;
    // Handle 3 is what the scripted back-end hands out; a failed connect returns its -6 and leaves
    // the caller's handle at 42.
    EXPECT_EQ(WZ_P2P_SessionOpenByServer(P2P_BACKEND_OWN, &handle, "ABC-123456-XYZ", "srv"), 0);
    EXPECT_EQ(handle, 3);
    own->connectResult = -6;
    handle = 42;
    EXPECT_EQ(WZ_P2P_SessionOpen(P2P_BACKEND_OWN, &handle, "ABC-123456-XYZ"), -6);
    EXPECT_EQ(handle, 42);

    // closing one session touches no other camera's connect
    EXPECT_EQ(WZ_P2P_SessionClose(P2P_BACKEND_OWN, 3), 0);
    EXPECT_EQ(own->closed, std::vector<int>{3});
    EXPECT_TRUE(own->breaks.empty());
    WZ_P2P_SessionOpenBreak(P2P_BACKEND_OWN, "ABC-123456-XYZ");
    EXPECT_EQ(own->breaks, std::vector<std::string>{"ABC-123456-XYZ"});

    int mode = -1;
    EXPECT_EQ(WZ_P2P_SessionStatus(P2P_BACKEND_OWN, 3, &mode), 0);
    EXPECT_EQ(mode, 2);
    own->modeResult = -5;
    mode = 9;
    // A failing status query returns its code and leaves mode as the caller set it.
    EXPECT_EQ(WZ_P2P_SessionStatus(P2P_BACKEND_OWN, 3, &mode), -5);
    EXPECT_EQ(mode, 9);
    // The own back-end's SDK info value is passed back unchanged.
    EXPECT_EQ(WZ_P2P_GetSDKInfo(P2P_BACKEND_OWN), 0x120B0E01);
}

// The printout goes to a temporary file, which is rewound and read back line by line.
TEST(P2PNetInfo, PrintoutLines)
{
    NetInfo info;
    info.bFlagInternet = 1;
    info.NAT_Type = 2;
    std::memcpy(info.MyWanIP, "10.77.0.2", 9);
    std::memcpy(info.MyLanIP, "192.168.1.20", 12);
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    P2P_PrintNetInfo(f, info);
    std::rewind(f);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        lines.emplace_back(line);
    std::fclose(f);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0].rfind("(", 0), 0u);
    EXPECT_NE(lines[0].find(")P2P_PrintNetInfo: \n"), std::string::npos);
    EXPECT_EQ(lines[1], "-------------- NetInfo: -------------------\n");
    // Reachable 1 prints YES, a field left unset prints NO, and NAT type 2 prints as
    // Port-Restricted Cone.
    EXPECT_EQ(lines[3], "Internet Reachable     : YES\n");
    EXPECT_EQ(lines[5], "P2P Server IP resolved : NO\n");
    EXPECT_EQ(lines[9], "Local NAT Type         : Port-Restricted Cone\n");
    EXPECT_EQ(lines[11], "My Wan IP : 10.77.0.2\n");
    EXPECT_EQ(lines[13], "My Lan IP : 192.168.1.20\n");
}

}  // namespace
