// The push client against the simulated push server, byte for byte; the
// facade's reports on the main queue; the redirect query against a tiny
// local HTTP server.
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzTcpHelpers.h"
#include "WzP2PSDK/push/PushDeployment.h"
#include "WzP2PSDK/push/PushPackets.h"
#include "WzP2PSDK/push/WzPush.h"
#include "WzP2PSDK/push/WzPushSDK.h"
#include "base/ByteStream.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/p2p/LoopbackPorts.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/PushServer.h"

#include <QCoreApplication>
#include <QThread>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace {

using Bytes = std::vector<uint8_t>;

// The fields of a request written out by hand, independently of the packers.
void head(wz::ByteBuffer &b, uint32_t command, uint16_t length, uint32_t second = 0)
{
    // Sixteen bytes in all, so a login block written after a header starts at byte 16, and a
    // command after a combined header and login starts at byte 200.
    b.wl32(command);
    b.wb16(length);
    b.wl16(0);
    b.wl32(0x8888);
    b.wl32(second);
}
// Writes s, then pads with zeros up to width; s is expected to be no longer than width.
void text(wz::ByteBuffer &b, const std::string &s, size_t width)
{
    b.write(s.data(), s.size());
    b.zeros(width - s.size());
}
std::string base64(const std::string &s)
{
    // The expected encoding comes from the openssl command line, so it shares no code with the
    // packers under test.
    std::string out;
    EXPECT_EQ(wztest::run("printf '%s' '" + s + "' | openssl base64 -A", &out), 0);
    return out;
}
void login(wz::ByteBuffer &b)
{
    // The login block takes 32 + 24 + 128 = 184 bytes: user, company, then the Base64 of
    // "password:company".
    text(b, "admin", 32);
    text(b, "vantrel", 24);
    text(b, base64("pylon8846:vantrel"), 128);
}

class Push : public ::testing::Test {
protected:
    camsim::PushServer server;
    PushServiceSettings saved = PushService_Get();
    const std::string uid = "VNTA-000001-ABCDE";
    const std::string sub = "xinge:vantrel:ios:tok&language=0";
    // Points the push settings at the simulated server's port for each test; TearDown restores the
    // saved settings.
    void SetUp() override
    {
        ASSERT_GT(server.start(), 0);
        PushServiceSettings s = saved;
        s.port = server.port();
        PushService_Set(s);
    }
    void TearDown() override { PushService_Set(saved); }
};

TEST(PushPackets, HeadsAndCombinedSizes)
{
    uint8_t h[PUSH_REQUEST_HEAD];
    PushHeader_Write(h, PUSH_CMD_BIND, PUSH_BIND_SIZE);
    EXPECT_EQ(wztest::hex(h, sizeof h), "0400010001080000888800000000" "0000");

    uint8_t login[PUSH_LOGIN_SIZE] = {};
    uint8_t body[PUSH_REGISTER_SIZE] = {};
    struct {
        uint32_t second;
        int length;
        size_t size;
        const char *lengthHex;
    } cases[] = {
        {PUSH_CMD_UNBIND, PUSH_BIND_SIZE, 464, "01c0"},
        {PUSH_CMD_REGISTER, PUSH_REGISTER_SIZE, 492, "01dc"},
        {PUSH_CMD_BIND, PUSH_BIND_SIZE, 200, "00b8"},
    };
    // The announced length is the packet size minus the 16-byte header: 464 - 16 = 448 = 0x01c0. A
    // bind packet holds only header and login, 200 bytes, while unbind and register also carry
    // their bodies.
    for (const auto &c : cases) {
        Bytes p = PushCombinedPacket(c.second, login, body, c.length);
        ASSERT_EQ(p.size(), c.size);
        EXPECT_EQ(wztest::hex(p.data() + 4, 2), c.lengthHex);
        // Bytes 12 to 15 carry the real command given as second.
        EXPECT_EQ(wz::rl32(p.data() + 12), c.second);
    }
    // "password:company" beyond 93 characters does not fit the field.
    EXPECT_EQ(PushLoginPayload(login, "admin", std::string(85, 'p'), "vantrel"), 0);
    EXPECT_EQ(PushLoginPayload(login, "admin", std::string(86, 'p'), "vantrel"), -1);
}

