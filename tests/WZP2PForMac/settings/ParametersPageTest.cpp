// The parameters page over a temporary store and fake cameras: what every
// appearance builds, picking and right-clicking rows, the items, and the
// road from a factory-password warning to the camera login page.
#include "WZP2PForMac/settings/ParametersViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/settings/LayoutOnlyPages.h"
#include "WZP2PForMac/settings/SystemSettingsViewController.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace settingstest;

class ParametersPage : public ::testing::Test {
protected:
    void SetUp() override {
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
        store = DataBase::openAtPath(QString::fromStdString(dir.str() + "/quendal.sqlite"));
        ASSERT_TRUE(store);
        addRow("", "", "North", true, "区域");
        addRow("UID-ON", "Door", "", false, "North");
        addRow("UID-OFF", "", "", false, "区域");
        online->uidText = "UID-ON";
        offline->uidText = "UID-OFF";
        offline->state = 0;
        page = std::make_unique<ParametersViewController>(store.get(), nullptr);
        page->setCameraLookup([this](const QString &uid) -> std::shared_ptr<SettingsCamera> {
            if (uid == "UID-ON") return online;
            if (uid == "UID-OFF") return offline;
            return nullptr;
        });
        page->resize(1400, 800);
    }
    void TearDown() override {
        page.reset();
        PageNotices::setShared(nullptr);
        ModalSession::setShared(nullptr);
    }
    void addRow(const QString &uid, const QString &name, const QString &region, bool isRegion, const QString &father) {
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(
            *DevItem::initWithdev_uid(uid, "", name, "pw", "", "", "0", 1, region, isRegion, father, 0)));
    }
    std::shared_ptr<DevItem> nodeNamed(const QString &text) {
        ParametersTreeModel *m = page->treeModel();
        std::function<std::shared_ptr<DevItem>(const QModelIndex &)> find = [&](const QModelIndex &parent) {
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex i = m->index(r, 0, parent);
                if (i.data().toString() == text) return m->nodeAt(i);
                if (auto n = find(i)) return n;
            }
            return std::shared_ptr<DevItem>();
        };
        return find({});
    }
    QStringList buttonTitles() {
        QStringList out;
        for (QMRButton *b : page->settingItemButtons()) out << b->text() + (b->isChecked() ? "*" : "");
        return out;
    }

    wztest::TempDir dir;
    std::unique_ptr<DataBase> store;
    NoticeLog notices;
    InstantModalSession modal;
    std::shared_ptr<FakeCamera> online = std::make_shared<FakeCamera>();
    std::shared_ptr<FakeCamera> offline = std::make_shared<FakeCamera>();
    std::unique_ptr<ParametersViewController> page;
};

const QStringList kItems{"报警设置*", "SD卡", "登录信息", "系统", "无线连接"};

TEST_F(ParametersPage, EveryAppearanceStartsWithNoHighlightAndTheFirstItem) {
    page->viewWillAppear();
    EXPECT_FALSE(page->nowHighLightItem());
    EXPECT_FALSE(page->select_Cam());
    EXPECT_EQ(buttonTitles(), kItems);
    EXPECT_EQ(page->outLineV()->numberOfRows(), 4);  // the whole tree is open
    for (int s = 0; s < kDeviceSlotCount; ++s) EXPECT_TRUE(page->page(DeviceSlot(s))) << s;
    EXPECT_EQ(page->currentVC(), page->page(DeviceSlot::Alert));
    EXPECT_FALSE(page->currentVC()->myCamera());

    // a device stored meanwhile shows at the next appearance, the highlight is gone
    page->outlineViewShouldSelectItem(nodeNamed("Door"));
    page->viewWillDisappear();
    addRow("UID-NEW", "Garage", "", false, "区域");
    page->viewWillAppear();
    EXPECT_FALSE(page->nowHighLightItem());
    EXPECT_TRUE(nodeNamed("Garage"));
    page->viewWillDisappear();
}

