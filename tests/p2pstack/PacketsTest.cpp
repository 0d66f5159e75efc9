// Every packet type built and parsed against byte strings written by hand
// from the wire layout, then mutated to show that short, long and corrupt
// datagrams are refused without reading past their end.
#include "p2pstack/Packets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "tests/p2pstack/LoopbackUdp.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ABCD-001234-EFGH as 20 wire bytes.
const char *kUidHex = "4142434400000000" "000004d2" "4546474800000000";
// 192.168.1.10 port 5000: family BE, port LE, address LE, 8 zeros.
const char *kAddrHex = "0002" "8813" "0a01a8c0" "0000000000000000";
// 127.0.0.1 port 32100 (the port travels as 64 7D).
const char *kSrvHex = "0002" "647d" "0100007f" "0000000000000000";
// 10.0.0.7 port 40000.
const char *kRelayHex = "0002" "409c" "0700000a" "0000000000000000";

// Parses the fixed UID text used by every case. The EXPECT sits here, so a failed parse is
// reported under whichever case's trace called it, while the record is still returned.
UidRecord uid() {
    UidRecord u;
    EXPECT_EQ(UidRecord_FromText("ABCD-001234-EFGH", &u), 0);
    return u;
}
// SockAddr_Make takes the address and port in host order. The hex constants above show how each
// value looks once written as a 16-byte record.
sockaddr_in addrDev() { return SockAddr_Make(0xC0A8010A, 5000); }
sockaddr_in addrSrv() { return SockAddr_Make(0x7F000001, 32100); }
sockaddr_in addrRelay() { return SockAddr_Make(0x0A000007, 40000); }
// These four characters travel as 41 62 31 7a, which is why "4162317a" appears in the RlyPortAck,
// RlyReq, HelloToAck and HelloTo datagrams.
const uint8_t kMark[4] = {'A', 'b', '1', 'z'};

// Compares only family, port and address, so differing sin_zero padding never fails a check. `a`
// must also be AF_INET, so two zeroed structs do not match.
bool sameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_family == AF_INET && a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
           a.sin_addr.s_addr == b.sin_addr.s_addr;
}

using Parse = std::function<int(const uint8_t *, size_t)>;

// One packet type in one valid shape. Both tests walk the same table: the first checks the shape
// itself, the second checks mutations of `hex`.
struct Case {
    const char *name;
    std::string hex;                      // the datagram, by hand from the layout
    std::function<int(PktNode *)> build;  // our builder for the same values
    Parse parse;                          // typed parser, checks fields on success
    // When set, the "long body" mutation is skipped, because appending a byte with a matching
    // header is a legal datagram for this type.
    bool variableBody = false;            // a longer body is still valid for this type
};

// For header-only types. The expected type is passed in, so the parser can refuse a valid datagram
// of a different type.
Parse emptyParse(PktType t) {
    return [t](const uint8_t *d, size_t n) { return Pkt_Parse_Empty(d, n, t); };
}

// On success the record must print back as the text uid() parsed, so every field of the 20-byte
// record is checked at once.
Parse uidParse(PktType t) {
    return [t](const uint8_t *d, size_t n) {
        UidRecord u;
        int r = Pkt_Parse_Uid(d, n, t, &u);
        if (r == 0) { EXPECT_EQ(UidRecord_ToString(u), "ABCD-001234-EFGH"); }
        return r;
    };
}

// Shares one checker among parsers with the same signature: HelloAck, PunchTo and SDevLgnAnswer.
// `want` is captured by value, so it outlives the call that built the lambda.
Parse addrParse(int (*fn)(const uint8_t *, size_t, sockaddr_in *), sockaddr_in want) {
    return [fn, want](const uint8_t *d, size_t n) {
        sockaddr_in a{};
        int r = fn(d, n, &a);
        if (r == 0) { EXPECT_TRUE(sameAddr(a, want)); }
        return r;
    };
}

