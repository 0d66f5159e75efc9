/*
 * Builds, checks and parses the stack's UDP datagrams. Each datagram is a header (magic, type
 * byte, big-endian body length) followed by a body. The Pkt_Build_* functions write each fixed
 * body layout into a caller-owned PktNode, and the Pkt_Parse_* functions read it back at the same
 * offsets, with the body starting at data + 4. Builders end in finish and return the datagram
 * length, or -1 for a null node or a bad argument. Parsers go through expect and parseBody, so no
 * body byte is read before the header, type and length pass, and they return 0 or a negative
 * PktError. Pkt_Check is the type-blind gate over kRules, and it hands the counted bodies to their
 * typed parsers.
 */
#include "p2pstack/Packets.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ByteStream.h"
#include "p2pstack/Sockets.h"
#include "p2pstack/StackLog.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

// Body length rule of one packet type: exact, or a range.
struct BodyRule {
    PktType type;
    uint16_t minBody;
    uint16_t maxBody;
};

// The largest body one datagram can carry; it is the upper bound of every open-ended rule below.
constexpr uint16_t kMaxBody = PKT_MAX_DATAGRAM - PKT_HEADER_SIZE;

// Variable bodies (ListReqAck, Drw, DrwAck) get their exact check in the
// typed parser; here only their bounds.
constexpr BodyRule kRules[] = {
    {PktType::Hello, 0, 0},
    {PktType::HelloAck, 12, kMaxBody},  // datagrams of 16 bytes or more carry port and address
    {PktType::RlyTo, 32, 32},
    {PktType::RlyToAck, 0, 0},
    {PktType::DevLgn, 40, 40},
    {PktType::DevLgnAck, 4, 4},
    {PktType::P2PReq, 36, 36},
    {PktType::P2pReqAck, 4, 4},
    {PktType::LanSearch, 0, 0},
    {PktType::LanSearchExt, 0, 0},
    {PktType::LanSearchExtAck, 52, 52},
    {PktType::PunchTo, 16, 16},
    {PktType::PunchPkt, 20, 20},
    {PktType::P2pRdy, 20, 20},
    {PktType::ListReq, 20, 20},
    {PktType::ListReqAck, 4, kMaxBody},
    {PktType::RlyHello, 0, 0},
    {PktType::RlyHelloAck, 0, 0},
    {PktType::RlyPort, 0, 0},
    {PktType::RlyPortAck, 8, 8},
    {PktType::RlyReq, 40, 40},
    {PktType::RlyReqAck, 4, 4},
    {PktType::HelloTo, 20, 20},
    {PktType::HelloToAck, 28, 28},
    {PktType::RlyRdy, 20, 20},
    {PktType::SdevRun, 0, kMaxBody},
    {PktType::SDevLgn, 16, 20},  // 20 from a super device, 16 in the server's answer
    {PktType::Drw, 4, kMaxBody},
    {PktType::DrwAck, 4, kMaxBody},
    {PktType::Alive, 0, 0},
    {PktType::AliveAck, 0, 0},
    {PktType::Close, 0, 0},
};

// Linear search of kRules, returning the first matching entry; a type byte with no entry gives
// nullptr, which Pkt_Check turns into PKT_ERR_TYPE.
const BodyRule *ruleOf(uint8_t type)
{
    for (const BodyRule &r : kRules)
        if (uint8_t(r.type) == type)
            return &r;
    return nullptr;
}

// Writes the header and returns the datagram length.
int finish(PktNode *node, PktType type, size_t bodyLen)
{
    // The header's length field is the body length only. A 36-byte P2PReq body gives length 36 and
    // a 40-byte datagram.
    PktHeader_Write(node->data, PktHeader{PKT_MAGIC, uint8_t(type), uint16_t(bodyLen)});
    // Narrowed to 16 bits; the builders keep bodyLen within their own fixed sizes or the count
    // limits they check first.
    node->length = uint16_t(PKT_HEADER_SIZE + bodyLen);
    return node->length;
}

// Validates header and type, then that the body length lies in
// [minBody, maxBody]. Returns 0 or a PktError.
int expect(const uint8_t *data, size_t len, PktType type, size_t minBody, size_t maxBody)
{
    // PktHeader_Parse has already required the header length to match len exactly, so h.length is
    // the true body size compared below.
    PktHeader h;
    int t = PktHeader_Parse(data, len, &h);
    if (t < 0)
        return t;
    if (t != int(type))
        return PKT_ERR_TYPE;
    // A body below the minimum is reported as short, and one above the maximum as a body error, so
    // callers can tell a truncated datagram from an oversized one.
    if (h.length < minBody)
        return PKT_ERR_SHORT;
    if (h.length > maxBody)
        return PKT_ERR_BODY;
    return 0;
}

