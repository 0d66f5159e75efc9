// MD5 and Base64 against python3's hashlib and base64 on one table of inputs.
#include "WzP2PSDK/AES_Code/AesHelpers.h"
#include "WzP2PSDK/AES_Code/Base64.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The table covers the empty string, each Base64 remainder through lengths 1 to 4, multi-byte
// UTF-8, and lengths on both sides of 1024.
std::vector<std::string> inputTable()
{
    std::vector<std::string> t = {"", "a", "ab", "abc", "abcd", "message digest", "user:p@ss/word+?",
                                  "\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA", std::string(1024, 'x'),
                                  std::string(1025, 'y'), std::string(2000, 'z')};
    std::string all;
    // Starting at 1 keeps NUL out, because the C-string helpers under test would stop reading at
    // it.
    for (int i = 1; i < 256; ++i)
        all += char(i);
    t.push_back(all);  // every byte value but NUL: the whole of both alphabets
    t.push_back("\xFB\xFF\xBF");  // encodes to the characters that differ between alphabets
    return t;
}

// Asks python3 for md5 (of at most the first 1024 bytes), standard and
// URL-safe Base64 of each input; one line per input, fields by spaces.
std::vector<std::vector<std::string>> pythonOracle(const std::vector<std::string> &inputs)
{
    wztest::TempDir dir;
    std::string lines;
    // Each input goes out as one hex line, so any byte, including a newline, reaches python
    // unchanged.
    for (const std::string &s : inputs)
        lines += wztest::hex(reinterpret_cast<const uint8_t *>(s.data()), s.size()) + "\n";
    wztest::writeFile(dir.str() + "/in", std::vector<uint8_t>(lines.begin(), lines.end()));
    // The '-' placeholder keeps every output line at three fields when an encoding is empty, as it
    // is for the empty input.
    const std::string script =
        "import sys,hashlib,base64\n"
        "for l in open(sys.argv[1]):\n"
        "  b=bytes.fromhex(l.strip())\n"
        "  print(hashlib.md5(b[:1024]).hexdigest(), base64.b64encode(b).decode() or '-',"
        " base64.urlsafe_b64encode(b).decode() or '-')\n";
    wztest::writeFile(dir.str() + "/o.py", std::vector<uint8_t>(script.begin(), script.end()));
    std::string out;
    // The output is captured into out. A nonzero exit fails the test, but parsing still runs on
    // whatever was printed.
    EXPECT_EQ(wztest::run("python3 " + dir.str() + "/o.py " + dir.str() + "/in", &out), 0);
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::vector<std::string> row;
        std::string w;
        while (f >> w)
            row.push_back(w == "-" ? "" : w);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(Md5Base64, MatchPython)
{
    if (!wztest::haveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    const auto inputs = inputTable();
    const auto rows = pythonOracle(inputs);
    // There is one row per input, in order, so row i belongs to input i.
    ASSERT_EQ(rows.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string &s = inputs[i];
        ASSERT_EQ(rows[i].size(), 3u);
        char md5[33];
        // The input is read as a C string; md5 receives 32 hex characters plus a terminator, and 0
        // means success.
        ASSERT_EQ(WZ_P2P_MD5_Get(s.c_str(), md5), 0);
        EXPECT_EQ(md5, rows[i][0]) << "input " << i;

        // Base64EncodedSize gives the buffer size for s.size() bytes. The buffer is reused by the
        // two byte-based encoders below, which encode the same length.
        std::vector<char> enc(Base64EncodedSize(s.size()));
        Base64Encode(s.c_str(), enc.data());
        EXPECT_EQ(enc.data(), rows[i][1]) << "input " << i;
        // The byte-based encoders take an explicit length, while Base64Encode reads up to the
        // terminator; with no NULs in the table, all three see the same bytes.
        Base64EncodeBytes(reinterpret_cast<const uint8_t *>(s.data()), enc.data(), int(s.size()));
        EXPECT_EQ(enc.data(), rows[i][1]);
        Base64UrlEncodeBytes(reinterpret_cast<const uint8_t *>(s.data()), enc.data(), int(s.size()));
        EXPECT_EQ(enc.data(), rows[i][2]);

        // And back, with each decoder.
        std::vector<uint8_t> dec(s.size() + 3);
        // The decoders are fed python's text, not this code's output, so each decoder is checked
        // on its own.
        const std::string &b64 = rows[i][1], &url = rows[i][2];
        ASSERT_EQ(Base64DecodeBytes(b64.c_str(), dec.data()), int(s.size()));
        EXPECT_EQ(std::memcmp(dec.data(), s.data(), s.size()), 0);
        ASSERT_EQ(Base64UrlDecodeBytes(url.c_str(), dec.data()), int(s.size()));
        EXPECT_EQ(std::memcmp(dec.data(), s.data(), s.size()), 0);
        // Base64Decode takes the text length explicitly instead of reading up to the terminator.
        ASSERT_EQ(Base64Decode(b64.c_str(), int(b64.size()), dec.data()), int(s.size()));
        EXPECT_EQ(std::memcmp(dec.data(), s.data(), s.size()), 0);
    }
    char md5[33];
    // A null input or output pointer gives -1.
    EXPECT_EQ(WZ_P2P_MD5_Get(nullptr, md5), -1);
    EXPECT_EQ(WZ_P2P_MD5_Get("a", nullptr), -1);
}

TEST(Base64, PaddingAndLenientDecoding)
{
    char out[16];
    // Length 2 leaves one '=', length 1 leaves two and length 3 none; empty input gives an empty,
    // terminated string.
    Base64Encode("ab", out);
    EXPECT_STREQ(out, "YWI=");
    Base64Encode("a", out);
    EXPECT_STREQ(out, "YQ==");
    Base64Encode("abc", out);
    EXPECT_STREQ(out, "YWJj");
    Base64Encode("", out);
    EXPECT_STREQ(out, "");

    uint8_t dec[16] = {};
    // Base64Decode: whole groups within the length only; outside characters
    // count as padding.
    EXPECT_EQ(Base64Decode("YWJjYQ", 6, dec), 3);
    // '!' is outside the alphabet and acts like '=', so 'YQ' decodes to the single byte 'a'.
    EXPECT_EQ(Base64Decode("YQ!!", 4, dec), 1);
    EXPECT_EQ(dec[0], 'a');
    EXPECT_EQ(Base64Decode("YWI*", 4, dec), 2);
    // A length of 3 covers no whole group, so nothing decodes even though the text is a valid
    // group.
    EXPECT_EQ(Base64Decode("YWJj", 3, dec), 0);
    // Base64DecodeBytes: stops after a padded group; tolerates a short tail.
    EXPECT_EQ(Base64DecodeBytes("YQ==YWJj", dec), 1);
    // Seven characters: the full group gives 3 bytes and the 3-character tail gives 2 more, 5 in
    // total.
    EXPECT_EQ(Base64DecodeBytes("YWJjYWI", dec), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(dec), 5), "abcab");
    // A single character cannot form a byte, so the result is 0; empty and null input also give 0.
    EXPECT_EQ(Base64DecodeBytes("Y", dec), 0);
    EXPECT_EQ(Base64DecodeBytes("", dec), 0);
    EXPECT_EQ(Base64DecodeBytes(nullptr, dec), 0);
}
