/*
 * Checks the two loggers, the plain C-string one and the QString one, by routing their lines into
 * capture sinks instead of standard output and error. One setter sets the object flag, the plain
 * flag and a level filter, in that order. Each line is printed only when its logger's flag, type
 * and level pass, and setting the flags itself logs a line. A mode that makes both loggers absent
 * silences them and sends the client's calls to standard error as plain lines. The fixture
 * installs the sinks before each test and afterwards switches both flags off and removes the
 * sinks. The last tests drive the date helpers through an injected clock.
 */
#include "WzP2PSDK/tools/GDate.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/tools/Wz_Log.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Filled by the sinks without a lock, so only single-threaded logging may be captured.
std::vector<std::string> gPlain;
std::vector<QString> gObject;

// Copies exactly n bytes of the line.
void plainSink(const char *line, std::size_t n) { gPlain.emplace_back(line, n); }
void objectSink(const QString &line) { gObject.push_back(line); }

// Captures both loggers' lines and leaves both switched off afterwards.
class Loggers : public ::testing::Test {
protected:
    void SetUp() override {
        Wz_SetLogSink(plainSink);
        WzNSLog::setSink(objectSink);
        gPlain.clear();
        gObject.clear();
    }
    void TearDown() override {
        // Both flags off with filter 1, then the default sinks, so no later test inherits output.
        WzSetDebugFlagLAndCAndLevel(0, 0, 1);
        Wz_SetLogSink(nullptr);
        WzNSLog::setSink(nullptr);
    }
    // Both loggers get the same flag. The captures are cleared afterwards because the setter
    // itself logs an announcement.
    void setFlags(int flag, int filter) {
        WzSetDebugFlagLAndCAndLevel(flag, flag, filter);
        gPlain.clear();
        gObject.clear();
    }
};

TEST_F(Loggers, GatingByFlagFilterTypeAndLevel) {
    struct Case {
        int flag, filter, type, level;
        bool printed;
    };
    std::vector<Case> cases;
    for (int flag : {0, 1})
        for (int filter : {0, 1, 2})
            for (int type : {0, 1})
                for (int level : {0, 1}) {
                    // Printed only with flag 1 and type 1, and then either filter 0 at any level
                    // or filter 1 at level 1. Filter 2 prints nothing. For example, flag 1, filter
                    // 1, type 1, level 0 stays silent.
                    const bool printed = flag == 1 && type == 1 && (filter == 0 || (filter == 1 && level == 1));
                    cases.push_back({flag, filter, type, level, printed});
                }
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flag " << c.flag << " filter " << c.filter << " type " << c.type
                                          << " level " << c.level);
        setFlags(c.flag, c.filter);
        Wz_LogE(__FILE__, __func__, __LINE__, "plain", c.type, c.level);
        Wz_LogEstr2(__FILE__, __func__, __LINE__, "plain", "a", "b", c.type, c.level);
        WzNSLog::Wz_NSLogE(__FILE__, __func__, __LINE__, QStringLiteral("object"), c.type, c.level);
        WzNSLog::Wz_NSLogE8(__FILE__, __func__, __LINE__, QStringLiteral("object"), 1, 2, 3, 4, 5, 6, 7, 8, 0, c.type,
                            c.level);
        // Two calls per logger, so a passing case yields two lines in each capture.
        EXPECT_EQ(gPlain.size(), c.printed ? 2u : 0u);
        EXPECT_EQ(gObject.size(), c.printed ? 2u : 0u);
    }
}