// Checks the output, header and body length, then lets `fill` read the body
// (data points at the datagram, its length already checked). Returns 0 or a
// PktError.
template <class Out, class Fill>
int parseBody(const uint8_t *data, size_t len, PktType type, size_t minBody, size_t maxBody, Out *out,
              Fill fill)
{
    // The output is checked before the datagram, so a null out gives PKT_ERR_ARG even for a
    // malformed packet.
    if (!out)
        return PKT_ERR_ARG;
    int r = expect(data, len, type, minBody, maxBody);
    // fill runs only after expect succeeded, which is what lets each lambda read at fixed offsets
    // without its own length checks.
    return r < 0 ? r : fill(*out);
}

int parseAddrBody(const uint8_t *data, size_t len, PktType type, size_t minBody, size_t maxBody,
                  sockaddr_in *out)
{
    return parseBody(data, len, type, minBody, maxBody, out, [&](sockaddr_in &a) {
        // A short HelloAck ends inside the padding; read what is there.
        uint8_t rec[ADDR_RECORD_SIZE] = {};
        // The body is copied into a zeroed 16-byte record, taking at most what the body holds. A
        // 12-byte HelloAck body therefore yields family, port and address, with the last 4 padding
        // bytes left as zeros.
        std::memcpy(rec, data + PKT_HEADER_SIZE, std::min<size_t>(len - PKT_HEADER_SIZE, ADDR_RECORD_SIZE));
        a = AddrRecord_Read(rec);
        return 0;
    });
}

// ASCII letters only; any other byte, including non-ASCII UTF-8, ends a letter run.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// ---- header -------------------------------------------------------------

int PktHeader_Parse(const uint8_t *data, size_t len, PktHeader *out)
{
    // The length test comes before the null test, so a null pointer with a short length reports
    // PKT_ERR_SHORT rather than PKT_ERR_ARG.
    if (len < size_t(PKT_HEADER_SIZE))
        return PKT_ERR_SHORT;
    if (!data)
        return PKT_ERR_ARG;
    if (len > size_t(PKT_MAX_DATAGRAM))
        return PKT_ERR_LENGTH;
    wz::ByteReader r(data, len);
    PktHeader h;
    h.magic = r.u8();
    h.type = r.u8();
    // The body length is big-endian: bytes 00 24 give 36.
    h.length = r.rb16();
    if (h.magic != PKT_MAGIC)
        return PKT_ERR_MAGIC;
    // The datagram must be exactly header plus declared body. Both trailing bytes and a truncated
    // body fail here with PKT_ERR_LENGTH.
    if (size_t(h.length) + PKT_HEADER_SIZE != len)
        return PKT_ERR_LENGTH;
    if (out)
        *out = h;
    // On success the result is the type byte, which is never negative, so callers can switch on it
    // directly.
    return h.type;
}

void PktHeader_Write(uint8_t *data, const PktHeader &h)
{
    data[0] = h.magic;
    data[1] = h.type;
    // Mirrors PktHeader_Parse: magic byte, type byte, then a big-endian 16-bit body length.
    wz::wb16(data + 2, h.length);
}

int Pkt_Check(const uint8_t *data, size_t len)
{
    PktHeader h;
    int t = PktHeader_Parse(data, len, &h);
    if (t < 0)
        return t;
    const BodyRule *rule = ruleOf(h.type);
    if (!rule)
        return PKT_ERR_TYPE;
    // The generic bounds come first; only after them do the counted bodies get their own count
    // check below.
    if (h.length < rule->minBody)
        return PKT_ERR_SHORT;
    if (h.length > rule->maxBody)
        return PKT_ERR_BODY;
    // The variable bodies must agree with their own counts.
    int r = 0;
    switch (PktType(h.type)) {
    // A ListReqAck inside its bounds can still carry a relay count that disagrees with its size;
    // the typed parser catches that case.
    case PktType::ListReqAck: {
        ListReqAckBody b;
        r = Pkt_Parse_ListReqAck(data, len, &b);
        break;
    }
    case PktType::Drw: {
        DrwBody b;
        r = Pkt_Parse_Drw(data, len, &b);
        break;
    }
    case PktType::DrwAck: {
        DrwAckBody b;
        r = Pkt_Parse_DrwAck(data, len, &b);
        break;
    }
    // Only two SDevLgn sizes are valid inside the 16..20 range, so a 17-, 18- or 19-byte body is
    // rejected here.
    case PktType::SDevLgn:
        // A UID from a super device, or the server's address answer.
        if (h.length != UID_RECORD_SIZE && h.length != ADDR_RECORD_SIZE)
            r = PKT_ERR_BODY;
        break;
    default:
        break;
    }
    // A typed parser's error replaces the result; otherwise the caller gets the type byte, as from
    // PktHeader_Parse.
    return r < 0 ? r : t;
}

// ---- UID record ---------------------------------------------------------

