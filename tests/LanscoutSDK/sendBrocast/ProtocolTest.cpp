// The set-up tool's protocol without the network: the request texts byte for
// byte, the reading of replies and answers, the checks that keep a value from
// changing a command, and the wake-on-LAN packet.
#include "LanscoutSDK/sendBrocast/SetupCommand.h"
#include "LanscoutSDK/sendBrocast/WzSearchResult.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace lanscout;

namespace {

// The tool's own Client-ID in these tests: 32 letters, the length createClientID_one returns,
// passed as the own ID to every accept and build call.
const std::string kId = "AbCdEfGhIjKlMnOpQrStUvWxYzAbCdEf";

// Builds a 200 OK reply carrying CSeq and the given Client-ID, then the fields, then a closing
// blank line.
std::string reply(const std::string &fields, const std::string &id = kId)
{
    return "VNS/1.0 200 OK\r\nCSeq:1\r\nClient-ID:" + id + "\r\n" + fields + "\r\n";
}

// Holds every key a reply needs to be accepted; the table cases drop or change one key at a time
// through `with`.
const std::string kFields = "Platform-Type=7\r\nUID=WZPA-000001-ABCDE\r\nDevice-ID=WZPA000001ABCDE\r\n"
                            "MAC=00:11:22:33:44:55\r\nIP=10.77.0.2\r\nHttp-Port=8080\r\nDevice-Name=cam\r\n"
                            "Software-Version=1.2.3\r\n";

// Replaces only the first occurrence; if `from` is missing, the test fails and the text comes back
// unchanged.
std::string with(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Search_AcceptReply returns 0 when it accepts the reply, which is how the table below reads it.
int accept(const std::string &text, int mode, search_info *info)
{
    return Search_AcceptReply(text.c_str(), int(text.size()), kId.c_str(), mode, info);
}

// Fills every field that the set commands read; its values appear byte for byte in the golden
// requests.
WzSearchResult record()
{
    WzSearchResult r;
    r.uid = "WZPA-000001-ABCDE";
    r.decID = "WZPA000001ABCDE";
    r.ip = "10.77.0.2";
    r.mask = "255.255.255.0";
    r.gateway = "10.77.0.1";
    r.fnds = "10.77.0.1";
    r.sdns = "8.8.4.4";
    r.dhcp = 0;
    r.ddns = 1;
    r.name = "Front door";
    r.port = 8080;
    r.dduser = "admin";
    r.ddpwd = "s3cret";
    return r;
}

// The buffer is first filled with 'x', so the count below proves that the builder zeroed
// everything after the text. For a 200-byte request it expects VNS_DATAGRAM - 200 zero bytes.
std::string request(int type, const WzSearchResult &r, int cseq = 7)
{
    char out[VNS_DATAGRAM];
    std::memset(out, 'x', sizeof out);
    const SetCheck c = buildSetRequest(out, type, r, cseq, kId.c_str());
    EXPECT_TRUE(c.ok()) << c.field.toStdString();
    const std::string text(out);
    EXPECT_EQ(std::count(out + text.size(), out + VNS_DATAGRAM, '\0'), VNS_DATAGRAM - long(text.size()));
    return text;
}

}  // namespace

TEST(LanscoutFormat, SearchDatagramIsGolden)
{
    const std::string id = createClientID_one();
    // A Client-ID is exactly 32 letters, and repeated calls return the same one for the whole
    // process.
    ASSERT_EQ(id.size(), 32u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isalpha(uint8_t(c)); })) << id;
    EXPECT_EQ(createClientID_one(), id);  // one per process

    char d[VNS_DATAGRAM];
    std::memset(d, 'x', sizeof d);
    Vns_BuildSearch(d, id.c_str());
    // 112 is the length of this text: 18 for the start line, 8 for CSeq, 10 + 32 for the
    // Client-ID, 22 for Accept-Type, 18 for Content-Length, and 4 for the two closing line ends.
    EXPECT_EQ(std::string(d, 112), "SEARCH * VNS/1.0\r\nCSeq:1\r\nClient-ID:" + id +
                                       "\r\nAccept-Type:text/VNP\r\nContent-Length:0\r\n\r\n");
    EXPECT_EQ(std::count(d + 112, d + VNS_DATAGRAM, '\0'), VNS_DATAGRAM - 112);

    // Fresh Client-IDs (the set-up commands' and the timed search's) differ.
    char a[33], b[33];
    Vns_RandomClientId(a);
    Vns_RandomClientId(b);
    EXPECT_STRNE(a, b);
}

