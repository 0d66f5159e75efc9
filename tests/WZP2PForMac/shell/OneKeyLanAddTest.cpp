// One-key LAN add against simulated LAN devices over the namespace's
// broadcast and multicast paths: each camera stored once (read back with the
// sqlite3 tool), stored rows left alone, the live view and the connect
// interface told at the end; and the duplicate test under racing receivers.
#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/OneKeyLanAdd.h"
#include "WzP2PSDK/tools/callbackSearch.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tools/camsim/LanDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Stands in for the connect interface and records one (UID, connectNow) pair per call. The mutex
// guards the vector so calls from any thread can append to it. The test reads `connected` only
// after the adder has been destroyed.
class RecordingConnect : public CameraConnect {
public:
    void connectAddedDevice(const DevItem &device, bool connectNow) override {
        std::lock_guard<std::mutex> lock(m);
        connected.push_back({device.dev_uid, connectNow});
    }
    std::mutex m;
    std::vector<std::pair<QString, bool>> connected;
};

// Describes a simulated camera by its UID and by which search paths it answers: broadcast,
// multicast or both.
camsim::LanDevice::Info device(const char *uid, bool broadcast, bool multicast) {
    camsim::LanDevice::Info i;
    i.uid = uid;
    i.answerBroadcast = broadcast;
    i.answerMulticast = multicast;
    return i;
}

// Builds on the store fixture, which supplies store_, path_ and dir_. It adds a settings file in
// the same temporary folder, so each test starts with empty defaults.
class OneKeyAdd : public dbtest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // When the base fixture skips the test, no defaults file is made.
        if (IsSkipped()) return;
        defaults_ = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir_.str() + "/defaults.ini"));
    }
    // Each hook appends a fixed word to calls_, so one vector comparison checks both which
    // live-view calls were made and their order. isCurrentPage answers from liveCurrent_, which
    // decides between "refresh in live view" and "refresh elsewhere".
    OneKeyLanAdd::LiveView liveView() {
        OneKeyLanAdd::LiveView v;
        v.setIsShowingNoticeOfOnekeyAdd = [this](bool on) { calls_.push_back(on ? "notice on" : "notice off"); };
        v.setIsOneKeyAdding = [this](bool on) { calls_.push_back(on ? "adding on" : "adding off"); };
        v.isCurrentPage = [this] { return liveCurrent_; };
        v.setIsNeedToRefrenshViews = [this](bool on) { calls_.push_back(on ? "need refresh" : "no refresh"); };
        v.viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC = [this](bool in) {
            calls_.push_back(in ? "refresh in live view" : "refresh elsewhere");
        };
        return v;
    }
    // Reads the same ten columns from either device table through the sqlite3 tool, one row per
    // line with fields joined by '|'. Ordering by UID keeps the text stable whatever order the
    // cameras answered in.
    std::string rows(const char *table) {
        return dbtest::sqlite(path_, std::string("select dev_uid, dev_nickname, dev_name, dev_pwd, view_acc, view_pwd, "
                                                 "video_quality, isTheRegion, fatherRegion, isAutoSize from ") +
                                         table + " order by dev_uid;");
    }
    std::unique_ptr<wz::UserDefaults> defaults_;
    std::vector<std::string> calls_;
    // True by default, so the first test expects "refresh in live view".
    bool liveCurrent_ = true;
};

}  // namespace