bool operator==(const UidRecord &a, const UidRecord &b)
{
    // Compares all 8 bytes of each letter field, including any bytes after a shorter prefix or
    // check, not just the visible text.
    return std::memcmp(a.prefix, b.prefix, sizeof a.prefix) == 0 && a.number == b.number &&
           std::memcmp(a.check, b.check, sizeof a.check) == 0;
}

// Parses letters-digits-letters, such as "ABC-42-XYZ", into prefix "ABC", number 42 and check
// "XYZ". Returns 0 on success and -1 on any shape error; characters after the check letters are
// not examined.
int UidRecord_FromText(std::string_view text, UidRecord *out)
{
    if (!out)
        return -1;
    size_t i = 0;
    auto letters = [&](char *field) {
        size_t start = i;
        while (i < text.size() && isLetter(text[i])) {
            // A letter run longer than 8 is consumed in full, but only its first 8 letters are
            // stored.
            if (i - start < 8)
                field[i - start] = text[i];
            ++i;
        }
        return i > start;
    };
    UidRecord u;
    if (!letters(u.prefix) || i >= text.size() || text[i] != '-')
        return -1;
    ++i;
    uint64_t number = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        number = number * 10 + uint64_t(text[i] - '0');
        // Checked after every digit, so the running value stays within 64 bits. "4294967295"
        // passes, while "4294967296" fails.
        if (number > 0xFFFFFFFFu)
            return -1;
        ++i;
        ++digits;
    }
    // Requires at least one digit followed by a dash; "ABC--XYZ" and "ABC-12" both fail.
    if (digits == 0 || i >= text.size() || text[i] != '-')
        return -1;
    ++i;
    if (!letters(u.check))
        return -1;
    u.number = uint32_t(number);
    *out = u;
    return 0;
}

int UidRecord_ToText(const UidRecord &uid, char *out, size_t outSize)
{
    if (!out || outSize == 0)
        return -1;
    // The number is zero-padded to 6 digits, so prefix ABC, number 42, check XYZ becomes
    // "ABC-000042-XYZ". strnlen caps each field at 8 because the fields need not be terminated.
    // The result is snprintf's full length, which can exceed outSize - 1 when the text was cut.
    return std::snprintf(out, outSize, "%.*s-%06u-%.*s", int(strnlen(uid.prefix, 8)), uid.prefix,
                         unsigned(uid.number), int(strnlen(uid.check, 8)), uid.check);
}

std::string UidRecord_ToString(const UidRecord &uid)
{
    char text[32];
    int n = UidRecord_ToText(uid, text, sizeof text);
    // A failed formatting gives an empty string rather than partial text.
    return n < 0 ? std::string() : std::string(text);
}

// Accepts text that starts with a letter and finds a letter run of at most 8, a digit run of at
// most 6 and a letter run of at most 8, in that order. Any other characters between the runs are
// skipped. The result is the canonical upper-case form, or an empty string when the text does not
// fit.
std::string UidText_StrictNormalize(std::string_view text)
{
    size_t i = 0;
    auto run = [&](auto pred, size_t most, std::string *out) {
        while (i < text.size() && !pred(text[i]))
            ++i;  // characters between the parts are skipped
        while (i < text.size() && pred(text[i]))
            out->push_back(text[i++]);
        // A run that is empty or too long rejects the whole text. For example, seven digits make
        // the number run fail.
        return !out->empty() && out->size() <= most;
    };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string prefix, number, check;
    if (text.empty() || !isLetter(text[0]) || !run(isLetter, 8, &prefix) || !run(digit, 6, &number) ||
        !run(isLetter, 8, &check))
        return {};
    char out[32];
    // Rebuilds the canonical form with the number padded to 6 digits: "ab 12 cd" becomes
    // "ab-000012-cd" and, after the loop below, "AB-000012-CD".
    int n = std::snprintf(out, sizeof out, "%s-%06d-%s", prefix.c_str(), std::atoi(number.c_str()), check.c_str());
    // Anything longer than 23 characters, for example 8 + 1 + 6 + 1 + 8 = 24, is refused.
    if (n < 0 || n > 23)
        return {};
    for (int k = 0; k < n; ++k)
        if (out[k] >= 'a' && out[k] <= 'z')
            out[k] = char(out[k] - 'a' + 'A');
    return std::string(out, size_t(n));
}

void UidRecord_Write(uint8_t *p, const UidRecord &uid)
{
    // The UID record is 20 bytes: an 8-byte prefix, a big-endian 32-bit number and an 8-byte
    // check, in that order; UidRecord_Read reads the same layout.
    wz::ByteWriter w(p, UID_RECORD_SIZE);
    w.write(uid.prefix, 8);
    w.wb32(uid.number);
    w.write(uid.check, 8);
}

UidRecord UidRecord_Read(const uint8_t *p)
{
    wz::ByteReader r(p, UID_RECORD_SIZE);
    UidRecord u;
    r.read(u.prefix, 8);
    u.number = r.rb32();
    r.read(u.check, 8);
    return u;
}