TEST(LanscoutFormat, ReadingOneValue)
{
    // Each key is checked as text into an 8-byte field (kind 1) or as an int32 (kind 0). The
    // results are 0 for found, -1 for absent, and -2 for present but unsound: a bad quote, a
    // number outside int32, or text that does not fit.
    const std::string text = "A=\"quoted\"\r\nB=plain\r\nQ=\"\r\nO=\"open\r\nN= -80abc\r\nE=\r\nW=abcdefgh\r\n"
                             "BIG=2147483648\r\nMAX=2147483647\r\nLONG=" + std::string(32, '1') + "\r\nT=no end";
    const int len = int(text.size());
    struct {
        const char *key;
        int kind;
        int result;
        const char *text;
        int32_t number;
    } cases[] = {
        {"A=", 1, 0, "quoted", 0},   {"B=", 1, 0, "plain", 0},       {"E=", 1, 0, "", 0},
        {"W=", 1, -2, "", 0},        // 8 bytes do not fit 8 with the zero: refused, not cut
        {"Q=", 1, -2, "", 0},        // a lone quote
        {"O=", 1, -2, "", 0},        // a quote never closed
        {"T=", 1, -1, "", 0},        // no line end: absent
        {"Z=", 1, -1, "", 0},        {"N=", 0, 0, "", -80},          {"B=", 0, 0, "", 0},
        {"E=", 0, 0, "", 0},         {"MAX=", 0, 0, "", INT32_MAX},  {"BIG=", 0, -2, "", 0},
        {"LONG=", 0, -2, "", 0},
    };
    for (const auto &c : cases) {
        char field[8] = {};
        int32_t n = -1;
        // The field is 8 bytes, so "abcdefgh" needs 9 with its zero and is refused whole rather
        // than cut. "N= -80abc" reads as -80, so a leading blank and trailing letters are
        // tolerated, and "plain" read as a number gives 0.
        const int r = c.kind == 1 ? ParseData_quiet(text.c_str(), len, c.key, 1, field, sizeof field)
                                  : ParseData_quiet(text.c_str(), len, c.key, 0, &n, sizeof n);
        EXPECT_EQ(r, c.result) << c.key;
        if (r == 0 && c.kind == 1) {
            EXPECT_STREQ(field, c.text) << c.key;
        }
        if (r == 0 && c.kind == 0) {
            EXPECT_EQ(n, c.number) << c.key;
        }
    }
    char field[8];
    // A length of 0 means nothing is searched, so even a present key reads as absent.
    EXPECT_EQ(ParseData_quiet(text.c_str(), 0, "B=", 1, field, sizeof field), -1);
    // An unknown kind returns 0 when the key is found but writes nothing into the field.
    EXPECT_EQ(ParseData_quiet(text.c_str(), len, "B=", 5, field, sizeof field), 0);  // other kinds store nothing
}

