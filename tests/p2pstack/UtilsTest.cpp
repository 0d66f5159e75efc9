#include "p2pstack/StackLog.h"
#include "p2pstack/Utils.h"
#include "tests/p2pstack/AddrText.h"
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <set>

WZ_STACK_LOG_FILE_SWITCH();

using wztest::ipText;
using wztest::v4;
using wztest::v6;

namespace {

WZ_LanIf iface(const char *name, const char *ip, bool up = true, bool loopback = false)
{
    WZ_LanIf f;
    f.name = name;
    f.up = up;
    f.loopback = loopback;
    f.addr = v4(ip);
    return f;
}

}  // namespace

// ---- UID texts ----------------------------------------------------------

TEST(UidNormalize, TableOfTexts)
{
    struct Case {
        const char *in;
        const char *out;  // "" = refused
    } cases[] = {
        {"abcd-123-xyz", "ABCD-000123-XYZ"},
        {"ABCD123XYZ", "ABCD-000123-XYZ"},
        {"AB_12_CD", "AB-000012-CD"},
        {"ABCDEFGHI-1-X", ""},           // nine prefix letters
        {"ABC-123456789-X", ""},         // ninth digit is not a check letter
        {"ABC-1-DEFGHIJ", "ABC-000001-DEFGHI"},
        {"ABC-00000001-X", "ABC-000001-X"},  // leading zeros count as digits
        {"ABC-1-2_3-XY", "ABC-000123-XY"},   // separators inside the number
        {"ABC-123-XYZ!tail", "ABC-000123-XYZ"},
        // The longest valid form: 24 characters must pass unchanged.
        {"ABCDEFGH-12345678-ABCDEF", "ABCDEFGH-12345678-ABCDEF"},
        {"abcdefgh_12345678_abcdef", "ABCDEFGH-12345678-ABCDEF"},
        {"", ""},
        {"ABCD", ""},          // ends after the prefix
        {"ABCD-123", ""},      // ends after the number
        {"ABCD-123-", ""},     // no check letters
        {"1234-ABC", ""},      // no prefix
        {"ABCD-X-EF", ""},     // no number
        {"ABCD 123 XYZ", ""},  // a space is not a separator
        {"ABC-1-X----------------------------", ""},  // longer than 32
    };
    for (const Case &c : cases)
        EXPECT_EQ(WZ_UidNormalize(c.in), c.out) << c.in;
    EXPECT_LE(WZ_UidNormalize("ABCDEFGH-12345678-ABCDEF").size(), size_t(WZ_UID_TEXT_MAX));
}

TEST(UidToText, WireRecords)
{
    auto wire = wztest::unhex("41424344000000000000 04d2 4546474800000000");
    ASSERT_EQ(wire.size(), size_t(WZ_UID_WIRE_SIZE));
    EXPECT_EQ(WZ_UidToText(wire.data()), "ABCD-001234-EFGH");

    // Eight-letter fields carry no terminator.
    wire = wztest::unhex("4142434445464748 05f5e0ff 5a5a5a5a5a5a5a5a");
    EXPECT_EQ(WZ_UidToText(wire.data()), "ABCDEFGH-99999999-ZZZZZZZZ");

    // A peer's number above the signed range prints as its unsigned value.
    wire = wztest::unhex("4142000000000000 ffffffff 4300000000000000");
    EXPECT_EQ(WZ_UidToText(wire.data()), "AB-4294967295-C");
    EXPECT_EQ(WZ_UidToText(nullptr), "");
}

// ---- addresses ----------------------------------------------------------

TEST(IpTests, ChkIPLegal)
{
    for (const char *ok : {"0.0.0.0", "255.255.255.255", "10.77.0.1", "192.168.1.10"})
        EXPECT_EQ(WZ_ChkIPLegal(ok), 0) << ok;
    for (const char *bad : {"256.1.1.1", "1.2.3", "-1.2.3.4", "1.2.3.4.5", "1.2.3.4abc", " 1.2.3.4",
                            "1..2.3", "a.b.c.d", "01.2.3.4", "1,2,3,4", ""})
        EXPECT_EQ(WZ_ChkIPLegal(bad), -1) << bad;
    EXPECT_EQ(WZ_ChkIPLegal(nullptr), -1);
}

TEST(IpTests, IsLanIP)
{
    for (const char *lan : {"10.0.0.1", "10.255.255.255", "172.16.0.1", "172.31.255.255", "192.168.1.1",
                            "169.254.3.4"})
        EXPECT_TRUE(WZ_IsLanIP(v4(lan))) << lan;
    for (const char *wan : {"11.0.0.1", "172.15.255.255", "172.32.0.0", "192.169.0.1", "169.253.0.1", "8.8.8.8",
                            "127.0.0.1"})
        EXPECT_FALSE(WZ_IsLanIP(v4(wan))) << wan;
}

