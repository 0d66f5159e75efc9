// The set-up tool's search, timed search, wake-on-LAN and local address in
// the network namespace, against simulated LAN devices on both veth
// addresses and a responder that sends crafted replies.
#include "LanscoutSDK/sendBrocast/LanscoutSDK.h"
#include "LanscoutSDK/sendBrocast/PWCreatAndTools.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"
#include "platform/foundation/Dispatch.h"
#include "tests/LanscoutSDK/sendBrocast/LanTestSupport.h"
#include "tests/support/QtWait.h"

#include <QSet>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <set>

using namespace lanscout;
using namespace std::chrono_literals;
using lantest::waitUntil;

namespace {

// Collects what reaches a delegate; checks it arrives on the main thread.
struct Collector : OnSearchResult, lanscoutDelegate {
    // One entry per reply delivered, repeats included; lists holds the timed search's final lists.
    QList<WzSearchResultPtr> results;
    QList<QList<WzSearchResultPtr>> lists;
    // Stays true once any delivery arrives off the main thread.
    bool offMain = false;
    void RecSearchResults(const WzSearchResultPtr &r) override { take(r); }
    void reciveSearchDevice(const WzSearchResultPtr &r) override { take(r); }
    void searchResult(const QList<WzSearchResultPtr> &list) override
    {
        offMain = offMain || !wz::isMainThread();
        lists.append(list);
    }
    void take(const WzSearchResultPtr &r)
    {
        offMain = offMain || !wz::isMainThread();
        results.append(r);
    }
    // Deduplicated UIDs, so the count of devices found ignores repeated replies.
    QSet<QString> uids() const
    {
        QSet<QString> u;
        for (const auto &r : results)
            u.insert(r->uid);
        return u;
    }
    WzSearchResultPtr find(const QString &uid) const
    {
        for (const auto &r : results)
            if (r->uid == uid)
                return r;
        return nullptr;
    }
};

class LanscoutSearch : public ::testing::Test {
protected:
    // A 60 ms gap between search datagrams makes each burst finish quickly. TearDown stops
    // everything and waits for every search thread to end before restoring 500, so the next test
    // starts with none left running.
    void SetUp() override { Search_SetBurstGapMs(60); }
    void TearDown() override
    {
        end_search();
        Wol_WakeUpEnd();
        EXPECT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
        Search_SetBurstGapMs(500);
    }
};

}  // namespace

TEST_F(LanscoutSearch, FindsEveryDeviceOnBothAddressesAndBothPorts)
{
    // Device c answers broadcast only and d multicast only, so finding all four shows that both
    // ports are searched; d also quotes its values.
    auto both1 = lantest::device("WZPA-000001-AAAAA", "10.77.0.1");
    auto both2 = lantest::device("WZPA-000002-BBBBB", "10.77.0.2", 9);
    both2.name = "Back yard";
    both2.httpPort = 8080;
    auto broadcastOnly = lantest::device("WZPA-000003-CCCCC", "10.77.0.2", 8);
    broadcastOnly.answerMulticast = false;
    auto multicastOnly = lantest::device("WZPA-000004-DDDDD", "10.77.0.1");
    multicastOnly.answerBroadcast = false;
    multicastOnly.quoted = true;
    camsim::LanDevice a(both1), b(both2), c(broadcastOnly), d(multicastOnly);
    for (camsim::LanDevice *dev : {&a, &b, &c, &d})
        ASSERT_TRUE(dev->start());

    auto collector = std::make_shared<Collector>();
    std::shared_ptr<LanscoutSDK> sdk = LanscoutSDK::init();
    sdk->setSdelegate(collector);
    sdk->searchDevice(SEARCH_MODE_ALL);
    EXPECT_TRUE(sdk->isSearch());
    ASSERT_TRUE(waitUntil([&] { return collector->uids().size() == 4; }));
    // Every datagram of both bursts went out and was answered.
    ASSERT_TRUE(waitUntil([&] { return a.searchesOn(12109) >= 6 && a.searchesOn(12222) >= 6; }));
    // Each datagram brings a reply; the table, not the search, drops repeats.
    EXPECT_TRUE(waitUntil([&] { return collector->results.size() > 4; }));
    sdk->stopSearch();
    EXPECT_FALSE(collector->offMain);

    const WzSearchResultPtr r = collector->find("WZPA-000002-BBBBB");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ip, "10.77.0.2");
    EXPECT_EQ(r->name, "Back yard");
    EXPECT_EQ(r->port, 8080);
    // The "D" prefix comes from lantest::device.
    EXPECT_EQ(r->decID, "DWZPA-000002-BBBBB");
    EXPECT_EQ(r->mac, "00:11:22:33:44:55");
    EXPECT_EQ(r->mask, "255.255.255.0");
    EXPECT_EQ(r->gateway, "10.77.0.1");
    EXPECT_EQ(r->dhcp, 1);
    EXPECT_EQ(r->fnds, "10.77.0.1");
    EXPECT_EQ(r->dectype, "9");
    EXPECT_EQ(collector->find("WZPA-000004-DDDDD")->ip, "10.77.0.1");  // quotes taken off

    // The sender's twelve datagrams: six on each port, however many copies
    // of a broadcast the namespace delivers.
    EXPECT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
    EXPECT_EQ(a.searchesOn(12109), 6);
    // The multicast count is exactly 6; broadcast copies may arrive more than once in the
    // namespace, so only a multiple of 6 is required.
    EXPECT_EQ(a.searchesOn(12222) % 6, 0);

    // A camera mode search keeps types 7 and 8 only.
    collector->results.clear();
    sdk->searchDevice(SEARCH_MODE_CAMERAS);
    // Types 7 and 8 make three devices; the type 9 device b must stay out.
    ASSERT_TRUE(waitUntil([&] { return collector->uids().size() >= 3; }));
    // The type 9 device answers with the others: 300 ms more show it is left out.
    EXPECT_TRUE(wztest::spinQuietFor(300ms, [&] { return collector->uids().contains("WZPA-000002-BBBBB"); }));
    sdk->stopSearch();
}