// ---- address record -----------------------------------------------------

void AddrRecord_Write(uint8_t *p, const sockaddr_in &addr)
{
    wz::ByteWriter w(p, ADDR_RECORD_SIZE);
    w.wb16(AF_INET);
    w.wl16(ntohs(addr.sin_port));
    w.wl32(ntohl(addr.sin_addr.s_addr));
    w.zeros(8);
}

sockaddr_in AddrRecord_Read(const uint8_t *p)
{
    wz::ByteReader r(p, ADDR_RECORD_SIZE);
    // The family word is skipped without being checked, so any record decodes as IPv4.
    r.skip(2);  // family: always taken as IPv4
    uint16_t port = r.rl16();
    uint32_t ip = r.rl32();
    // The little-endian values are turned into host order above, and SockAddr_Make converts them
    // to network order here.
    return SockAddr_Make(ip, port);
}

sockaddr_in SockAddr_Make(uint32_t ipHostOrder, uint16_t portHostOrder)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(portHostOrder);
    a.sin_addr.s_addr = htonl(ipHostOrder);
    return a;
}

// ---- result word --------------------------------------------------------

int ResultWord_ToCode(uint32_t word)
{
    // Maps the known result words to their PPPPResult codes (successful, invalid ID, device not
    // online, ID out of date, login refused); every other word reads as -9, refused.
    switch (word) {
    case 0x00000000: return 0;
    case 0xFF000000: return -4;
    case 0xFE000000: return -6;
    case 0xFD000000: return -8;
    case 0xFC000000: return -9001;
    default: return -9;
    }
}

uint32_t ResultWord_FromCode(int code)
{
    switch (code) {
    case 0: return 0x00000000;
    case -4: return 0xFF000000;
    case -6: return 0xFE000000;
    case -8: return 0xFD000000;
    case -9001: return 0xFC000000;
    // Any other code is written as a word that ResultWord_ToCode does not list, so it comes back
    // as -9. For example, -13 is sent and read back as -9.
    default: return 0xFB000000;
    }
}

// ---- packet buffer ------------------------------------------------------

PktNode *PktNode_New() { return new (std::nothrow) PktNode(); }

// PktNode_New uses nothrow new and gives nullptr when allocation fails; the builders check for
// that and return -1.
void PktNode_Free(PktNode *node) { delete node; }

// ---- builders -----------------------------------------------------------

int Pkt_Build_Empty(PktNode *node, PktType type)
{
    if (!node)
        return -1;
    // Used for types whose body is empty, giving a datagram that is just the header.
    return finish(node, type, 0);
}

int Pkt_Build_Hello(PktNode *node) { return Pkt_Build_Empty(node, PktType::Hello); }
int Pkt_Build_RlyToAck(PktNode *node) { return Pkt_Build_Empty(node, PktType::RlyToAck); }
int Pkt_Build_LanSearch(PktNode *node) { return Pkt_Build_Empty(node, PktType::LanSearch); }
int Pkt_Build_LanSearchExt(PktNode *node) { return Pkt_Build_Empty(node, PktType::LanSearchExt); }
int Pkt_Build_RlyHello(PktNode *node) { return Pkt_Build_Empty(node, PktType::RlyHello); }
int Pkt_Build_RlyHelloAck(PktNode *node) { return Pkt_Build_Empty(node, PktType::RlyHelloAck); }
int Pkt_Build_RlyPort(PktNode *node) { return Pkt_Build_Empty(node, PktType::RlyPort); }
int Pkt_Build_Alive(PktNode *node) { return Pkt_Build_Empty(node, PktType::Alive); }
int Pkt_Build_AliveAck(PktNode *node) { return Pkt_Build_Empty(node, PktType::AliveAck); }
int Pkt_Build_Close(PktNode *node) { return Pkt_Build_Empty(node, PktType::Close); }
// An SdevRun is built empty, although Pkt_Check and Pkt_Parse_SdevRun accept bodies up to
// kMaxBody.
int Pkt_Build_SdevRun(PktNode *node) { return Pkt_Build_Empty(node, PktType::SdevRun); }

int Pkt_Build_DevLgn(PktNode *node, const UidRecord &uid, int16_t natType, uint16_t version,
                     const sockaddr_in &lanAddr)
{
    if (!node)
        return -1;
    // Layout: UID at 0..19, NAT type and version little-endian at 20 and 22, LAN address record at
    // 24..39. Pkt_Parse_DevLgn reads these fields 4 bytes further on, because it counts from the
    // start of the datagram.
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    UidRecord_Write(b, uid);
    wz::wl16(b + 20, uint16_t(natType));
    wz::wl16(b + 22, version);
    AddrRecord_Write(b + 24, lanAddr);
    return finish(node, PktType::DevLgn, 40);
}