// Filtering by mode: camera mode keeps types 7 and 8, recorder mode keeps type 9, and a
// non-numeric type reads as 0, which passes only mode ALL. The Client-ID must match exactly.
// Device ID and version must be present and non-empty. The port key must be present but may be
// empty, and ports over 65535 are refused. The UID field takes 47 characters but not 48. One
// unsound optional value rejects the whole reply, while a last key with no line end counts as
// absent.
TEST(LanscoutFormat, ReplyAcceptanceTable)
{
    struct {
        const char *what;
        std::string datagram;
        int mode;
        bool accepted;
    } cases[] = {
        {"camera, every type", reply(kFields), SEARCH_MODE_ALL, true},
        {"type 7 in camera mode", reply(kFields), SEARCH_MODE_CAMERAS, true},
        {"type 8 in camera mode", reply(with(kFields, "Type=7", "Type=8")), SEARCH_MODE_CAMERAS, true},
        {"type 7 in recorder mode", reply(kFields), SEARCH_MODE_NVR, false},
        {"type 9 in recorder mode", reply(with(kFields, "Type=7", "Type=9")), SEARCH_MODE_NVR, true},
        {"letters as type: 0", reply(with(kFields, "Type=7", "Type=abc")), SEARCH_MODE_ALL, true},
        {"letters as type, camera mode", reply(with(kFields, "Type=7", "Type=abc")), SEARCH_MODE_CAMERAS, false},
        {"no type", reply(with(kFields, "Platform-Type=7\r\n", "")), SEARCH_MODE_ALL, false},
        {"own search echoed", "SEARCH * VNS/1.0\r\nCSeq:1\r\nClient-ID:" + kId +
                                  "\r\nAccept-Type:text/VNP\r\nContent-Length:0\r\n\r\n", SEARCH_MODE_ALL, false},
        {"another tool's search", reply(kFields, std::string(32, 'a')), SEARCH_MODE_ALL, false},
        {"Client-ID longer", reply(kFields, kId + "x"), SEARCH_MODE_ALL, false},
        {"no status text", "Client-ID:" + kId + "\r\n" + kFields, SEARCH_MODE_ALL, false},
        {"status of a search", "SEARCH * VNS/1.0\r\nClient-ID:" + kId + "\r\n" + kFields, SEARCH_MODE_ALL, true},
        {"no name", reply(with(kFields, "Device-Name=cam\r\n", "")), SEARCH_MODE_ALL, true},
        {"no version", reply(with(kFields, "Software-Version=1.2.3\r\n", "")), SEARCH_MODE_ALL, false},
        {"empty version", reply(with(kFields, "1.2.3", "")), SEARCH_MODE_ALL, false},
        {"empty device ID", reply(with(kFields, "WZPA000001ABCDE", "")), SEARCH_MODE_ALL, false},
        {"empty port", reply(with(kFields, "8080", "")), SEARCH_MODE_ALL, true},
        {"no port", reply(with(kFields, "Http-Port=8080\r\n", "")), SEARCH_MODE_ALL, false},
        {"port out of range", reply(with(kFields, "8080", "70000")), SEARCH_MODE_ALL, false},
        {"UID over its field", reply(with(kFields, "WZPA-000001-ABCDE", std::string(48, 'U'))), SEARCH_MODE_ALL,
         false},
        {"UID filling its field", reply(with(kFields, "WZPA-000001-ABCDE", std::string(47, 'U'))),
         SEARCH_MODE_ALL, true},
        {"IP over its field", reply(with(kFields, "10.77.0.2", "100.100.100.100.1000")), SEARCH_MODE_ALL, false},
        {"lone quote as MAC", reply(with(kFields, "00:11:22:33:44:55", "\"")), SEARCH_MODE_ALL, false},
        {"optional value unsound", reply(kFields + "MASK=\"255.0.0.0\r\n"), SEARCH_MODE_ALL, false},
        {"key without line end", reply(kFields) + "DDNS-Port=80", SEARCH_MODE_ALL, true},
    };
    for (const auto &c : cases) {
        search_info info;
        // Each case gets a fresh search_info, so no value carries over between cases.
        EXPECT_EQ(accept(c.datagram, c.mode, &info) == 0, c.accepted) << c.what;
    }
}

