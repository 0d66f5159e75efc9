// The wake-up request: hash, Base64 against openssl, byte layout, and the
// deployment's time rule and token run.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/ByteStream.h"
#include "p2pstack/Packets.h"
#include "p2pstack/WakeUp.h"
#include "p2pstack/WakeUpDeployment.h"
#include "tests/support/TestSupport.h"

namespace {

// Restores the built-in deployment values after a test changed them.
struct DeploymentGuard {
    // Copied when the guard is constructed, so every change a test makes through
    // WakeUpDeployment_Set or LoadFile is undone at scope exit, even after a failed ASSERT.
    WakeUpDeployment saved = WakeUpDeployment_Get();
    ~DeploymentGuard() { WakeUpDeployment_Set(saved); }
};

// The text goes through a temporary file rather than the shell, so the empty string and non-ASCII
// bytes reach openssl unchanged. The -A option keeps the output on one line, and trailing line
// ends are stripped.
std::string opensslBase64(const std::string &text) {
    wztest::TempDir dir;
    std::string path = dir.str() + "/in";
    std::ofstream(path, std::ios::binary) << text;
    std::string out;
    EXPECT_EQ(wztest::run("openssl base64 -A -in '" + path + "'", &out), 0);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

TEST(WakeUp, OneAtATimeHash) {
    EXPECT_EQ(WZ_OneAtATime(nullptr), 0u);
    EXPECT_EQ(WZ_OneAtATime(""), 0u);
    EXPECT_EQ(WZ_OneAtATime("a"), 0xca2e9442u);
    EXPECT_EQ(WZ_OneAtATime("The quick brown fox jumps over the lazy dog"), 0x519e91f5u);
}

TEST(WakeUp, Base64MatchesOpenssl) {
    if (!wztest::haveTool("openssl")) GTEST_SKIP() << "openssl missing";
    // Lengths 0 through 6 cover all three padding cases: no '=', two '=' and one '='.
    for (const char *text : {"", "f", "fo", "foo", "foob", "fooba", "foobar", "ABCD-123456-EFGH:1765616400:999999",
                             "\x7f\xc3\xa9~"}) {
        SCOPED_TRACE(text);
        char out[128];
        int n = WZ_Base64Encode(text, out, sizeof out);
        ASSERT_GE(n, 0);
        EXPECT_EQ(size_t(n), std::strlen(out));
        EXPECT_EQ(std::string(out), opensslBase64(text));
    }
    char small[8];
    std::memset(small, 'x', sizeof small);
    // An undersized buffer is refused before anything is written, as the unchanged first byte
    // shows.
    EXPECT_EQ(WZ_Base64Encode("foobar", small, sizeof small), -1);  // needs 9 bytes
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(WZ_Base64Encode("foobar", small, 0), -1);
    EXPECT_EQ(WZ_Base64Encode(nullptr, small, sizeof small), -1);
}

TEST(WakeUp, RequestLayout) {
    DeploymentGuard guard;
    UidRecord uid;
    ASSERT_EQ(UidRecord_FromText("ABCD-123456-EFGH", &uid), 0);
    uint8_t record[UID_RECORD_SIZE];
    UidRecord_Write(record, uid);
    uint8_t req[WAKEUP_REQUEST_SIZE];
    // The 0xEE fill means the zero checked at byte 71 must have been written by the builder.
    std::memset(req, 0xEE, sizeof req);
    const char *given = "abcd123456efgh";  // hashed and tokenised as the caller wrote it
    ASSERT_EQ(WakeUp_BuildRequest(req, record, given, 1765616400, 123456), 0);

    EXPECT_EQ(wztest::hex(req, 8), "200a004031081620");
    EXPECT_EQ(std::memcmp(req + 8, record, UID_RECORD_SIZE), 0);
    EXPECT_EQ(wz::rl32(req + 28), WZ_OneAtATime(given));
    // Under the default deployment the time field is seconds times 1000 plus usec/1000, kept to 32
    // bits. For example, 1765616400 * 1000 + 123456/1000 = 1765616400123, and that value wraps
    // modulo 2^32.
    EXPECT_EQ(wz::rl32(req + 32), uint32_t(1765616400ull * 1000 + 123));
    EXPECT_EQ(wz::rl32(req + 36), 123456u);
    std::string b64 = "YWJjZDEyMzQ1NmVmZ2g6MTc2NTYxNjQwMDoxMjM0NTY=";  // of "abcd123456efgh:1765616400:123456"
    EXPECT_EQ(std::string(reinterpret_cast<char *>(req + 40), WAKEUP_TOKEN_SIZE), b64.substr(0, 31));
    EXPECT_EQ(req[71], 0);

    // With timeScale 1 and usecDivisor 1000000, the microseconds add 123456/1000000 = 0, so the
    // field is the bare second. tokenOffset 5 starts the 31-character run five characters into the
    // Base64 text.
    WakeUpDeployment other;
    other.timeScale = 1;
    other.usecDivisor = 1000000;
    other.tokenOffset = 5;
    ASSERT_EQ(WakeUpDeployment_Set(other), 0);
    ASSERT_EQ(WakeUp_BuildRequest(req, record, given, 1765616400, 123456), 0);
    EXPECT_EQ(wz::rl32(req + 32), 1765616400u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(req + 40), WAKEUP_TOKEN_SIZE), b64.substr(5, 31));

    EXPECT_EQ(WakeUp_BuildRequest(nullptr, record, given, 0, 0), -1);
    EXPECT_EQ(WakeUp_BuildRequest(req, nullptr, given, 0, 0), -1);
}

TEST(WakeUp, TokenShorterThanItsRunIsZeroFilled) {
    char run[WAKEUP_TOKEN_SIZE];
    // A 4-character Base64 text is shorter than the run, so the rest of the run is filled with
    // zeros rather than left as it was.
    WakeUp_TokenRun("QUJD", run);
    EXPECT_EQ(std::string(run, 4), "QUJD");
    for (int i = 4; i < WAKEUP_TOKEN_SIZE; ++i) EXPECT_EQ(run[i], 0);
}

TEST(WakeUpDeployment, SetAndLoadFile) {
    DeploymentGuard guard;
    WakeUpDeployment bad;
    bad.usecDivisor = 0;
    // A rejected set leaves the stored deployment unchanged, as the tokenOffset read below shows.
    EXPECT_EQ(WakeUpDeployment_Set(bad), -1);
    bad = WakeUpDeployment{};
    bad.tokenOffset = 17;
    EXPECT_EQ(WakeUpDeployment_Set(bad), -1);
    EXPECT_EQ(WakeUpDeployment_Get().tokenOffset, 0);

    wztest::TempDir dir;
    std::string good = dir.str() + "/good.conf", broken = dir.str() + "/broken.conf";
    // Comment lines, blank lines and spaces around '=' are all accepted.
    std::ofstream(good) << "# wake-up servers of this site\ntime_scale = 1\nusec_divisor=1000000\n\ntoken_offset = 2\n";
    std::ofstream(broken) << "time_scale = 7\ntoken_offset = 99\n";
    // A file with any refused value is rejected whole, so its time_scale line is not applied
    // either and the default 1000 remains.
    EXPECT_EQ(WakeUpDeployment_LoadFile(broken.c_str()), -1);
    EXPECT_EQ(WakeUpDeployment_Get().timeScale, 1000u);  // nothing changed
    EXPECT_EQ(WakeUpDeployment_LoadFile(good.c_str()), 0);
    EXPECT_EQ(WakeUpDeployment_Get().timeScale, 1u);
    EXPECT_EQ(WakeUpDeployment_Get().usecDivisor, 1000000u);
    EXPECT_EQ(WakeUpDeployment_Get().tokenOffset, 2);
    // With scale 1 and divisor 1000000, 999999 microseconds add 0, so the result is the bare
    // second.
    EXPECT_EQ(WakeUp_RequestTime(100, 999999), 100u);
    EXPECT_EQ(WakeUpDeployment_LoadFile((dir.str() + "/missing").c_str()), -1);
    EXPECT_EQ(WakeUpDeployment_LoadFile(nullptr), -1);
}
