// The SDK facade over two stand-in transports whose initialisation the test
// holds and releases: the directory is seeded before either starts, both run
// at once off the main thread, and exactly one report reaches the delegate on
// the main queue with the result of the one that finished last. Also the
// synchronous forms, the loggers' switch, the version and the text cipher.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QByteArray>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/VantrelSDK.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "tests/support/QtWait.h"

namespace {

using namespace std::chrono_literals;

// A transport whose initialisation returns a set result once released.
class HeldTransport : public P2PBackend {
public:
    // The one result is returned by both init and networkDetect, so the value in a report shows
    // which transport it came from.
    explicit HeldTransport(int result) : result_(result) {}

    // Lets a blocked init return; if called before init starts, init returns without blocking,
    // which TearDown and the synchronous test rely on.
    void release()
    {
        std::lock_guard<std::mutex> g(m_);
        released_ = true;
        cv_.notify_all();
    }
    // Waits (bounded, so a fault fails instead of hanging) until init was entered.
    bool waitEntered()
    {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, 10s, [&] { return entered_; });
    }
    // Bounded like waitEntered; returned_ is set just before init hands back its result.
    bool waitReturned()
    {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, 10s, [&] { return returned_; });
    }
    std::string serverString() const
    {
        std::lock_guard<std::mutex> g(m_);
        return server_;
    }
    bool ranOnMainThread() const { return onMain_; }
    // Counts deInit calls; the test reads it only after uninit has returned.
    int deInits = 0;

    const char *name() const override { return "held"; }
    // Records the calling thread and the server string, signals entry, then blocks until released,
    // for at most 10 s, before returning the set result. One condition variable serves all three
    // waits, hence notify_all.
    int init(const char *serverString) override
    {
        std::unique_lock<std::mutex> g(m_);
        // Atomic because init runs on a worker thread while the test reads the flag from the main
        // thread.
        onMain_ = QThread::currentThread() == QCoreApplication::instance()->thread();
        server_ = serverString ? serverString : "";
        entered_ = true;
        cv_.notify_all();
        cv_.wait_for(g, 10s, [&] { return released_; });
        returned_ = true;
        cv_.notify_all();
        return result_;
    }
    // Comma expression: counts the call, then returns 0.
    int deInit() override { return ++deInits, 0; }
    uint32_t apiVersion() override { return 0; }
    int networkDetect(NetInfo *) override { return result_; }
    int connect(const char *) override { return -1; }
    int connectByServer(const char *, const char *) override { return -1; }
    void connectBreak(const char *) override {}
    int forceClose(int) override { return 0; }
    int sessionMode(int, int *) override { return -1; }
    int read(int, int, uint8_t *, int *, int) override { return -1; }
    int write(int, int, const uint8_t *, int) override { return -1; }
    int checkBuffer(int, int, uint32_t *, uint32_t *) override { return -1; }
    bool sendsExtensionFields() const override { return false; }
    P2PPayloadPieceRule framePayloadRule() const override { return {}; }
    P2PDrainRule drainRule() const override { return {}; }

private:
    const int result_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false, released_ = false, returned_ = false;
    std::atomic<bool> onMain_{false};
    std::string server_;
};

// Collects every result; onMain stays true only while every callback so far ran on the
// application's main thread.
struct Recorder : VantrelInitCallback {
    void onInitResult(int32_t result) override
    {
        results.push_back(result);
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    std::vector<int32_t> results;
    bool onMain = true;
};

// Runs the main queue in slices of up to 10 ms for at most 1000 rounds, so that queued reports get
// delivered; it stops as soon as done holds.
void pumpUntil(const std::function<bool()> &done)
{
    for (int i = 0; i < 1000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
}

// Installs two held transports in the PPCS and OWN slots. TearDown releases both first so no init
// stays blocked, then empties the slots.
class Facade : public ::testing::Test {
protected:
    void SetUp() override
    {
        WZ_P2P_SetBackend(P2P_BACKEND_PPCS, t0);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, t1);
    }
    void TearDown() override
    {
        t0->release();
        t1->release();
        WZ_P2P_SetBackend(P2P_BACKEND_PPCS, nullptr);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    }
    // The distinct results, -7 and 5, show which transport's result reached the delegate.
    std::shared_ptr<HeldTransport> t0 = std::make_shared<HeldTransport>(-7);
    std::shared_ptr<HeldTransport> t1 = std::make_shared<HeldTransport>(5);
};

TEST_F(Facade, InitAsyncReportsOnceWithTheLastFinisher)
{
    struct {
        bool transport0First;
        int32_t expected;
    } cases[] = {{true, 5}, {false, -7}};
    for (const auto &c : cases) {
        // fresh transports per case
        t0 = std::make_shared<HeldTransport>(-7);
        t1 = std::make_shared<HeldTransport>(5);
        WZ_P2P_SetBackend(P2P_BACKEND_PPCS, t0);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, t1);
        auto rec = std::make_shared<Recorder>();
        VantrelSDK::initAsync(rec);

        // Both are in flight at once: neither waits for the other to finish.
        ASSERT_TRUE(t0->waitEntered());
        ASSERT_TRUE(t1->waitEntered());
        // The case picks which transport is released first; waiting for it to return makes sure it
        // has finished before the quiet check.
        HeldTransport &first = c.transport0First ? *t0 : *t1;
        HeldTransport &second = c.transport0First ? *t1 : *t0;
        first.release();
        ASSERT_TRUE(first.waitReturned());
        // The first one counts itself in at once: 50 ms with the main queue
        // running show that no report follows it alone.
        EXPECT_TRUE(wztest::spinQuietFor(50ms, [&] { return !rec->results.empty(); }))
            << "reported before both finished";
        second.release();
        // Once the second finishes, its report is queued for the main thread, and pumping delivers
        // it.
        pumpUntil([&] { return !rec->results.empty(); });
        // Extra pumping gives a duplicate report the chance to arrive before the count is checked.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        ASSERT_EQ(rec->results.size(), 1u);
        EXPECT_EQ(rec->results[0], c.expected);
        EXPECT_TRUE(rec->onMain);
        EXPECT_FALSE(t0->ranOnMainThread());
        EXPECT_FALSE(t1->ranOnMainThread());
        // Each transport received the default server string for its own index: 0 for PPCS and 1
        // for OWN.
        EXPECT_EQ(t0->serverString(), Directory_DefaultServerString(0));
        EXPECT_EQ(t1->serverString(), Directory_DefaultServerString(1));
    }
}