TEST(LanscoutFormat, AcceptedReplyGivesTheTwentyOneValues)
{
    // The quoted UID checks that the surrounding quotes are removed; the optional keys fill the
    // remaining values, for 21 in all.
    const std::string full = reply(with(kFields, "WZPA-000001-ABCDE", "\"WZPA-000001-ABCDE\"") +
                                   "MASK=255.255.0.0\r\nGateway=10.77.0.1\r\nDhcp=1\r\nDdns=2\r\nFdns=1.1.1.1\r\n"
                                   "Sdns=\"8.8.8.8\"\r\nC_Product=P1\r\nC_Vendor=V1\r\nDDNS-Enable=1\r\n"
                                   "DDNS-User=u\r\nDDNS-Passwd=p\r\nDDNS-Host=h.example\r\nDDNS-Port=8000\r\n");
    search_info i;
    ASSERT_EQ(accept(full, SEARCH_MODE_ALL, &i), 0);
    EXPECT_STREQ(i.uid, "WZPA-000001-ABCDE");
    EXPECT_STREQ(i.deviceId, "WZPA000001ABCDE");
    EXPECT_STREQ(i.mac, "00:11:22:33:44:55");
    // "IP=" is the first "IP=" anywhere; here the only one.
    EXPECT_STREQ(i.ip, "10.77.0.2");
    EXPECT_EQ(i.httpPort, 8080);
    EXPECT_STREQ(i.name, "cam");
    EXPECT_STREQ(i.version, "1.2.3");
    EXPECT_STREQ(i.mask, "255.255.0.0");
    EXPECT_STREQ(i.gateway, "10.77.0.1");
    EXPECT_EQ(i.dhcp, 1);
    EXPECT_EQ(i.ddns, 2);
    EXPECT_STREQ(i.fdns, "1.1.1.1");
    EXPECT_STREQ(i.sdns, "8.8.8.8");
    EXPECT_STREQ(i.platformType, "7");
    EXPECT_STREQ(i.product, "P1");
    EXPECT_STREQ(i.vendor, "V1");
    EXPECT_STREQ(i.ddnsEnable, "1");
    EXPECT_STREQ(i.ddnsUser, "u");
    EXPECT_STREQ(i.ddnsPasswd, "p");
    EXPECT_STREQ(i.ddnsHost, "h.example");
    EXPECT_EQ(i.ddnsPort, 8000);

    // Absent optional keys read as empty and 0; a longer key ending in "IP="
    // is found first.
    const std::string tail = reply("Platform-Type=7\r\nUID=u1\r\nDevice-ID=d\r\nMAC=m\r\nGW-IP=9.9.9.9\r\nIP=1.2.3.4\r\n"
                                   "Http-Port=\r\nSoftware-Version=v\r\n");
    // "GW-IP=" comes before "IP=" and ends in "IP=", so the IP reads as 9.9.9.9. The empty
    // Http-Port reads as 0.
    ASSERT_EQ(accept(tail, SEARCH_MODE_ALL, &i), 0);
    EXPECT_STREQ(i.ip, "9.9.9.9");
    EXPECT_EQ(i.httpPort, 0);
    EXPECT_STREQ(i.name, "");
    EXPECT_EQ(i.ddnsPort, 0);
    EXPECT_STREQ(i.sdns, "");
}

TEST(LanscoutFormat, ResultRecordKeepsInvalidTextUnset)
{
    const char bad[] = {char(0xC3), char(0x28), 0};
    auto r = WzSearchResult::initWithUid("uid", "mac", "ip", 80, bad, "", "", "", 1, 0, "", "", "7", "", "", "",
                                         "", "", "", 0, "dev");
    // Text that does not convert leaves the name null, while an empty text gives an empty but
    // non-null version, so a caller can tell the two apart.
    EXPECT_TRUE(r->name.isNull());
    EXPECT_FALSE(r->version.isNull());
    EXPECT_TRUE(r->version.isEmpty());
    EXPECT_EQ(r->decID, "dev");
    // Multibyte UTF-8 input converts back to the same characters.
    EXPECT_EQ(WzSearchResult::transCharToNSStr("名字"), QStringLiteral("名字"));
}