int Pkt_Build_P2PReq(PktNode *node, const UidRecord &uid, const sockaddr_in &lanAddr)
{
    if (!node)
        return -1;
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    UidRecord_Write(b, uid);
    AddrRecord_Write(b + 20, lanAddr);
    return finish(node, PktType::P2PReq, 36);
}

int Pkt_Build_LanSearchExtAck(PktNode *node, const UidRecord &uid, std::string_view nodeName)
{
    if (!node)
        return -1;
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    UidRecord_Write(b, uid);
    // The node name fills a fixed NODE_NAME_SIZE field after the 20-byte UID, giving the 52-byte
    // body that the rule requires exactly.
    wz::ByteWriter w(b + 20, NODE_NAME_SIZE);
    w.text(nodeName, NODE_NAME_SIZE);
    return finish(node, PktType::LanSearchExtAck, 52);
}

static int buildUid(PktNode *node, PktType type, const UidRecord &uid)
{
    if (!node)
        return -1;
    UidRecord_Write(node->data + PKT_HEADER_SIZE, uid);
    // The body is just the 20-byte UID record, which matches the UID_RECORD_SIZE rule of the five
    // types below.
    return finish(node, type, UID_RECORD_SIZE);
}

int Pkt_Build_PunchPkt(PktNode *node, const UidRecord &uid) { return buildUid(node, PktType::PunchPkt, uid); }
int Pkt_Build_P2pRdy(PktNode *node, const UidRecord &uid) { return buildUid(node, PktType::P2pRdy, uid); }
int Pkt_Build_ListReq(PktNode *node, const UidRecord &uid) { return buildUid(node, PktType::ListReq, uid); }
int Pkt_Build_RlyRdy(PktNode *node, const UidRecord &uid) { return buildUid(node, PktType::RlyRdy, uid); }
int Pkt_Build_SDevLgn(PktNode *node, const UidRecord &uid) { return buildUid(node, PktType::SDevLgn, uid); }

int Pkt_Build_RlyPortAck(PktNode *node, const uint8_t mark[RELAY_MARK_SIZE], uint16_t port)
{
    if (!node || !mark)
        return -1;
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    std::memcpy(b, mark, RELAY_MARK_SIZE);
    // The port follows the mark and is big-endian, unlike the little-endian port inside address
    // records. The trailing 16-bit zero pads the body to 8 bytes.
    wz::wb16(b + 4, port);
    wz::wb16(b + 6, 0);
    return finish(node, PktType::RlyPortAck, 8);
}

int Pkt_Build_RlyReq(PktNode *node, const UidRecord &uid, const sockaddr_in &relayAddr,
                     const uint8_t mark[RELAY_MARK_SIZE])
{
    if (!node || !mark)
        return -1;
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    UidRecord_Write(b, uid);
    AddrRecord_Write(b + 20, relayAddr);
    // The mark follows the UID and the relay address, at body offset 36, which completes the
    // 40-byte RlyReq.
    std::memcpy(b + 36, mark, RELAY_MARK_SIZE);
    return finish(node, PktType::RlyReq, 40);
}

int Pkt_Build_HelloToAck(PktNode *node, const uint8_t mark[RELAY_MARK_SIZE], const UidRecord &uid,
                         uint32_t senderKind)
{
    if (!node || !mark)
        return -1;
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    std::memcpy(b, mark, RELAY_MARK_SIZE);
    UidRecord_Write(b + 4, uid);
    // senderKind is little-endian at body offset 24; Pkt_Parse_HelloToAck reads it from data + 28.
    wz::wl32(b + 24, senderKind);
    return finish(node, PktType::HelloToAck, 28);
}

int Pkt_Build_Drw(PktNode *node, uint8_t channel, uint16_t seq, const uint8_t *data, size_t len)
{
    // A payload longer than PKT_PAYLOAD_SIZE is refused outright rather than cut. A null data
    // pointer is allowed only when len is 0.
    if (!node || len > size_t(PKT_PAYLOAD_SIZE) || (len && !data))
        return -1;
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    b[0] = DRW_MARKER;
    b[1] = channel;
    wz::wb16(b + 2, seq);
    if (len)
        std::memcpy(b + 4, data, len);
    // A 100-byte payload gives a 104-byte body (marker, channel, big-endian sequence, then the
    // payload) and a 108-byte datagram.
    return finish(node, PktType::Drw, 4 + len);
}

int Pkt_Build_DrwAck(PktNode *node, uint8_t channel, const uint16_t *seqs, size_t count)
{
    // The count is limited so that 4 + 2 * count still fits in kMaxBody. Each sequence number is
    // written big-endian after the count.
    if (!node || count > size_t(kMaxBody - 4) / 2 || (count && !seqs))
        return -1;
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    b[0] = DRW_MARKER;
    b[1] = channel;
    wz::wb16(b + 2, uint16_t(count));
    for (size_t i = 0; i < count; ++i)
        wz::wb16(b + 4 + 2 * i, seqs[i]);
    return finish(node, PktType::DrwAck, 4 + 2 * count);
}