TEST_F(Push, CombinedRegisterAndUnbindAreSentByteForByte)
{
    int id = 0;
    // The simulated server hands out id 4242, which the unbind then sends back.
    ASSERT_EQ(WZPUSH_BindExt("admin", "pylon8846", "vantrel", uid.c_str(), sub.c_str(), &id, "127.0.0.1"), 0);
    EXPECT_EQ(id, 4242);
    ASSERT_EQ(WZPUSH_unBindExt("admin", "pylon8846", "vantrel", sub.c_str(), 4242, "127.0.0.1"), 0);

    wz::ByteBuffer reg;
    // Length 476 = 184 login + 292 register body: a zero id, the UID in 32 bytes and the
    // subscription in 256.
    head(reg, 0x10000, 476, 0x10002);
    login(reg);
    reg.wl32(0);
    text(reg, uid, 32);
    text(reg, sub, 256);
    wz::ByteBuffer unbind;
    // Length 448 = 184 login + 264 unbind body: the id, the subscription in 256 bytes and 4 zero
    // bytes.
    head(unbind, 0x10000, 448, 0x10006);
    login(unbind);
    unbind.wl32(4242);
    text(unbind, sub, 256);
    unbind.zeros(4);
    // Each call opens its own connection, and the server keeps the bytes of each one separately.
    const auto conns = server.connections();
    ASSERT_EQ(conns.size(), 2u);
    EXPECT_EQ(wztest::hex(conns[0].data(), conns[0].size()), wztest::hex(reg.bytes().data(), reg.size()));
    EXPECT_EQ(wztest::hex(conns[1].data(), conns[1].size()), wztest::hex(unbind.bytes().data(), unbind.size()));
}

TEST_F(Push, TwoStepRegisterAndBindSendLoginThenCommand)
{
    int id = 0;
    ASSERT_EQ(WZPUSH_Regist("admin", "pylon8846", "vantrel", uid.c_str(), sub.c_str(), &id, "127.0.0.1"), 0);
    EXPECT_EQ(id, 4242);
    ASSERT_EQ(WZPUSH_Bind(4242, "admin", "pylon8846", "vantrel", sub.c_str(), "127.0.0.1"), 0);

    wz::ByteBuffer first;
    // In the two-step form each connection carries a login-only packet of length 184, followed by
    // a command packet with its own header.
    head(first, 0x10000, 184);
    login(first);
    head(first, 0x10002, 292);
    first.wl32(0);
    text(first, uid, 32);
    text(first, sub, 256);
    wz::ByteBuffer second;
    head(second, 0x10000, 184);
    login(second);
    head(second, 0x10004, 264);
    second.wl32(4242);
    text(second, sub, 256);
    second.zeros(4);
    const auto conns = server.connections();
    ASSERT_EQ(conns.size(), 2u);
    EXPECT_EQ(conns[0], first.bytes());
    EXPECT_EQ(conns[1], second.bytes());
}

TEST_F(Push, RefusedRepliesAndUnreachableServers)
{
    struct Case {
        const char *what;
        camsim::PushServer::Behaviour b;
        int sendCmd;   // Wz_Push_SendCMD on a bind
        int extCode;   // Wz_PushServer_LoginExt's code
    } cases[] = {
        {"result 3", {3, 0x8888, 1, -1}, 5, 3},
        {"bad magic", {0, 0x8889, 1, -1}, 5, 5},
        {"5121 announced", {0, 0x8888, 1, 5121}, 7, 5},
    };
    // Each case is checked three ways: a raw bind on a fresh connection, LoginExt with its detail
    // code, and the combined bind, which returns -1 in every case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.setBehaviour(c.b);
        int fd = -1;
        ASSERT_EQ(Wz_Push_Connect("127.0.0.1", server.port(), 2000, &fd), 0);
        uint8_t body[PUSH_BIND_SIZE];
        PushBindPayload(body, 1, sub);
        PushReply reply;
        // The same fault can give different codes here: a refused result gives 5 from SendCMD,
        // while an over-long announcement gives 7.
        EXPECT_EQ(Wz_Push_SendCMD(fd, body, PUSH_CMD_BIND, PUSH_BIND_SIZE, &reply, 300), c.sendCmd);
        close(fd);
        int code = 0, id = 0;
        uint8_t reg[PUSH_REGISTER_SIZE];
        PushRegisterPayload(reg, uid, sub);
        // LoginExt returns -1 on each refusal and puts the detail in code: the server's 3 passes
        // through as it stands, and the other two faults give 5.
        EXPECT_EQ(Wz_PushServer_LoginExt("admin", "pylon8846", "vantrel", PUSH_CMD_REGISTER, reg, PUSH_REGISTER_SIZE,
                                         &id, "127.0.0.1", &code),
                  -1);
        EXPECT_EQ(code, c.extCode);
        EXPECT_EQ(WZPUSH_BindExt("admin", "pylon8846", "vantrel", uid.c_str(), sub.c_str(), &id, "127.0.0.1"), -1);
    }
    PushServiceSettings s = PushService_Get();
    s.port = closedLoopbackPort();
    PushService_Set(s);
    int id = 0;
    // With nothing listening, Regist and unBind return 1, not the -1 of a refused reply.
    EXPECT_EQ(WZPUSH_Regist("admin", "pylon8846", "vantrel", uid.c_str(), sub.c_str(), &id, "127.0.0.1"), 1);
    EXPECT_EQ(WZPUSH_unBind(5, "admin", "pylon8846", "vantrel", sub.c_str(), "127.0.0.1"), 1);
}