// `code` starts at 1. That value is not among the codes seen in the ResultWords test, so a parser
// that returns 0 without writing a code fails the comparison.
Parse resultParse(PktType t, int want) {
    return [t, want](const uint8_t *d, size_t n) {
        int code = 1;
        int r = Pkt_Parse_ResultAck(d, n, t, &code);
        if (r == 0) { EXPECT_EQ(code, want); }
        return r;
    };
}

// Every header is f1, the type byte, then the body length as two big-endian bytes. For example,
// DevLgn's 0x0028 = 40 = 20 UID bytes + 2 NAT + 2 version + 16 address. The table is rebuilt on
// each call, so no test can alter another's cases.
std::vector<Case> cases() {
    // Copied into std::string so that `+` concatenates; two string literals cannot be added.
    std::string uidH = kUidHex, addrH = kAddrHex, srvH = kSrvHex, relayH = kRelayHex;
    std::vector<Case> c;
    // Header-only types, whose body length is 0000, so the whole datagram is four bytes.
    struct E { const char *name; PktType t; int (*b)(PktNode *); const char *hex; };
    for (E e : {E{"Hello", PktType::Hello, Pkt_Build_Hello, "f1000000"},
                E{"RlyToAck", PktType::RlyToAck, Pkt_Build_RlyToAck, "f1030000"},
                E{"LanSearch", PktType::LanSearch, Pkt_Build_LanSearch, "f1300000"},
                E{"LanSearchExt", PktType::LanSearchExt, Pkt_Build_LanSearchExt, "f1320000"},
                E{"RlyHello", PktType::RlyHello, Pkt_Build_RlyHello, "f1700000"},
                E{"RlyHelloAck", PktType::RlyHelloAck, Pkt_Build_RlyHelloAck, "f1710000"},
                E{"RlyPort", PktType::RlyPort, Pkt_Build_RlyPort, "f1720000"},
                E{"Alive", PktType::Alive, Pkt_Build_Alive, "f1e00000"},
                E{"AliveAck", PktType::AliveAck, Pkt_Build_AliveAck, "f1e10000"},
                E{"Close", PktType::Close, Pkt_Build_Close, "f1f00000"}})
        c.push_back({e.name, e.hex, e.b, emptyParse(e.t)});
    // Also header-only, but marked variableBody, so a longer consistent body is not expected to be
    // refused.
    c.push_back({"SdevRun", "f1900000", Pkt_Build_SdevRun,
                 [](const uint8_t *d, size_t n) { return Pkt_Parse_SdevRun(d, n); }, true});

    // The device-login example: NAT type 2, version 0x0E01, then the LAN address.
    c.push_back({"DevLgn", "f1100028" + uidH + "0200" "010e" + addrH,
                 [](PktNode *n) { return Pkt_Build_DevLgn(n, uid(), 2, STACK_VERSION_WORD, addrDev()); },
                 [](const uint8_t *d, size_t n) {
                     // The NAT type and version are written little-endian ("0200", "010e"). The
                     // build side uses STACK_VERSION_WORD, so that constant must equal 0x0E01 for
                     // both halves to pass.
                     DevLgnBody b;
                     int r = Pkt_Parse_DevLgn(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(b.uid, uid());
                         EXPECT_EQ(b.natType, 2);
                         EXPECT_EQ(b.version, 0x0E01);
                         EXPECT_TRUE(sameAddr(b.lanAddr, addrDev()));
                     }
                     return r;
                 }});
    // Body 0x24 = 36 = the 20-byte UID followed by one 16-byte address record.
    c.push_back({"P2PReq", "f1200024" + uidH + addrH,
                 [](PktNode *n) { return Pkt_Build_P2PReq(n, uid(), addrDev()); },
                 [](const uint8_t *d, size_t n) {
                     UidAddrBody b;
                     int r = Pkt_Parse_P2PReq(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(b.uid, uid());
                         EXPECT_TRUE(sameAddr(b.addr, addrDev()));
                     }
                     return r;
                 }});
    // Node name "p2p_node" at offsets 24..31, zeros up to 55.
    c.push_back({"LanSearchExtAck", "f1330034" + uidH + "7032705f6e6f6465" + std::string(48, '0'),
                 [](PktNode *n) { return Pkt_Build_LanSearchExtAck(n, uid(), "p2p_node"); },
                 [](const uint8_t *d, size_t n) {
                     // Body 0x34 = 52 = 20 UID bytes + 8 name bytes + 24 zero bytes (48 hex
                     // zeros). The name field therefore runs to the datagram's end, with no
                     // terminator needed beyond the padding.
                     LanSearchExtAckBody b;
                     int r = Pkt_Parse_LanSearchExtAck(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(b.uid, uid());
                         EXPECT_STREQ(b.nodeName, "p2p_node");
                     }
                     return r;
                 }});
    // Types whose body is just the UID record: 0x14 = 20 bytes.
    struct U { const char *name; PktType t; int (*b)(PktNode *, const UidRecord &); const char *head; };
    for (U u : {U{"PunchPkt", PktType::PunchPkt, Pkt_Build_PunchPkt, "f1410014"},
                U{"P2pRdy", PktType::P2pRdy, Pkt_Build_P2pRdy, "f1420014"},
                U{"ListReq", PktType::ListReq, Pkt_Build_ListReq, "f1670014"},
                U{"RlyRdy", PktType::RlyRdy, Pkt_Build_RlyRdy, "f1840014"},
                U{"SDevLgn", PktType::SDevLgn, Pkt_Build_SDevLgn, "f1910014"}}) {
        // The function pointer is copied out, so the lambda captures only it and not the loop
        // variable.
        auto b = u.b;
        c.push_back({u.name, u.head + uidH, [b](PktNode *n) { return b(n, uid()); }, uidParse(u.t)});
    }
    // Body 8 = 4 mark bytes + port + 2 zero bytes. The port is big-endian here (9c40 = 40000),
    // unlike the address record, where 40000 travels as 409c.
    c.push_back({"RlyPortAck", "f1730008" "4162317a" "9c40" "0000",
                 [](PktNode *n) { return Pkt_Build_RlyPortAck(n, kMark, 40000); },
                 [](const uint8_t *d, size_t n) {
                     RlyPortAckBody b;
                     int r = Pkt_Parse_RlyPortAck(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(std::memcmp(b.mark, kMark, 4), 0);
                         EXPECT_EQ(b.port, 40000);
                     }
                     return r;
                 }});
    // Body 0x28 = 40 = 20 UID + 16 relay address + 4 mark bytes.
    c.push_back({"RlyReq", "f1800028" + uidH + relayH + "4162317a",
                 [](PktNode *n) { return Pkt_Build_RlyReq(n, uid(), addrRelay(), kMark); },
                 [](const uint8_t *d, size_t n) {
                     RlyReqBody b;
                     int r = Pkt_Parse_RlyReq(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(b.uid, uid());
                         EXPECT_TRUE(sameAddr(b.relayAddr, addrRelay()));
                         EXPECT_EQ(std::memcmp(b.mark, kMark, 4), 0);
                     }
                     return r;
                 }});
    // Body 0x1c = 28 = 4 mark + 20 UID + a 4-byte little-endian sender kind, here 1.
    c.push_back({"HelloToAck", "f183001c" "4162317a" + uidH + "01000000",
                 [](PktNode *n) { return Pkt_Build_HelloToAck(n, kMark, uid(), 1); },
                 [](const uint8_t *d, size_t n) {
                     HelloToAckBody b;
                     int r = Pkt_Parse_HelloToAck(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(std::memcmp(b.mark, kMark, 4), 0);
                         EXPECT_EQ(b.uid, uid());
                         EXPECT_EQ(b.senderKind, 1u);
                     }
                     return r;
                 }});
    // Body 7 = marker d1, channel 02, big-endian sequence 1234, then "abc". The payload length is
    // whatever follows the sequence, hence variableBody.
    c.push_back({"Drw", "f1d00007" "d1" "02" "1234" "616263",
                 [](PktNode *n) { return Pkt_Build_Drw(n, 2, 0x1234, (const uint8_t *)"abc", 3); },
                 [](const uint8_t *d, size_t n) {
                     DrwBody b;
                     int r = Pkt_Parse_Drw(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(b.channel, 2);
                         EXPECT_EQ(b.seq, 0x1234);
                         EXPECT_EQ(std::string((const char *)b.payload, b.payloadLen), "abc");
                     }
                     return r;
                 },
                 true});
    // Body 0x0a = 10 = marker, channel 01, big-endian count 0003, then three big-endian sequences:
    // ffff, 0000 and 0005.
    c.push_back({"DrwAck", "f1d1000a" "d1" "01" "0003" "ffff" "0000" "0005",
                 [](PktNode *n) {
                     const uint16_t s[] = {0xFFFF, 0, 5};
                     return Pkt_Build_DrwAck(n, 1, s, 3);
                 },
                 [](const uint8_t *d, size_t n) {
                     DrwAckBody b;
                     int r = Pkt_Parse_DrwAck(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(b.channel, 1);
                         EXPECT_EQ(b.count, 3);
                         // Guards the seq() calls so a wrong count fails cleanly instead of
                         // indexing past what was parsed.
                         if (b.count == 3) {
                             EXPECT_EQ(b.seq(0), 0xFFFF);
                             EXPECT_EQ(b.seq(1), 0);
                             EXPECT_EQ(b.seq(2), 5);
                         }
                     }
                     return r;
                 }});

    // Server and relay side.
    c.push_back({"HelloAck", "f1010010" + srvH, [](PktNode *n) { return Pkt_Build_HelloAck(n, addrSrv()); },
                 addrParse(Pkt_Parse_HelloAck, addrSrv()), true});
    // Body is a single 16-byte address record (0x10), unlike HelloAck, which is marked
    // variableBody.
    c.push_back({"PunchTo", "f1400010" + addrH, [](PktNode *n) { return Pkt_Build_PunchTo(n, addrDev()); },
                 addrParse(Pkt_Parse_PunchTo, addrDev())});
    // Shares type byte 0x91 with SDevLgn. The two differ only in body length, 16 against 20, so
    // Pkt_Check returns 0x91 for both.
    c.push_back({"SDevLgnAnswer", "f1910010" + srvH,
                 [](PktNode *n) { return Pkt_Build_SDevLgnAnswer(n, addrSrv()); },
                 addrParse(Pkt_Parse_SDevLgnAnswer, addrSrv())});
    // Body 0x20 = 32 = two address records, the client first and the device second.
    c.push_back({"RlyTo", "f1020020" + srvH + addrH,
                 [](PktNode *n) { return Pkt_Build_RlyTo(n, addrSrv(), addrDev()); },
                 [](const uint8_t *d, size_t n) {
                     RlyToBody b;
                     int r = Pkt_Parse_RlyTo(d, n, &b);
                     if (r == 0) {
                         EXPECT_TRUE(sameAddr(b.clientAddr, addrSrv()));
                         EXPECT_TRUE(sameAddr(b.devAddr, addrDev()));
                     }
                     return r;
                 }});
    // The result word is read big-endian: fe 00 00 00 is 0xFE000000, which ResultWords maps to -6.
    c.push_back({"DevLgnAck", "f1110004" "fe000000", [](PktNode *n) { return Pkt_Build_DevLgnAck(n, -6); },
                 resultParse(PktType::DevLgnAck, -6)});
    c.push_back({"P2pReqAck", "f1210004" "fc000000", [](PktNode *n) { return Pkt_Build_P2pReqAck(n, -9001); },
                 resultParse(PktType::P2pReqAck, -9001)});
    c.push_back({"RlyReqAck", "f1810004" "00000000", [](PktNode *n) { return Pkt_Build_RlyReqAck(n, 0); },
                 resultParse(PktType::RlyReqAck, 0)});
    c.push_back({"HelloTo", "f1820014" + relayH + "4162317a",
                 [](PktNode *n) { return Pkt_Build_HelloTo(n, addrRelay(), kMark); },
                 [](const uint8_t *d, size_t n) {
                     HelloToBody b;
                     int r = Pkt_Parse_HelloTo(d, n, &b);
                     if (r == 0) {
                         EXPECT_TRUE(sameAddr(b.relayAddr, addrRelay()));
                         EXPECT_EQ(std::memcmp(b.mark, kMark, 4), 0);
                     }
                     return r;
                 }});
    // A relay list of none is an 8-byte datagram.
    c.push_back({"ListReqAck0", "f1690004" "00000000", [](PktNode *n) { return Pkt_Build_ListReqAck(n, nullptr, 0); },
                 [](const uint8_t *d, size_t n) {
                     ListReqAckBody b;
                     b.count = 9;
                     int r = Pkt_Parse_ListReqAck(d, n, &b);
                     if (r == 0) { EXPECT_EQ(b.count, 0u); }
                     return r;
                 }});
    // Body 0x24 = 36 = count 2 + two 16-byte records, kept in the order given to the builder.
    c.push_back({"ListReqAck2", "f1690024" "02000000" + relayH + addrH,
                 [](PktNode *n) {
                     sockaddr_in r[2] = {addrRelay(), addrDev()};
                     return Pkt_Build_ListReqAck(n, r, 2);
                 },
                 [](const uint8_t *d, size_t n) {
                     ListReqAckBody b;
                     int r = Pkt_Parse_ListReqAck(d, n, &b);
                     if (r == 0) {
                         EXPECT_EQ(b.count, 2u);
                         EXPECT_TRUE(sameAddr(b.relays[0], addrRelay()));
                         EXPECT_TRUE(sameAddr(b.relays[1], addrDev()));
                     }
                     return r;
                 }});
    return c;
}