TEST_F(Loggers, EachLoggerKeepsItsOwnFlags) {
    WzSetDebugFlagLAndCAndLevel(1, 0, 0);  // object logger on, plain logger off
    EXPECT_EQ(WzNSLog::Wz_GetDebugFlag(), 1);
    EXPECT_EQ(Wz_GetDebugFlag(), 0);
    EXPECT_EQ(Wz_GetLevelFilter(), 0);
    // Both setters always announce the change.
    ASSERT_EQ(gObject.size(), 1u);
    // The announcement shows the object flag, then the filter.
    EXPECT_TRUE(gObject[0].contains(QStringLiteral("Setmocdebugflag  1   0"))) << gObject[0].toStdString();
    EXPECT_TRUE(gObject[0].startsWith(QStringLiteral("[函数名:")));
    ASSERT_EQ(gPlain.size(), 1u);
    EXPECT_NE(gPlain[0].find("\n\tSetDebugFlag  0      0   "), std::string::npos) << gPlain[0];
    gPlain.clear();
    gObject.clear();
    // The plain flag is 0, so nothing prints. The object line passes with flag 1, filter 0 and
    // type 1.
    WZ_LOG(Wz_LogE, "quiet", 1, 0);
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("heard"), 1, 0);
    EXPECT_TRUE(gPlain.empty());
    EXPECT_EQ(gObject.size(), 1u);
}

TEST_F(Loggers, AbsentLoggersPrintNothingAndTakeNoFlags) {
    // The OpenGL build's program: neither logger exists, whatever is asked.
    Wz_SetLoggersAbsent(true);
    WzSetDebugFlagLAndCAndLevel(1, 1, 0);
    WZ_LOG(Wz_LogE, "plain", 1, 1);
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("object"), 1, 1);
    // Read while the loggers are absent: both getters give 0 even though 1 was just set.
    const int objectFlag = WzNSLog::Wz_GetDebugFlag(), plainFlag = Wz_GetDebugFlag();
    Wz_SetLoggersAbsent(false);
    EXPECT_TRUE(gPlain.empty());
    EXPECT_TRUE(gObject.empty());
    EXPECT_EQ(objectFlag, 0);
    EXPECT_EQ(plainFlag, 0);
}

TEST_F(Loggers, ClientLinesArePlainStandardErrorLinesWhileTheSdkLoggersAreAbsent) {
    // The newer build: the client's calls are each logger's own lines, gated
    // by its flags.
    setFlags(1, 1);
    WzClientNSLog::Wz_NSLogE1("/path/to/WzCamera", "f", 7, QStringLiteral("v"), 255, 1, 1, 1);
    // The sixth argument chooses hex, which is why 255 appears as ff above. This call has level 0,
    // which filter 1 drops.
    WzClientNSLog::Wz_NSLogE1("/path/to/WzCamera", "f", 8, QStringLiteral("filtered"), 1, 0, 1, 0);
    Wz_ClientLogE("/p/x.c", "g", 9, "t", {1, -2}, 0, 1, 1);
    // Type 0 is dropped.
    Wz_ClientLogE("/p/x.c", "g", 10, "filtered", {}, 0, 0, 1);
    // The object line keeps only the last path component, while the plain line keeps the full
    // path.
    EXPECT_EQ(gObject, std::vector<QString>{QStringLiteral("WzCamera  f   7    v       ff")});
    EXPECT_EQ(gPlain, std::vector<std::string>{"\n/p/x.c  g   9    t      1      -2      \n "});
    EXPECT_FALSE(WzClientNSLog::prints(1, 0));

    // The OpenGL build: plain lines on standard error, whatever the type and
    // level; the SDK's own calls print nothing.
    setFlags(0, 1);
    Wz_SetLoggersAbsent(true);
    // While absent, client calls print at any type and level, and SDK calls never print.
    const bool clientPrints = WzClientNSLog::prints(0, 0), sdkPrints = WzNSLog::prints(1, 1);
    ::testing::internal::CaptureStderr();
    WzClientNSLog::Wz_NSLogE2("/src/WzCameraConnect.cpp", "openSessionOnce", 428, QStringLiteral("session open"), 0,
                              255, 1, 0, 0);
    WzClientNSLog::Wz_NSLogEstr2("/src/WzCamera.cpp", "h", 3, QStringLiteral("t"), QStringLiteral("a"),
                                 QByteArray("\x01\x02", 2), 0, 1);
    WzClientNSLog::Wz_NSLogE("/src/WzCamera.cpp", "k", 4, QStringLiteral("=====thread end=====\n"), 1, 0);
    Wz_ClientLogE("/p/WzPlayer.cpp", "play", 9, "frame too large", {70000}, 0, 1, 1);
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("sdk"), 1, 1);
    WZ_LOG(Wz_LogE, "sdk", 1, 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    Wz_SetLoggersAbsent(false);
    EXPECT_TRUE(clientPrints);
    EXPECT_FALSE(sdkPrints);
    // Each stderr line is a function and line-number prefix followed by the text and its values,
    // separated by spaces. Bytes are written as <0102>, 255 under hex as ff, and a text's own
    // trailing newline is not doubled.
    EXPECT_EQ(err, "[函数名:openSessionOnce][行号:428]session open 0 ff\n"
                   "[函数名:h][行号:3]t a <0102>\n"
                   "[函数名:k][行号:4]=====thread end=====\n"
                   "[函数名:play][行号:9]frame too large 70000\n");
    EXPECT_TRUE(gObject.empty());
    EXPECT_TRUE(gPlain.empty());
}

