#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wztest {

// How many times slower this build runs than the plain one. Waits for
// something to happen scale by it (they are limits for a hang, never
// measurements); the sanitizer builds run several times slower.
constexpr int kSlowBuild =
#if defined(__SANITIZE_THREAD__)
    5;
#elif defined(__SANITIZE_ADDRESS__)
    3;
#else
    1;
#endif

// Polls `done` until it holds; false once `limit` (times kSlowBuild) has
// passed. For threads of the test's own; a test with a Qt event loop uses
// spinUntil (QtWait.h), which runs the loop while it waits.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// For a check that something does not happen: watches `happened` through
// `window` and says whether it stayed false all along. The window is the
// test's claim (how soon the event would have come), so it is not scaled.
bool quietFor(std::chrono::milliseconds window, const std::function<bool()> &happened);

// A fresh folder under the test's temporary root, removed when it goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Path of a file under tests/fixtures.
std::string fixture(const std::string &name);

// Runs a shell command, returns its exit status and fills `out` with its
// standard output. For outside oracles only (ffprobe, ffmpeg, sqlite3, openssl).
int run(const std::string &command, std::string *out = nullptr);

// Whether a program is on PATH.
bool haveTool(const std::string &name);

std::vector<uint8_t> readFile(const std::string &path);
void writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

// Lower-case hex of bytes, for readable expectations.
std::string hex(const uint8_t *data, size_t size);
std::vector<uint8_t> unhex(const std::string &text);

}  // namespace wztest