TEST_F(LanscoutSearch, DropsOwnEchoesAndOtherSearchersReplies)
{
    std::set<std::string> seenIds;
    std::mutex seenMutex;
    // Records each Client-ID the searches carry, and replies with another searcher's reply, an
    // echo of our own search (which has no type), and one good reply.
    lantest::Responder responder([&](const std::string &id, int) {
        {
            std::lock_guard<std::mutex> lock(seenMutex);
            seenIds.insert(id);
        }
        return std::vector<std::string>{
            // Another tool's search and its echo; then ours, echoed without a type.
            lantest::searchReply(std::string(32, 'q'), "FOREIGN-1", 7),
            "SEARCH * VNS/1.0\r\nCSeq:1\r\nClient-ID:" + id + "\r\nAccept-Type:text/VNP\r\nContent-Length:0\r\n\r\n",
            lantest::searchReply(id, "GOOD-1", 7),
        };
    });
    ASSERT_TRUE(responder.started());
    auto collector = std::make_shared<Collector>();
    auto facade = WzSearchSDK::init();
    facade->setDelegate(collector);
    facade->search_Ext(SEARCH_MODE_ALL);
    ASSERT_TRUE(waitUntil([&] { return !collector->results.isEmpty(); }));
    // The other searcher's reply and the echo come in the same burst as
    // ours: 500 ms show that neither is listed.
    EXPECT_TRUE(wztest::spinQuietFor(500ms, [&] { return collector->uids() != QSet<QString>{"GOOD-1"}; }))
        << "listed: " << collector->uids().values().join(' ').toStdString();
    facade->stop();
    std::lock_guard<std::mutex> lock(seenMutex);
    // Every search datagram used the process-wide Client-ID.
    EXPECT_EQ(seenIds, std::set<std::string>{createClientID_one()});
}

TEST_F(LanscoutSearch, StopEndsDeliveryAtOnceAndTheReceiversLeaveWithinASecond)
{
    // A responder that floods each search with replies, so that some are
    // always on their way when the search stops.
    lantest::Responder responder([](const std::string &id, int) {
        return std::vector<std::string>(20, lantest::searchReply(id, "FLOOD-1", 7));
    });
    auto collector = std::make_shared<Collector>();
    auto facade = WzSearchSDK::init();
    facade->setDelegate(collector);
    facade->search_Ext(SEARCH_MODE_ALL);
    ASSERT_TRUE(waitUntil([&] { return collector->results.size() >= 3; }));
    ASSERT_TRUE(Search_ReceiversRunning());
    facade->stop();
    // The count at stop must not grow afterwards: stop ends delivery at once, even while receivers
    // still run.
    const qsizetype atStop = collector->results.size();
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUntil([] { return !Search_ReceiversRunning(); }, 5));
    // The receivers must leave within about a second of the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(1100));
    // The flood goes on: in 500 ms many replies would have been delivered.
    EXPECT_TRUE(wztest::spinQuietFor(500ms, [&] { return collector->results.size() != atStop; }))
        << "delivered after the stop";

    // A search started right after a stop (Refresh) is a new search.
    const int before = responder.searches();
    facade->search_Ext(SEARCH_MODE_ALL);
    facade->stop();
    facade->search_Ext(SEARCH_MODE_ALL);
    ASSERT_TRUE(waitUntil([&] { return collector->results.size() > atStop; }));
    facade->stop();
    EXPECT_TRUE(waitUntil([] { return Search_LiveThreads() == 0; }));
    // 24 is two searches' worth of datagrams, 12 each (6 per port).
    EXPECT_GE(responder.searches(), before + 24);
}

