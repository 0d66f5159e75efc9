// The parameters page over a temporary store and fake cameras: what every
// appearance builds, picking and right-clicking rows, the items, and the
// road from a factory-password warning to the camera login page.
#include "tests/WZP2PForMac/settings/ParametersPageFixture.h"

#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/settings/LayoutOnlyPages.h"
#include "WZP2PForMac/settings/SystemSettingsViewController.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/ScriptLook.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {

using namespace settingstest;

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
    ASSERT_TRUE(wztest::runPostedSteps());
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

// A row mixing Chinese and Latin draws both in one face and as bright: a
// Latin face with Chinese borrowed from another draws the Chinese heavier.
TEST_F(ParametersPage, ARowDrawsChineseAndLatinInOneFaceAndColour) {
    const QString name = QStringLiteral("Gate 大门东侧");
    addRow("UID-MIX", name, "", false, "区域");
    page->show();
    page->viewWillAppear();
    DeviceListOutlineView *tree = page->outLineV();
    QModelIndex index;
    for (int r = 0; !index.isValid() && r < tree->numberOfRows(); ++r)
        if (tree->itemAtRow(r).data().toString() == name) index = tree->itemAtRow(r);
    ASSERT_TRUE(index.isValid());
    // the rows are drawn in their view's font
    const QImage image = tree->viewport()->grab().toImage();
    const QRect row = tree->visualRect(index);
    EXPECT_EQ(wztest::mixedScriptsMisfit(image, QRect(0, row.top(), image.width(), row.height()), tree->font(), name), "");
    page->viewWillDisappear();
}

// A name too long for its row ends in "…" and the row shows the whole
// text as its tool tip; a name that fits shows no tip.
TEST_F(ParametersPage, ALongRowShowsItsWholeTextAsItsToolTip) {
    const QString longName = QStringLiteral("canteen 一楼大厅东侧入口走廊北侧通道监控摄像机");
    addRow("UID-LONG", longName, "", false, "North");
    page->show();
    page->viewWillAppear();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    DeviceListOutlineView *tree = page->outLineV();
    const auto tipOver = [&](const QString &text) {
        QModelIndex index;
        for (int r = 0; !index.isValid() && r < tree->numberOfRows(); ++r)
            if (tree->itemAtRow(r).data().toString() == text) index = tree->itemAtRow(r);
        if (!index.isValid()) return QStringLiteral("(no row)");
        QToolTip::hideText();
        if (!spinUntil([] { return !QToolTip::isVisible(); })) return QStringLiteral("(a tip stays)");
        const QPoint at = tree->visualRect(index).center();
        QHelpEvent hover(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree->viewport(), &hover);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipOver(longName).toStdString(), longName.toStdString());
    EXPECT_EQ(tipOver("Door").toStdString(), "");
    EXPECT_EQ(tipOver("UID-OFF").toStdString(), "");
    QToolTip::hideText();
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
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(50), [&] { return page->currentVC() != nullptr; }));
}

}  // namespace
