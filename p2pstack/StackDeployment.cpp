/*
 * Keeps one process-wide set of deployment values behind a mutex. It hands out copies of the set
 * and replaces it only with a set that passes the range and character checks.
 * StackDeployment_LoadFile starts from a copy of the values in force and lays each key=value line
 * over it. It then commits the result through StackDeployment_Set, so a bad line or an invalid
 * final combination leaves the stored values as they were.
 */
#include "p2pstack/StackDeployment.h"

#include "p2pstack/Utils.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace {

// Guards g_values: Get copies under it, so a reader never sees a set half-assigned by a concurrent
// Set.
std::mutex g_mutex;
StackDeployment g_values;

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Base 0 lets strtoll take decimal, "0x" hex or leading-zero octal, so "0x5A17C0DE" is a valid
// seed and "010" reads as 8; trailing text, overflow (errno) or a value outside [lo, hi] fails.
bool parseLong(const std::string &text, long long lo, long long hi, long long *out)
{
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool valid(const StackDeployment &v)
{
    // Code length 1..16 and a marker of at most 64 bytes; below, 1 to 6 servers.
    if (v.uidCodeLength < 1 || v.uidCodeLength > 16 || v.uidCheckMarker.size() > 64)
        return false;
    if (v.builtinServers.empty() || v.builtinServers.size() > 6)
        return false;
    // The probe host must be exact dotted IPv4, so a name such as "localhost" is refused.
    if (WZ_ChkIPLegal(v.localProbeHost.c_str()) != 0 || v.localProbePort == 0)
        return false;
    // Hosts travel inside the enciphered list, separated by ";".
    for (const std::string &h : v.builtinServers) {
        if (h.empty())
            return false;
        for (char c : h)
            if (c <= 0x20 || c > 0x7E || c == ';')
                return false;
    }
    return true;
}

// Splits on every comma and trims each piece, keeping empty ones: "a,,b" or a trailing comma
// yields an empty host that valid rejects, and "" gives one empty element.
std::vector<std::string> splitList(const std::string &text)
{
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
        size_t j = text.find(',', i);
        out.push_back(trim(text.substr(i, j == std::string::npos ? std::string::npos : j - i)));
        if (j == std::string::npos)
            return out;
        i = j + 1;
    }
}

}  // namespace

StackDeployment StackDeployment_Get()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_values;
}

int StackDeployment_Set(const StackDeployment &values)
{
    if (!valid(values))
        return -1;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_values = values;
    return 0;
}

int StackDeployment_LoadFile(const char *path)
{
    if (!path)
        return -1;
    std::ifstream in(path);
    if (!in)
        return -1;
    // Keys the file leaves out keep their values in force; a key given twice takes its last value.
    StackDeployment v = StackDeployment_Get();
    std::string line;
    while (std::getline(in, line)) {
        // A marker may itself hold "#": only a line starting with it is a comment.
        if (trim(line).rfind('#', 0) == 0)
            continue;
        size_t eq = line.find('=');
        // A line without "=" is accepted only when it is blank.
        if (eq == std::string::npos) {
            if (trim(line).empty())
                continue;
            return -1;
        }
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        long long n = 0;
        // A known key whose value fails parseLong falls to the final else, so "uid_code_length =
        // 20" fails the whole file just as an unknown key does.
        if (key == "cipher_seed" && parseLong(value, 0, 0xFFFFFFFFll, &n))
            v.cipherSeed = uint32_t(n);
        else if (key == "uid_check_marker")
            v.uidCheckMarker = value;
        else if (key == "uid_number_offset" && parseLong(value, -1000000, 1000000, &n))
            v.uidNumberOffset = int32_t(n);
        else if (key == "uid_code_length" && parseLong(value, 1, 16, &n))
            v.uidCodeLength = int(n);
        else if (key == "builtin_servers")
            v.builtinServers = splitList(value);
        else if (key == "local_probe_host")
            v.localProbeHost = value;
        else if (key == "local_probe_port" && parseLong(value, 1, 65535, &n))
            v.localProbePort = uint16_t(n);
        else
            return -1;
    }
    // The lines were checked key by key; the combined set is checked here, so seven
    // builtin_servers hosts are refused only at this point.
    return StackDeployment_Set(v);
}