// Pkt_Check returns the type byte on success, which is what `want[1]` holds.
TEST(Packets, BuildersWriteTheHandWrittenBytesAndParsersReadThemBack) {
    for (const Case &k : cases()) {
        SCOPED_TRACE(k.name);
        // The node comes from PktNode_New and goes back through PktNode_Free on every exit,
        // including a failed ASSERT.
        std::unique_ptr<PktNode, void (*)(PktNode *)> node(PktNode_New(), PktNode_Free);
        Bytes want = wztest::unhex(k.hex);
        int len = k.build(node.get());
        // ASSERT returns from the whole test on mismatch, so the cases after a bad length are not
        // checked in that run.
        ASSERT_EQ(len, int(want.size()));
        EXPECT_EQ(node->length, want.size());
        EXPECT_EQ(wztest::hex(node->data, node->length), k.hex);
        EXPECT_EQ(k.parse(want.data(), want.size()), 0);
        EXPECT_EQ(Pkt_Check(want.data(), want.size()), want[1]);
    }
}

// Both the typed parser and the generic Pkt_Check must return a negative code for each mutation.
TEST(Packets, ShortLongAndCorruptDatagramsAreRefused) {
    for (const Case &k : cases()) {
        SCOPED_TRACE(k.name);
        const Bytes good = wztest::unhex(k.hex);
        // Each mutation is copied into an exactly sized heap buffer, so a read
        // past its end shows under the address sanitizer.
        auto refused = [&](Bytes b, const char *what) {
            SCOPED_TRACE(what);
            // An empty mutation still gets a one-byte allocation, giving the parser a real pointer
            // with length 0.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size() ? b.size() : 1]);
            if (!b.empty()) std::memcpy(exact.get(), b.data(), b.size());
            EXPECT_LT(k.parse(exact.get(), b.size()), 0);
            EXPECT_LT(Pkt_Check(exact.get(), b.size()), 0);
        };
        // Covers every prefix, from empty to one byte short. Prefixes under four bytes lack a full
        // header.
        for (size_t cut = 0; cut < good.size(); ++cut)
            refused(Bytes(good.begin(), good.begin() + cut), "cut");  // header length now disagrees
        // An extra byte without a header update, so the real size exceeds the stated length by
        // one.
        Bytes trailing = good;
        trailing.push_back(0);
        refused(trailing, "trailing byte");
        // Only the first byte changes. Length and type stay valid, isolating the magic check.
        Bytes magic = good;
        magic[0] = 0xF2;
        refused(magic, "magic");
        // For fixed-size types even a self-consistent longer body is wrong. Hello, for example,
        // becomes f1 00 00 01 00.
        if (!k.variableBody) {
            // One more body byte, header length fixed up to match.
            Bytes longer = good;
            longer.push_back(0);
            // The body length is rewritten big-endian from the new size. A 44-byte DevLgn becomes
            // 45 bytes with body length 00 29.
            longer[2] = uint8_t((longer.size() - 4) >> 8);
            longer[3] = uint8_t(longer.size() - 4);
            refused(longer, "long body");
        }
        // A shorter body with a matching header (types that have a body).
        if (good.size() > 4) {
            Bytes shorter(good.begin(), good.end() - 1);
            shorter[2] = uint8_t((shorter.size() - 4) >> 8);
            shorter[3] = uint8_t(shorter.size() - 4);
            // Drw and HelloAck accept a shorter consistent body: "ab" is still a valid Drw
            // payload, and HelloAck may drop its padding. ListReqAck and DrwAck are not exempt, so
            // a three-byte count or a half sequence must be refused.
            if (k.name != std::string("Drw") && k.name != std::string("HelloAck")) refused(shorter, "short body");
        }
    }
}