TEST(LanscoutFormat, SetCommandsAreGolden)
{
    WzSearchResult r = record();
    const std::string head = "CMD * VNS/1.0\r\nCSeq:7\r\nClient-ID:" + kId +
                             "\r\nAccept-Type:text/VNP\r\nAuthorization:Basic admin:s3cret\r\nDevice-ID:WZPA000001ABCDE"
                             "\r\nContent-Length:";
    // Content-Length counts the body up to its final period, without the trailing CRLF: "devidset
    // set -devid Front door." is 13 + 7 + 11 = 31 bytes, and the netconf body is 127.
    EXPECT_EQ(request(SET_NETINFO, r),
              head + "127\r\n\r\nnetconf set -ipaddr 10.77.0.2 -netmask 255.255.255.0 -gateway 10.77.0.1 -dhcp off "
                     "-fdnsip 10.77.0.1 -sdnsip 8.8.4.4 -dnsstat 1.\r\n");
    r.dhcp = 1;
    // The address is written back in canonical form, without leading zeros; dhcp 1 turns "-dhcp
    // off" into "-dhcp on".
    r.ip = "192.168.001.010";  // as the segmented field may hold it
    EXPECT_NE(request(SET_NETINFO, r).find("-ipaddr 192.168.1.10 -netmask"), std::string::npos);
    EXPECT_NE(request(SET_NETINFO, r).find("-dhcp on"), std::string::npos);
    EXPECT_EQ(request(SET_NAME, r), head + "31\r\n\r\ndevidset set -devid Front door.\r\n");
    EXPECT_EQ(request(SET_PORT, r), head + "28\r\n\r\nhttpport set -httpport 8080.\r\n");
    EXPECT_EQ(request(SET_RESETUSER, r), head + "24\r\n\r\nusrpwd set -resetpwd on.\r\n");
    // Content-Length counts the name's UTF-8 bytes.
    r.name = QStringLiteral("前门");
    // 前门 takes 6 UTF-8 bytes, so the body is 20 + 6 + 1 = 27 bytes.
    EXPECT_NE(request(SET_NAME, r).find("Content-Length:27\r\n"), std::string::npos);
}

// Empty values and any port travel as they are: a camera whose search reply
// had no DNS servers, a form whose emptied fields read "0".
TEST(LanscoutFormat, EmptyValuesAndAnyPortAreSentAsTheRecordHoldsThem)
{
    WzSearchResult r = record();
    r.fnds.clear();
    r.sdns.clear();
    // Empty DNS values leave two blanks in a row rather than being refused.
    EXPECT_NE(request(SET_NETINFO, r).find("-dhcp off -fdnsip  -sdnsip  -dnsstat 1.\r\n"), std::string::npos);
    r.fnds = "010.077.000.001";  // as the camera wrote it
    // Unlike the IP, a DNS server keeps its leading zeros as written.
    EXPECT_NE(request(SET_NETINFO, r).find("-fdnsip 010.077.000.001 -sdnsip  -dnsstat"), std::string::npos);
    r.dduser = "0";
    r.ddpwd.clear();
    r.name = "0";
    r.port = 0;
    // The account and password go into the Basic header as "user:password" without encoding.
    EXPECT_NE(request(SET_NAME, r).find("Authorization:Basic 0:\r\n"), std::string::npos);
    EXPECT_NE(request(SET_NAME, r).find("\r\n\r\ndevidset set -devid 0.\r\n"), std::string::npos);
    EXPECT_NE(request(SET_PORT, r).find("\r\n\r\nhttpport set -httpport 0.\r\n"), std::string::npos);
    r.name.clear();
    r.port = 70000;
    EXPECT_NE(request(SET_NAME, r).find("\r\n\r\ndevidset set -devid .\r\n"), std::string::npos);
    // The port is sent as it is, even 0 or 70000.
    EXPECT_NE(request(SET_PORT, r).find("httpport set -httpport 70000."), std::string::npos);
}