// ---- facade ----------------------------------------------------------------

struct Reports : PushBindDelegate {
    // Reports may arrive on any thread, so got and offMain are guarded by m; offMain latches if
    // any report ran off the main thread.
    std::mutex m;
    std::vector<std::array<int, 3>> got;
    bool offMain = false;
    void pushBindResult(int id, int type, int result) override
    {
        std::lock_guard<std::mutex> lock(m);
        offMain = offMain || QThread::currentThread() != QCoreApplication::instance()->thread();
        got.push_back({id, type, result});
    }
    // Pumps the main queue until n reports arrived (or 10 s passed).
    std::vector<std::array<int, 3>> wait(size_t n)
    {
        // The lock is held only for the check, never while events run, so a report delivered
        // inside processEvents can take it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::lock_guard<std::mutex> lock(m);
            if (got.size() >= n || std::chrono::steady_clock::now() > end)
                return got;
        }
    }
};

TEST(PushFacade, UidNormalisationAndLanguageNumbers)
{
    struct {
        const char *given, *held;
    } uids[] = {
        {"VNTA000001ABCDE", "VNTA-000001-ABCDE"},
        {"WZPD123456QWERT", "WZPD-123456-QWERT"},
        {"VNTRL000001ABCDE", "VNTRL-000001-ABCDE"},
        {"ZZZZ000001ABCDE", "ZZZZ000001ABCDE"},
        {"VNTG000001ABCDE", "VNTG000001ABCDE"},  // sixth group: not listed
        {"VNTA-000001-ABCDE", "VNTA-000001-ABCDE"},
    };
    // Listed prefixes get a dash after the prefix and another after the six digits; unlisted
    // prefixes and UIDs that already have dashes are kept as given.
    for (const auto &u : uids)
        EXPECT_EQ(WzPushSDK::normalisedUid(u.given), u.held) << u.given;

    struct {
        const char *language;
        int number;
    } languages[] = {{"en", 0}, {"en-GB", 0}, {"pt-BR", 6}, {"zh-Hant-TW", 2}, {"zh-Hans-CN", 1},
                     {"ja-JP", 8}, {"th", 11}, {"sv-SE", 0}};
    for (const auto &l : languages)
        EXPECT_EQ(WzPushSDK::languageNumber(l.language), l.number) << l.language;

    // A non-empty name becomes the first field of the subscription text; an empty name gives the
    // "xinge:" form, and the language number is appended.
    auto named = WzPushSDK::initWithPushToken("tok", "VNTA-000001-ABCDE", "vantrel", "cam", {});
    EXPECT_EQ(named->subscriptionText(6), "cam:vantrel:ios:tok&language=6");
    auto unnamed = WzPushSDK::initWithPushToken("tok", "VNTA-000001-ABCDE", "vantrel", "", {});
    EXPECT_EQ(unnamed->subscriptionText(0), "xinge:vantrel:ios:tok&language=0");
}