// Feeds Pkt_Check alone, so each entry pins the specific error code, not just a negative result.
TEST(Packets, HeaderAndCountChecks) {
    struct T { const char *hex; int want; };
    for (T t : {T{"", PKT_ERR_SHORT},
                T{"f100", PKT_ERR_SHORT},
                T{"f1550000", PKT_ERR_TYPE},                            // unknown type
                T{"f1d00003" "d10200", PKT_ERR_SHORT},                  // Drw without its sequence number
                T{"f1d00004" "c1020001", PKT_ERR_CORRUPT},              // Drw marker
                T{"f1d10006" "d1010002" "0001", PKT_ERR_BODY},          // DrwAck count says 2, carries 1
                T{"f1d10004" "d101ffff", PKT_ERR_BODY},                 // hostile DrwAck count
                T{"f1690004" "ffffffff", PKT_ERR_BODY},                 // hostile relay count must not wrap
                T{"f1690014" "02000000" "00020000000000000000000000000000", PKT_ERR_BODY}}) {
        // Tracing the hex identifies which entry failed. The empty string traces as blank.
        SCOPED_TRACE(t.hex);
        Bytes b = wztest::unhex(t.hex);
        EXPECT_EQ(Pkt_Check(b.data(), b.size()), t.want);
    }
    // Over the 1032-byte receive area.
    Bytes big(PKT_MAX_DATAGRAM + 1, 0);
    big[0] = PKT_MAGIC;
    big[1] = uint8_t(PktType::Drw);
    big[2] = uint8_t((big.size() - 4) >> 8);
    big[3] = uint8_t(big.size() - 4);
    big[4] = DRW_MARKER;
    EXPECT_EQ(Pkt_Check(big.data(), big.size()), PKT_ERR_LENGTH);
    // The largest Drw (1024 data bytes) is exactly 1032 and valid.
    big.pop_back();
    big[2] = uint8_t((big.size() - 4) >> 8);
    big[3] = uint8_t(big.size() - 4);
    EXPECT_EQ(Pkt_Check(big.data(), big.size()), 0xD0);
    // A typed parser refuses another type.
    Bytes alive = wztest::unhex("f1e00000");
    // Valid Alive bytes, refused only because the caller asked for Close.
    EXPECT_EQ(Pkt_Parse_Empty(alive.data(), alive.size(), PktType::Close), PKT_ERR_TYPE);
    // A HelloAck of 16 bytes still carries port and address.
    Bytes shortAck = wztest::unhex("f101000c" "0002647d0100007f00000000");
    sockaddr_in a{};
    ASSERT_EQ(Pkt_Parse_HelloAck(shortAck.data(), shortAck.size(), &a), 0);
    EXPECT_TRUE(sameAddr(a, addrSrv()));
}

