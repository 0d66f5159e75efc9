#pragma once
// The ServerString: the enciphered text that tells the stack where its P2P
// servers are and, optionally, which device IDs it may verify locally.
//
//   ServerString = ENC("N;host;host;...") [ "-" ( text with "$$" | ENC(check table) ) ]
//   check table  = "KEY;V;PREFIX:LIMIT:THRESHOLD;..."
//
// ENC writes every character as two capital letters (the cipher of
// StackDeployment). Parsing fills up to 6 server addresses (UDP 32100) and
// the UidCheckTable; WZ_CheckUid then verifies a device ID against it.
#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "p2pstack/Sockets.h"

constexpr int SERVER_MAX = 6;
constexpr int SERVER_STRING_MAX = 1023;
constexpr int UID_CHECK_MAX_ENTRIES = 32;

struct UidCheckEntry {
    char prefix[8] = {};  // UID prefixes this entry serves; 8 letters fill it without terminator
    int32_t limit = 0;      // largest UID number accepted
    int32_t threshold = 0;  // numbers below it pass without the code test
};

struct UidCheckTable {
    char key[8] = {};  // NUL-terminated, at most 7 characters kept
    int32_t count = 0; // 0: no check
    UidCheckEntry entries[UID_CHECK_MAX_ENTRIES];
};

// Builds the decoder table once (later calls do nothing).
void WZ_CodeTableInit();
// Forgets the table; the next WZ_CodeTableInit (or decode) builds it again.
void WZ_CodeTableFree();

// Decodes an enciphered text (two letters per character; an odd last letter
// is ignored). nullopt when a unit is not in the table.
std::optional<std::string> WZ_DecStr(std::string_view enc);
// The inverse of WZ_DecStr for printable ASCII (0x20..0x7E); nullopt for any
// other character. Deterministic: the same text always gives the same units.
std::optional<std::string> WZ_EncStr(std::string_view plain);

// Resolves part one into servers (SERVER_MAX entries, cleared first; a host
// that does not resolve stays all zero). Returns N from the text, -1 when it
// cannot be decoded or holds no count, -5 for N = 0, a negative N unchanged.
int WZ_GetServer(std::string_view part1, sockaddr_in servers[SERVER_MAX],
                 const WZ_Resolver &resolve = WZ_SystemResolve);
// Reads part two into table (cleared first). Returns the number of entries
// read (at most 32 are stored, more are counted), or -1.
int WZ_GetUidCheckTable(std::string_view part2, UidCheckTable *table);
// Parses a whole ServerString. Returns the server count 1..6, -5 (no string,
// no first part, or a bad check table) or -7 (a count outside 1..6).
int WZ_ParseServerString(const char *serverString, sockaddr_in servers[SERVER_MAX], UidCheckTable *table,
                         const WZ_Resolver &resolve = WZ_SystemResolve);

// Verifies a device ID (at most 24 characters) against the table. 0 or 99
// (below the entry's threshold): passes, and out holds "%s-%06d-%s" in upper
// case; -4: number above the limit, missing, or check letters that are not
// genuine; -8: malformed, no entry for its prefix, or out too small (25 bytes
// always suffice).
int WZ_CheckUid(const char *uid, char *out, size_t outSize, const UidCheckTable &table);

// The check code a genuine UID's check letters are taken from, for a table
// key, an entry's prefix text and the UID number (deployment derivation).
std::string WZ_UidCheckCode(std::string_view key, std::string_view entryPrefix, uint32_t number);

// MD5 (RFC 1321) of data into 16 bytes.
void WZ_Md5(const void *data, size_t len, uint8_t digest[16]);

// Builds a ServerString: ENC("count;host;...") and then "-" with ENC(table)
// or, for an empty table text, "-$$". count < 0 means hosts.size(). nullopt
// for text the cipher cannot carry or a result above 1023 characters.
std::optional<std::string> WZ_MakeServerString(const std::vector<std::string> &hosts, int count = -1,
                                               std::string_view checkTable = {});
// The ServerString of the deployment's built-in servers, without a check
// table (loopback unless a deployment replaced them).
std::string WZ_BuiltinServerString();
