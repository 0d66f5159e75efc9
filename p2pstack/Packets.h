#pragma once
// Wire format of the stack's UDP packets: the 4-byte header, the packet types,
// the two shared records (UID and address) and the result word, with one
// builder and one parser per packet type.
//
// Builders write a whole datagram into a zeroed PktNode and return its length
// (0 or less: nothing was built, nothing may be sent). Parsers check the
// datagram against its real length before they read a field: a short, long
// or corrupt datagram gives a negative PktError and the output is untouched
// or zeroed; nothing is ever read past the given length.
//
// Byte orders are mixed on purpose, as the peers expect: header length, UID
// number, address family and Drw/DrwAck sequence numbers are big-endian;
// port and IPv4 address in an address record are little-endian; the bare
// port of RlyPortAck is big-endian.
#include <netinet/in.h>
#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- constants ----------------------------------------------------------

constexpr uint8_t PKT_MAGIC = 0xF1;
constexpr int PKT_HEADER_SIZE = 4;
constexpr int PKT_PAYLOAD_SIZE = 1024;                                // data bytes of one Drw
constexpr int PKT_DRW_HEADER_SIZE = 8;                                // header + marker, channel, seq
constexpr int PKT_MAX_DATAGRAM = PKT_DRW_HEADER_SIZE + PKT_PAYLOAD_SIZE;  // 1032: every receive area
constexpr int UID_RECORD_SIZE = 20;
constexpr int ADDR_RECORD_SIZE = 16;
constexpr int RELAY_MARK_SIZE = 4;
constexpr int NODE_NAME_SIZE = 32;
constexpr uint8_t DRW_MARKER = 0xD1;   // byte 4 of every Drw and DrwAck
constexpr int DRWACK_MAX_SEQS = 24;    // what our own DrwAck lists send at most
constexpr int LIST_REQ_ACK_MAX_RELAYS = (PKT_MAX_DATAGRAM - 8) / ADDR_RECORD_SIZE;  // 64
constexpr uint16_t P2P_SERVER_PORT = 32100;
constexpr uint16_t LAN_SEARCH_PORT = 32108;
constexpr uint16_t STACK_VERSION_WORD = 0x0E01;  // low half of the API version, sent in DevLgn
// A HelloAck from this source means a full-cone NAT (network detection).
constexpr uint32_t FULL_CONE_MARKER_IP = 0x0A0A0A0A;  // 10.10.10.10, host order
constexpr uint16_t FULL_CONE_MARKER_PORT = 32200;

// Negative results of the parsers. The dispatcher drops and counts such
// datagrams; they are never answered.
enum PktError : int {
    PKT_ERR_SHORT = -1,    // shorter than the header, or than the type's body
    PKT_ERR_MAGIC = -2,    // first byte is not 0xF1
    PKT_ERR_LENGTH = -3,   // header length disagrees with the datagram length, or over 1032
    PKT_ERR_BODY = -4,     // body length wrong for this type (too long, or a count that disagrees)
    PKT_ERR_TYPE = -5,     // not the type the parser was asked for, or an unknown type
    PKT_ERR_CORRUPT = -6,  // a field holds a value the format forbids (Drw marker, channel count)
    PKT_ERR_ARG = -7,      // missing output or input
};

enum class PktType : uint8_t {
    Hello = 0x00,
    HelloAck = 0x01,
    RlyTo = 0x02,
    RlyToAck = 0x03,
    DevLgn = 0x10,
    DevLgnAck = 0x11,
    P2PReq = 0x20,
    P2pReqAck = 0x21,
    LanSearch = 0x30,
    LanSearchExt = 0x32,
    LanSearchExtAck = 0x33,
    PunchTo = 0x40,
    PunchPkt = 0x41,
    P2pRdy = 0x42,
    ListReq = 0x67,
    ListReqAck = 0x69,
    RlyHello = 0x70,
    RlyHelloAck = 0x71,
    RlyPort = 0x72,
    RlyPortAck = 0x73,
    RlyReq = 0x80,
    RlyReqAck = 0x81,
    HelloTo = 0x82,
    HelloToAck = 0x83,
    RlyRdy = 0x84,
    SdevRun = 0x90,
    SDevLgn = 0x91,
    Drw = 0xD0,
    DrwAck = 0xD1,
    Alive = 0xE0,
    AliveAck = 0xE1,
    Close = 0xF0,
};

// ---- header -------------------------------------------------------------

struct PktHeader {
    uint8_t magic = PKT_MAGIC;
    uint8_t type = 0;
    uint16_t length = 0;  // body bytes after the header
};