// Failed builds return -1, not an error code from the PKT_ERR family.
TEST(Packets, BuildersRefuseWhatTheFormatCannotCarry) {
    std::unique_ptr<PktNode, void (*)(PktNode *)> node(PktNode_New(), PktNode_Free);
    std::vector<uint8_t> big(PKT_PAYLOAD_SIZE + 1, 7);
    EXPECT_EQ(Pkt_Build_Drw(node.get(), 0, 0, big.data(), big.size()), -1);
    // The exact maximum payload fills the largest datagram. With 1024 data bytes in 1032, the Drw
    // overhead is 8: a 4-byte header, marker, channel and a 2-byte sequence.
    EXPECT_EQ(Pkt_Build_Drw(node.get(), 0, 0, big.data(), PKT_PAYLOAD_SIZE), PKT_MAX_DATAGRAM);
    // One relay over the limit must be refused rather than truncated.
    std::vector<sockaddr_in> relays(LIST_REQ_ACK_MAX_RELAYS + 1, addrRelay());
    EXPECT_EQ(Pkt_Build_ListReqAck(node.get(), relays.data(), relays.size()), -1);
    EXPECT_EQ(Pkt_Build_Hello(nullptr), -1);
    EXPECT_EQ(Pkt_Build_RlyPortAck(node.get(), nullptr, 1), -1);
}