TEST_F(LanscoutSearch, TimedSearchFiltersMergesAndCaps)
{
    std::map<int, std::set<std::string>> idsByPort;
    std::mutex idsMutex;
    // Records the Client-IDs used on each port. The broadcast half gets three replies; the
    // multicast half gets five replies and then 60 more of type 8 to hit the cap.
    lantest::Responder responder([&](const std::string &id, int port) {
        {
            std::lock_guard<std::mutex> lock(idsMutex);
            idsByPort[port].insert(id);
        }
        std::vector<std::string> r;
        if (port == 12222) {
            r = {lantest::searchReply(id, "BOTH-8", 8), lantest::searchReply(id, "TYPE-7", 7),
                 lantest::searchReply(id, "TYPE-9", 9)};
            return r;
        }
        r = {lantest::searchReply(id, "TYPE-7", 7), lantest::searchReply(id, "BOTH-8", 8),
             lantest::searchReply(id, "X", 8), lantest::searchReply(id, "TYPE-9", 9),
             "VNS/1.0 200 OK\r\nClient-ID:" + id + "\r\nPlatform-Type=7\r\nUID=NO-IP\r\n\r\n"};
        for (int i = 0; i < 60; ++i)
            r.push_back(lantest::searchReply(id, "CAP-" + std::to_string(i), 8));
        return r;
    });
    auto collector = std::make_shared<Collector>();
    auto facade = WzSearchSDK::init();
    facade->setDelegate(collector);
    facade->search(2);
    ASSERT_TRUE(waitUntil([&] { return !collector->lists.isEmpty(); }, 20));
    // Once, after both halves: no second list follows within 300 ms.
    ASSERT_TRUE(wztest::spinQuietFor(300ms, [&] { return collector->lists.size() > 1; }));
    EXPECT_FALSE(collector->offMain);
    EXPECT_EQ(facade->recv_index(), 2);

    const auto uidsOf = [](const QList<WzSearchResultPtr> &list) {
        QStringList u;
        for (const auto &r : list)
            u.append(r->uid);
        return u;
    };
    // From the broadcast half, only BOTH-8 is kept, while TYPE-7 and TYPE-9 are dropped.
    EXPECT_EQ(uidsOf(facade->deviceListBroadcast()), QStringList{"BOTH-8"});
    const QStringList multicast = uidsOf(facade->deviceListMulip());
    // The multicast list keeps TYPE-7, BOTH-8 and NO-IP, drops X and TYPE-9, then fills with CAP-0
    // upward; ending at CAP-49 means the cap is 3 + 50 = 53.
    ASSERT_EQ(multicast.size(), SYNC_SEARCH_MAX);
    EXPECT_EQ(multicast.mid(0, 3), (QStringList{"TYPE-7", "BOTH-8", "NO-IP"}));
    EXPECT_EQ(multicast.last(), "CAP-49");
    const QStringList merged = uidsOf(collector->lists.first());
    EXPECT_EQ(merged.size(), SYNC_SEARCH_MAX);
    // BOTH-8 comes from both halves but appears once in the merged list.
    EXPECT_EQ(merged.count("BOTH-8"), 1);
    EXPECT_FALSE(merged.contains("TYPE-9"));
    EXPECT_FALSE(merged.contains("X"));
    for (const auto &r : facade->deviceListMulip()) {
        if (r->uid == "NO-IP") {
            EXPECT_TRUE(r->ip.isEmpty());
        }
        if (r->uid == "TYPE-7") {
            EXPECT_EQ(r->ip, "10.77.0.9");
            EXPECT_EQ(r->port, 80);
            EXPECT_EQ(r->version, "1");
        }
    }
    // Each half searched with a Client-ID of its own.
    std::lock_guard<std::mutex> lock(idsMutex);
    ASSERT_EQ(idsByPort[12222].size(), 1u);
    ASSERT_EQ(idsByPort[12109].size(), 1u);
    EXPECT_NE(*idsByPort[12222].begin(), *idsByPort[12109].begin());
}

