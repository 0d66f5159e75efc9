// Base64 of whole files and URL encoding against python3's base64 and
// urllib, and the process-wide random buffer.
#include "WzP2PSDK/AES_Code/Base64.h"
#include "WzP2PSDK/AES_Code/RandomBuffer.h"
#include "WzP2PSDK/AES_Code/UrlCoding.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto &b : v)
        b = uint8_t(rng());
    return v;
}

std::string text(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

// Runs a python3 snippet with the test's folder as sys.argv[1] and `words`
// after it.
void python(const wztest::TempDir &dir, const std::string &snippet, const std::string &words)
{
    wztest::writeFile(dir.str() + "/o.py", std::vector<uint8_t>(snippet.begin(), snippet.end()));
    ASSERT_EQ(wztest::run("python3 " + dir.str() + "/o.py '" + dir.str() + "'" + words), 0);
}

class Base64File : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!wztest::haveTool("python3"))
            GTEST_SKIP() << "python3 missing";
    }
    std::string at(const std::string &name) const { return dir.str() + "/" + name; }
    wztest::TempDir dir;
};

// Sizes around the reader's 12288-byte chunks and every padding case.
TEST_F(Base64File, EncodeAndDecodeEqualPython)
{
    const size_t sizes[] = {0, 1, 2, 3, 12287, 12288, 12289, 100000};
    // Python encodes every input in one run (its start is most of the
    // test's time): plain and line-wrapped.
    std::string names;
    for (size_t size : sizes) {
        const std::string n = std::to_string(size);
        wztest::writeFile(at("in" + n + ".bin"), randomBytes(size, uint32_t(size) + 1));
        names += " " + n;
    }
    python(dir,
           "import sys,base64\n"
           "for n in sys.argv[2:]:\n"
           "  b=open(sys.argv[1]+'/in'+n+'.bin','rb').read()\n"
           "  open(sys.argv[1]+'/py'+n+'.b64','wb').write(base64.b64encode(b))\n"
           "  open(sys.argv[1]+'/wrapped'+n+'.b64','wb').write(base64.encodebytes(b))",
           names);
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string n = std::to_string(size);
        const std::string in = at("in" + n + ".bin");
        ASSERT_EQ(Base64EncodeFile(in.c_str(), at("ours.b64").c_str()), int((size + 2) / 3 * 4));
        EXPECT_EQ(wztest::readFile(at("ours.b64")), wztest::readFile(at("py" + n + ".b64")));

        // Python's line-wrapped form decodes too (line breaks are skipped).
        ASSERT_EQ(Base64DecodeFile(at("wrapped" + n + ".b64").c_str(), at("back.bin").c_str()), int(size));
        EXPECT_EQ(wztest::readFile(at("back.bin")), wztest::readFile(in));
    }
}

TEST_F(Base64File, BadInputLeavesTheOutputAlone)
{
    wztest::writeFile(at("keep"), {'o', 'l', 'd'});
    // Not Base64: a stray character, padding inside, a lone last character.
    for (const char *bad : {"QUJD*EVG", "QQ==QUJD", "QUJDR", "Q===", "=QUJ"}) {
        SCOPED_TRACE(bad);
        wztest::writeFile(at("bad.b64"), std::vector<uint8_t>(bad, bad + std::strlen(bad)));
        EXPECT_EQ(Base64DecodeFile(at("bad.b64").c_str(), at("keep").c_str()), kBase64FileNotBase64);
        EXPECT_EQ(text(wztest::readFile(at("keep"))), "old");
    }
    // Missing or unreadable input, unwritable output; no temporary files stay.
    EXPECT_EQ(Base64EncodeFile(at("missing").c_str(), at("keep").c_str()), kBase64FileUnreadable);
    EXPECT_EQ(Base64DecodeFile(dir.str().c_str(), at("keep").c_str()), kBase64FileUnreadable);  // a folder
    EXPECT_EQ(Base64EncodeFile(nullptr, at("keep").c_str()), kBase64FileUnreadable);
    wztest::writeFile(at("in.bin"), {1, 2, 3});
    EXPECT_EQ(Base64EncodeFile(at("in.bin").c_str(), at("no/such/folder/out").c_str()), kBase64FileUnwritable);
    EXPECT_EQ(Base64EncodeFile(at("in.bin").c_str(), nullptr), kBase64FileUnwritable);
    if (geteuid() != 0) {  // root reads every file
        chmod(at("in.bin").c_str(), 0);
        EXPECT_EQ(Base64EncodeFile(at("in.bin").c_str(), at("keep").c_str()), kBase64FileUnreadable);
    }
    EXPECT_EQ(text(wztest::readFile(at("keep"))), "old");
    int entries = 0;
    for (auto &e : fs::directory_iterator(dir.path()))
        entries += e.path().filename().string().rfind("keep.", 0) == 0;
    EXPECT_EQ(entries, 0);

    // An empty file is empty text, and back.
    wztest::writeFile(at("empty"), {});
    EXPECT_EQ(Base64EncodeFile(at("empty").c_str(), at("e.b64").c_str()), 0);
    EXPECT_EQ(Base64DecodeFile(at("e.b64").c_str(), at("e.bin").c_str()), 0);
    EXPECT_TRUE(fs::exists(at("e.bin")));
    EXPECT_EQ(fs::file_size(at("e.bin")), 0u);
}

