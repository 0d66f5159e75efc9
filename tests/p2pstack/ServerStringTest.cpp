// ServerString cipher and parser, the device-ID check and the deployment
// values behind them. MD5 and the check-code derivation are checked against
// the openssl tool.
#include "p2pstack/ServerString.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

#include "p2pstack/StackDeployment.h"
#include "tests/support/TestSupport.h"

namespace {

std::string enc(std::string_view plain) {
    std::optional<std::string> e = WZ_EncStr(plain);
    EXPECT_TRUE(e.has_value()) << plain;
    return e.value_or("");
}

std::string ip(const sockaddr_in &a) {
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

// Restores the built-in deployment values after a test that replaces them.
struct DeploymentGuard {
    StackDeployment saved = StackDeployment_Get();
    ~DeploymentGuard() {
        StackDeployment_Set(saved);
        WZ_CodeTableFree();
        WZ_CodeTableInit();
    }
};

TEST(ServerStringCipher, EveryUnitIsOnePositionAndTextRoundTrips) {
    WZ_CodeTableInit();
    // All 676 units decode, and each printable character owns 7 or 8 of them
    // (positions p with p % 95 == c - 0x20): the table is a permutation.
    std::map<char, int> owners;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) {
            std::optional<std::string> d = WZ_DecStr(std::string{a, b});
            ASSERT_TRUE(d && d->size() == 1);
            owners[(*d)[0]]++;
        }
    ASSERT_EQ(owners.size(), 95u);
    for (auto [c, n] : owners) EXPECT_EQ(n, (c - 0x20) <= 10 ? 8 : 7) << c;

    std::string all;
    for (int c = 0x20; c <= 0x7E; ++c) all.push_back(char(c));
    std::string e = enc(all + all);
    EXPECT_EQ(e.size(), all.size() * 4);
    EXPECT_EQ(e.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    EXPECT_EQ(WZ_DecStr(e), all + all);
    EXPECT_EQ(WZ_DecStr(e + "Q"), all + all);  // an odd last letter is ignored
    EXPECT_EQ(enc("aaaa").substr(0, 2) == enc("aaaa").substr(2, 2), false);  // repeats vary their units
    EXPECT_FALSE(WZ_EncStr("tab\there"));
    EXPECT_FALSE(WZ_EncStr("\xC3\xA9"));
}

TEST(ServerStringCipher, BadUnitGivesNothingAndReleasesTheTable) {
    std::string good = enc("3;127.0.0.1");
    for (std::string bad : {good.substr(0, 4) + "ab", std::string("A1"), good + "-$"}) {
        EXPECT_FALSE(WZ_DecStr(bad)) << bad;
    }
    // Another thread still decodes after the failure.
    std::optional<std::string> fromThread;
    std::thread t([&] { fromThread = WZ_DecStr(good); });
    t.join();
    EXPECT_EQ(fromThread, "3;127.0.0.1");
}

TEST(ServerStringCipher, AnotherSeedIsAnotherCipher) {
    DeploymentGuard guard;
    std::string e = enc("2;127.0.0.1;127.0.0.2");
    StackDeployment d = StackDeployment_Get();
    d.cipherSeed ^= 0x1234;
    ASSERT_EQ(StackDeployment_Set(d), 0);
    WZ_CodeTableInit();  // still built: nothing changes until freed
    EXPECT_EQ(WZ_DecStr(e), "2;127.0.0.1;127.0.0.2");
    WZ_CodeTableFree();
    WZ_CodeTableInit();
    EXPECT_NE(WZ_DecStr(e), "2;127.0.0.1;127.0.0.2");
}

// Resolver of the tests: dotted texts and "localhost" resolve, nothing else.
int fakeResolve(const char *host, std::vector<sockaddr_storage> *answers) {
    sockaddr_storage ss{};
    auto *v4 = reinterpret_cast<sockaddr_in *>(&ss);
    v4->sin_family = AF_INET;
    if (std::strcmp(host, "localhost") == 0) {
        sockaddr_storage v6{};
        v6.ss_family = AF_INET6;  // an IPv6 answer first: the first IPv4 one is taken
        answers->push_back(v6);
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else if (inet_pton(AF_INET, host, &v4->sin_addr) != 1) {
        return -2;  // EAI_NONAME
    }
    answers->push_back(ss);
    return 0;
}

TEST(ServerStringParse, CountsHostsAndCheckTables) {
    const std::string table1 = "K3y;1;ABCD:500000:1000";
    struct T {
        const char *name;
        std::string text;
        int want;
        int entries;  // check-table entries after a success
    };
    std::string many = "K3y;1";
    for (int i = 0; i < 33; ++i) many += ";P" + std::to_string(i) + ":9:0";
    std::string srv = enc("2;127.0.0.1;127.0.0.2;127.0.0.3");
    const T cases[] = {
        {"no part two", srv, 2, 0},
        {"$$", srv + "-$$", 2, 0},
        {"text with $$", srv + "-xx$$yy", 2, 0},
        {"empty part two", srv + "-", 2, 0},
        {"further parts ignored", srv + "-$$-JUNK", 2, 0},
        {"check table", srv + "-" + enc(table1), 2, 1},
        {"count 6", enc("6;127.0.0.1"), 6, 0},
        {"count 7", enc("7;127.0.0.1"), -7, 0},
        {"count 0", enc("0;127.0.0.1"), -7, 0},
        {"negative count", enc("-3;127.0.0.1"), -7, 0},
        {"no count", enc("abc;127.0.0.1"), -7, 0},
        {"part one undecodable", "abcd-$$", -7, 0},
        {"nothing", "", -5, 0},
        {"only dashes", "---", -5, 0},
        {"table undecodable", srv + "-ab", -5, 0},
        {"table without entries", srv + "-" + enc("K3y;1"), -5, 0},
        {"table value -1", srv + "-" + enc("K3y;-1;ABCD:9:0"), -5, 0},
        {"table key of 9", srv + "-" + enc("K3yK3yK3y;1;ABCD:9:0"), -5, 0},
        {"33 entries", srv + "-" + enc(many), -5, 0},
    };
    for (const T &t : cases) {
        SCOPED_TRACE(t.name);
        sockaddr_in servers[SERVER_MAX];
        UidCheckTable table;
        table.count = 77;
        int r = WZ_ParseServerString(t.text.c_str(), servers, &table, fakeResolve);
        EXPECT_EQ(r, t.want);
        if (r > 0) { EXPECT_EQ(table.count, t.entries); }
    }
    sockaddr_in servers[SERVER_MAX];
    EXPECT_EQ(WZ_ParseServerString(nullptr, servers, nullptr, fakeResolve), -5);
    EXPECT_EQ(WZ_ParseServerString(srv.c_str(), nullptr, nullptr, fakeResolve), -5);
}

TEST(ServerStringParse, ServerEntries) {
    // Count 2 with three hosts fills three entries; a host that does not
    // resolve leaves its entry zero and does not fail the parse.
    sockaddr_in servers[SERVER_MAX];
    std::memset(servers, 0xAB, sizeof servers);
    EXPECT_EQ(WZ_GetServer(enc("2;127.0.0.9;no-such-host;localhost"), servers, fakeResolve), 2);
    EXPECT_EQ(ip(servers[0]), "127.0.0.9");
    EXPECT_EQ(ntohs(servers[0].sin_port), 32100);
    EXPECT_EQ(servers[0].sin_family, AF_INET);
    sockaddr_in zero{};
    EXPECT_EQ(std::memcmp(&servers[1], &zero, sizeof zero), 0);
    EXPECT_EQ(ip(servers[2]), "127.0.0.1");
    for (int i = 3; i < SERVER_MAX; ++i) EXPECT_EQ(std::memcmp(&servers[i], &zero, sizeof zero), 0);
    // At most six hosts are taken.
    EXPECT_EQ(WZ_GetServer(enc("6;127.0.0.1;127.0.0.2;127.0.0.3;127.0.0.4;127.0.0.5;127.0.0.6;127.0.0.7"), servers,
                           fakeResolve),
              6);
    EXPECT_EQ(ip(servers[5]), "127.0.0.6");
    EXPECT_EQ(WZ_GetServer(enc("0;127.0.0.1"), servers, fakeResolve), -5);
    EXPECT_EQ(WZ_GetServer(enc("-2"), servers, fakeResolve), -2);
    EXPECT_EQ(WZ_GetServer("a", servers, fakeResolve), -1);  // decodes to nothing: no count
    // The system resolver for a dotted address (no name lookup involved).
    EXPECT_EQ(WZ_GetServer(enc("1;127.0.0.5"), servers), 1);
    EXPECT_EQ(ip(servers[0]), "127.0.0.5");
}

TEST(ServerStringParse, CheckTableFields) {
    UidCheckTable t;
    ASSERT_EQ(WZ_GetUidCheckTable(enc("KEYLONG8;5;ABCDEFGH:999999:10;WXYZ:5::7;QQ"), &t), 3);
    EXPECT_STREQ(t.key, "KEYLONG");  // 8 characters: 7 kept
    EXPECT_EQ(std::string(t.entries[0].prefix, 8), "ABCDEFGH");
    EXPECT_EQ(t.entries[0].limit, 999999);
    EXPECT_EQ(t.entries[0].threshold, 10);
    EXPECT_EQ(t.entries[1].limit, 5);
    EXPECT_EQ(t.entries[1].threshold, 0);  // an empty field reads 0, extra fields ignored
    EXPECT_STREQ(t.entries[2].prefix, "QQ");
    EXPECT_EQ(t.entries[2].limit, 0);
}

UidCheckTable checkTable() {
    UidCheckTable t;
    int n = WZ_GetUidCheckTable(enc("K3y;1;ABCD:500000:1000;WXYZQQ:999999:0;ABCDEFGH:999999:0"), &t);
    EXPECT_EQ(n, 3);
    t.count = n;
    return t;
}

// Check letters that do not occur in code.
std::string notIn(const std::string &code) {
    for (char c = 'A'; c <= 'Z'; ++c)
        if (code.find(c) == std::string::npos) return std::string(2, c);
    return "ZZZZZZZZZ";
}

TEST(UidCheck, GenuineForgedMalformedAndOutOfRange) {
    UidCheckTable table = checkTable();
    std::string code = WZ_UidCheckCode("K3y", "ABCD", 1234);
    ASSERT_EQ(code.size(), 8u);
    std::string genuine = code.substr(0, 5);
    std::string codeW = WZ_UidCheckCode("K3y", "WXYZQQ", 42);
    std::string code8 = WZ_UidCheckCode("K3y", "ABCDEFGH", 123456);
    struct T {
        std::string uid;
        int want;
        std::string norm;
    };
    const T cases[] = {
        {"ABCD-001234-" + genuine, 0, "ABCD-001234-" + genuine},
        {"abcd_1234_" + [&] { std::string s = genuine; for (auto &c : s) c = char(c - 'A' + 'a'); return s; }(), 0,
         "ABCD-001234-" + genuine},
        {"ABCD-001234-" + code.substr(3, 2), 0, "ABCD-001234-" + code.substr(3, 2)},  // letters inside the code
        {"ABCD-001234-" + notIn(code), -4, ""},
        {"ABCD-000999-QQ", 99, "ABCD-000999-QQ"},  // below the threshold: no code test
        {"ABCD-600000-QQ", -4, ""},                // above the limit
        {"ABCD--QQ", -4, ""},                      // no number
        {"ABCD-001234", -4, ""},                   // no check letters
        {"ABCD-0012345-QQ", -4, ""},               // a seventh digit where letters belong
        {"WXYZ-000042-" + codeW, 0, "WXYZ-000042-" + codeW},  // prefix found inside an entry's text
        {"QQ-000042-" + codeW, 0, "QQ-000042-" + codeW},      // QQ is inside WXYZQQ too
        {"ZZZZ-001234-AB", -8, ""},                // no entry for the prefix
        {"1234-AB", -8, ""},
        {"ABCDEFGHI-1-AB", -8, ""},                // nine prefix letters
        {"ABCD-001234-ABCDEFGHIJKLMNO", -8, ""},   // over 24 characters
        {"ABCDEFGH-123456-" + code8, 0, "ABCDEFGH-123456-" + code8},  // 24 characters
    };
    for (const T &t : cases) {
        SCOPED_TRACE(t.uid);
        char out[25];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(WZ_CheckUid(t.uid.c_str(), out, sizeof out, table), t.want);
        if (t.want >= 0) { EXPECT_EQ(std::string(out), t.norm); }
    }
    // A 24-character result does not fit 24 bytes with its terminator.
    char small[24];
    EXPECT_EQ(WZ_CheckUid(("ABCDEFGH-123456-" + code8).c_str(), small, sizeof small, table), -8);
    EXPECT_EQ(WZ_CheckUid(nullptr, small, sizeof small, table), -8);
    UidCheckTable none;
    EXPECT_EQ(WZ_CheckUid(("ABCD-001234-" + genuine).c_str(), small, sizeof small, none), -8);
}

std::string opensslMd5(const std::string &bytes) {
    wztest::TempDir dir;
    std::string path = dir.str() + "/in";
    wztest::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::string out;
    EXPECT_EQ(wztest::run("openssl dgst -md5 -r '" + path + "'", &out), 0);
    return out.substr(0, 32);
}

TEST(UidCheck, Md5AndCheckCodeAgreeWithOpenssl) {
    if (!wztest::haveTool("openssl")) GTEST_SKIP() << "openssl not installed";
    // Lengths around the padding boundaries.
    for (size_t len : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000}) {
        std::string s;
        for (size_t i = 0; i < len; ++i) s.push_back(char(i * 37 + 11));
        uint8_t d[16];
        WZ_Md5(s.data(), s.size(), d);
        EXPECT_EQ(wztest::hex(d, 16), opensslMd5(s)) << len;
    }
    // The code: MD5 of key, marker, number + 1, entry prefix; bytes mod 26 as letters.
    std::string hexd = opensslMd5("K3y#wzp2p-uid#1235ABCD");
    std::vector<uint8_t> d = wztest::unhex(hexd);
    std::string want;
    for (int i = 0; i < 8; ++i) want.push_back(char('A' + d[size_t(i)] % 26));
    EXPECT_EQ(WZ_UidCheckCode("K3y", "ABCD", 1234), want);
}

TEST(ServerStringBuild, BuiltinServersAreLoopback) {
    sockaddr_in servers[SERVER_MAX];
    UidCheckTable table;
    int n = WZ_ParseServerString(WZ_BuiltinServerString().c_str(), servers, &table);  // dotted: no lookup
    ASSERT_GE(n, 1);
    EXPECT_EQ(table.count, 0);
    for (int i = 0; i < n; ++i) EXPECT_EQ(ntohl(servers[i].sin_addr.s_addr) >> 24, 127u) << ip(servers[i]);
}

TEST(ServerStringBuild, MadeStringsParseAndVerify) {
    std::optional<std::string> s = WZ_MakeServerString({"127.0.0.1", "127.0.0.2"}, -1, "K3y;1;ABCD:500000:1000");
    ASSERT_TRUE(s);
    sockaddr_in servers[SERVER_MAX];
    UidCheckTable table;
    ASSERT_EQ(WZ_ParseServerString(s->c_str(), servers, &table, fakeResolve), 2);
    ASSERT_EQ(table.count, 1);
    std::string uid = "ABCD-004321-" + WZ_UidCheckCode("K3y", "ABCD", 4321).substr(0, 5);
    char out[25];
    EXPECT_EQ(WZ_CheckUid(uid.c_str(), out, sizeof out, table), 0);
    EXPECT_EQ(*WZ_MakeServerString({"127.0.0.1"}), enc("1;127.0.0.1") + "-$$");
    EXPECT_FALSE(WZ_MakeServerString({std::string(600, 'h')}));  // over 1023 characters
}

TEST(StackDeployment, FileOverridesAndRefusals) {
    DeploymentGuard guard;
    wztest::TempDir dir;
    std::string path = dir.str() + "/stack.conf";
    std::string text = "# our values\ncipher_seed = 0x1234\nuid_check_marker = #other#\n\nuid_number_offset=-2\n"
                       "uid_code_length = 6\nbuiltin_servers = 127.0.0.2, 127.0.0.3\n";
    wztest::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(StackDeployment_LoadFile(path.c_str()), 0);
    StackDeployment d = StackDeployment_Get();
    EXPECT_EQ(d.cipherSeed, 0x1234u);
    EXPECT_EQ(d.uidCheckMarker, "#other#");
    EXPECT_EQ(d.uidNumberOffset, -2);
    EXPECT_EQ(d.uidCodeLength, 6);
    EXPECT_EQ(WZ_UidCheckCode("K", "AB", 10).size(), 6u);
    WZ_CodeTableFree();  // the new seed takes effect
    sockaddr_in servers[SERVER_MAX];
    ASSERT_EQ(WZ_ParseServerString(WZ_BuiltinServerString().c_str(), servers, nullptr, fakeResolve), 2);
    EXPECT_EQ(ip(servers[1]), "127.0.0.3");

    for (std::string bad : {"uid_code_length = 17\n", "cipher_seed = x\n", "unknown = 1\n", "no equals sign\n",
                            "builtin_servers = a;b\n", "builtin_servers = 1,2,3,4,5,6,7\n", "builtin_servers =\n"}) {
        wztest::writeFile(path, std::vector<uint8_t>(bad.begin(), bad.end()));
        EXPECT_EQ(StackDeployment_LoadFile(path.c_str()), -1) << bad;
    }
    EXPECT_EQ(StackDeployment_Get().uidCodeLength, 6);  // unchanged by the refusals
    EXPECT_EQ(StackDeployment_LoadFile((dir.str() + "/missing").c_str()), -1);
    StackDeployment invalid = d;
    invalid.uidCodeLength = 0;
    EXPECT_EQ(StackDeployment_Set(invalid), -1);
}

}  // namespace