TEST_F(Push, FacadeReportsOnTheMainQueue)
{
    auto reports = std::make_shared<Reports>();
    auto shortToken = WzPushSDK::initWithXGToken("t", uid.c_str(), "vantrel", reports);
    // A one-character token gives the report (0, 0, -2) and opens no connection, since only one
    // connection is recorded below.
    shortToken->bind();
    auto odd = WzPushSDK::initWithXGToken("token", "ZZZZ000001ABCDE", "vantrel", reports);
    // Nothing is recorded for the odd UID, so the first report is the short token's and the second
    // is this bind's.
    odd->bind();  // unusable UID length: no report at all
    odd->unbind();
    auto push = WzPushSDK::initWithXGToken("token", "VNTA000001ABCDE", "vantrel", reports);
    // Without an override the push server is the default loopback address.
    EXPECT_EQ(push->getPushServer(), "127.0.0.1");
    push->bind();
    auto got = reports->wait(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (std::array<int, 3>{0, 0, -2}));
    EXPECT_EQ(got[1], (std::array<int, 3>{4242, 0, 0}));
    // The subscription text of a facade without a name takes the "xinge:" form.
    const auto conns = server.connections();
    ASSERT_EQ(conns.size(), 1u);
    // 16 + 184 skips the header and the login, and 4 more skips the id, which lands on the UID,
    // now dashed although it was given without dashes; +36 lands on the subscription.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(conns[0].data()) + 16 + 184 + 4, 17), "VNTA-000001-ABCDE");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(conns[0].data()) + 16 + 184 + 36, 6), "xinge:");

    push->unbindWithSubID(1);  // as unbind: register for the id, then unbind
    got = reports->wait(3);
    ASSERT_EQ(got.size(), 3u);
    // Type 1 marks an unbind; the id reported is the 4242 obtained by the register step.
    EXPECT_EQ(got[2], (std::array<int, 3>{4242, 1, 0}));
    ASSERT_EQ(server.connections().size(), 3u);
    // In the third connection, byte 200 is the command field of the header that follows the
    // 184-byte login packet, and it carries the unbind command.
    EXPECT_EQ(wz::rl32(server.connections()[2].data() + 200), 0x10006u);

    // Any id other than 1 is unbound directly, in one connection, and is reported with that id.
    push->unbindWithSubID(77);
    got = reports->wait(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3], (std::array<int, 3>{77, 1, 0}));

    // A server result of 9 turns the bind report into -1.
    server.setBehaviour({9, 0x8888, 1, -1});
    push->bind();
    got = reports->wait(5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4][2], -1);
    EXPECT_FALSE(reports->offMain);

    // A report for a delegate that has gone is dropped.
    push->bind();
    // The test drops its reference before the report can be delivered; the bind still reaches the
    // server as the sixth connection.
    reports.reset();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.connections().size() < 6 && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(server.connections().size(), 6u);
}

TEST_F(Push, ServiceLoginComesFromSettings)
{
    wztest::TempDir dir;
    wz::UserDefaults defaults(QString::fromStdString(dir.str() + "/UserDefaults.ini"));
    defaults.setObject(QStringLiteral("ops"), QStringLiteral("PushServiceUser"));
    defaults.setObject(QStringLiteral("s3cret"), QStringLiteral("PushServicePassword"));
    defaults.setObject(QStringLiteral("acme"), QStringLiteral("PushServiceCompany"));
    // User, password and company come from the three keys; the port is not stored, so it keeps the
    // value the fixture set.
    PushService_Load(defaults);
    EXPECT_EQ(PushService_Get().port, server.port());  // unset keys keep their values

    auto reports = std::make_shared<Reports>();
    auto push = WzPushSDK::initWithXGToken("token", "VNTA-000001-ABCDE", "vantrel", reports);
    push->bind();
    ASSERT_EQ(reports->wait(1).size(), 1u);
    const Bytes sent = server.connections().at(0);
    wz::ByteBuffer login;
    text(login, "ops", 32);
    text(login, "acme", 24);
    text(login, base64("s3cret:acme"), 128);
    // Bytes 16 to 200 are the login block, now built from the stored values.
    EXPECT_EQ(Bytes(sent.begin() + 16, sent.begin() + 200), login.bytes());
}

TEST(PushFacade, PushServerChoice)
{
    wztest::TempDir dir;
    wz::UserDefaults defaults(QString::fromStdString(dir.str() + "/UserDefaults.ini"));
    WzGetUid directory(defaults);
    directory.SeedAtStart();
    QVariantMap user = directory.Read4UserDef().value();
    QVariantMap g = user.value("WZPG").toMap();
    // Overwrites the seeded WZPG entry so that the choice made by ipnum shows in the address.
    g.insert("push", "127.0.0.31");
    g.insert("push2", "127.0.0.32");
    user.insert("WZPG", g);
    defaults.setObject(user, WzGetUid::kUserKey);

    struct {
        const char *uid;
        int force, ipnum;
        const char *expected;
    } cases[] = {
        {"VNTA-000001-ABCDE", 0, 1, "10.77.0.9"},   // built-in prefix: the caller's choice
        {"WZEVNT-000001-ABCDE", 0, 1, "10.77.0.9"},
        {"WZPG-000001-ABCDE", 0, 1, "127.0.0.31"},  // further group: the directory's
        {"WZPG-000001-ABCDE", 0, 2, "127.0.0.32"},
        {"WZPG-000001-ABCDE", 1, 1, "10.77.0.9"},   // forced
        {"NONE-000001-ABCDE", 0, 1, "127.0.0.1"},   // unknown: unchanged
    };
    for (const auto &c : cases) {
        // Each case gets a fresh facade bound to the same user defaults, so the cases do not
        // affect one another.
        auto p = WzPushSDK::initWithXGToken("token", c.uid, "vantrel", {});
        p->setUserDefaults(&defaults);
        p->setAlarmPushServerIPAddress_EXT("10.77.0.9", c.force, c.ipnum);
        EXPECT_EQ(p->getPushServer(), c.expected) << c.uid << " " << c.force << " " << c.ipnum;
    }
}