// Reads and validates the header of a whole datagram: magic, and 4 + length
// equal to the datagram length (at most 1032). Returns the type (0..255) or a
// PktError.
int PktHeader_Parse(const uint8_t *data, size_t len, PktHeader *out);
// Writes a header at data (4 bytes).
void PktHeader_Write(uint8_t *data, const PktHeader &h);

// Validates a whole datagram: header, a known type and the body length that
// type must have. Returns the type or a PktError. The dispatcher calls this
// once and drops what fails; the typed parsers below repeat the checks so
// each is safe on its own.
int Pkt_Check(const uint8_t *data, size_t len);

// ---- UID record ---------------------------------------------------------

// A device ID on the wire (20 bytes): prefix char[8], number u32 BE, check
// char[8]; letter fields zero-padded, an 8-letter field has no terminator.
struct UidRecord {
    char prefix[8] = {};
    uint32_t number = 0;
    char check[8] = {};
};
bool operator==(const UidRecord &a, const UidRecord &b);

// Text PREFIX-NNNNNN-CHECK to record: a run of letters, "-", a decimal number,
// "-", a run of letters; at most 8 characters of each letter run are kept.
// 0, or -1 for a text of another shape or a number above 32 bits.
int UidRecord_FromText(std::string_view text, UidRecord *out);
// Record to text "%s-%06u-%s" (at most 8 characters of each letter field)
// into out (NUL-terminated, cut to outSize). Returns the full text length, or
// -1 without a buffer. 29 bytes always suffice.
int UidRecord_ToText(const UidRecord &uid, char *out, size_t outSize);
std::string UidRecord_ToString(const UidRecord &uid);
// Strict form of a UID text: 1 to 8 letters, 1 to 6 digits, 1 to 8 letters,
// other characters between the parts skipped and the rest ignored; gives
// "%s-%06d-%s" in upper case, or "" when malformed or longer than 23
// characters (it must fit 24 bytes with its terminator; a cut text would
// name another device).
std::string UidText_StrictNormalize(std::string_view text);
void UidRecord_Write(uint8_t *p, const UidRecord &uid);  // 20 bytes at p
UidRecord UidRecord_Read(const uint8_t *p);              // 20 bytes at p

// ---- address record -----------------------------------------------------

// An IPv4 socket address on the wire (16 bytes): family u16 BE (2), port u16
// LE, address u32 LE (the number whose high byte is the first octet, low byte
// first: 192.168.1.10 -> 0A 01 A8 C0), 8 zero bytes.
void AddrRecord_Write(uint8_t *p, const sockaddr_in &addr);  // 16 bytes at p
// Reads 16 bytes at p; ignores family and padding, always gives AF_INET.
sockaddr_in AddrRecord_Read(const uint8_t *p);
// An AF_INET socket address from a host-order IPv4 number and port.
sockaddr_in SockAddr_Make(uint32_t ipHostOrder, uint16_t portHostOrder);

// ---- result word --------------------------------------------------------

// First 4 body bytes of DevLgnAck, P2pReqAck, RlyReqAck: a code byte and three
// zeros, read as one big-endian word.
int ResultWord_ToCode(uint32_t word);   // 0, -4, -6, -8, -9001, else -9
uint32_t ResultWord_FromCode(int code); // the word a server sends for a code (-9 -> 0xFB000000)

// ---- packet buffer ------------------------------------------------------

// The buffer in which a packet is built, queued and sent, or a received
// datagram is kept. Always allocated zeroed (PktNode_New).
struct PktNode {
    PktNode *prev = nullptr;  // towards the head of a queue
    PktNode *next = nullptr;  // towards the tail
    uint16_t length = 0;      // datagram length, header included
    uint16_t rto = 0;         // retransmission time-out, ms
    uint16_t transmissions = 0;
    uint16_t resentFlag = 0;
    uint16_t fastCount = 0;
    int32_t socket = 0;
    union {
        sockaddr_in from;  // source of a received datagram (IPv4 form)
        sockaddr_in to;    // destination of one to send
    };
    union {
        sockaddr_in6 from6;
        sockaddr_in6 to6;
    };
    timeval stamp = {};  // receipt, or last transmission
    uint8_t data[PKT_MAX_DATAGRAM] = {};

    PktNode() : from{}, from6{} {}
};

// A zeroed node, or nullptr when memory is short.
PktNode *PktNode_New();
void PktNode_Free(PktNode *node);

// Field helpers of a Drw node (callers have checked length >= 8).
inline uint8_t PktNode_Channel(const PktNode *n) { return n->data[5]; }
inline uint16_t PktNode_Seq(const PktNode *n) { return uint16_t(n->data[6] << 8 | n->data[7]); }
// Payload bytes of a Drw node (0 for anything shorter than 8 bytes).
inline int PktNode_PayloadLen(const PktNode *n) { return n->length > 8 ? n->length - 8 : 0; }