static int buildAddr(PktNode *node, PktType type, const sockaddr_in &addr)
{
    if (!node)
        return -1;
    AddrRecord_Write(node->data + PKT_HEADER_SIZE, addr);
    return finish(node, type, ADDR_RECORD_SIZE);
}

int Pkt_Build_HelloAck(PktNode *node, const sockaddr_in &publicAddr)
{
    return buildAddr(node, PktType::HelloAck, publicAddr);
}
int Pkt_Build_PunchTo(PktNode *node, const sockaddr_in &peerAddr) { return buildAddr(node, PktType::PunchTo, peerAddr); }
int Pkt_Build_SDevLgnAnswer(PktNode *node, const sockaddr_in &publicAddr)
{
    return buildAddr(node, PktType::SDevLgn, publicAddr);
}

int Pkt_Build_RlyTo(PktNode *node, const sockaddr_in &clientAddr, const sockaddr_in &devAddr)
{
    if (!node)
        return -1;
    AddrRecord_Write(node->data + PKT_HEADER_SIZE, clientAddr);
    AddrRecord_Write(node->data + PKT_HEADER_SIZE + 16, devAddr);
    return finish(node, PktType::RlyTo, 32);
}

static int buildResult(PktNode *node, PktType type, int code)
{
    if (!node)
        return -1;
    // The body is one big-endian result word taken from ResultWord_FromCode, so codes without
    // their own word reach the peer as -9.
    wz::wb32(node->data + PKT_HEADER_SIZE, ResultWord_FromCode(code));
    return finish(node, type, 4);
}

int Pkt_Build_DevLgnAck(PktNode *node, int code) { return buildResult(node, PktType::DevLgnAck, code); }
int Pkt_Build_P2pReqAck(PktNode *node, int code) { return buildResult(node, PktType::P2pReqAck, code); }
int Pkt_Build_RlyReqAck(PktNode *node, int code) { return buildResult(node, PktType::RlyReqAck, code); }

int Pkt_Build_ListReqAck(PktNode *node, const sockaddr_in *relays, size_t count)
{
    if (!node || count > size_t(LIST_REQ_ACK_MAX_RELAYS) || (count && !relays))
        return -1;
    uint8_t *b = node->data + PKT_HEADER_SIZE;
    // The relay count is little-endian, followed by one 16-byte address record per relay; the
    // count is limited to LIST_REQ_ACK_MAX_RELAYS first.
    wz::wl32(b, uint32_t(count));
    for (size_t i = 0; i < count; ++i)
        AddrRecord_Write(b + 4 + ADDR_RECORD_SIZE * i, relays[i]);
    return finish(node, PktType::ListReqAck, 4 + ADDR_RECORD_SIZE * count);
}

int Pkt_Build_HelloTo(PktNode *node, const sockaddr_in &relayAddr, const uint8_t mark[RELAY_MARK_SIZE])
{
    if (!node || !mark)
        return -1;
    AddrRecord_Write(node->data + PKT_HEADER_SIZE, relayAddr);
    // The mark follows the 16-byte relay address, making the fixed 20-byte HelloTo body.
    std::memcpy(node->data + PKT_HEADER_SIZE + 16, mark, RELAY_MARK_SIZE);
    return finish(node, PktType::HelloTo, 20);
}

// ---- senders ------------------------------------------------------------

int Send_Pkt_Hello(int socket, const sockaddr_in *servers, int count)
{
    PktNode node;
    // The Hello is built once on the stack and sent to each server in turn.
    if (!servers || count <= 0 || Pkt_Build_Hello(&node) <= 0)
        return -1;
    int ret = -1;
    for (int i = 0; i < count; ++i) {
        ret = Udp_PktSend(node.data, node.length, socket, servers[i]);
        // A short or failed send to one server is only logged; the loop goes on to the next
        // server.
        if (ret < node.length) {
            char ip[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &servers[i].sin_addr, ip, sizeof ip);
            WZ_LOGV("send hello server [%s:%d] ret=%d fail\n\n", ip, ntohs(servers[i].sin_port), ret);
        }
    }
    // The result is that of the last server's send, so -1 with no sends only when the arguments
    // fail.
    return ret;
}

int Send_Pkt_HelloExt(int socket, const sockaddr_in6 *servers, int count)
{
    PktNode node;
    if (!servers || count <= 0 || Pkt_Build_Hello(&node) <= 0)
        return -1;
    int ret = -1;
    for (int i = 0; i < count; ++i) {
        ret = Udp_PktSendExt(node.data, node.length, socket, servers[i]);
        WZ_LOGA("send hello server ret=%d \n\n", ret);
    }
    return ret;
}