TEST_F(Loggers, LineLayoutsHexAndPaths) {
    setFlags(1, 0);
    WzNSLog::Wz_NSLogE(__FILE__, "applicationDidFinishLaunching", 42, QStringLiteral("home"), 1, 0);
    WzNSLog::Wz_NSLogE1("/path/to/AppDelegate", "f", 7, QStringLiteral("v"), 255, 1, 1, 0);
    WzNSLog::Wz_NSLogE1("/path/to/AppDelegate", "f", 7, QStringLiteral("v"), 255, 0, 1, 0);
    WzNSLog::Wz_NSLogE2("AppDelegate", "f", 7, QStringLiteral("v"), -1, 16, 1, 1, 0);
    WzNSLog::Wz_NSLogEstr3("a/b/", "f", 1, QStringLiteral("o"), QStringLiteral("text"),
                           QByteArray("\x01\x02\x03\x04\x05", 5), QVariant(), 1, 0);
    ASSERT_EQ(gObject.size(), 5u);
    // __FILE__ is cut to its file name. A line with no value still ends in its padding.
    EXPECT_EQ(gObject[0], QStringLiteral("LoggersTest.cpp  applicationDidFinishLaunching   42    home       "));
    EXPECT_EQ(gObject[1], QStringLiteral("AppDelegate  f   7    v       ff"));
    EXPECT_EQ(gObject[2], QStringLiteral("AppDelegate  f   7    v       255"));
    // -1 in hex is the 32-bit ffffffff, and 16 becomes 10.
    EXPECT_EQ(gObject[3], QStringLiteral("AppDelegate  f   7    v       ffffffff   10"));
    // "a/b/" loses its trailing slash, the bytes are grouped four to a word, and an empty QVariant
    // prints as (null).
    EXPECT_EQ(gObject[4], QStringLiteral("b  f   1    o       text   <01020304 05>   (null)"));

    Wz_LogE("/path/to/AppDelegate", "f", 7, "t", 1, 0);
    Wz_LogE1("/path/to/AppDelegate", "f", 7, "t", 255, 1, 1, 0);
    Wz_LogE7("/p/x.c", "g", 9, "t", 1, 2, 3, 4, 5, 6, -7, 0, 1, 1);
    // A null text prints as (null).
    Wz_LogEstr4("/p/x.c", "g", 9, "t", "a", nullptr, "c", "%s%n", 1, 1);
    ASSERT_EQ(gPlain.size(), 4u);
    // Plain lines start with a newline and end with a newline followed by a space.
    EXPECT_EQ(gPlain[0], "\n/path/to/AppDelegate  f   7    t      \n ");
    EXPECT_EQ(gPlain[1], "\n/path/to/AppDelegate  f   7    t      ff      \n ");
    EXPECT_EQ(gPlain[2], "\n/p/x.c  g   9    t      1      2      3      4      5      6      -7      \n ");
    // Texts are data, never formats.
    EXPECT_EQ(gPlain[3], "\n/p/x.c  g   9    t      a      (null)      c      %s%n      \n ");
}