// The directory is complete when initAsync returns, before any transport runs.
TEST_F(Facade, InitAsyncSeedsTheDirectoryFirst)
{
    WzGetUid uid;
    const DirectoryDeployment dep = DirectoryDeployment_Get();
    // Both lists must be non-empty, or the checks below would have no prefix to look for.
    ASSERT_FALSE(dep.firstTable.empty());
    ASSERT_FALSE(dep.startupList.empty());
    auto rec = std::make_shared<Recorder>();
    VantrelSDK::initAsync(rec);
    // Read while both transports are still held inside init, so any prefix found here was written
    // before either transport ran.
    const auto user = uid.Read4UserDef();
    ASSERT_TRUE(user.has_value());
    // The first table's first prefix and the startup list's last prefix stand for the two ends of
    // the seeding.
    EXPECT_TRUE(user->contains(QString::fromStdString(dep.firstTable.front().prefixes.front())));
    EXPECT_TRUE(user->contains(QString::fromStdString(dep.startupList.back().prefixes.front())));
    // Releasing both lets initAsync finish and send its single report.
    t0->release();
    t1->release();
    pumpUntil([&] { return !rec->results.empty(); });
    EXPECT_EQ(rec->results.size(), 1u);
}

TEST_F(Facade, SynchronousFormsReturnTransportOnesResult)
{
    // Released up front, so init runs without blocking; the synchronous forms then return
    // transport 1's 5, not transport 0's -7.
    t0->release();
    t1->release();
    EXPECT_EQ(VantrelSDK::init(), 5);
    EXPECT_EQ(VantrelSDK::GetNetWorkDetect(), 5);
    EXPECT_EQ(VantrelSDK::uninit(), 0);
    // A single uninit reaches both transports exactly once.
    EXPECT_EQ(t0->deInits, 1);
    EXPECT_EQ(t1->deInits, 1);
}

TEST(FacadeOps, VersionSelfTestAndLoggerSwitch)
{
    EXPECT_EQ(VantrelSDK::getSDKVersion(), QStringLiteral("1.0.2"));
    EXPECT_EQ(VantrelSDK::Wz_test(), 1);

    // The checks after each call show what each argument controls: the first sets WzNSLog's debug
    // flag, the second sets Wz_Log's debug flag, and the third sets both level settings.
    VantrelSDK::Wz_SetDebugFlagL(1, 0, 1);
    EXPECT_EQ(WzNSLog::Wz_GetDebugFlag(), 1);
    EXPECT_EQ(WzNSLog::Wz_GetLevelFlag(), 1);
    EXPECT_EQ(Wz_GetDebugFlag(), 0);
    EXPECT_EQ(Wz_GetLevelFilter(), 1);
    VantrelSDK::Wz_SetDebugFlagL(0, 1, 0);
    EXPECT_EQ(WzNSLog::Wz_GetDebugFlag(), 0);
    EXPECT_EQ(Wz_GetDebugFlag(), 1);
    EXPECT_EQ(Wz_GetLevelFilter(), 0);
    // Leaves both debug flags off and the level settings at 1 for later tests.
    VantrelSDK::Wz_SetDebugFlagL(0, 0, 1);
}

TEST(FacadeOps, TextCipherRoundTripAndCapacity)
{
    // 48 is a multiple of 3, so its Base64 text is 48 / 3 * 4 = 64 bytes with no padding; a
    // 60-byte buffer is too small for it.
    const std::string plain = "camera-password:0123456789/abcdefghijklmnopqrstu";  // 48 bytes, three blocks
    ASSERT_EQ(plain.size(), 48u);
    char tooSmall[60] = {};
    std::memcpy(tooSmall, plain.data(), plain.size());
    EXPECT_EQ(VantrelSDK::WZ_P2P_Encrypt(tooSmall, 48, int(sizeof tooSmall)), -1);  // needs 64
    // A refused call leaves the buffer exactly as it was.
    EXPECT_EQ(std::string(tooSmall, 48), plain);

    char buf[128] = {};
    std::memcpy(buf, plain.data(), plain.size());
    ASSERT_EQ(VantrelSDK::WZ_P2P_Encrypt(buf, 48, int(sizeof buf)), 64);
    // Qt's decoder reads the text back into 48 bytes that are not the plain ones
    const QByteArray cipher = QByteArray::fromBase64(QByteArray(buf, 64), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_EQ(cipher.size(), 48);
    // The first 16 decoded bytes differ from the plain ones, so the output is not simply the
    // Base64 of the plain text.
    EXPECT_NE(cipher.left(16).toStdString(), plain.substr(0, 16));
    // Decryption works in place and returns the plain length, 48.
    EXPECT_EQ(VantrelSDK::WZ_P2P_Decrypt(buf, 64), 48);
    EXPECT_EQ(std::string(buf, 48), plain);
}

}  // namespace
