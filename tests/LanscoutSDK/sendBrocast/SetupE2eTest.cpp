// The four set-up commands end to end in the network namespace: simulated
// devices on the veth addresses check the login, apply the command and
// answer on both ports; the facade matches answers, reports each command
// once, and gives up on a command nobody answers.
#include "LanscoutSDK/sendBrocast/LanscoutSDK.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"
#include "tests/LanscoutSDK/sendBrocast/LanTestSupport.h"
#include "tests/support/QtWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

using namespace lanscout;
using namespace std::chrono_literals;
using lantest::waitUntil;

namespace {

struct Results : sendToolDelegate, lanscoutDelegate {
    struct Result {
        unsigned long code;
        bool success;
        QString ip;
    };
    mutable std::mutex mutex;
    std::vector<Result> results;
    std::vector<unsigned long> unanswered;
    QList<WzSearchResultPtr> found;

    void returnSendBackResult(unsigned long code, bool isSucces, const QString &rebackip) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back({code, isSucces, rebackip});
    }
    void returnSendNoAnswer(unsigned long code) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        unanswered.push_back(code);
    }
    void reciveSearchDevice(const WzSearchResultPtr &r) override { found.append(r); }
    size_t count() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return results.size();
    }
    std::vector<Result> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(results, {});
    }
};

class LanscoutSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        Search_SetBurstGapMs(60);
        sdk = LanscoutSDK::init();
        results = std::make_shared<Results>();
        sdk->setSendDelegate(results);
        sdk->setSdelegate(results);
    }
    void TearDown() override
    {
        sdk->stopAllRecvThread();
        EXPECT_TRUE(waitUntil([this] { return !sdk->receiversRunning(); }, 5));
        EXPECT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
        Search_SetBurstGapMs(500);
    }
    // The device's record as the search finds it, with the login to send.
    // A search's short bursts can pass before its receivers are listening
    // on a loaded machine (and a device bound to the second veth address is
    // heard by broadcast only): a search that missed the device runs again.
    WzSearchResultPtr find(const QString &uid)
    {
        WzSearchResultPtr r;
        for (int round = 0; round < 4 && !r; ++round) {
            sdk->searchDevice(SEARCH_MODE_ALL);
            waitUntil(
                [&] {
                    for (const auto &f : results->found)
                        if (f->uid == uid)
                            r = f;
                    return r != nullptr;
                },
                3);
            sdk->stopSearch();
            if (!r)
                waitUntil([] { return !Search_ReceiversRunning(); }, 5);
        }
        if (r) {
            r->dduser = "admin";
            r->ddpwd = "secret";
        }
        return r;
    }
    // A device that counts the commands it receives and never answers.
    static camsim::LanDevice::Info silent(const std::string &uid, const std::string &ip)
    {
        auto info = lantest::device(uid, ip);
        info.answerSetup = false;
        return info;
    }
    // A record for the device of that UID, with its login.
    static WzSearchResultPtr loginRecord(const QString &uid)
    {
        auto record = std::make_shared<WzSearchResult>();
        record->decID = "D" + uid;
        record->dduser = "admin";
        record->ddpwd = "secret";
        return record;
    }
    // Waits for `n` reports, and 300 ms more in which no extra one may come.
    std::vector<Results::Result> reports(size_t n)
    {
        EXPECT_TRUE(waitUntil([&] { return results->count() >= n; }));
        EXPECT_TRUE(waitUntil([this] { return !sdk->receiversRunning(); }, 5));
        EXPECT_TRUE(wztest::spinQuietFor(300ms, [&] { return results->count() > n; })) << "an extra report";
        return results->take();
    }

    std::shared_ptr<LanscoutSDK> sdk;
    std::shared_ptr<Results> results;
};

}  // namespace