// Each case changes one value of a valid record; the refusal names the offending field, and a
// refused build must leave the buffer untouched. The IP with an option is InvalidValue because it
// is parsed as an address, while the DNS server with the same text is UnsafeValue because it is
// only checked for unsafe characters. A 900-byte password pushes the request past 1023 bytes, and
// the field reported is "request".
TEST(LanscoutFormat, ValuesThatWouldChangeACommandAreRefused)
{
    struct {
        const char *what;
        int type;
        void (*change)(WzSearchResult &);
        SetRefusal refusal;
        const char *field;
    } cases[] = {
        {"account with a colon", SET_NAME, [](WzSearchResult &r) { r.dduser = "ad:min"; }, SetRefusal::UnsafeValue,
         "dduser"},
        {"password with a line break", SET_NAME,
         [](WzSearchResult &r) { r.ddpwd = "x\r\nDevice-ID:OTHER"; }, SetRefusal::UnsafeValue, "ddpwd"},
        {"device ID with a blank", SET_PORT, [](WzSearchResult &r) { r.decID = "A B"; }, SetRefusal::UnsafeValue,
         "decID"},
        {"name with a quote", SET_NAME, [](WzSearchResult &r) { r.name = "a\"b"; }, SetRefusal::UnsafeValue,
         "name"},
        {"name adding an option", SET_NAME, [](WzSearchResult &r) { r.name = "cam -resetpwd on"; },
         SetRefusal::UnsafeValue, "name"},
        {"name as an option", SET_NAME, [](WzSearchResult &r) { r.name = "-x"; }, SetRefusal::UnsafeValue, "name"},
        {"address with an option", SET_NETINFO, [](WzSearchResult &r) { r.ip = "1.2.3.4 -dhcp on"; },
         SetRefusal::InvalidValue, "ip"},
        {"octet over 255", SET_NETINFO, [](WzSearchResult &r) { r.mask = "255.256.0.0"; },
         SetRefusal::InvalidValue, "mask"},
        {"empty gateway", SET_NETINFO, [](WzSearchResult &r) { r.gateway.clear(); }, SetRefusal::EmptyValue,
         "gateway"},
        {"DNS server adding an option", SET_NETINFO, [](WzSearchResult &r) { r.fnds = "1.1.1.1 -dhcp on"; },
         SetRefusal::UnsafeValue, "fnds"},
        {"DNS server with a line break", SET_NETINFO, [](WzSearchResult &r) { r.sdns = "8.8.8.8\r\nX"; },
         SetRefusal::UnsafeValue, "sdns"},
        {"empty device ID", SET_RESETUSER, [](WzSearchResult &r) { r.decID.clear(); }, SetRefusal::EmptyValue,
         "decID"},
        {"request over 1023 bytes", SET_NAME, [](WzSearchResult &r) { r.ddpwd = QString(900, 'p'); },
         SetRefusal::TooLong, "request"},
    };
    for (const auto &c : cases) {
        WzSearchResult r = record();
        c.change(r);
        char out[VNS_DATAGRAM];
        std::memset(out, 'x', sizeof out);
        const SetCheck check = buildSetRequest(out, c.type, r, 1, kId.c_str());
        EXPECT_EQ(int(check.refusal), int(c.refusal)) << c.what;
        EXPECT_EQ(check.field.toStdString(), c.field) << c.what;
        // out[0] still being 'x' shows that a refused build writes nothing.
        EXPECT_EQ(out[0], 'x') << c.what << ": nothing written";
    }
    // What the other commands do not carry is not checked for them.
    WzSearchResult r = record();
    r.ip.clear();
    r.name.clear();
    // SET_PORT and SET_RESETUSER carry neither the IP nor the name, so clearing those does not
    // stop them.
    EXPECT_TRUE(checkSetCommand(SET_PORT, r).ok());
    EXPECT_TRUE(checkSetCommand(SET_RESETUSER, r).ok());
}