// Prefix and suffix keep at most 8 characters, and the number prints as at least six digits. A
// missing dash, a non-digit, an empty part or an 11-digit number is refused with -1.
TEST(Packets, UidTextAndRecord) {
    struct T { const char *text; int want; const char *back; };
    for (T t : {T{"ABCD-001234-EFGH", 0, "ABCD-001234-EFGH"},
                T{"ABCDEFGH-000001-XY", 0, "ABCDEFGH-000001-XY"},       // 8 letters, no terminator
                T{"ABCDEFGHIJ-1-KLMNOPQRS", 0, "ABCDEFGH-000001-KLMNOPQR"},  // longer runs keep 8
                T{"abc-42-xyz", 0, "abc-000042-xyz"},
                T{"ABCD001234EFGH", -1, nullptr},
                T{"ABCD-12a-EF", -1, nullptr},
                T{"-1-A", -1, nullptr},
                T{"AB-1-", -1, nullptr},
                T{"AB-99999999999-C", -1, nullptr}}) {
        SCOPED_TRACE(t.text);
        UidRecord u;
        ASSERT_EQ(UidRecord_FromText(t.text, &u), t.want);
        if (t.want == 0) { EXPECT_EQ(UidRecord_ToString(u), t.back); }
    }
    UidRecord u;
    ASSERT_EQ(UidRecord_FromText("ABCDEFGH-000001-XY", &u), 0);
    uint8_t wire[UID_RECORD_SIZE];
    // Judging by kUidHex, the record holds 8 prefix bytes, a 4-byte big-endian number, then 8
    // suffix bytes. Here the first 8 bytes are the prefix letters with no terminator.
    UidRecord_Write(wire, u);
    EXPECT_EQ(wztest::hex(wire, 8), "4142434445464748");
    EXPECT_EQ(UidRecord_Read(wire), u);
    // A hostile record without terminators still prints bounded text.
    std::memset(wire, 'Z', sizeof wire);
    char text[29];
    EXPECT_EQ(UidRecord_ToText(UidRecord_Read(wire), text, sizeof text), 28);
    EXPECT_STREQ(text, "ZZZZZZZZ-1515870810-ZZZZZZZZ");
}