// ---- URL encoding ---------------------------------------------------------------

TEST(UrlCoding, EveryByteAgainstPythonUrllib)
{
    if (!wztest::haveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    std::string all;
    for (int i = 1; i < 256; ++i)
        all += char(i);
    all += "user name:p@ss/word+?&=\xE6\x91\x84";
    wztest::TempDir dir;
    wztest::writeFile(dir.str() + "/in", std::vector<uint8_t>(all.begin(), all.end()));
    std::string py;
    // quote_plus keeps "~" as well; our rule encodes it.
    ASSERT_EQ(wztest::run("python3 -c \"import sys,urllib.parse;sys.stdout.write(urllib.parse.quote_plus("
                          "open('" + dir.str() + "/in','rb').read(),safe='').replace('~','%7E'))\"",
                          &py),
              0);
    std::vector<char> out(3 * all.size() + 1);
    ASSERT_EQ(UrlEncode(all.c_str(), out.data(), int(out.size())), int(py.size()));
    EXPECT_EQ(std::string(out.data()), py);

    // Our decoder reads python's text (and lower-case escapes) back.
    std::vector<char> back(all.size() + 1);
    ASSERT_EQ(UrlDecode(py.c_str(), back.data(), int(back.size())), int(all.size()));
    EXPECT_EQ(std::string(back.data(), all.size()), all);
    char lower[8];
    EXPECT_EQ(UrlDecode("%e6%91+", lower, 8), 3);
    EXPECT_STREQ(lower, "\xE6\x91 ");
}

TEST(UrlCoding, ShortBuffersAndBrokenEscapes)
{
    char out[8];
    EXPECT_EQ(UrlEncode("a b", out, 4), 3);
    EXPECT_STREQ(out, "a+b");
    EXPECT_EQ(UrlEncode("a b", out, 3), -1);  // no room for the terminator
    EXPECT_STREQ(out, "");
    EXPECT_EQ(UrlEncode("/", out, 3), -1);     // an escape needs three
    EXPECT_EQ(UrlEncode(nullptr, out, 8), -1);
    EXPECT_EQ(UrlEncode("a", nullptr, 8), -1);
    EXPECT_EQ(UrlEncode("", out, 1), 0);

    for (const char *bad : {"%", "%4", "%4g", "ab%zz", "%%41"}) {
        std::strcpy(out, "x");
        EXPECT_EQ(UrlDecode(bad, out, 8), -2) << bad;
        EXPECT_STREQ(out, "");
    }
    EXPECT_EQ(UrlDecode("abcdefgh", out, 8), -1);
    EXPECT_EQ(UrlDecode("%00a", out, 8), 2);  // an escaped NUL stays a byte
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], 'a');
}

// ---- random buffer ----------------------------------------------------------------

TEST(RandomBuffer, FillReadFree)
{
    uint8_t a[WZ_RANDOM_BUFFER_SIZE], b[WZ_RANDOM_BUFFER_SIZE], r[WZ_RANDOM_BUFFER_SIZE];
    WZ_RandomBuffer_Free();
    EXPECT_EQ(WZ_RandomBuffer_Read(r), -1);  // nothing filled yet
    ASSERT_EQ(WZ_RandomBuffer_Fill(a), 32);
    ASSERT_EQ(WZ_RandomBuffer_Read(r), 32);
    EXPECT_EQ(std::memcmp(a, r, 32), 0);
    ASSERT_EQ(WZ_RandomBuffer_Fill(b), 32);
    EXPECT_NE(std::memcmp(a, b, 32), 0);  // 2^-224 to fail by chance
    EXPECT_EQ(WZ_RandomBuffer_Read(nullptr), -1);
    EXPECT_EQ(WZ_RandomBuffer_Fill(nullptr), 32);

    // Every value lies in 0..127, and over many fills all of them occur.
    std::vector<int> seen(128);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(WZ_RandomBuffer_Fill(a), 32);
        for (uint8_t v : a) {
            ASSERT_LT(v, 128);
            ++seen[v];
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);

    // Several threads at once (the lock keeps them apart; run under TSan).
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            uint8_t x[WZ_RANDOM_BUFFER_SIZE];
            for (int i = 0; i < 500; ++i) {
                WZ_RandomBuffer_Fill(nullptr);
                WZ_RandomBuffer_Read(x);
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(WZ_RandomBuffer_Free(), 0);
    EXPECT_EQ(WZ_RandomBuffer_Read(r), -1);
    EXPECT_EQ(WZ_RandomBuffer_Free(), 0);
}

}  // namespace
