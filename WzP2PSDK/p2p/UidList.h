#pragma once
// The UID list a UID-list server hands out, and its download over TCP.
//
// A list is lines of
//   tag ":" prefix ":ser:" server ":ip:" push ":sdk:" d ":ip2:" push2 ":pwd:" d ":end"
// each followed by "\n" and one more byte. The exchange: request 0x30 0x00,
// big-endian length, text; reply 0x30 0x01, big-endian length, list text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int UIDLIST_MAX_RECORDS = 57;
constexpr int UIDLIST_MAX_LINES = 65;
constexpr int UIDLIST_MAX_LINE = 1024;
constexpr int UIDLIST_MAX_TEXT = 20480;
constexpr int UIDLIST_TIMEOUT_MS = 5000;  // what the camera session passes

struct UidListRecord {
    int32_t index = 0;      // records before this one
    int32_t transport = 0;  // "sdkv"
    std::string serverString;
    std::string prefix;
    std::string push;
    std::string push2;
    int32_t loginKind = 0;  // "pwd"
};

// Parses a list. The records (possibly none), or nullopt when a line misses a
// marker, has a field out of its length range, or is longer than 1024 bytes:
// then nothing of the list counts. Reading stops at the first remainder
// shorter than 11 bytes or without "\n", after 65 lines, and once 57 records
// are held (the rest is ignored).
std::optional<std::vector<UidListRecord>> parReadData(std::string_view text);

// Builds one list line (with its "\n" and the extra byte, a NUL).
std::string UidList_FormatLine(const UidListRecord &r, std::string_view tag = "uid");

// Downloads the list. The reply text, or nullopt. One download at a time in
// the process: a call while one runs gives nullopt at once and leaves *status
// alone. Otherwise *status becomes 1, or -1 when no server could be reached.
// The reply text is at most 20480 bytes; a longer announcement is refused.
std::optional<std::string> WZGet_UidList(const char *request, int length, int *replyLength, int *status,
                                         int timeoutMs);