// An answer whose first line is a request, that has no Client-ID text, or that is not UTF-8 gives
// -1. "Success" anywhere, even inside a word, counts as success. The Client-ID keeps the blank
// after the colon, and the first Client-ID line wins. Client-ID found only inside a line still
// returns 0 with an empty ID.
TEST(LanscoutFormat, ReadingSetAnswers)
{
    struct {
        const char *what;
        std::string text;
        int result;
        std::string clientId;
        bool success;
    } cases[] = {
        {"success", "VNS/1.0 200 OK\r\nClient-ID:" + kId + "\r\n\r\nSuccess\r\n", 0, kId, true},
        {"failure", "VNS/1.0 401 Unauthorized\r\nClient-ID:" + kId + "\r\n\r\nDenied\r\n", 0, kId, false},
        {"inside a word", "VNS/1.0 200 OK\r\nClient-ID:" + kId + "\r\nSetSuccessfully\r\n", 0, kId, true},
        {"blank after the colon", "VNS/1.0 200 OK\r\nClient-ID: " + kId + "\r\nSuccess\r\n", 0, " " + kId, true},
        {"first Client-ID line", "X\r\nClient-ID:one\r\nClient-ID:two\r\n", 0, "one", false},
        {"a request", "CMD * VNS/1.0\r\nClient-ID:" + kId + "\r\nSuccess\r\n", -1, "", false},
        {"no Client-ID", "VNS/1.0 200 OK\r\nSuccess\r\n", -1, "", false},
        {"not UTF-8", "VNS/1.0 200 OK\r\nClient-ID:" + kId + "\r\n\xff\xfe\r\n", -1, "", false},
        {"Client-ID inside a line only", "VNS/1.0 200 OK X-Client-ID:abc\r\n", 0, "", false},
    };
    for (const auto &c : cases) {
        std::string id = "unchanged";
        // Both outputs start with values the case does not expect, so a parser that leaves them
        // unset fails the checks.
        bool success = !c.success;
        EXPECT_EQ(parseSetAnswer(c.text.c_str(), c.text.size(), &id, &success), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(id, c.clientId) << c.what;
            EXPECT_EQ(success, c.success) << c.what;
        }
    }
}

TEST(LanscoutFormat, WakeOnLanPacketAndItsBroadcast)
{
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    uint8_t packet[WOL_DATAGRAM];
    // Filling with 0xAA shows that the builder zeroes the tail itself.
    std::memset(packet, 0xAA, sizeof packet);
    Wol_BuildPacket(packet, mac);
    // The packet is 6 bytes of 0xFF, then the MAC 16 times (102 bytes), then 14 zero bytes, which
    // appear as 28 hex zeros.
    std::string expected = "ffffffffffff";
    for (int i = 0; i < 16; ++i)
        expected += "001122334455";
    expected += std::string(28, '0');
    EXPECT_EQ(wztest::hex(packet, sizeof packet), expected);

    struct {
        const char *address, *mask, *broadcast;
    } cases[] = {
        {"192.168.1.20", "255.255.255.0", "192.168.1.255"},
        {"172.20.3.4", "255.255.0.0", "172.20.255.255"},
        {"10.1.2.3", "255.0.0.0", "10.255.255.255"},
        // The subnet decides, not the first byte.
        {"10.77.0.1", "255.255.255.0", "10.77.0.255"},
        {"172.20.3.4", "255.255.255.0", "172.20.3.255"},
    };
    for (const auto &c : cases) {
        in_addr a{}, m{};
        inet_pton(AF_INET, c.address, &a);
        inet_pton(AF_INET, c.mask, &m);
        char text[INET_ADDRSTRLEN];
        const in_addr b = Wol_DirectedBroadcast(a, m);
        EXPECT_STREQ(inet_ntop(AF_INET, &b, text, sizeof text), c.broadcast) << c.address;
    }
}

TEST(LanscoutFormat, CanonicalAddresses)
{
    // Leading zeros in an octet are dropped; empty text, the wrong number of octets, an empty
    // octet, a value over 255, letters, a blank, or a sign each give an empty result.
    EXPECT_EQ(canonicalIPv4("192.168.0001.5"), "192.168.1.5");
    EXPECT_EQ(canonicalIPv4("0.0.0.0"), "0.0.0.0");
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "1..2.3", "256.1.1.1", "a.b.c.d", "1.2.3.4 ", "+1.2.3.4"})
        EXPECT_TRUE(canonicalIPv4(bad).isEmpty()) << bad;
}
