/*
 * Holds one process-wide set of deployment values behind a mutex and derives the request time and
 * token from it. Get answers a copy, Set checks the ranges before replacing, and LoadFile applies
 * a file's lines to a copy of the values in force and stores them through Set only once every line
 * has parsed. Each call of WakeUp_RequestTime and WakeUp_TokenRun reads its own snapshot, so a
 * concurrent Set never mixes old and new values within one call.
 */
#include "p2pstack/WakeUpDeployment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

std::mutex g_mutex;
WakeUpDeployment g_values;

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Base 0: "0x10" reads as 16 and a leading zero as octal. Trailing text, overflow (errno) and
// values outside lo..hi fail, and out is then left untouched.
bool parseNumber(const std::string &text, long long lo, long long hi, long long *out) {
    if (text.empty()) return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool valid(const WakeUpDeployment &v) {
    // timeScale takes any 32-bit value, so it is not checked.
    return v.usecDivisor >= 1 && v.usecDivisor <= 1000000 && v.tokenOffset >= 0 && v.tokenOffset <= 16;
}

}  // namespace

WakeUpDeployment WakeUpDeployment_Get() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_values;
}

int WakeUpDeployment_Set(const WakeUpDeployment &values) {
    if (!valid(values)) return -1;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_values = values;
    return 0;
}

int WakeUpDeployment_LoadFile(const char *path) {
    if (!path) return -1;
    std::ifstream in(path);
    if (!in) return -1;
    // Keys missing from the file keep the values in force.
    WakeUpDeployment v = WakeUpDeployment_Get();
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        // A line with no "=", an unknown key or a bad value fails the whole file; v is stored only
        // after the last line.
        if (eq == std::string::npos) return -1;
        std::string key = trim(t.substr(0, eq));
        std::string value = trim(t.substr(eq + 1));
        long long n = 0;
        if (key == "time_scale" && parseNumber(value, 0, 0xFFFFFFFFll, &n))
            v.timeScale = uint32_t(n);
        else if (key == "usec_divisor" && parseNumber(value, 1, 1000000, &n))
            v.usecDivisor = uint32_t(n);
        else if (key == "token_offset" && parseNumber(value, 0, 16, &n))
            v.tokenOffset = int(n);
        else
            return -1;
    }
    return WakeUpDeployment_Set(v);
}

uint32_t WakeUp_RequestTime(int64_t sec, int64_t usec) {
    WakeUpDeployment v = WakeUpDeployment_Get();
    // With the defaults, sec 10 and usec 250000 give 10 * 1000 + 250000 / 1000 = 10250; larger
    // results wrap to 32 bits.
    return uint32_t(uint64_t(sec) * v.timeScale + uint64_t(usec) / v.usecDivisor);
}

void WakeUp_TokenRun(const std::string &base64, char out[WAKEUP_TOKEN_SIZE]) {
    size_t offset = size_t(WakeUpDeployment_Get().tokenOffset);
    std::memset(out, 0, WAKEUP_TOKEN_SIZE);
    // An offset at or past the end leaves all 31 bytes zero; from offset 16, a 20-character text
    // gives 4 characters and 27 zeros.
    if (offset >= base64.size()) return;
    size_t n = base64.size() - offset;
    std::memcpy(out, base64.data() + offset, n < WAKEUP_TOKEN_SIZE ? n : WAKEUP_TOKEN_SIZE);
}