TEST(LanAddress, ChoosesAmongInjectedInterfaces)
{
    sockaddr_in got;
    struct Case {
        std::vector<WZ_LanIf> ifs;
        const char *defaultIf;
        int count;
        const char *chosen;
    } cases[] = {
        // The default route's interface wins wherever it is listed.
        {{iface("lo", "127.0.0.1", true, true), iface("docker0", "172.17.0.1"), iface("enp0s3", "10.0.2.15"),
          iface("wlo1", "192.168.1.20")},
         "wlo1", 3, "192.168.1.20"},
        // Without a default route: the first wired or wireless name.
        {{iface("docker0", "172.17.0.1"), iface("eth0", "192.168.0.5"), iface("enp0s3", "10.0.2.15")}, "", 3,
         "192.168.0.5"},
        // wlo1 contains "lo" but is no loopback.
        {{iface("lo", "127.0.0.1", true, true), iface("wlo1", "192.168.1.20")}, "", 1, "192.168.1.20"},
        // Down interfaces do not count; a stale default-route name is ignored.
        {{iface("eth0", "192.168.0.5", false), iface("veth1", "10.77.0.2")}, "eth0", 1, "10.77.0.2"},
        // No physical name: the last candidate.
        {{iface("tun0", "10.8.0.2"), iface("virbr0", "192.168.122.1")}, "", 2, "192.168.122.1"},
        // Only loopback: nothing, the zero address.
        {{iface("lo", "127.0.0.1", true, true)}, "", 0, "0.0.0.0"},
        {{}, "eth0", 0, "0.0.0.0"},
        // At most four are counted, but the choice still sees them all.
        {{iface("tun0", "10.8.0.2"), iface("tun1", "10.8.1.2"), iface("tun2", "10.8.2.2"), iface("tun3", "10.8.3.2"),
          iface("enp0s3", "10.0.2.15")},
         "", 4, "10.0.2.15"},
    };
    for (const Case &c : cases) {
        got = v4("1.1.1.1", 99);
        EXPECT_EQ(WZ_ChooseLanIf(c.ifs, c.defaultIf, &got), c.count) << c.chosen;
        EXPECT_EQ(ipText(got), c.chosen);
        EXPECT_EQ(got.sin_port, 0);
    }
}

TEST(LanAddress, DefaultRouteFromRouteTable)
{
    const char *table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "enp0s3\t0002000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "wlo1\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "enp0s3\t00000000\t0202000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth9\t00000000\t0202000A\t0002\t0\t0\t1\t00000000\t0\t0\t0\n";  // not up
    EXPECT_EQ(WZ_DefaultRouteIf(table), "enp0s3");
    EXPECT_EQ(WZ_DefaultRouteIf("Iface\tDestination\n"), "");
    EXPECT_EQ(WZ_DefaultRouteIf(""), "");
}

TEST(LanAddress, BroadcastAddresses)
{
    std::vector<WZ_LanIf> ifs = {iface("lo", "127.0.0.1", true, true), iface("eth0", "192.168.0.5"),
                                 iface("wlo1", "10.77.0.2"), iface("tun0", "10.8.0.2")};
    ifs[0].broadcast = v4("127.255.255.255");
    ifs[1].broadcast = v4("192.168.0.255");
    ifs[2].broadcast = v4("10.77.0.255");  // tun0 has none
    sockaddr_in out[4];
    ASSERT_EQ(WZ_BrdAddrsOf(ifs, 32108, out, 4), 2);
    EXPECT_EQ(ipText(out[0]), "192.168.0.255");
    EXPECT_EQ(ntohs(out[0].sin_port), 32108);
    EXPECT_EQ(ipText(out[1]), "10.77.0.255");
    EXPECT_EQ(WZ_BrdAddrsOf(ifs, 1, out, 1), 1);
}

TEST(LanAddress, SubnetsOfTheUpInterfaces)
{
    std::vector<WZ_LanIf> ifs = {iface("lo", "127.0.0.1", true, true), iface("eth0", "192.168.0.5"),
                                 iface("wlo1", "10.77.0.2", false), iface("tun0", "10.8.0.2")};
    ifs[0].netmask = v4("255.0.0.0");
    ifs[1].netmask = v4("255.255.255.0");
    ifs[2].netmask = v4("255.255.255.0");  // down
    struct Case {
        const char *host;
        bool onNet;
    } cases[] = {{"127.5.6.7", true}, {"192.168.0.200", true}, {"192.168.1.5", false},
                 {"10.77.0.9", false}, {"10.8.0.2", false} /* tun0 has no mask */, {"8.8.8.8", false}};
    for (const Case &c : cases)
        EXPECT_EQ(WZ_OnLocalNet(ifs, v4(c.host).sin_addr), c.onNet) << c.host;
    EXPECT_FALSE(WZ_OnLocalNet({}, v4("127.0.0.1").sin_addr));
}

