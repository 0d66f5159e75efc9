/*
 * Parses, formats and downloads the UID list described in UidList.h. parReadData walks the text
 * line by line and hands each line to parseLine, which pulls out the six fields with field and
 * digit; one bad line rejects the whole list. UidList_FormatLine writes a record back in the same
 * form, including the trailing byte that parReadData skips, so a formatted line parses again.
 * WZGet_UidList tries each configured server over TCP, sends one framed request and returns the
 * framed reply text, while a process-wide flag keeps downloads from overlapping.
 */
#include "WzP2PSDK/p2p/UidList.h"

#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/WzTcpHelpers.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "base/ByteStream.h"

#include <unistd.h>

#include <atomic>

namespace {

// The text between `from` and the first occurrence of `to` after it.
bool field(std::string_view line, std::string_view marker, std::string_view endMarker, size_t minLen,
           size_t maxLen, std::string *out)
{
    // Both markers are searched from the start of line, and the field runs from the end of marker
    // to the start of endMarker. For example, in ":ABCD:ser:..." the marker ":" is at 0, so a
    // becomes 1; ":ser:" is at 5, which gives a length of 4 and the field "ABCD".
    size_t a = line.find(marker);
    size_t b = line.find(endMarker);
    if (a == std::string_view::npos || b == std::string_view::npos)
        return false;
    a += marker.size();
    // b < a catches an end marker that sits before or inside the start marker; a length outside
    // [minLen, maxLen] also refuses the field.
    if (b < a || b - a < minLen || b - a > maxLen)
        return false;
    out->assign(line.substr(a, b - a));
    return true;
}

// The single character after the marker, read as a decimal digit.
bool digit(std::string_view line, std::string_view marker, int32_t *out)
{
    size_t a = line.find(marker);
    if (a == std::string_view::npos || a + marker.size() >= line.size())
        return false;
    char c = line[a + marker.size()];
    *out = (c >= '0' && c <= '9') ? c - '0' : 0;
    return true;
}

bool parseLine(std::string_view line, UidListRecord *r)
{
    // The prefix is read from the first colon on, so the tag before it is skipped whatever it is.
    // A line with no ":end" anywhere is refused.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.find(":end") == std::string_view::npos)
        return false;
    // && stops at the first failing field and leaves r partly filled; the caller then discards the
    // whole list.
    return field(line.substr(colon), ":", ":ser:", 4, 8, &r->prefix) &&
           field(line, ":ser:", ":ip:", 16, 128, &r->serverString) &&
           field(line, ":ip:", ":sdk:", 8, 32, &r->push) && digit(line, ":sdk:", &r->transport) &&
           field(line, ":ip2:", ":pwd:", 8, 32, &r->push2) && digit(line, ":pwd:", &r->loginKind);
}

// Set while a download runs, so that a concurrent WZGet_UidList returns at once.
std::atomic_flag g_downloading = ATOMIC_FLAG_INIT;

}  // namespace

std::optional<std::vector<UidListRecord>> parReadData(std::string_view text)
{
    std::vector<UidListRecord> records;
    int lines = 0;
    // The 11-byte floor ends reading at a short tail without failing the list.
    while (text.size() >= 11 && lines < UIDLIST_MAX_LINES && records.size() < size_t(UIDLIST_MAX_RECORDS)) {
        size_t nl = text.find('\n');
        // A final line with no "\n" is dropped, not refused.
        if (nl == std::string_view::npos)
            break;
        if (nl > size_t(UIDLIST_MAX_LINE))
            return std::nullopt;
        UidListRecord r;
        // The index is the number of records already accepted, so the first record gets 0.
        r.index = int32_t(records.size());
        if (!parseLine(text.substr(0, nl), &r))
            return std::nullopt;
        records.push_back(std::move(r));
        ++lines;
        // Each line is followed by "\n" and one more byte.
        text.remove_prefix(nl + 2 <= text.size() ? nl + 2 : text.size());
    }
    return records;
}

std::string UidList_FormatLine(const UidListRecord &r, std::string_view tag)
{
    std::string s(tag);
    s += ":" + r.prefix + ":ser:" + r.serverString + ":ip:" + r.push + ":sdk:" + std::to_string(r.transport) +
         ":ip2:" + r.push2 + ":pwd:" + std::to_string(r.loginKind) + ":end\n";
    // The extra NUL matches the second byte that parReadData skips after each "\n".
    s.push_back('\0');
    return s;
}

std::optional<std::string> WZGet_UidList(const char *request, int length, int *replyLength, int *status,
                                         int timeoutMs)
{
    // test_and_set returns the old value. True means another call holds the flag, and this call
    // returns before touching *status.
    if (g_downloading.test_and_set())
        return std::nullopt;
    // The guard clears the flag on every return path below, including the early ones.
    struct Release {
        ~Release() { g_downloading.clear(); }
    } release;
    if (status)
        *status = 1;
    if (!request || length <= 0 || length > UIDLIST_MAX_TEXT)
        return std::nullopt;

    int fd = -1;
    // Servers are tried in directory order; the first that connects within timeoutMs is used.
    for (const UidListServer &server : DirectoryDeployment_Get().uidListServers) {
        if (Wz_Push_Connect(server.host.c_str(), server.port, timeoutMs, &fd) == 0)
            break;
        fd = -1;
    }
    if (fd < 0) {
        WZ_LOG(Wz_LogE, "no UID-list server answers", 1, 1);
        if (status)
            *status = -1;
        return std::nullopt;
    }

    std::optional<std::string> result;
    // Four header bytes carry the length as a big-endian 16-bit value, which holds any length up
    // to UIDLIST_MAX_TEXT.
    std::vector<uint8_t> req(size_t(length) + 4);
    wz::ByteWriter w(req.data(), req.size());
    w.u8(0x30);
    w.u8(0x00);
    w.wb16(uint16_t(length));
    w.write(request, size_t(length));
    uint8_t head[4];
    // The send and each read get three times timeoutMs.
    if (WZ_Push_Socket_Send(fd, req.data(), int(req.size()), 3 * timeoutMs) != 0) {
        WZ_LOG(Wz_LogE, "UID-list request not sent", 1, 1);
    } else if (WZ_Push_Socket_Read(fd, head, 4, 3 * timeoutMs) != 4 || head[0] != 0x30 || head[1] != 0x01) {
        WZ_LOG(Wz_LogE, "UID-list reply head refused", 1, 1);
    } else {
        // The 16-bit length can announce up to 65535 bytes; anything above 20480 is logged and
        // gives nullopt.
        int m = wz::rb16(head + 2);
        std::string text(size_t(m), '\0');
        if (m > UIDLIST_MAX_TEXT)
            WZ_LOG(Wz_LogE1, "UID-list reply too long", m, 0, 1, 1);
        else if (m > 0 && WZ_Push_Socket_Read(fd, text.data(), m, 3 * timeoutMs) != m)
            WZ_LOG(Wz_LogE1, "UID-list reply short", m, 0, 1, 1);
        else {
            if (replyLength)
                *replyLength = m;
            result = std::move(text);
        }
    }
    // The socket is closed on every path after a successful connect, failures included.
    close(fd);
    return result;
}