TEST_F(ParametersPage, PickingARowMakesNewPagesForItsCamera) {
    page->viewWillAppear();
    QPointer<CameraSettingsPage> before = page->page(DeviceSlot::System);
    page->outlineViewShouldSelectItem(nodeNamed("Door"));
    spinFor(20);
    EXPECT_TRUE(before.isNull() || before != page->page(DeviceSlot::System));
    EXPECT_EQ(page->nowHighLightItem()->dev_uid, "UID-ON");
    EXPECT_EQ(page->select_Cam(), online);
    EXPECT_TRUE(page->hasLogined());
    EXPECT_EQ(buttonTitles(), kItems);
    EXPECT_EQ(page->currentVC()->myCamera(), online);

    // the "系统" item shows the system page for that camera, which asks it
    online->clearSent();
    page->clickToChoseTheSettingItemByButton(3);
    EXPECT_EQ(buttonTitles(), (QStringList{"报警设置", "SD卡", "登录信息", "系统*", "无线连接"}));
    QPointer<SystemSettingsViewController> system = qobject_cast<SystemSettingsViewController *>(page->currentVC());
    ASSERT_TRUE(system);
    EXPECT_EQ(system->myCamera(), online);
    EXPECT_TRUE(system->isShown());
    EXPECT_FALSE(online->codes().empty());

    // a camera that is not logged in still gets its pages; a region gets none
    page->outlineViewShouldSelectItem(nodeNamed("UID-OFF"));
    EXPECT_EQ(page->select_Cam(), offline);
    EXPECT_EQ(buttonTitles(), kItems);
    EXPECT_TRUE(system.isNull() || !system->isShown());
    page->outlineViewShouldSelectItem(nodeNamed("North"));
    EXPECT_FALSE(page->select_Cam());
    EXPECT_EQ(online->observers(), 0u);
    page->viewWillDisappear();
}

TEST_F(ParametersPage, ARightClickMovesOnlyTheHighlight) {
    page->viewWillAppear();
    page->outlineViewShouldSelectItem(nodeNamed("Door"));
    page->clickToChoseTheSettingItemByButton(3);
    CameraSettingsPage *shown = page->currentVC();
    const int offRow = page->outLineV()->rowForItem(page->outLineV()->model()->index(1, 0, page->outLineV()->model()->index(0, 0)));
    page->outlineView(page->outLineV(), {offRow});
    EXPECT_EQ(page->nowHighLightItem()->dev_uid, "UID-OFF");
    EXPECT_EQ(page->currentVC(), shown);
    EXPECT_EQ(page->select_Cam(), online);
    page->viewWillDisappear();
}

TEST_F(ParametersPage, TheFactoryPasswordWarningLeadsToTheLoginPageOfTheSameCamera) {
    online->factoryPassword = true;
    page->viewWillAppear();
    page->outlineViewShouldSelectItem(nodeNamed("Door"));
    page->clickToChoseTheSettingItemByButton(3);
    auto *system = qobject_cast<DeviceSettingsPage *>(page->currentVC());
    ASSERT_TRUE(system);
    ASSERT_TRUE(spinUntil([&] { return system->messageHost().window(MessageWindowKind::LongWarning) != nullptr; }));
    system->messageHost().window(MessageWindowKind::LongWarning)->sureBtn()->click();
    ASSERT_TRUE(spinUntil([&] { return page->currentVC() == page->page(DeviceSlot::LoginInInfo); }));
    EXPECT_EQ(buttonTitles(), (QStringList{"报警设置", "SD卡", "登录信息*", "系统", "无线连接"}));
    EXPECT_EQ(page->currentVC()->myCamera(), online);
    EXPECT_EQ(page->nowHighLightItem()->dev_uid, "UID-ON");

    // not observed once the page is gone
    page->viewWillDisappear();
    wz::NotificationCenter::defaultCenter().post(DeviceSettingsPage::loginInfosNotificationName());
    spinFor(50);
    EXPECT_FALSE(page->currentVC());
}

}  // namespace
