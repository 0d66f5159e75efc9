/*
 * Test helpers used across the test programs: a temporary folder removed on destruction, polling
 * waits, running shell commands, whole-file reads and writes, and hex conversion. Waits for
 * something to happen stretch their limit by kSlowBuild; waits that something stays absent keep
 * their window as given.
 */
#include "TestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace wztest {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // Tries up to 100 random names; create_directory returns false when the name already exists,
    // so a clash just draws another.
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("wztest-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("TempDir: cannot create a folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    // With the default 20 s and kSlowBuild 5 under ThreadSanitizer, the limit becomes 100 s.
    const auto end = std::chrono::steady_clock::now() + limit * kSlowBuild;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool quietFor(std::chrono::milliseconds window, const std::function<bool()> &happened) {
    const auto end = std::chrono::steady_clock::now() + window;
    do {
        if (happened()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
    // A last check catches an event that came during the final sleep.
    return !happened();
}

std::string fixture(const std::string &name) { return std::string(WZ_FIXTURES_DIR) + "/" + name; }

int run(const std::string &command, std::string *out) {
    FILE *p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf{};
    size_t n;
    // The whole output is read before pclose, so the child never blocks on a full pipe.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) {
        if (out) out->append(buf.data(), n);
    }
    int st = pclose(p);
    // A child ended by a signal gives -1, the same as a failed popen.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool haveTool(const std::string &name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string hex(const uint8_t *data, size_t size) {
    static const char *digits = "0123456789abcdef";
    std::string s;
    s.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first: 0x3f gives "3f".
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

std::vector<uint8_t> unhex(const std::string &text) {
    std::vector<uint8_t> out;
    int hi = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;  // spaces and separators are allowed
        // An odd trailing digit is dropped: "abc" gives {0xab}.
        if (hi < 0) hi = v;
        else {
            out.push_back(static_cast<uint8_t>(hi << 4 | v));
            hi = -1;
        }
    }
    return out;
}

}  // namespace wztest