// ---- builders -----------------------------------------------------------
// Each writes header and body into node->data, sets node->length and returns
// it; -1 for a missing node or an argument the format cannot carry.

// Empty-body packets: Hello, RlyToAck, LanSearch, LanSearchExt, RlyHello,
// RlyHelloAck, RlyPort, Alive, AliveAck, Close, SdevRun.
int Pkt_Build_Empty(PktNode *node, PktType type);
int Pkt_Build_Hello(PktNode *node);
int Pkt_Build_RlyToAck(PktNode *node);
int Pkt_Build_LanSearch(PktNode *node);
int Pkt_Build_LanSearchExt(PktNode *node);
int Pkt_Build_RlyHello(PktNode *node);
int Pkt_Build_RlyHelloAck(PktNode *node);
int Pkt_Build_RlyPort(PktNode *node);
int Pkt_Build_Alive(PktNode *node);
int Pkt_Build_AliveAck(PktNode *node);
int Pkt_Build_Close(PktNode *node);

// Device login: UID, NAT type (LE), version word (LE), LAN address.
int Pkt_Build_DevLgn(PktNode *node, const UidRecord &uid, int16_t natType, uint16_t version,
                     const sockaddr_in &lanAddr);
// Client's P2P request: wanted UID and the client's LAN address.
int Pkt_Build_P2PReq(PktNode *node, const UidRecord &uid, const sockaddr_in &lanAddr);
// Answer to an extended LAN search: UID and node name (char[32], zero-padded).
int Pkt_Build_LanSearchExtAck(PktNode *node, const UidRecord &uid, std::string_view nodeName);
// UID-only bodies.
int Pkt_Build_PunchPkt(PktNode *node, const UidRecord &uid);
int Pkt_Build_P2pRdy(PktNode *node, const UidRecord &uid);
int Pkt_Build_ListReq(PktNode *node, const UidRecord &uid);
int Pkt_Build_RlyRdy(PktNode *node, const UidRecord &uid);
int Pkt_Build_SDevLgn(PktNode *node, const UidRecord &uid);  // super device -> server
// Relay's answer to RlyPort: its mark and public port (port travels big-endian).
int Pkt_Build_RlyPortAck(PktNode *node, const uint8_t mark[RELAY_MARK_SIZE], uint16_t port);
// Relay request: UID, relay address, mark.
int Pkt_Build_RlyReq(PktNode *node, const UidRecord &uid, const sockaddr_in &relayAddr,
                     const uint8_t mark[RELAY_MARK_SIZE]);
// Greeting of a relay: mark, UID, sender kind (0 client, else the device's session kind).
int Pkt_Build_HelloToAck(PktNode *node, const uint8_t mark[RELAY_MARK_SIZE], const UidRecord &uid,
                         uint32_t senderKind);
// Channel data: at most 1024 bytes (more gives -1); seq in host order.
int Pkt_Build_Drw(PktNode *node, uint8_t channel, uint16_t seq, const uint8_t *data, size_t len);
// Acknowledgement of count sequence numbers (host order); at most 512 fit.
int Pkt_Build_DrwAck(PktNode *node, uint8_t channel, const uint16_t *seqs, size_t count);

// Server and relay side (the test peer sends these).
int Pkt_Build_HelloAck(PktNode *node, const sockaddr_in &publicAddr);
int Pkt_Build_RlyTo(PktNode *node, const sockaddr_in &clientAddr, const sockaddr_in &devAddr);
int Pkt_Build_DevLgnAck(PktNode *node, int resultCode);
int Pkt_Build_P2pReqAck(PktNode *node, int resultCode);
int Pkt_Build_RlyReqAck(PktNode *node, int resultCode);
int Pkt_Build_PunchTo(PktNode *node, const sockaddr_in &peerAddr);
int Pkt_Build_ListReqAck(PktNode *node, const sockaddr_in *relays, size_t count);
int Pkt_Build_HelloTo(PktNode *node, const sockaddr_in &relayAddr, const uint8_t mark[RELAY_MARK_SIZE]);
int Pkt_Build_SdevRun(PktNode *node);
int Pkt_Build_SDevLgnAnswer(PktNode *node, const sockaddr_in &publicAddr);

// ---- senders ------------------------------------------------------------