TEST(LanAddress, LiveInterfaceList)
{
    sockaddr_in a = v4("1.1.1.1");
    int n = GetIP(&a);
    ASSERT_GE(n, 0);
    if (n == 0)
        EXPECT_EQ(a.sin_addr.s_addr, 0u);
    else
        EXPECT_NE(ipText(a).rfind("127.", 0), 0u) << ipText(a);
    sockaddr_in b{};
    EXPECT_EQ(GetLanIP(&b), 0);
    EXPECT_EQ(b.sin_addr.s_addr, a.sin_addr.s_addr);
}

// ---- time ---------------------------------------------------------------

TEST(TimeDiff, ExactOverHoursAndBorrows)
{
    timeval start{1000, 999999}, later{1000 + 5 * 3600, 1};  // five hours later, microsecond borrow
    EXPECT_EQ(WZ_TimeDiffUs(later, start), int64_t(5) * 3600 * 1000000 - 999998);
    EXPECT_EQ(WZ_TimeDiffMs(later, start), int64_t(5) * 3600 * 1000 - 1000);
    // Milliseconds truncate toward zero in both directions.
    EXPECT_EQ(WZ_TimeDiffMs(timeval{0, 1999}, timeval{0, 0}), 1);
    EXPECT_EQ(WZ_TimeDiffMs(timeval{0, 0}, timeval{0, 1999}), -1);
    // Thirty days of seconds do not overflow.
    EXPECT_EQ(WZ_TimeDiffUs(timeval{30L * 86400, 0}, timeval{0, 0}), int64_t(30) * 86400 * 1000000);

    timeval a = WZ_TimeNow();
    timeval b = WZ_TimeNow();
    EXPECT_GE(WZ_TimeDiffUs(b, a), 0);
    EXPECT_LT(b.tv_usec, 1000000);
}

// ---- random values ------------------------------------------------------

TEST(Random, RangeCoversBoundsOnly)
{
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = WZ_RandRange(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);  // all of 3..7, both ends included
    EXPECT_EQ(WZ_RandRange(9, 9), 9);
    EXPECT_EQ(WZ_RandRange(9, 2), 9);
    for (int i = 0; i < 100; ++i) {
        int v = WZ_RandRange(10041, 65535);
        ASSERT_GE(v, 10041);
        ASSERT_LE(v, 65535);
        (void)WZ_RandRange(INT32_MIN, INT32_MAX);  // the full span must not overflow
    }
}

TEST(Random, StringsDifferWithinOneSecond)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuwwxyx1234567890";
    std::set<std::string> marks;
    for (int i = 0; i < 50; ++i) {
        std::string s = WZ_RandString(4);
        ASSERT_EQ(s.size(), 4u);
        for (char c : s)
            ASSERT_NE(alphabet.find(c), std::string::npos) << c;
        marks.insert(s);
    }
    // A generator seeded by the clock's second would give one mark for all.
    EXPECT_GT(marks.size(), 45u);
    EXPECT_EQ(WZ_RandString(0), "");
}

// ---- round-trip-time estimator ------------------------------------------

