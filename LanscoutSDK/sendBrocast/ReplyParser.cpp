// Reading the cameras' search replies: one "key" value at a time, bounded to
// its field, and the acceptance of a whole reply.
#include "LanscoutSDK/sendBrocast/Diagnostics.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"

#include <cstring>

namespace lanscout {
namespace {

// Distinct from -1 (key missing or bad arguments), so optional keys can tell a missing value from
// a bad one.
constexpr int kRefused = -2;
// Longer number texts are refused before they are read.
constexpr size_t kMaxNumberText = 31;

// atoi's reading (blanks, a sign, digits up to the first other character, no
// digits give 0), refusing what an int32_t cannot hold.
bool readInteger(const char *value, size_t length, int32_t *out)
{
    size_t i = 0;
    // The blanks skipped are space and tab through carriage return: " -12x" reads as -12.
    while (i < length && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    int64_t v = 0;
    for (; i < length && value[i] >= '0' && value[i] <= '9'; ++i) {
        v = v * 10 + (value[i] - '0');
        // Checked on every digit, so no digit run can overflow v; one past INT32_MAX is allowed so
        // that its negation, INT32_MIN, can be read.
        if (v > int64_t(INT32_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    *out = int32_t(v);
    return true;
}

// kind 1 copies text with its terminator and kind 0 stores an int32_t; any other kind writes
// nothing but still returns 0 when the key is found.
int parseValue(const char *text, int length, const char *key, int kind, void *destination, size_t size,
               bool verbose)
{
    if (!text || length <= 0 || !key || !destination || kind < 0)
        return -1;
    const char *value = nullptr;
    size_t n = 0;
    if (Vns_FindValue(text, key, &value, &n) != 0)
        return -1;
    if (n > 0 && value[0] == '"') {
        // Both quotes or none: a value that opens a quote and never closes
        // it has no sound reading.
        if (n < 2 || value[n - 1] != '"') {
            if (verbose)
                LS_PRINT("refused an unclosed quote after %s", key);
            return kRefused;
        }
        ++value;
        // The value keeps only what lies between the quotes: "\"ab\"" gives two bytes.
        n -= 2;
    }
    if (kind == 1) {
        // There must be room for the terminator as well: size 16 takes at most 15 bytes.
        if (size == 0 || n >= size) {
            if (verbose)
                LS_PRINT("refused a value of %zu bytes after %s (room for %zu)", n, key, size ? size - 1 : 0);
            return kRefused;
        }
        std::memcpy(destination, value, n);
        static_cast<char *>(destination)[n] = '\0';
    } else if (kind == 0) {
        int32_t v = 0;
        // The destination must hold an int32_t.
        if (size < sizeof v || n > kMaxNumberText || !readInteger(value, n, &v)) {
            if (verbose)
                LS_PRINT("refused the number after %s", key);
            return kRefused;
        }
        std::memcpy(destination, &v, sizeof v);
    }
    return 0;
}

bool isPort(int32_t v) { return v >= 0 && v <= 65535; }

}  // namespace

int ParseData_callback(const char *text, int length, const char *key, int kind, void *destination, size_t size)
{
    return parseValue(text, length, key, kind, destination, size, true);
}

int ParseData_quiet(const char *text, int length, const char *key, int kind, void *destination, size_t size)
{
    return parseValue(text, length, key, kind, destination, size, false);
}

int Search_AcceptReply(const char *text, int length, const char *clientId, int mode, search_info *out)
{
    if (!text || length <= 0 || !clientId || !out)
        return -1;
    // Either a search line or an OK status line must appear somewhere in the text.
    if (!std::strstr(text, "SEARCH * VNS/1.0") && !std::strstr(text, "VNS/1.0 200 OK"))
        return -1;
    char id[VNS_CLIENT_ID_LEN + 1];
    // The buffer is sized so that a Client-ID longer than VNS_CLIENT_ID_LEN is refused rather than
    // cut short.
    if (ParseData_quiet(text, length, "Client-ID:", 1, id, sizeof id) != 0 || std::strcmp(id, clientId) != 0)
        return -1;
    int32_t platform = 0;
    if (ParseData_quiet(text, length, "Platform-Type=", 0, &platform, sizeof platform) != 0)
        return -1;
    // Camera mode keeps platforms 7 and 8 and NVR mode keeps 9; any other mode keeps every
    // platform.
    if ((mode == SEARCH_MODE_CAMERAS && platform != 7 && platform != 8) ||
        (mode == SEARCH_MODE_NVR && platform != 9))
        return -1;

    // out is cleared only after the reply passes the filters, and a missing optional value stays
    // zero or empty.
    std::memset(out, 0, sizeof *out);
    const auto required = [&](const char *key, char *field, size_t size) {
        return ParseData_callback(text, length, key, 1, field, size) == 0 && field[0] != '\0';
    };
    // A required key must be present and non-empty, and Http-Port must be present and fit a port.
    if (!required("UID=", out->uid, sizeof out->uid) || !required("Device-ID=", out->deviceId, sizeof out->deviceId) ||
        !required("MAC=", out->mac, sizeof out->mac) || !required("IP=", out->ip, sizeof out->ip) ||
        ParseData_callback(text, length, "Http-Port=", 0, &out->httpPort, sizeof out->httpPort) != 0 ||
        !isPort(out->httpPort))
        return -1;
    // Optional keys may be missing; a value that is there must be sound.
    const auto optional = [&](const char *key, int kind, void *field, size_t size) {
        // A missing key gives -1 and passes; only a refused value fails.
        return ParseData_callback(text, length, key, kind, field, size) != kRefused;
    };
    if (!optional("Device-Name=", 1, out->name, sizeof out->name) ||
        !required("Software-Version=", out->version, sizeof out->version))
        return -1;
    const bool sound = optional("MASK=", 1, out->mask, sizeof out->mask) &&
                       optional("Gateway=", 1, out->gateway, sizeof out->gateway) &&
                       optional("Dhcp=", 0, &out->dhcp, sizeof out->dhcp) &&
                       optional("Ddns=", 0, &out->ddns, sizeof out->ddns) &&
                       optional("Fdns=", 1, out->fdns, sizeof out->fdns) &&
                       optional("Sdns=", 1, out->sdns, sizeof out->sdns) &&
                       optional("Platform-Type=", 1, out->platformType, sizeof out->platformType) &&
                       optional("C_Product=", 1, out->product, sizeof out->product) &&
                       optional("C_Vendor=", 1, out->vendor, sizeof out->vendor) &&
                       optional("DDNS-Enable=", 1, out->ddnsEnable, sizeof out->ddnsEnable) &&
                       optional("DDNS-User=", 1, out->ddnsUser, sizeof out->ddnsUser) &&
                       optional("DDNS-Passwd=", 1, out->ddnsPasswd, sizeof out->ddnsPasswd) &&
                       optional("DDNS-Host=", 1, out->ddnsHost, sizeof out->ddnsHost) &&
                       optional("DDNS-Port=", 0, &out->ddnsPort, sizeof out->ddnsPort) && isPort(out->ddnsPort);
    return sound ? 0 : -1;
}

}  // namespace lanscout