TEST_F(LanscoutSetup, EachCommandIsAnsweredOnceAndChangesTheDevice)
{
    camsim::LanDevice device(lantest::device("WZPA-000001-AAAAA", "10.77.0.2"));
    camsim::LanDevice other(lantest::device("WZPA-000002-BBBBB", "10.77.0.1"));
    ASSERT_TRUE(device.start());
    ASSERT_TRUE(other.start());
    WzSearchResultPtr record = find("WZPA-000001-AAAAA");
    ASSERT_TRUE(record);

    record->name = QStringLiteral("前门 camera");
    sdk->sendSetDevName(record);
    auto r = reports(1);
    ASSERT_EQ(r.size(), 1u);  // answered on both ports, reported once
    EXPECT_TRUE(r[0].code == 2 || r[0].code == 3) << r[0].code;
    EXPECT_TRUE(r[0].success);
    EXPECT_EQ(r[0].ip, "10.77.0.2");
    EXPECT_EQ(device.state().name, "前门 camera");

    record->port = 8081;
    sdk->sendSetPort(record);
    r = reports(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].code == 4 || r[0].code == 5) << r[0].code;
    EXPECT_EQ(device.state().httpPort, 8081);

    // New network settings, with a new name in flight at the same time: the
    // device answers the network command from its new address. Each command
    // goes out on threads of its own, so the device may take the name before
    // the network settings and answer it from the old address.
    record->ip = "10.77.0.1";
    record->mask = "255.255.0.0";
    record->gateway = "10.77.0.254";
    record->dhcp = 0;
    const int cseq = sdk->Cqes();
    sdk->sendSetNetInfo(record);
    record->name = "Gate";
    sdk->sendSetDevName(record);
    r = reports(2);
    ASSERT_EQ(r.size(), 2u);
    std::set<unsigned long> kinds{r[0].code / 2, r[1].code / 2};
    EXPECT_EQ(kinds, (std::set<unsigned long>{0, 1}));
    const std::string nameId = sdk->sendNameModel()->clientID.toStdString();
    for (const auto &one : r) {
        EXPECT_TRUE(one.success);
        if (one.code / 2 == 0) {
            EXPECT_EQ(one.ip, "10.77.0.1");
        } else {
            EXPECT_EQ(device.setupAnswerSources(nameId).count(one.ip.toStdString()), 1u)
                << one.ip.toStdString() << " answered no name command of this send";
        }
    }
    // Two datagrams per command, each numbered by its sender thread when it
    // starts; a late starter may still be on its way after the answers.
    EXPECT_TRUE(waitUntil([&] { return sdk->Cqes() >= cseq + 4; }));
    EXPECT_EQ(sdk->Cqes(), cseq + 4);
    EXPECT_NE(sdk->sendNetInfoModel()->clientID, sdk->sendNameModel()->clientID);
    const camsim::LanDevice::Info s = device.state();
    EXPECT_EQ(s.ip, "10.77.0.1");
    EXPECT_EQ(s.mask, "255.255.0.0");
    EXPECT_EQ(s.gateway, "10.77.0.254");
    EXPECT_EQ(s.dhcp, 0);
    EXPECT_EQ(s.fdns, "10.77.0.1");  // sent back as found
    EXPECT_EQ(s.name, "Gate");
    EXPECT_EQ(other.setupCommandsApplied(), 0);  // commands carry the device ID

    sdk->sendResetUserInfo(record);
    r = reports(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].code == 6 || r[0].code == 7) << r[0].code;
    EXPECT_EQ(device.state().password, "mirel");
    EXPECT_TRUE(sdk->currtentSendArr().isEmpty());
}

TEST_F(LanscoutSetup, AWrongLoginIsAFailureAndChangesNothing)
{
    camsim::LanDevice device(lantest::device("WZPA-000003-CCCCC", "10.77.0.1"));
    ASSERT_TRUE(device.start());
    WzSearchResultPtr record = find("WZPA-000003-CCCCC");
    ASSERT_TRUE(record);
    record->ddpwd = "wrong";
    record->port = 9000;
    sdk->sendSetPort(record);
    const auto r = reports(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].code == 4 || r[0].code == 5);
    EXPECT_FALSE(r[0].success);
    EXPECT_EQ(device.state().httpPort, 80);
}

TEST_F(LanscoutSetup, NoAnswerMeansSixDatagramsPerPortThenSilenceAndOneTimeOut)
{
    camsim::LanDevice device(silent("WZPA-000004-DDDDD", "10.77.0.2"));
    ASSERT_TRUE(device.start());
    WzSearchResultPtr record = loginRecord("WZPA-000004-DDDDD");
    record->name = "Quiet";
    sdk->setAnswerTimeoutMs(4500);
    const auto started = std::chrono::steady_clock::now();
    sdk->sendSetDevName(record);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(results->mutex);
        return !results->unanswered.empty();
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4400));
    EXPECT_TRUE(waitUntil([this] { return !sdk->receiversRunning(); }, 3));
    const int multicast = device.setupCommandsOn(12109);
    const int broadcast = device.setupCommandsOn(12222);
    EXPECT_EQ(multicast, 6);
    EXPECT_GT(broadcast, 0);
    EXPECT_EQ(broadcast % 6, 0);
    // Then silence: a seventh pass would come within a second.
    EXPECT_TRUE(wztest::spinQuietFor(1000ms, [&] {
        return device.setupCommandsOn(12109) != multicast || device.setupCommandsOn(12222) != broadcast;
    }));
    std::lock_guard<std::mutex> lock(results->mutex);
    EXPECT_EQ(results->unanswered, std::vector<unsigned long>{2});
    EXPECT_TRUE(results->results.empty());
}

