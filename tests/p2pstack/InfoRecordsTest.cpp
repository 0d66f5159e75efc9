/*
 * Checks the fixed byte layouts that NetInfo and SessionInfo are written in and read back from,
 * byte by byte in hex. NetInfo takes 36 bytes: four one-byte fields (three flags, then the NAT
 * type) and two 16-byte zero-padded IP text fields. SessionInfo takes 84 bytes: a little-endian
 * socket number, three 16-byte addresses, a little-endian connect time, a 24-byte UID, two
 * kind/mode bytes and two zero bytes. Each Write and Read returns the record size, or -1 when the
 * buffer is null or one byte short.
 */
#include "p2pstack/InfoRecords.h"
#include "tests/p2pstack/AddrText.h"
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>

using wztest::ipText;
using wztest::v4;
using wztest::v6;

namespace {

bool sameAddr(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

TEST(NetInfoRecord, LayoutAndRoundTrip)
{
    NetInfo n;
    n.bFlagInternet = 1;
    n.bFlagHostResolved = 1;
    n.bFlagServerHello = 1;
    n.NAT_Type = 2;
    std::strcpy(n.MyLanIP, "192.168.100.200");  // 15 characters, the longest
    std::strcpy(n.MyWanIP, "10.77.0.1");
    uint8_t buf[NETINFO_SIZE + 4];
    // The 0xEE fill shows any byte the writer touches, so buf[36] staying 0xEE proves the record
    // ends at 36.
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(NetInfo_Write(n, buf, sizeof buf), 36);
    // Flags 01 01 01 and NAT type 02, then the LAN text with its terminator filling 16 bytes, then
    // the WAN text zero-padded to 16.
    EXPECT_EQ(wztest::hex(buf, 36),
              "01010102"
              "3139322e3136382e3130302e32303000"
              "31302e37372e302e3100000000000000");
    EXPECT_EQ(buf[36], 0xEE);  // nothing past the record

    NetInfo back;
    ASSERT_EQ(NetInfo_Read(&back, buf, 36), 36);
    EXPECT_EQ(back.NAT_Type, 2);
    EXPECT_STREQ(back.MyLanIP, "192.168.100.200");
    EXPECT_STREQ(back.MyWanIP, "10.77.0.1");
    EXPECT_EQ(back.bFlagServerHello, 1);

    // NAT type is signed; a peer's full 16-byte text field is cut, not overrun.
    buf[3] = 0xFF;
    // Sixteen '9' bytes leave the LAN field without a terminator; Read keeps 15 of them, so
    // MyLanIP stays a terminated string.
    std::memset(buf + 4, '9', 16);
    ASSERT_EQ(NetInfo_Read(&back, buf, 36), 36);
    // Byte 0xFF comes back as -1, so NAT_Type is read as a signed byte.
    EXPECT_EQ(back.NAT_Type, -1);
    EXPECT_EQ(std::strlen(back.MyLanIP), 15u);
}

TEST(NetInfoRecord, NoServerReachedAndShortBuffers)
{
    NetInfo n;
    std::strcpy(n.MyLanIP, "10.77.0.2");
    uint8_t buf[NETINFO_SIZE];
    ASSERT_EQ(NetInfo_Write(n, buf, sizeof buf), 36);
    // A default NetInfo has every flag and the NAT type at zero, so the record opens with
    // 00000000.
    EXPECT_EQ(wztest::hex(buf, 20), "0000000031302e37372e302e3200000000000000");
    // The unset WAN field is written as 16 zero bytes.
    for (int i = 20; i < 36; ++i)
        EXPECT_EQ(buf[i], 0) << i;

    NetInfo back;
    // One byte short of 36 fails as a whole rather than writing a partial record.
    EXPECT_EQ(NetInfo_Write(n, buf, 35), -1);
    EXPECT_EQ(NetInfo_Write(n, nullptr, 36), -1);
    EXPECT_EQ(NetInfo_Read(&back, buf, 35), -1);
    EXPECT_EQ(NetInfo_Read(&back, nullptr, 36), -1);
}

TEST(SessionInfoRecord, LayoutAtFixedOffsets)
{
    SessionInfo s;
    s.Socket = 7;
    s.RemoteAddr = v4("192.168.1.10", 32100);
    s.MyLanAddr = v4("10.77.0.2", 5000);
    // MyWanAddr left unset.
    s.ConnectTime = 3661;
    std::strcpy(s.UID, "ABCDEFGH-12345678-ABCDEF");  // 24 characters: fills the field
    s.bCorD = 4;
    s.bMode = 1;
    uint8_t buf[SESSIONINFO_SIZE];
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(SessionInfo_Write(s, buf, sizeof buf), 84);

    EXPECT_EQ(wztest::hex(buf, 4), "07000000");
    EXPECT_EQ(wztest::hex(buf + 4, 16), "10027d64c0a8010a0000000000000000");
    // The same shape for the LAN address: 1388 is port 5000 and 0a4d0002 is 10.77.0.2.
    EXPECT_EQ(wztest::hex(buf + 20, 16), "100213880a4d00020000000000000000");
    // The unset WAN address is written as 16 zero bytes and reads back with family 0.
    EXPECT_EQ(wztest::hex(buf + 36, 16), std::string(32, '0'));
    // 3661 is 0x0E4D, stored little-endian.
    EXPECT_EQ(wztest::hex(buf + 52, 4), "4d0e0000");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf + 56), 24), "ABCDEFGH-12345678-ABCDEF");
    EXPECT_EQ(buf[80], 4);
    EXPECT_EQ(buf[81], 1);
    // Bytes 82 and 83 pad the record to 84 and are written as zero.
    EXPECT_EQ(buf[82], 0);
    EXPECT_EQ(buf[83], 0);

    SessionInfo back;
    ASSERT_EQ(SessionInfo_Read(&back, buf, sizeof buf), 84);
    EXPECT_EQ(back.Socket, 7);
    EXPECT_TRUE(sameAddr(back.RemoteAddr, s.RemoteAddr));
    EXPECT_TRUE(sameAddr(back.MyLanAddr, s.MyLanAddr));
    EXPECT_EQ(back.MyWanAddr.sin_family, 0);
    EXPECT_EQ(back.ConnectTime, 3661u);
    EXPECT_STREQ(back.UID, "ABCDEFGH-12345678-ABCDEF");
    EXPECT_EQ(back.bCorD, 4);
    EXPECT_EQ(back.bMode, 1);
}

TEST(SessionInfoRecord, ShortUidIsZeroPaddedAndShortBuffersFail)
{
    SessionInfo s;
    s.Socket = -1;
    std::strcpy(s.UID, "AB-000012-CD");
    s.bMode = 2;
    uint8_t buf[SESSIONINFO_SIZE];
    ASSERT_EQ(SessionInfo_Write(s, buf, sizeof buf), 84);
    // Socket -1 is stored as its four two's-complement bytes.
    EXPECT_EQ(wztest::hex(buf, 4), "ffffffff");
    // A 12-character UID is followed by twelve zero bytes up to the field's 24.
    EXPECT_EQ(wztest::hex(buf + 56, 24), "41422d3030303031322d4344000000000000000000000000");

    SessionInfo back;
    ASSERT_EQ(SessionInfo_Read(&back, buf, sizeof buf), 84);
    EXPECT_EQ(back.Socket, -1);
    EXPECT_STREQ(back.UID, "AB-000012-CD");
    EXPECT_EQ(back.bMode, 2);
    EXPECT_EQ(SessionInfo_Write(s, buf, 83), -1);
    EXPECT_EQ(SessionInfo_Read(&back, buf, 83), -1);
}