static int broadcastEmpty(int socket, PktType type)
{
    PktNode node;
    if (Pkt_Build_Empty(&node, type) <= 0)
        return -1;
    // Both search types go to the IPv4 broadcast address on LAN_SEARCH_PORT with an empty body.
    sockaddr_in to = SockAddr_Make(INADDR_BROADCAST, LAN_SEARCH_PORT);
    WZ_LOGV("broadcast lan_seach to %s:%d!!!!\n\n", "255.255.255.255", LAN_SEARCH_PORT);
    return Udp_PktSend(node.data, node.length, socket, to);
}

int Send_Pkt_LanSearch(int socket) { return broadcastEmpty(socket, PktType::LanSearch); }
int Send_Pkt_LanSearchExt(int socket) { return broadcastEmpty(socket, PktType::LanSearchExt); }

// ---- parsers ------------------------------------------------------------

int Pkt_Parse_Empty(const uint8_t *data, size_t len, PktType type)
{
    return expect(data, len, type, 0, 0);
}

int Pkt_Parse_HelloAck(const uint8_t *data, size_t len, sockaddr_in *out)
{
    // A HelloAck body needs only 12 bytes; parseAddrBody fills the missing padding with zeros.
    return parseAddrBody(data, len, PktType::HelloAck, 12, kMaxBody, out);
}

int Pkt_Parse_PunchTo(const uint8_t *data, size_t len, sockaddr_in *out)
{
    return parseAddrBody(data, len, PktType::PunchTo, 16, 16, out);
}

int Pkt_Parse_SDevLgnAnswer(const uint8_t *data, size_t len, sockaddr_in *out)
{
    // The address form of SDevLgn must be exactly 16 bytes; the 20-byte UID form is parsed by
    // Pkt_Parse_Uid.
    return parseAddrBody(data, len, PktType::SDevLgn, 16, 16, out);
}

int Pkt_Parse_RlyTo(const uint8_t *data, size_t len, RlyToBody *out)
{
    return parseBody(data, len, PktType::RlyTo, 32, 32, out, [&](RlyToBody &b) {
        b.clientAddr = AddrRecord_Read(data + 4);
        b.devAddr = AddrRecord_Read(data + 20);
        return 0;
    });
}

int Pkt_Parse_DevLgn(const uint8_t *data, size_t len, DevLgnBody *out)
{
    return parseBody(data, len, PktType::DevLgn, 40, 40, out, [&](DevLgnBody &b) {
        b.uid = UidRecord_Read(data + 4);
        // The datagram offsets are the DevLgn body offsets plus 4: NAT type at 24, version at 26,
        // LAN address at 28.
        b.natType = int16_t(wz::rl16(data + 24));
        b.version = wz::rl16(data + 26);
        b.lanAddr = AddrRecord_Read(data + 28);
        return 0;
    });
}

int Pkt_Parse_ResultAck(const uint8_t *data, size_t len, PktType type, int *code)
{
    // Only the three acknowledgement types that carry a result word are accepted; any other type
    // gives PKT_ERR_TYPE before the datagram is looked at.
    if (type != PktType::DevLgnAck && type != PktType::P2pReqAck && type != PktType::RlyReqAck)
        return PKT_ERR_TYPE;
    // The code is written only after the 4-byte body has passed; on an error *code is left
    // untouched.
    return parseBody(data, len, type, 4, 4, code, [&](int &c) {
        c = ResultWord_ToCode(wz::rb32(data + 4));
        return 0;
    });
}

int Pkt_Parse_P2PReq(const uint8_t *data, size_t len, UidAddrBody *out)
{
    return parseBody(data, len, PktType::P2PReq, 36, 36, out, [&](UidAddrBody &b) {
        b.uid = UidRecord_Read(data + 4);
        b.addr = AddrRecord_Read(data + 24);
        return 0;
    });
}

int Pkt_Parse_LanSearchExtAck(const uint8_t *data, size_t len, LanSearchExtAckBody *out)
{
    return parseBody(data, len, PktType::LanSearchExtAck, 52, 52, out, [&](LanSearchExtAckBody &b) {
        b.uid = UidRecord_Read(data + 4);
        // The name buffer is cleared before the fixed NODE_NAME_SIZE bytes are copied, so any
        // bytes past them are zero.
        std::memset(b.nodeName, 0, sizeof b.nodeName);
        std::memcpy(b.nodeName, data + 24, NODE_NAME_SIZE);
        return 0;
    });
}

int Pkt_Parse_Uid(const uint8_t *data, size_t len, PktType type, UidRecord *out)
{
    // These five types share the bare 20-byte UID body. SDevLgn in its address form fails here on
    // its length.
    if (type != PktType::PunchPkt && type != PktType::P2pRdy && type != PktType::ListReq &&
        type != PktType::RlyRdy && type != PktType::SDevLgn)
        return PKT_ERR_TYPE;
    return parseBody(data, len, type, UID_RECORD_SIZE, UID_RECORD_SIZE, out, [&](UidRecord &u) {
        u = UidRecord_Read(data + 4);
        return 0;
    });
}