// Builds one Hello and sends it on `socket` to each of count servers in turn.
// Returns the last send's result (a byte count, or negative), -1 when nothing
// was built or there is no server.
int Send_Pkt_Hello(int socket, const sockaddr_in *servers, int count);
// The same to the servers' IPv6 (NAT64) addresses.
int Send_Pkt_HelloExt(int socket, const sockaddr_in6 *servers, int count);
// Broadcast of LanSearch / LanSearchExt to 255.255.255.255 port 32108, once.
int Send_Pkt_LanSearch(int socket);
int Send_Pkt_LanSearchExt(int socket);

// ---- parsers ------------------------------------------------------------
// Each takes a whole datagram (data, len), checks header and body length for
// its type and fills its output; 0 on success or a PktError.

struct DevLgnBody {
    UidRecord uid;
    int16_t natType = 0;
    uint16_t version = 0;
    sockaddr_in lanAddr{};
};
struct UidAddrBody {  // P2PReq
    UidRecord uid;
    sockaddr_in addr{};
};
struct LanSearchExtAckBody {
    UidRecord uid;
    char nodeName[NODE_NAME_SIZE + 1] = {};  // always NUL-terminated
};
struct RlyToBody {
    sockaddr_in clientAddr{};
    sockaddr_in devAddr{};
};
struct ListReqAckBody {
    uint32_t count = 0;
    sockaddr_in relays[LIST_REQ_ACK_MAX_RELAYS]{};
};
struct RlyPortAckBody {
    uint8_t mark[RELAY_MARK_SIZE] = {};
    uint16_t port = 0;  // host order
};
struct RlyReqBody {
    UidRecord uid;
    sockaddr_in relayAddr{};
    uint8_t mark[RELAY_MARK_SIZE] = {};
};
struct HelloToBody {
    sockaddr_in relayAddr{};
    uint8_t mark[RELAY_MARK_SIZE] = {};
};
struct HelloToAckBody {
    uint8_t mark[RELAY_MARK_SIZE] = {};
    UidRecord uid;
    uint32_t senderKind = 0;
};
struct DrwBody {
    uint8_t channel = 0;
    uint16_t seq = 0;                 // host order
    const uint8_t *payload = nullptr; // points into the datagram
    size_t payloadLen = 0;
};
struct DrwAckBody {
    uint8_t channel = 0;
    uint16_t count = 0;
    const uint8_t *seqBytes = nullptr;  // count big-endian numbers, into the datagram
    uint16_t seq(size_t i) const { return uint16_t(seqBytes[2 * i] << 8 | seqBytes[2 * i + 1]); }
};

// Empty-body packet of the given type (exactly 4 bytes).
int Pkt_Parse_Empty(const uint8_t *data, size_t len, PktType type);
// An address body: HelloAck (datagram of 16 bytes or more), PunchTo, SDevLgn answer.
int Pkt_Parse_HelloAck(const uint8_t *data, size_t len, sockaddr_in *out);
int Pkt_Parse_PunchTo(const uint8_t *data, size_t len, sockaddr_in *out);
int Pkt_Parse_SDevLgnAnswer(const uint8_t *data, size_t len, sockaddr_in *out);
int Pkt_Parse_RlyTo(const uint8_t *data, size_t len, RlyToBody *out);
int Pkt_Parse_DevLgn(const uint8_t *data, size_t len, DevLgnBody *out);
// Result-word acks (DevLgnAck, P2pReqAck, RlyReqAck): *code gets 0 or the refusal.
int Pkt_Parse_ResultAck(const uint8_t *data, size_t len, PktType type, int *code);
int Pkt_Parse_P2PReq(const uint8_t *data, size_t len, UidAddrBody *out);
int Pkt_Parse_LanSearchExtAck(const uint8_t *data, size_t len, LanSearchExtAckBody *out);
// UID-only bodies: PunchPkt, P2pRdy, ListReq, RlyRdy, SDevLgn (from a super device).
int Pkt_Parse_Uid(const uint8_t *data, size_t len, PktType type, UidRecord *out);
int Pkt_Parse_ListReqAck(const uint8_t *data, size_t len, ListReqAckBody *out);
int Pkt_Parse_RlyPortAck(const uint8_t *data, size_t len, RlyPortAckBody *out);
int Pkt_Parse_RlyReq(const uint8_t *data, size_t len, RlyReqBody *out);
int Pkt_Parse_HelloTo(const uint8_t *data, size_t len, HelloToBody *out);
int Pkt_Parse_HelloToAck(const uint8_t *data, size_t len, HelloToAckBody *out);
int Pkt_Parse_Drw(const uint8_t *data, size_t len, DrwBody *out);
int Pkt_Parse_DrwAck(const uint8_t *data, size_t len, DrwAckBody *out);
// SdevRun: any body (it is not read).
int Pkt_Parse_SdevRun(const uint8_t *data, size_t len);
