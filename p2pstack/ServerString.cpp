/*
 * Turns printable text into pairs of capital letters through a table shuffled from the
 * deployment's cipher seed, and back. A server string is an encoded host list, a '-', then either
 * an encoded device-ID check table or "$$". Parsing splits it, resolves each host to an IPv4
 * server address and fills the check table. One mutex guards the table, which either codec
 * direction builds on first use. WZ_CheckUid normalises a device ID and, for numbers at or above
 * an entry's threshold, compares its check letters with an MD5-derived code.
 */
#include "p2pstack/ServerString.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/ByteStream.h"
#include "p2pstack/Packets.h"
#include "p2pstack/StackDeployment.h"
#include "p2pstack/StackLog.h"

WZ_STACK_LOG_FILE_SWITCH();

namespace {

// ---- cipher table -------------------------------------------------------

constexpr int kUnits = 26 * 26;
// Each printable character owns every table position congruent to it modulo 95, so characters
// 0x20..0x2A get 8 of the 676 positions and the rest get 7.
constexpr int kPrintable = 95;  // 0x20..0x7E

// Once built is set, unitAt and posOf are inverse permutations of 0..675; clearing built makes the
// next use rebuild them in place.
struct CodeTable {
    bool built = false;
    uint16_t unitAt[kUnits];  // position -> unit (26 * first letter + second)
    uint16_t posOf[kUnits];   // unit -> position
};

std::mutex g_tableMutex;
CodeTable g_table;

// Our own generator and shuffle, so the table is the same on every build and
// platform (std::shuffle's algorithm is not fixed).
void buildLocked()
{
    // The same seed always yields the same table, so text encoded under one seed decodes under it
    // anywhere; zero is replaced because a xorshift state of zero stays zero.
    uint32_t x = StackDeployment_Get().cipherSeed;
    if (x == 0)
        x = 0x9E3779B9;
    for (int p = 0; p < kUnits; ++p)
        g_table.unitAt[p] = uint16_t(p);
    // Fisher–Yates from the top: position i is swapped with a pseudo-random j in 0..i, so each
    // unit stays in the table exactly once.
    for (int i = kUnits - 1; i > 0; --i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        int j = int(x % uint32_t(i + 1));
        std::swap(g_table.unitAt[i], g_table.unitAt[j]);
    }
    for (int p = 0; p < kUnits; ++p)
        g_table.posOf[g_table.unitAt[p]] = uint16_t(p);
    g_table.built = true;
}

// ---- small text helpers -------------------------------------------------

// Tokens between separators, empty ones skipped (as the string's writers expect).
std::vector<std::string> tokens(std::string_view s, char sep)
{
    std::vector<std::string> out;
    size_t i = 0;
    // The <= lets the piece after the last separator be read; "3;;a;" gives "3" and "a", and an
    // empty text gives no tokens.
    while (i <= s.size()) {
        size_t j = s.find(sep, i);
        if (j == std::string_view::npos)
            j = s.size();
        if (j > i)
            out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Fields between separators, empty ones kept.
std::vector<std::string> fields(std::string_view s, char sep)
{
    std::vector<std::string> out;
    size_t i = 0;
    // A text without separators, even an empty one, still yields one field, so f[0] always exists;
    // "a::b" gives "a", "" and "b".
    for (;;) {
        size_t j = s.find(sep, i);
        if (j == std::string_view::npos) {
            out.emplace_back(s.substr(i));
            return out;
        }
        out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
}

// Leading decimal value as atoi reads it, clamped to int.
int toInt(const std::string &s)
{
    errno = 0;
    // Text without leading digits reads as 0.
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '-' || c == '_'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

// ---- cipher -------------------------------------------------------------

void WZ_CodeTableInit()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (!g_table.built)
        buildLocked();
}

void WZ_CodeTableFree()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    // Only the flag is cleared; the next codec call rebuilds the same table from the seed.
    g_table.built = false;
}

std::optional<std::string> WZ_DecStr(std::string_view enc)
{
    std::string out;
    out.reserve(enc.size() / 2);
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (!g_table.built)
        buildLocked();
    // Letters are taken in pairs; a trailing odd letter is ignored.
    for (size_t i = 0; i + 1 < enc.size(); i += 2) {
        char a = enc[i], b = enc[i + 1];
        if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') {
            WZ_LOGV("decode error!!!\n\n");
            return std::nullopt;
        }
        // The unit's position modulo 95 gives the character: position 508 gives 508 % 95 = 33,
        // which is 0x41 'A'.
        int pos = g_table.posOf[(a - 'A') * 26 + (b - 'A')];
        out.push_back(char(0x20 + pos % kPrintable));
    }
    return out;
}

std::optional<std::string> WZ_EncStr(std::string_view plain)
{
    std::string out;
    out.reserve(plain.size() * 2);
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (!g_table.built)
        buildLocked();
    for (size_t i = 0; i < plain.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(plain[i]);
        if (c < 0x20 || c > 0x7E)
            return std::nullopt;
        int r = c - 0x20;
        // Positions r, r + 95, ... below 676 all decode to this character; 'A' (r = 33) has 642 /
        // 95 + 1 = 7 choices.
        int choices = (kUnits - 1 - r) / kPrintable + 1;
        // Vary the unit with the position so repeated characters do not repeat units.
        int k = int((i * 3 + size_t(r)) % size_t(choices));
        int unit = g_table.unitAt[r + kPrintable * k];
        // The first letter carries unit / 26 and the second unit % 26, the split WZ_DecStr
        // reverses.
        out.push_back(char('A' + unit / 26));
        out.push_back(char('A' + unit % 26));
    }
    return out;
}

// ---- parsing ------------------------------------------------------------

int WZ_GetServer(std::string_view part1, sockaddr_in servers[SERVER_MAX], const WZ_Resolver &resolve)
{
    if (!servers)
        return -1;
    // Slots for hosts that are absent or fail to resolve stay all zero.
    std::memset(servers, 0, sizeof(sockaddr_in) * SERVER_MAX);
    std::optional<std::string> text = WZ_DecStr(part1);
    if (!text)
        return -1;
    std::vector<std::string> tok = tokens(*text, ';');
    if (tok.empty())
        return -1;
    // The first token is the declared host count, returned even when fewer hosts resolve.
    int n = toInt(tok[0]);
    WZ_LOGV("nmb=%d\n", n);
    if (n == 0)
        return -5;
    if (n < 0)
        return n;
    // At most SERVER_MAX hosts are read, and token i fills servers[i - 1].
    for (size_t i = 1; i < tok.size() && i <= size_t(SERVER_MAX); ++i) {
        WZ_LOGV("%s\n\n", tok[i].c_str());
        std::vector<sockaddr_storage> answers;
        const sockaddr_in *v4 = nullptr;
        // Only a resolver result of 0 counts; the first IPv4 answer is used with the port set to
        // P2P_SERVER_PORT.
        if (resolve && resolve(tok[i].c_str(), &answers) == 0)
            for (const sockaddr_storage &a : answers)
                if (a.ss_family == AF_INET) {
                    v4 = reinterpret_cast<const sockaddr_in *>(&a);
                    break;
                }
        if (!v4) {
            std::printf("get dname timeout or failed!!\n");
            std::fflush(stdout);
            continue;  // the entry stays all zero and never answers
        }
        sockaddr_in &s = servers[i - 1];
        s.sin_family = AF_INET;
        s.sin_port = htons(P2P_SERVER_PORT);
        s.sin_addr = v4->sin_addr;
    }
    return n;
}

int WZ_GetUidCheckTable(std::string_view part2, UidCheckTable *table)
{
    if (!table)
        return -1;
    *table = UidCheckTable{};
    std::optional<std::string> text = WZ_DecStr(part2);
    if (!text)
        return -1;
    std::vector<std::string> tok = tokens(*text, ';');
    if (tok.empty() || tok[0].size() > 8)
        return -1;
    // At most sizeof key - 1 bytes are copied, so the zero left by the reset above ends the key.
    std::memcpy(table->key, tok[0].data(), std::min<size_t>(tok[0].size(), sizeof table->key - 1));
    // The second token must be present and not -1; its value is not stored.
    if (tok.size() < 2 || toInt(tok[1]) == -1)
        return -1;
    int count = 0;
    // Entries start at the third token, and count keeps rising past UID_CHECK_MAX_ENTRIES so the
    // result exposes an overlong table.
    for (size_t i = 2; i < tok.size(); ++i, ++count) {
        if (count >= UID_CHECK_MAX_ENTRIES)
            continue;  // counted, not stored: the caller refuses such a table
        std::vector<std::string> f = fields(tok[i], ':');
        UidCheckEntry &e = table->entries[count];
        // A prefix filling the field has no terminator; readers bound it with strnlen.
        std::memcpy(e.prefix, f[0].data(), std::min<size_t>(f[0].size(), sizeof e.prefix));
        // Missing fields read as 0: "ABC:500" gives limit 500 and threshold 0.
        e.limit = f.size() > 1 ? toInt(f[1]) : 0;
        e.threshold = f.size() > 2 ? toInt(f[2]) : 0;
    }
    return count;
}

int WZ_ParseServerString(const char *serverString, sockaddr_in servers[SERVER_MAX], UidCheckTable *table,
                         const WZ_Resolver &resolve)
{
    if (!servers || !serverString)
        return -5;
    std::string work(serverString, strnlen(serverString, SERVER_STRING_MAX));
    // Encoded parts hold only capitals, so '-' can only separate the host list from the check
    // table.
    std::vector<std::string> parts = tokens(work, '-');
    if (parts.empty())
        return -5;
    int n = WZ_GetServer(parts[0], servers, resolve);
    if (n < 1 || n > SERVER_MAX)
        return -7;
    UidCheckTable parsed;
    if (parts.size() > 1 && parts[1].find("$$") == std::string::npos) {
        int r = WZ_GetUidCheckTable(parts[1], &parsed);
        // A table with no entries, or more than UID_CHECK_MAX_ENTRIES, is refused with -5.
        if (r < 1 || r > UID_CHECK_MAX_ENTRIES)
            return -5;
        parsed.count = r;
    }
    // The caller's table is written only after both parts pass, so a failed table parse leaves it
    // as it was.
    if (table)
        *table = parsed;
    return n;
}

// ---- device-ID check ----------------------------------------------------

std::string WZ_UidCheckCode(std::string_view key, std::string_view entryPrefix, uint32_t number)
{
    StackDeployment d = StackDeployment_Get();
    // The hashed message is the key, the deployment marker, number plus uidNumberOffset in
    // decimal, then the entry prefix.
    std::string msg(key);
    msg += d.uidCheckMarker;
    msg += std::to_string(int64_t(number) + d.uidNumberOffset);
    msg += entryPrefix;
    uint8_t digest[16];
    WZ_Md5(msg.data(), msg.size(), digest);
    std::string code;
    // Each of the first uidCodeLength digest bytes, at most 16, becomes a letter modulo 26: byte
    // 53 gives 'B'.
    for (int i = 0; i < d.uidCodeLength && i < 16; ++i)
        code.push_back(char('A' + digest[i] % 26));
    return code;
}

int WZ_CheckUid(const char *uid, char *out, size_t outSize, const UidCheckTable &table)
{
    if (!uid)
        return -8;
    std::string_view s(uid, strnlen(uid, 25));
    if (s.size() > 24)
        return -8;
    size_t i = 0;
    std::string prefix;
    while (i < s.size() && isLetter(s[i]))
        prefix.push_back(upper(s[i++]));
    if (prefix.empty() || prefix.size() > 8)
        return -8;
    const UidCheckEntry *entry = nullptr;
    // The first entry whose prefix contains the ID's letters matches: ID prefix "BC" matches an
    // entry "ABC".
    for (int k = 0; k < std::min<int>(table.count, UID_CHECK_MAX_ENTRIES); ++k) {
        std::string_view ep(table.entries[k].prefix, strnlen(table.entries[k].prefix, 8));
        if (ep.find(prefix) != std::string_view::npos) {
            entry = &table.entries[k];
            break;
        }
    }
    if (!entry)
        return -8;
    while (i < s.size() && isSeparator(s[i]))
        ++i;
    int64_t number = 0;
    size_t digits = 0;
    // At most six digits are read, so %06d below prints exactly six; a seventh digit leaves the
    // check letters empty and gives -4.
    while (i < s.size() && isDigit(s[i]) && digits < 6) {
        number = number * 10 + (s[i++] - '0');
        ++digits;
    }
    if (digits == 0 || number > entry->limit)
        return -4;
    while (i < s.size() && isSeparator(s[i]))
        ++i;
    std::string check;
    while (i < s.size() && isLetter(s[i]) && check.size() < 8)
        check.push_back(upper(s[i++]));
    if (check.empty())
        return -4;

    // 99 means the ID was accepted by form alone because its number is below the threshold; 0
    // means its check letters were verified.
    int result = 99;
    if (number >= entry->threshold) {
        std::string_view ep(entry->prefix, strnlen(entry->prefix, 8));
        std::string_view key(table.key, strnlen(table.key, sizeof table.key));
        std::string code = WZ_UidCheckCode(key, ep, uint32_t(number));
        // The given letters need only appear somewhere in the computed code.
        if (code.find(check) == std::string::npos)
            return -4;
        result = 0;
    }
    // out is tested after the ID is judged, so a null out gives -8 even for a valid ID.
    if (!out)
        return -8;
    // "abc_42-xyz" is written as "ABC-000042-XYZ", which needs an outSize of at least 15.
    int n = std::snprintf(out, outSize, "%s-%06d-%s", prefix.c_str(), int(number), check.c_str());
    if (n < 0 || size_t(n) >= outSize) {
        if (outSize)
            out[0] = 0;
        return -8;  // a cut text would name another device
    }
    return result;
}

// ---- MD5 (RFC 1321) -----------------------------------------------------

void WZ_Md5(const void *data, size_t len, uint8_t digest[16])
{
    static const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    // The 64 additive constants are computed once, on first call, from the sine of 1..64 scaled by
    // 2^32.
    static const auto kSine = [] {
        std::array<uint32_t, 64> k{};
        for (int i = 0; i < 64; ++i)
            k[size_t(i)] = uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        return k;
    }();
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // Folds one 64-byte chunk into h over four rounds of 16 steps, each round with its own mixing
    // function and message-word order g.
    auto block = [&](const uint8_t *p) {
        uint32_t m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = wz::rl32(p + 4 * i);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            f += a + kSine[size_t(i)] + m[g];
            a = d;
            d = c;
            c = b;
            b += (f << kShift[i]) | (f >> (32 - kShift[i]));
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    };
    const uint8_t *p = static_cast<const uint8_t *>(data);
    size_t full = len / 64;
    for (size_t i = 0; i < full; ++i)
        block(p + 64 * i);
    // Padding is 0x80, zeros and the bit length in the last 8 bytes; 128 bytes are used when fewer
    // than 9 remain. With 60 bytes, 0x80 goes at 60 and 480 at bytes 120..127.
    uint8_t tail[128] = {};
    size_t rest = len % 64;
    if (rest)
        std::memcpy(tail, p + 64 * full, rest);
    tail[rest] = 0x80;
    size_t tailLen = rest < 56 ? 64 : 128;
    wz::wl64(tail + tailLen - 8, uint64_t(len) * 8);
    block(tail);
    if (tailLen == 128)
        block(tail + 64);
    for (int i = 0; i < 4; ++i)
        wz::wl32(digest + 4 * i, h[i]);
}

// ---- building -----------------------------------------------------------

std::optional<std::string> WZ_MakeServerString(const std::vector<std::string> &hosts, int count,
                                               std::string_view checkTable)
{
    // A negative count writes the number of hosts given; any other count is written as is.
    std::string list = std::to_string(count < 0 ? int(hosts.size()) : count);
    for (const std::string &h : hosts)
        list += ";" + h;
    std::optional<std::string> part1 = WZ_EncStr(list);
    if (!part1)
        return std::nullopt;
    std::string result = *part1 + "-";
    // The parser treats a second part holding "$$" as no check table.
    if (checkTable.empty()) {
        result += "$$";
    } else {
        std::optional<std::string> part2 = WZ_EncStr(checkTable);
        if (!part2)
            return std::nullopt;
        result += *part2;
    }
    // The parser reads only SERVER_STRING_MAX characters, so a longer string is refused here.
    if (result.size() > size_t(SERVER_STRING_MAX))
        return std::nullopt;
    return result;
}

std::string WZ_BuiltinServerString()
{
    // The deployment values were checked when set, so the cipher carries them.
    return WZ_MakeServerString(StackDeployment_Get().builtinServers).value_or(std::string());
}