TEST_F(LanscoutSearch, WakeOnLanSendsFourPacketsASecondToTheSubnetBroadcast)
{
    auto info = lantest::device("WZPA-000009-WWWWW", "10.77.0.2");
    info.listenWakeOnLan = true;
    camsim::LanDevice sleeper(info);
    ASSERT_TRUE(sleeper.start());

    auto facade = WzSearchSDK::init();
    // Dash separators and a seventh group are refused with -1. "5g" reads as 5, so the wake MAC
    // ends in 05, as the magic string below expects.
    EXPECT_EQ(facade->Wol_WakeUpStart("00-11-22-33-44-55"), -1);
    EXPECT_EQ(facade->Wol_WakeUpStart("00:11:22:33:44:55:66"), -1);
    EXPECT_FALSE(Wol_IsRunning());
    EXPECT_EQ(facade->Wol_WakeUpStart("00:11:22:33:44:5g"), 6);  // "5g" reads as 5
    // While running, a second start still returns 6 but does not replace the MAC.
    EXPECT_EQ(facade->Wol_WakeUpStart("66:55:44:33:22:11"), 6);  // running: the first MAC stays
    // Eight packets span at least two periods at four per second.
    ASSERT_TRUE(waitUntil([&] { return sleeper.wakePackets().size() >= 8; }));
    facade->Wol_WakeUpStop();
    ASSERT_TRUE(waitUntil([] { return !Wol_IsRunning(); }, 2));
    const size_t atStop = sleeper.wakePackets().size();
    // Running, it would send again within 250 ms: 600 ms show it stopped.
    EXPECT_TRUE(wztest::spinQuietFor(600ms, [&] { return sleeper.wakePackets().size() != atStop; }));

    std::string magic = "ffffffffffff";
    for (int i = 0; i < 16; ++i)
        magic += "001122334405";
    std::map<int, std::vector<std::chrono::steady_clock::time_point>> byInterface;
    for (const auto &p : sleeper.wakePackets()) {
        ASSERT_EQ(p.bytes.size(), size_t(WOL_DATAGRAM));
        EXPECT_EQ(wztest::hex(p.bytes.data(), 102), magic);
        EXPECT_EQ(wztest::hex(p.bytes.data() + 102, 14), std::string(28, '0'));
        // The target is the subnet broadcast of the default route's interface, not
        // 255.255.255.255.
        EXPECT_EQ(p.to, "10.77.0.255");  // the default route's subnet, 10.77.0.0/24
        byInterface[p.ifindex].push_back(p.at);
    }
    // Never faster than every 250 ms (each copy the namespace delivers counts
    // once per interface).
    for (const auto &[ifindex, times] : byInterface) {
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(200)) << ifindex;
    }
}

TEST(LanscoutLocal, AddressOfTheDefaultRouteInterface)
{
    std::string route;
    // The expected values come from `ip`: the interface name follows " dev " in the default route,
    // and its address is the text after " inet " up to the '/'.
    ASSERT_EQ(wztest::run("ip -4 route show default", &route), 0);
    const size_t dev = route.find(" dev ");
    ASSERT_NE(dev, std::string::npos) << route;
    const std::string name = route.substr(dev + 5, route.find_first_of(" \n", dev + 5) - dev - 5);
    std::string addr;
    ASSERT_EQ(wztest::run("ip -4 -o addr show dev " + name, &addr), 0);
    const size_t inet = addr.find(" inet ");
    ASSERT_NE(inet, std::string::npos);
    const std::string expected = addr.substr(inet + 6, addr.find('/', inet) - inet - 6);

    LocalInterface local;
    ASSERT_EQ(LocalInterface_Default(&local), 0);
    EXPECT_EQ(std::string(local.name), name);
    sockaddr_in a;
    ASSERT_EQ(GetLocalIP(&a), 0);
    char text[INET_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET, &a.sin_addr, text, sizeof text), expected.c_str());
    EXPECT_EQ(PWCreatAndTools::getDeviceIPAddress().toStdString(), expected);

    std::string link;
    ASSERT_EQ(wztest::run("ip -o link show dev " + name, &link), 0);
    const size_t ether = link.find("link/ether ");
    ASSERT_NE(ether, std::string::npos) << link;
    // The MAC is the 17 characters after "link/ether ".
    EXPECT_EQ(PWCreatAndTools::getDeviceMacAddress().toStdString(), link.substr(ether + 11, 17));
}

TEST(LanscoutLocal, OneSharedFacadeForEveryThread)
{
    std::promise<LanscoutSDK *> other;
    // Both threads must get the same instance, and a later call must return it again.
    std::thread t([&] { other.set_value(PWCreatAndTools::sharedSDK().get()); });
    LanscoutSDK *mine = PWCreatAndTools::sharedSDK().get();
    t.join();
    EXPECT_EQ(other.get_future().get(), mine);
    EXPECT_EQ(PWCreatAndTools::sharedSDK().get(), mine);
}