// ---- redirect query --------------------------------------------------------

class Redirect : public ::testing::Test {
protected:
    camsim::LoopbackTcpServer http;
    std::mutex m;
    std::string reply, request;
    // The server's thread uses the members below: it ends first.
    void TearDown() override { http.stop(); }
    void SetUp() override
    {
        ASSERT_GT(http.start(0,
                             [this](int fd) {
                                 // Reads the request one byte at a time up to the blank line, then
                                 // records it and sends the test's reply, both under m because the
                                 // test thread shares them.
                                 std::string head;
                                 char c;
                                 while (head.find("\r\n\r\n") == std::string::npos &&
                                        camsim::LoopbackTcpServer::readExact(fd, &c, 1))
                                     head.push_back(c);
                                 std::lock_guard<std::mutex> lock(m);
                                 request = head;
                                 camsim::LoopbackTcpServer::writeAll(fd, reply.data(), reply.size());
                             }),
                  0);
    }
};

TEST_F(Redirect, LocationOfARedirectReply)
{
    // Only 301 and 302 with a non-empty Location line ended by CRLF give an address; a 200, a
    // missing or empty Location, or a line cut short give nullopt.
    struct {
        const char *reply;
        std::optional<std::string> address;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nServer: x\r\nLocation: http://127.0.0.1:8080/fw/v2.bin\r\n\r\nbody",
         "http://127.0.0.1:8080/fw/v2.bin"},
        {"HTTP/1.1 301 Moved Permanently\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n", "/next"},
        {"HTTP/1.1 200 OK\r\nLocation: /no\r\n\r\n", std::nullopt},
        {"HTTP/1.1 302 Found\r\nServer: x\r\n\r\n", std::nullopt},
        {"HTTP/1.1 302 Found\r\nLocation:\r\n\r\n", std::nullopt},
        {"HTTP/1.1 302 Found\r\nLocation: /cut", std::nullopt},  // closed before the line ends
    };
    for (const auto &c : cases) {
        {
            std::lock_guard<std::mutex> lock(m);
            // The reply is replaced under the lock because the server thread reads it on each
            // connection.
            reply = c.reply;
        }
        EXPECT_EQ(WZUPGrade_GetRedirctUrl("127.0.0.1", http.port(), "/fw/latest"), c.address) << c.reply;
    }
    std::lock_guard<std::mutex> lock(m);
    // Only the last request is kept; every case sends the same path, so checking it once covers
    // them all.
    EXPECT_EQ(request,
              "GET /fw/latest HTTP/1.1\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)\r\n"
              "Host: 127.0.0.1\r\nConnection: Keep-Alive\r\n\r\n");
}

TEST_F(Redirect, ArgumentsAndTimeOuts)
{
    // A short time-out of 3 is raised to 10000 ms, while 30 gives 30000.
    EXPECT_EQ(WZUPGrade_TimeoutMs(3), 10000);
    EXPECT_EQ(WZUPGrade_TimeoutMs(30), 30000);
    // An empty host, an empty path, a long path and a port with nothing listening each give no
    // address.
    EXPECT_FALSE(WZUPGrade_GetRedirctUrl("", http.port(), "/a"));
    EXPECT_FALSE(WZUPGrade_GetRedirctUrl("127.0.0.1", http.port(), ""));
    EXPECT_FALSE(WZUPGrade_GetRedirctUrl("127.0.0.1", http.port(), std::string(200, 'a').c_str()));  // over 256 bytes
    EXPECT_FALSE(WZUPGrade_GetRedirctUrl("127.0.0.1", closedLoopbackPort(), "/a"));
}

}  // namespace
