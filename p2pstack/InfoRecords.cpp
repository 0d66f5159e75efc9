/*
 * Serialises NetInfo and SessionInfo into fixed byte layouts and reads them back, field by field.
 * Each write goes through a ByteWriter and each read through a ByteReader, both bounded to the
 * record size. Text fields are cut and zero-padded to fixed widths, and IPv4 addresses use a
 * 16-byte record. Each writer and its reader follow the same field order, so changing one requires
 * the same change in the other and in the size constants.
 */
#include "p2pstack/InfoRecords.h"

#include "base/ByteStream.h"

#include <cstring>
#include <string>

namespace {

// A fixed text field: the stored text, cut to the field, zero-padded.
template <size_t N>
void putText(wz::ByteWriter &w, const char (&field)[N], size_t width)
{
    // strnlen stops at N, so an unterminated array is never read past its end.
    w.text(std::string_view(field, strnlen(field, N)), width);
}

template <size_t N>
void getText(wz::ByteReader &r, char (&field)[N], size_t width)
{
    std::string s = r.text(width);
    std::memset(field, 0, N);
    // At most N - 1 bytes are copied, so the last byte stays zero; UID[25] with width 24 keeps all
    // 24 characters.
    std::memcpy(field, s.data(), s.size() < N - 1 ? s.size() : N - 1);
}

// The 16-byte IPv4 socket address record (length, family, port and address
// in network order, 8 zero bytes); an unset address stays all zero.
void putAddr(wz::ByteWriter &w, const sockaddr_in &a)
{
    // A non-IPv4 address becomes 16 zero bytes, which getAddr reads back as a zeroed address
    // because family 0 is not AF_INET.
    if (a.sin_family != AF_INET) {
        w.zeros(SOCKADDR_IN_RECORD_SIZE);
        return;
    }
    w.u8(SOCKADDR_IN_RECORD_SIZE);
    w.u8(AF_INET);
    // The value is converted to host order and the writer emits it big-endian, so the record holds
    // network order.
    w.wb16(ntohs(a.sin_port));
    w.wb32(ntohl(a.sin_addr.s_addr));
    w.zeros(8);
}

void getAddr(wz::ByteReader &r, sockaddr_in *a)
{
    *a = sockaddr_in{};
    // The length byte is read and ignored.
    r.u8();
    uint8_t family = r.u8();
    uint16_t port = r.rb16();
    uint32_t addr = r.rb32();
    r.skip(8);
    if (family == AF_INET) {
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(addr);
    }
}

}  // namespace

int NetInfo_Write(const NetInfo &info, uint8_t *out, size_t size)
{
    if (!out || size < size_t(NETINFO_SIZE))
        return -1;
    // The writer is bounded to 36 bytes even when size is larger, so bytes after the record are
    // untouched. ok() is false if any write did not fit.
    wz::ByteWriter w(out, NETINFO_SIZE);
    w.u8(info.bFlagInternet);
    w.u8(info.bFlagHostResolved);
    w.u8(info.bFlagServerHello);
    w.u8(uint8_t(info.NAT_Type));
    putText(w, info.MyLanIP, 16);
    putText(w, info.MyWanIP, 16);
    return w.ok() ? NETINFO_SIZE : -1;
}

int NetInfo_Read(NetInfo *info, const uint8_t *data, size_t size)
{
    if (!info || !data || size < size_t(NETINFO_SIZE))
        return -1;
    wz::ByteReader r(data, NETINFO_SIZE);
    info->bFlagInternet = r.u8();
    info->bFlagHostResolved = r.u8();
    info->bFlagServerHello = r.u8();
    info->NAT_Type = r.s8();
    // Dotted IPv4 text needs at most 15 characters; the 16th byte is the zero.
    getText(r, info->MyLanIP, 16);
    getText(r, info->MyWanIP, 16);
    return r.ok() ? NETINFO_SIZE : -1;
}

int SessionInfo_Write(const SessionInfo &info, uint8_t *out, size_t size)
{
    if (!out || size < size_t(SESSIONINFO_SIZE))
        return -1;
    wz::ByteWriter w(out, SESSIONINFO_SIZE);
    // Socket and ConnectTime are little-endian, unlike the addresses. The field widths sum to 4 +
    // 3×16 + 4 + 24 + 1 + 1 + 2 = 84.
    w.wl32(uint32_t(info.Socket));
    putAddr(w, info.RemoteAddr);
    putAddr(w, info.MyLanAddr);
    putAddr(w, info.MyWanAddr);
    w.wl32(info.ConnectTime);
    putText(w, info.UID, 24);
    w.u8(info.bCorD);
    w.u8(info.bMode);
    w.zeros(2);
    return w.ok() ? SESSIONINFO_SIZE : -1;
}

int SessionInfo_Read(SessionInfo *info, const uint8_t *data, size_t size)
{
    if (!info || !data || size < size_t(SESSIONINFO_SIZE))
        return -1;
    wz::ByteReader r(data, SESSIONINFO_SIZE);
    info->Socket = r.sl32();
    getAddr(r, &info->RemoteAddr);
    getAddr(r, &info->MyLanAddr);
    getAddr(r, &info->MyWanAddr);
    info->ConnectTime = r.rl32();
    getText(r, info->UID, 24);
    info->bCorD = r.u8();
    info->bMode = r.u8();
    r.skip(2);
    return r.ok() ? SESSIONINFO_SIZE : -1;
}