TEST_F(OneKeyAdd, StoresEachAnsweringCameraOnceAndLeavesStoredRowsAlone) {
    Search_SetTiming({20, 20});
    // Already known: a named camera in both tables, and one queued to connect only.
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(*DevItem::initWithdev_uid(
        "WZPA-000003-CCCCC", "", "porch", "own", "me", "own", "", 0, "", 0, "garden", 0)));
    ASSERT_TRUE(store_->insertIntoNeedConnectedDevicesListWithAnDevice(*DevItem::initWithdev_uid(
        "WZPA-000003-CCCCC", "", "porch", "own", "me", "own", "", 0, "", 0, "garden", 0)));
    ASSERT_TRUE(store_->insertIntoNeedConnectedDevicesListWithAnDevice(*DevItem::initWithdev_uid(
        "WZPA-000004-DDDDD", "", "queued", "q", "q", "q", "", 0, "", 0, "", 0)));

    // A answers only broadcast and D only multicast, so finding all four cameras needs both paths.
    // C is the camera already stored in both tables.
    camsim::LanDevice viaBroadcast(device("WZPA-000001-AAAAA", true, false));
    camsim::LanDevice onBothPaths(device("WZPA-000002-BBBBB", true, true));  // answers twice per burst
    camsim::LanDevice known(device("WZPA-000003-CCCCC", true, true));
    camsim::LanDevice queued(device("WZPA-000004-DDDDD", false, true));
    // A simulated camera that cannot start aborts the test before any search runs.
    for (camsim::LanDevice *d : {&viaBroadcast, &onBothPaths, &known, &queued}) ASSERT_TRUE(d->start());

    QWidget window;
    window.resize(800, 600);
    auto connect = std::make_shared<RecordingConnect>();
    {
        // The adder lives only inside this block. Its destructor has run before the tables and the
        // recorded connections are read.
        OneKeyLanAdd add(&window, store_.get(), *defaults_, liveView(), connect);
        add.setSearchDuration(std::chrono::milliseconds(1500));
        add.searchAllDevides();
        EXPECT_TRUE(add.isRunning());
        EXPECT_TRUE(AddProgressView::coverButton());  // the window is blocked meanwhile
        add.searchAllDevides();                       // ignored while running
        // Events are pumped in 20 ms slices because the search runs on the event loop. The 20000
        // ms cap keeps a stuck search from hanging the test, well past the 1500 ms search.
        QElapsedTimer waited;
        waited.start();
        while (add.isRunning() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(add.isRunning());
        // All four cameras are listed once each, although B answers on both paths. Only three
        // count as added, because C was already stored.
        EXPECT_EQ(add.deviceListArr().size(), 4);
        EXPECT_EQ(add.addedUids().size(), 3);
    }

    // New rows get the default fields (mirel/admin/mirel, quality 1, region 区域). D had been only
    // in the connect queue, so it gains a default row in tab_Devices. Its queued row keeps
    // "queued"/q/q/q, and C keeps porch/garden in both tables.
    EXPECT_EQ(rows("tab_Devices"),
              "WZPA-000001-AAAAA|||mirel|admin|mirel|1|0|区域|0\n"
              "WZPA-000002-BBBBB|||mirel|admin|mirel|1|0|区域|0\n"
              "WZPA-000003-CCCCC||porch|own|me|own|0|0|garden|0\n"
              "WZPA-000004-DDDDD|||mirel|admin|mirel|1|0|区域|0\n");
    EXPECT_EQ(rows("tab_DevicesNeedConnect"),
              "WZPA-000001-AAAAA|||mirel|admin|mirel|1|0|区域|0\n"
              "WZPA-000002-BBBBB|||mirel|admin|mirel|1|0|区域|0\n"
              "WZPA-000003-CCCCC||porch|own|me|own|0|0|garden|0\n"
              "WZPA-000004-DDDDD||queued|q|q|q|0|0||0\n");
    // Copied and sorted because the connect calls arrive in the order the cameras answered. Each
    // new camera is connected at once; C is not connected again.
    std::vector<std::pair<QString, bool>> connected = connect->connected;
    std::sort(connected.begin(), connected.end());
    EXPECT_EQ(connected, (std::vector<std::pair<QString, bool>>{{"WZPA-000001-AAAAA", true},
                                                                {"WZPA-000002-BBBBB", true},
                                                                {"WZPA-000004-DDDDD", true}}));
    // The notice and the adding flag go on and off in pairs before the single refresh.
    EXPECT_EQ(calls_, (std::vector<std::string>{"notice on", "adding on", "notice off", "adding off",
                                                "refresh in live view"}));
}

TEST_F(OneKeyAdd, RacingReceiversStoreAUidOnceAndTheDefaultPasswordIsASetting) {
    // A password stored under the setting key replaces the built-in "mirel" for new rows.
    defaults_->setObject(QStringLiteral("site-default"), OneKeyLanAdd::kDefaultCameraPasswordKey);
    // There is no window, no connect interface and the live view is not the current page. Results
    // are fed straight into receiveSearchResult, so no search or event loop is involved.
    liveCurrent_ = false;
    OneKeyLanAdd add(nullptr, store_.get(), *defaults_, liveView(), nullptr);
    std::vector<std::thread> receivers;
    // Eight threads each make 20 rounds of two calls, 320 results in all, for three UIDs. Every
    // thread repeats SAMEE, odd threads send ODDDD and even threads send EVENN.
    for (int t = 0; t < 8; ++t)
        receivers.emplace_back([&add, t] {
            for (int i = 0; i < 20; ++i) {
                add.receiveSearchResult("WZPA-000010-SAMEE", "10.77.0.2", 80, "cam", "1.0");
                add.receiveSearchResult(t % 2 ? "WZPA-000011-ODDDD" : "WZPA-000012-EVENN", "10.77.0.2", 80, "c", "1");
            }
        });
    for (auto &r : receivers) r.join();
    add.receiveSearchResult(nullptr, nullptr, 0, nullptr, nullptr);  // no UID: dropped
    add.receiveSearchResult("../../etc/x", "10.77.0.2", 80, "c", "1");  // not a UID: dropped
    add.receiveSearchResult("wzpa000013ccccc", "10.77.0.2", 80, "c", "1");  // stored in canonical form
    // Grouping by UID shows a count of one for each, so racing receivers never inserted a UID
    // twice. min(dev_pwd) shows every row took the configured password. The lower-case UID without
    // dashes is stored dashed and upper-case.
    EXPECT_EQ(dbtest::sqlite(path_, "select dev_uid, count(*), min(dev_pwd) from tab_Devices group by dev_uid;"),
              "WZPA-000010-SAMEE|1|site-default\nWZPA-000011-ODDDD|1|site-default\nWZPA-000012-EVENN|1|site-default\n"
              "WZPA-000013-CCCCC|1|site-default\n");
    // The connect queue holds the same four UIDs, and the in-memory list agrees.
    EXPECT_EQ(dbtest::sqlite(path_, "select count(*) from tab_DevicesNeedConnect;"), "4\n");
    EXPECT_EQ(add.deviceListArr().size(), 4);
}