// An empty result means refusal. Letters are uppercased, and space or slash separators are
// accepted.
TEST(Packets, StrictUidNormaliser) {
    struct T { const char *text; const char *want; };
    for (T t : {T{"abcd-1234-efgh", "ABCD-001234-EFGH"},
                T{"AB 12 / cd", "AB-000012-CD"},
                T{"ABCDEFGH-123456-ABCDEFG", "ABCDEFGH-123456-ABCDEFG"},  // 23 characters
                T{"ABCDEFGH-123456-ABCDEFGH", ""},   // 24 characters do not fit with the terminator
                T{"ABCDEFGHI-1-AB", ""},             // nine prefix letters
                T{"AB-1234567-CD", ""},              // seven digits
                T{"AB-12-", ""},
                T{"12-AB", ""},
                T{"", ""}}) {
        EXPECT_EQ(UidText_StrictNormalize(t.text), t.want) << t.text;
    }
}

// Known words map to fixed codes, and any other word, such as 1, 0xFB000000 or 0xFF, maps to -9.
TEST(Packets, ResultWords) {
    struct T { uint32_t word; int code; };
    for (T t : {T{0, 0}, T{0xFF000000, -4}, T{0xFE000000, -6}, T{0xFD000000, -8}, T{0xFC000000, -9001},
                T{0x00000001, -9}, T{0xFB000000, -9}, T{0x000000FF, -9}}) {
        EXPECT_EQ(ResultWord_ToCode(t.word), t.code) << std::hex << t.word;
    }
    // Round-tripping -9 as well shows FromCode produces some word that reads back as the unknown
    // code.
    for (int code : {0, -4, -6, -8, -9001, -9})
        EXPECT_EQ(ResultWord_ToCode(ResultWord_FromCode(code)), code);
}