// A command's senders run their six passes well past its answer. A newer
// send of the same kind must not wake them: the older datagram would go out
// again and a camera take the older value after the newer one.
TEST_F(LanscoutSetup, ANewerSendOfAKindNeverSendsTheOlderOneAgain)
{
    const auto firstInfo = lantest::device("WZPA-000007-GGGGG", "10.77.0.2");
    auto first = std::make_unique<camsim::LanDevice>(firstInfo);
    camsim::LanDevice second(silent("WZPA-000008-HHHHH", "10.77.0.1"));
    ASSERT_TRUE(first->start());
    ASSERT_TRUE(second.start());
    WzSearchResultPtr older = loginRecord("WZPA-000007-GGGGG");
    older->name = "Older";
    sdk->sendSetDevName(older);
    ASSERT_EQ(reports(1).size(), 1u);
    // The device starts afresh: whatever reaches it now was sent after the
    // older command's answer.
    first.reset();
    camsim::LanDevice again(firstInfo);
    ASSERT_TRUE(again.start());

    WzSearchResultPtr newer = loginRecord("WZPA-000008-HHHHH");
    newer->name = "Newer";
    sdk->setAnswerTimeoutMs(3500);  // waiting longer than the older senders run
    sdk->sendSetDevName(newer);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(results->mutex);
        return !results->unanswered.empty();
    }));
    EXPECT_EQ(again.setupCommandsApplied(), 0) << "the older name went out again";
    EXPECT_GT(second.setupCommandsOn(12109), 0);
}

TEST_F(LanscoutSetup, StoppingEndsTheSendsAndTheReceivers)
{
    camsim::LanDevice device(silent("WZPA-000005-EEEEE", "10.77.0.1"));
    ASSERT_TRUE(device.start());
    sdk->sendResetUserInfo(loginRecord("WZPA-000005-EEEEE"));
    ASSERT_TRUE(waitUntil([&] { return device.setupCommandsOn(12109) >= 1; }));
    sdk->stopAllRecvThread();
    EXPECT_TRUE(waitUntil([this] { return !sdk->receiversRunning(); }, 2));
    // A sender sees the stop at its next pass, so the pass under way may
    // still arrive; nothing beyond it in the 1.8 s that would bring two more.
    const int sent = device.setupCommandsOn(12109);
    EXPECT_TRUE(wztest::spinQuietFor(1800ms, [&] { return device.setupCommandsOn(12109) > sent + 1; }));
    EXPECT_LT(device.setupCommandsOn(12109), 6);
    EXPECT_EQ(results->count(), 0u);
    // The stopped command stays listed, waiting no more.
    ASSERT_EQ(sdk->currtentSendArr().size(), 1);
    EXPECT_EQ(sdk->currtentSendArr().first()->receving, 0);
}

TEST_F(LanscoutSetup, RefusedValuesSendNothing)
{
    camsim::LanDevice device(lantest::device("WZPA-000006-FFFFF", "10.77.0.2"));
    ASSERT_TRUE(device.start());
    WzSearchResultPtr record = loginRecord("WZPA-000006-FFFFF");
    record->ddpwd = "secret\r\nDevice-ID:OTHER";
    record->name = "x";
    EXPECT_EQ(sdk->sendSetDevName(record).refusal, SetRefusal::UnsafeValue);
    record->ddpwd = "secret";
    record->name = "x -resetpwd on";
    EXPECT_EQ(sdk->sendSetDevName(record).refusal, SetRefusal::UnsafeValue);
    EXPECT_EQ(sdk->sendSetNetInfo(record).refusal, SetRefusal::EmptyValue);
    EXPECT_EQ(sdk->sendSetDevName(nullptr).refusal, SetRefusal::NoRecord);
    // A send reaches the device at once; 700 ms show none went.
    EXPECT_TRUE(wztest::spinQuietFor(700ms, [&] { return device.setupCommandsOn(12109) + device.setupCommandsOn(12222) > 0; }));
    EXPECT_FALSE(sdk->receiversRunning());
    EXPECT_TRUE(sdk->currtentSendArr().isEmpty());
}
