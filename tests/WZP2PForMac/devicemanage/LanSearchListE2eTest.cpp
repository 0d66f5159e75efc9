// The page's search against simulated LAN devices over the namespace's
// broadcast and multicast paths: what answers is listed once per camera (a
// reply whose UID fails the check is not), and adding three ticked cameras,
// one of them stored already, stores exactly the two new ones.
#include "DevManagePageFixture.h"

#include "WzP2PSDK/tools/WzSearchSDK.h"
#include "WzP2PSDK/tools/callbackSearch.h"
#include "tools/camsim/LanDevice.h"

#include <gtest/gtest.h>

using namespace devmanagetest;

namespace {

camsim::LanDevice::Info lanDevice(const char *uid, bool broadcast, bool multicast) {
    camsim::LanDevice::Info i;
    i.uid = uid;
    i.name = "<b>camsim</b>";
    i.answerBroadcast = broadcast;
    i.answerMulticast = multicast;
    return i;
}

TEST_F(PageTest, CamerasOnTheLanAreListedAndTheTickedNewOnesStored) {
    Search_SetTiming({20, 20});
    storeRegion("gate");
    storeDevice("WZPA-000003-CCCCC", "gate");
    camsim::LanDevice viaBroadcast(lanDevice("WZPA-000001-AAAAA", true, false));
    camsim::LanDevice onBothPaths(lanDevice("wzpa000002bbbbb", true, true));
    camsim::LanDevice stored(lanDevice("WZPA-000003-CCCCC", false, true));
    camsim::LanDevice notAUid(lanDevice("../../../tmp/x", true, true));
    for (camsim::LanDevice *d : {&viaBroadcast, &onBothPaths, &stored, &notAUid}) ASSERT_TRUE(d->start());

    page().show();
    press(DeviceManageViewController::kSearch);
    ASSERT_TRUE(waitUntil([&] { return page().deviceListArr().size() >= 3 && page().searchCell(2, 2); }))
        << page().deviceListArr().size();
    // Further bursts (every 20 ms) add nothing: 300 ms hold several.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(300), [&] { return page().deviceListArr().size() != 3; }))
        << page().deviceListArr().size();
    QStringList uids;
    for (const auto &c : page().deviceListArr()) uids.append(c->uid);
    uids.sort();
    EXPECT_EQ(uids, (QStringList{"WZPA-000001-AAAAA", "WZPA-000002-BBBBB", "WZPA-000003-CCCCC"}));
    EXPECT_EQ(page().deviceListArr().first()->ip, "10.77.0.2");
    EXPECT_TRUE(page().LeftSearchDevTabV()->isEnabled());

    press(DeviceManageViewController::kSelectAll);
    highlight("gate");
    press(DeviceManageViewController::kAddFound);
    EXPECT_EQ(modal_.notices, QStringList{"WZPA-000003-CCCCC 设备已经存在！"});
    EXPECT_EQ(sql("select dev_uid, dev_pwd, view_acc, fatherRegion from tab_Devices where isTheRegion = 0 "
                  "order by dev_uid;"),
              "WZPA-000001-AAAAA|mirel|admin|gate\nWZPA-000002-BBBBB|mirel|admin|gate\n"
              "WZPA-000003-CCCCC|pw|admin|gate\n");
    EXPECT_EQ(hooks_, 1);

    page().viewWillDisappear();
    EXPECT_FALSE(page().wzSearch());
}

}  // namespace