int Pkt_Parse_ListReqAck(const uint8_t *data, size_t len, ListReqAckBody *out)
{
    return parseBody(data, len, PktType::ListReqAck, 4, kMaxBody, out, [&](ListReqAckBody &b) {
        // The count is read little-endian, matching Pkt_Build_ListReqAck.
        uint32_t count = wz::rl32(data + 4);
        size_t body = len - PKT_HEADER_SIZE - 4;
        // Compare before multiplying: a hostile count must not wrap.
        if (count > uint32_t(LIST_REQ_ACK_MAX_RELAYS) || body != size_t(count) * ADDR_RECORD_SIZE)
            return int(PKT_ERR_BODY);
        // Only relays[0 .. count - 1] are filled; the other entries keep whatever the caller left
        // in them.
        b.count = count;
        for (uint32_t i = 0; i < count; ++i)
            b.relays[i] = AddrRecord_Read(data + 8 + ADDR_RECORD_SIZE * i);
        return 0;
    });
}

int Pkt_Parse_RlyPortAck(const uint8_t *data, size_t len, RlyPortAckBody *out)
{
    return parseBody(data, len, PktType::RlyPortAck, 8, 8, out, [&](RlyPortAckBody &b) {
        std::memcpy(b.mark, data + 4, RELAY_MARK_SIZE);
        // The port is big-endian at data + 8, just after a mark read from data + 4, mirroring
        // Pkt_Build_RlyPortAck.
        b.port = wz::rb16(data + 8);
        return 0;
    });
}

int Pkt_Parse_RlyReq(const uint8_t *data, size_t len, RlyReqBody *out)
{
    return parseBody(data, len, PktType::RlyReq, 40, 40, out, [&](RlyReqBody &b) {
        b.uid = UidRecord_Read(data + 4);
        b.relayAddr = AddrRecord_Read(data + 24);
        // The mark sits after the UID and the relay address record, at datagram offset 40.
        std::memcpy(b.mark, data + 40, RELAY_MARK_SIZE);
        return 0;
    });
}

int Pkt_Parse_HelloTo(const uint8_t *data, size_t len, HelloToBody *out)
{
    return parseBody(data, len, PktType::HelloTo, 20, 20, out, [&](HelloToBody &b) {
        b.relayAddr = AddrRecord_Read(data + 4);
        std::memcpy(b.mark, data + 20, RELAY_MARK_SIZE);
        return 0;
    });
}

int Pkt_Parse_HelloToAck(const uint8_t *data, size_t len, HelloToAckBody *out)
{
    return parseBody(data, len, PktType::HelloToAck, 28, 28, out, [&](HelloToAckBody &b) {
        std::memcpy(b.mark, data + 4, RELAY_MARK_SIZE);
        b.uid = UidRecord_Read(data + 8);
        // Read little-endian from data + 28, as Pkt_Build_HelloToAck writes it.
        b.senderKind = wz::rl32(data + 28);
        return 0;
    });
}

int Pkt_Parse_Drw(const uint8_t *data, size_t len, DrwBody *out)
{
    return parseBody(data, len, PktType::Drw, 4, 4 + PKT_PAYLOAD_SIZE, out, [&](DrwBody &b) {
        // The first body byte must be DRW_MARKER; a datagram of the right size with any other byte
        // is PKT_ERR_CORRUPT.
        if (data[4] != DRW_MARKER)
            return int(PKT_ERR_CORRUPT);
        b.channel = data[5];
        b.seq = wz::rb16(data + 6);
        // The payload is not copied; it points into the caller's datagram and is valid only while
        // that buffer is. A 108-byte datagram gives payloadLen 100.
        b.payload = data + 8;
        b.payloadLen = len - 8;
        return 0;
    });
}

int Pkt_Parse_DrwAck(const uint8_t *data, size_t len, DrwAckBody *out)
{
    return parseBody(data, len, PktType::DrwAck, 4, kMaxBody, out, [&](DrwAckBody &b) {
        if (data[4] != DRW_MARKER)
            return int(PKT_ERR_CORRUPT);
        uint16_t count = wz::rb16(data + 6);
        // The big-endian count must match the bytes that follow exactly. A count of 3 needs a
        // 14-byte datagram (8 + 3 * 2).
        if (size_t(count) * 2 != len - 8)
            return int(PKT_ERR_BODY);
        b.channel = data[5];
        b.count = count;
        // The sequence numbers are left as raw big-endian pairs in the caller's datagram, count of
        // them, for the caller to read.
        b.seqBytes = data + 8;
        return 0;
    });
}

int Pkt_Parse_SdevRun(const uint8_t *data, size_t len)
{
    // An SdevRun body can be any size up to kMaxBody; only the header and type are checked.
    return expect(data, len, PktType::SdevRun, 0, kMaxBody);
}