TEST_F(Loggers, DefaultSinksAreStandardOutputAndStandardError) {
    setFlags(1, 0);
    // Null sinks restore the defaults: the plain logger writes to standard output and the object
    // logger to standard error.
    Wz_SetLogSink(nullptr);
    WzNSLog::setSink(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Wz_LogE1("/src/p2p.c", "send", 3, "sent", 12, 0, 1, 0);
    WzNSLog::Wz_NSLogE1("/src/WzCamera.mm", "send", 4, QStringLiteral("sent"), 13, 0, 1, 0);
    // Standard output is buffered, so it is flushed before the capture is read.
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "\n/src/p2p.c  send   3    sent      12      \n ");
    // The object logger adds the time and process prefix of the platform log.
    EXPECT_NE(err.find("WzCamera.mm  send   4    sent       13\n"), std::string::npos) << err;
    EXPECT_NE(err.find("["), std::string::npos);
}

// A trailing slash is dropped, while "/" and the empty string come back unchanged.
TEST(WzNSLogPath, LastPathComponent) {
    const std::pair<const char *, const char *> cases[] = {
        {"/path/to/AppDelegate", "AppDelegate"}, {"/path/to/AppDelegate.m", "AppDelegate.m"},
        {"AppDelegate", "AppDelegate"},         {"/path/to/", "to"},
        {"/", "/"},                              {"", ""},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(WzNSLog::lastPathComponent(in).toStdString(), out) << in;
    EXPECT_EQ(WzNSLog::init(), 1);
}

TEST(GDate, FieldsOfTheInjectedClock) {
    // 2025-01-05 is a Sunday; the tests run in the C locale, whose weeks start on Monday.
    const QDateTime t(QDate(2025, 1, 5), QTime(7, 8, 9), Qt::LocalTime);
    // The injected clock feeds every field, each returned as zero-padded text.
    GDate::setClock([t] { return t; });
    EXPECT_EQ(GDate::cyear(), "2025");
    EXPECT_EQ(GDate::cmonth(), "01");
    EXPECT_EQ(GDate::cday(), "05");
    EXPECT_EQ(GDate::chour(), "07");
    EXPECT_EQ(GDate::cminute(), "08");
    EXPECT_EQ(GDate::csecond(), "09");
    // Compared with the same locale helper rather than a fixed number, because the weekday depends
    // on the locale's first day of the week.
    EXPECT_EQ(GDate::cwday().toInt(), wz::DateFormatter::localWeekday(t.date(), QLocale::system()));
    EXPECT_EQ(GDate::formatter("yyyy-MM-dd HH:mm:ss"), "2025-01-05 07:08:09");
    // The shared formatter is one object, returned by reference each time.
    EXPECT_EQ(&GDate::sharedFormatter(), &GDate::sharedFormatter());
    GDate::setClock(nullptr);
    // A null clock goes back to the real date.
    EXPECT_EQ(GDate::cyear().toInt(), QDate::currentDate().year());
}

TEST(GDate, PatternAndFormatAreOneStep) {
    const QDateTime t(QDate(2024, 12, 31), QTime(23, 59, 58), Qt::LocalTime);
    GDate::setClock([t] { return t; });
    std::atomic<bool> mixed{false};
    std::vector<std::thread> threads;
    // Even threads read the second and odd threads read the year through the shared formatter. If
    // the pattern and the formatting were separate steps, one thread could format with another's
    // pattern, giving for example "58" as the year.
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&mixed, k] {
            for (int i = 0; i < 200; ++i) {
                if (k % 2 ? GDate::cyear() != "2024" : GDate::csecond() != "58") mixed = true;
            }
        });
    for (auto &th : threads) th.join();
    GDate::setClock(nullptr);
    EXPECT_FALSE(mixed);
}

}  // namespace