TEST(Packets, AddressRecordByteOrder) {
    uint8_t rec[ADDR_RECORD_SIZE];
    // The 0xEE pre-fill shows that Write sets all 16 bytes, padding included.
    std::memset(rec, 0xEE, sizeof rec);
    AddrRecord_Write(rec, addrDev());
    EXPECT_EQ(wztest::hex(rec, sizeof rec), kAddrHex);
    // Family and padding are ignored on reading.
    rec[0] = 0x55;
    rec[15] = 0x77;
    // The family and the last padding byte were overwritten, yet the read still yields AF_INET and
    // the original address and port.
    sockaddr_in a = AddrRecord_Read(rec);
    char ip[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    EXPECT_STREQ(ip, "192.168.1.10");
    EXPECT_EQ(ntohs(a.sin_port), 5000);
    EXPECT_EQ(a.sin_family, AF_INET);
}

// Uses real loopback sockets, so the datagram is checked as actually received by each server.
TEST(Packets, HelloGoesToEveryServerInTurn) {
    LoopbackUdp a, b, tx;
    ASSERT_TRUE(a.fd >= 0 && b.fd >= 0 && tx.fd >= 0);
    const sockaddr_in servers[] = {a.addr, b.addr};
    // Returns 4, one datagram's length, although two datagrams were sent.
    EXPECT_EQ(Send_Pkt_Hello(tx.fd, servers, 2), 4);
    for (const LoopbackUdp *rx : {&a, &b}) {
        std::vector<uint8_t> got = rx->receive();
        EXPECT_EQ(wztest::hex(got.data(), got.size()), "f1000000");
    }
    // A zero server count and a null server list are both refused with -1.
    EXPECT_EQ(Send_Pkt_Hello(tx.fd, servers, 0), -1);
    EXPECT_EQ(Send_Pkt_Hello(tx.fd, nullptr, 2), -1);
}

}  // namespace