TEST(Rtt, FollowsTheEstimatorFormulas)
{
    RttState r;
    EXPECT_EQ(WZ_RttUpdate(&r, 50), 250);  // 50 + 200
    EXPECT_EQ(r.srtt8, 400);
    EXPECT_EQ(r.mdev4, 100);
    EXPECT_EQ(r.rttvar, 200);
    EXPECT_EQ(r.mdevMax, 200);

    // 100: err 100-50=50, srtt8 450; err 50-100/4=25, mdev4 125 (below 200).
    EXPECT_EQ(WZ_RttUpdate(&r, 100), 56 + 200);
    EXPECT_EQ(r.srtt8, 450);
    EXPECT_EQ(r.mdev4, 125);

    // 1000: err 1000-56=944, srtt8 1394; err 944-31=913, mdev4 1038, which
    // raises the period maximum and the variance term.
    EXPECT_EQ(WZ_RttUpdate(&r, 1000), 174 + 1038);
    EXPECT_EQ(r.mdevMax, 1038);
    EXPECT_EQ(r.rttvar, 1038);

    // 10: err 10-174=-164, srtt8 1230; err 164-1038/4=-95 (not above 0, so
    // not shifted), mdev4 943.
    EXPECT_EQ(WZ_RttUpdate(&r, 10), 153 + 1038);
    EXPECT_EQ(r.srtt8, 1230);
    EXPECT_EQ(r.mdev4, 943);

    // 100: err 100-153=-53, srtt8 1177; err 53-235=-182, mdev4 761. Then a
    // sample far below with a small deviation: the positive error is shifted.
    WZ_RttUpdate(&r, 100);
    EXPECT_EQ(r.mdev4, 761);
    RttState s{800, 200, 8, 200};  // srtt 100, mdev 2
    WZ_RttUpdate(&s, 20);          // err -80 → 80-2=78 → 78>>3=9
    EXPECT_EQ(s.srtt8, 720);
    EXPECT_EQ(s.mdev4, 17);

    // Decay: no excess at first, then a quarter of the excess over 200.
    WZ_RttDecay(&r);
    EXPECT_EQ(r.rttvar, 1038);
    EXPECT_EQ(r.mdevMax, 200);
    WZ_RttDecay(&r);
    EXPECT_EQ(r.rttvar, 1038 - (1038 - 200) / 4);
    EXPECT_EQ(WZ_RttTimeout(&r), (r.srtt8 >> 3) + r.rttvar);
}

TEST(Rtt, ZeroSampleAndStartValues)
{
    RttState r;
    EXPECT_EQ(WZ_RttUpdate(&r, 0), 1 + 200);
    RttState big;
    EXPECT_EQ(WZ_RttUpdate(&big, 400), 400 + 800);  // deviation×4 = 800 beats the floor of 200
    // The reliable channels start from srtt 0 and variance 10, then one decay.
    RttState c{0, 10, 0, 0};
    WZ_RttDecay(&c);
    EXPECT_EQ(c.rttvar, 8);
    EXPECT_EQ(c.mdevMax, 200);
    EXPECT_EQ(WZ_RttUpdate(&c, 30), 30 + 200);  // still a first sample
    RttState huge;
    EXPECT_GT(WZ_RttUpdate(&huge, 0xFFFFFFFFu), 0);  // no overflow
}

// ---- threads and locks ----------------------------------------------------

TEST(Threads, DetachedThreadAndWaits)
{
    sem_t done;
    WZ_SemInit(&done);
    std::atomic<int> ran{0};
    pthread_t t;
    WZ_ThreadClear(&t);
    EXPECT_EQ(t, pthread_t(0));
    ASSERT_EQ(WZCommoProcessCreateEx(&t, [&] {
        ran = 7;
        WZ_SemPost(&done);
    }), 0);
    WZ_SemWait(&done);
    EXPECT_EQ(ran, 7);
    WZ_SemDestroy(&done);

    pthread_t j;
    ASSERT_EQ(WZ_ThreadCreate(&j, [](void *p) -> void * { *static_cast<int *>(p) = 3; return nullptr; }, &ran), 0);
    EXPECT_EQ(WZ_ThreadJoin(&j), 0);
    EXPECT_EQ(j, pthread_t(0));
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(WZ_ThreadJoin(&j), 0);  // a cleared handle is left alone

    pthread_mutex_t m;
    pthread_cond_t c;
    ASSERT_EQ(WZ_MutexInit(&m), 0);
    ASSERT_EQ(WZ_CondInit(&c), 0);
    EXPECT_EQ(WZ_CondTimedWait(&c, &m, 20), ETIMEDOUT);
    EXPECT_EQ(WZ_MutexTryLock(&m), 0);
    EXPECT_NE(WZ_MutexTryLock(&m), 0);
    EXPECT_EQ(WZ_MutexUnlock(&m), 0);
    EXPECT_EQ(WZ_CondDestroy(&c), 0);
    EXPECT_EQ(WZ_MutexDestroy(&m), 0);
}

// ---- the stack's print helper ----------------------------------------------

TEST(StackLog, PrefixAndSwitch)
{
    testing::internal::CaptureStdout();
    WZ_LOGV("hidden %d\n", 1);
    int line = __LINE__ + 1;
    WZ_LOGA("shown %d\n", 2);
    std::string out = testing::internal::GetCapturedStdout();
    char want[128];
    std::snprintf(want, sizeof want, "[UtilsTest.cpp][%4d],TestBody:shown 2\n", line);
    EXPECT_EQ(out, want);

    wz_stack_log_verbose = true;
    testing::internal::CaptureStdout();
    WZ_LOGV("now %s\n", "on");
    out = testing::internal::GetCapturedStdout();
    wz_stack_log_verbose = false;
    EXPECT_NE(out.find(",TestBody:now on\n"), std::string::npos) << out;
}
