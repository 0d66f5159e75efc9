// Regions and devices through the page's buttons and dialogs, on a store in
// a temporary folder read back with the sqlite3 tool.
#include "DevManagePageFixture.h"
#include "WZP2PForMac/shell/LocalizableStrings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace devmanagetest;

namespace {

// Drives the device-management page through its tool buttons, dialogs and tree clicks, then checks
// the stored rows, the camera sets and the notices the page showed. The PageTest fixture provides
// the helpers: storeRegion and storeDevice seed rows, highlight and tick pick tree nodes, press
// fires a tool button, and confirmDelete answers the delete warning. modal_ records the notices
// shown, and hooks_ is expected to rise once for each operation that reaches the store. Stored
// rows are read back as sqlite3 text, one row per line with '|' between columns. kDeviceColumns
// fixes the column order that the expected row strings are written in; the caller appends the
// table name.
const char *kDeviceColumns =
    "select dev_uid, dev_name, dev_pwd, view_acc, view_pwd, video_quality, regionName, isTheRegion, fatherRegion, "
    "isAutoSize from ";

// ---- regions

TEST_F(PageTest, AddRegionCleansTheNameAndStoresItUnderTheHighlightedRegion) {
    press(Tag::kAddRegion);  // nothing highlighted
    // With nothing highlighted, the add-region button shows only this notice, and the dialog
    // pointer stays null.
    EXPECT_EQ(modal_.notices, QStringList{"请选择父层区域！"});
    EXPECT_FALSE(page().addNewReg_WindowC);

    highlight("区域");
    // With the root highlighted, the dialog opens with its parent field already set to the
    // highlighted region's name.
    press(Tag::kAddRegion);
    ASSERT_TRUE(page().addNewReg_WindowC);
    AddNewRegionWindowController *w = page().addNewReg_WindowC;
    EXPECT_EQ(w->belongRegionTF()->text(), "区域");
    // keyClicks sends one key event per character, so the filtering happens in the field's own
    // input handling: typing 'a/b' leaves 'ab'.
    QTest::keyClicks(w->regionNameTF(), "a/b");
    EXPECT_EQ(w->regionNameTF()->text(), "ab");  // at once, while typing
    w->sureBtn()->click();
    EXPECT_FALSE(page().addNewReg_WindowC);
    // A region row has empty device columns, video_quality 1, isAutoSize 0, regionName 'ab',
    // isTheRegion 1 and fatherRegion set to the highlighted root's name.
    EXPECT_EQ(sql(std::string(kDeviceColumns) + "tab_Devices;"), "|||||1|ab|1|区域|0\n");
    EXPECT_EQ(hooks_, 1);
    // The in-memory tree node gets the same parent as the stored row.
    EXPECT_EQ(node("ab")->fatherRegion, "区域");

    // a sub-region is stored under its parent's stored name
    highlight("ab");
    // The parent recorded for the new region is 'ab', the name that was stored, not the 'a/b' that
    // was typed.
    press(Tag::kAddRegion);
    page().addNewReg_WindowC->regionNameTF()->setText("inner");
    page().addNewReg_WindowC->sureBtn()->click();
    EXPECT_EQ(sql("select regionName, fatherRegion from tab_Devices where regionName = 'inner';"), "inner|ab\n");
    // Once the dialog has closed, the add-region button is no longer checked.
    EXPECT_EQ(page().manageButton(Tag::kAddRegion)->isChecked(), false);
}

TEST_F(PageTest, RegionNamesAreRefusedInOrderAndTheDialogStaysOpen) {
    storeRegion("gate");
    storeRegion("yard", "gate");
    struct Case {
        const char *typed;
        const char *notice;
        const char *fieldAfter;
    };
    // Each case gives the typed text, the single notice expected and the field's content after the
    // refusal; the checks run in this order, so every case trips only the first check it fails.
    const Case cases[] = {
        {"//#", "区域名称不能为空！", ""},       // empty once cleaned; the field shows it
        {"区域", "该名称不能使用！", "区域"},
        {"yard", "区域名称已经存在！", "yard"},  // unique across every parent
        {"g:a:t:e", "区域名称已经存在！", "gate"},
    };
    highlight("gate");
    press(Tag::kAddRegion);
    // The same dialog stays open and is reused for every case; clearing the notices first lets
    // each case expect exactly one.
    for (const Case &c : cases) {
        modal_.notices.clear();
        ASSERT_TRUE(page().addNewReg_WindowC);
        page().addNewReg_WindowC->regionNameTF()->setText(QString::fromUtf8(c.typed));
        page().addNewReg_WindowC->sureBtn()->click();
        EXPECT_EQ(modal_.notices, QStringList{QString::fromUtf8(c.notice)}) << c.typed;
        ASSERT_TRUE(page().addNewReg_WindowC) << c.typed;
        EXPECT_EQ(page().addNewReg_WindowC->regionNameTF()->text(), QString::fromUtf8(c.fieldAfter));
    }
    EXPECT_EQ(hooks_, 0);  // no check passed, nothing reached the store
    // Only the two seeded regions are stored.
    EXPECT_EQ(sql("select count(*) from tab_Devices;"), "2\n");
}

TEST_F(PageTest, RenameMovesTheChildrenInTheDeviceTableOnly) {
    storeRegion("gate");
    storeRegion("yard", "gate");
    storeDevice("WZPA-000001-AAAAA", "gate", true);
    storeDevice("WZPA-000002-BBBBB", "yard");

    // Neither a missing highlight nor the root region opens the rename dialog.
    press(Tag::kModifyRegion);
    EXPECT_EQ(modal_.notices, QStringList{"请选择要修改的区域！"});
    highlight("区域");
    press(Tag::kModifyRegion);
    EXPECT_EQ(modal_.notices.last(), "该区域不能编辑！");
    EXPECT_FALSE(page().modifyReg_WindowC);

    highlight("gate");
    press(Tag::kModifyRegion);
    ASSERT_TRUE(page().modifyReg_WindowC);
    ModifyRegionWindowController *w = page().modifyReg_WindowC;
    // The dialog is prefilled with the region's name and its parent's name, and the parent cannot
    // be edited here.
    EXPECT_EQ(w->regionNameTF()->text(), "gate");
    EXPECT_EQ(w->belongRegionTF()->text(), "区域");
    EXPECT_TRUE(w->belongRegionTF()->isReadOnly());
    w->sureBtn()->click();  // its own name is taken (by itself)
    // Submitting the unchanged name is refused as a duplicate, and the dialog stays open.
    EXPECT_EQ(modal_.notices.last(), "区域名称已经存在！");
    ASSERT_TRUE(page().modifyReg_WindowC);
    w->regionNameTF()->setText("front");
    w->sureBtn()->click();
    EXPECT_FALSE(page().modifyReg_WindowC);
    // Rows come in insertion order. The renamed region, its child region 'yard' and the device
    // directly under it now point to 'front'. The device under 'yard' keeps 'yard' as its parent.
    EXPECT_EQ(sql("select regionName, dev_uid, fatherRegion from tab_Devices order by rowid;"),
              "front||区域\nyard||front\n|WZPA-000001-AAAAA|front\n|WZPA-000002-BBBBB|yard\n");
    // The connect table keeps the old parent name 'gate'.
    EXPECT_EQ(sql("select dev_uid, fatherRegion from tab_DevicesNeedConnect;"), "WZPA-000001-AAAAA|gate\n");
    EXPECT_EQ(hooks_, 1);
    // The rebuilt tree lists three entries under 'front': the region 'yard', the device under
    // 'front' and the device under 'yard'.
    EXPECT_EQ(page().getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(node("front")).size(), 3);
}

TEST_F(PageTest, DeletingARegionTakesItsTickedDevicesAndTheirCameras) {
    storeRegion("gate");
    storeDevice("WZPA-000001-AAAAA", "gate", true);
    storeDevice("WZPA-000002-BBBBB", "gate", true);
    // Gives the first device a slot in the live-show table, so the delete must clear that table
    // too.
    ASSERT_TRUE(store_->insertIntoInLiveShowViewDevicesListWithAnDeviceUID("WZPA-000001-AAAAA", 3));
    auto a = connectSetCamera("WZPA-000001-AAAAA");
    auto b = connectSetCamera("WZPA-000002-BBBBB", WZ_CONNECT_STATE_CONNECTING);
    // The connecting camera is also put in the live-show camera set, so that set is checked as
    // well.
    store_->LiveShowCameras_QmrSet().addObjectForItemArrayObject(b);

    tick("gate");  // ticks both devices too
    // The three ticked items are the region and its two devices.
    EXPECT_EQ(page().leftMouseDevItemListArr_QmrSet().count(), 3);
    press(Tag::kDeleteRegion);
    confirmDelete();
    EXPECT_FALSE(page().warnDevMag_WindowC);
    // All three tables end up empty: device rows, the connect list and the live-show slots.
    EXPECT_EQ(sql("select count(*) from tab_Devices; select count(*) from tab_DevicesNeedConnect; "
                  "select count(*) from tab_DevicesInLiveShowView;"),
              "0\n0\n0\n");
    EXPECT_TRUE(cameraUids(store_->cameras_QmrSet()).isEmpty());
    EXPECT_TRUE(cameraUids(store_->allCameras_QmrSet()).isEmpty());
    EXPECT_TRUE(cameraUids(store_->LiveShowCameras_QmrSet()).isEmpty());
    // The camera that was still connecting is left offline by the delete.
    EXPECT_EQ(b->getConnectState(), WZ_CONNECT_STATE_OFFLINE);  // disconnected on the way out
    EXPECT_EQ(hooks_, 1);
    // Only one entry is left in the page's item list.
    EXPECT_EQ(page().totalItemArr().size(), 1);
}

TEST_F(PageTest, ARegionWithACameraInUseIsNotDeletedAtAll) {
    // The first pass uses a logged-in camera, the second an offline camera shown in a live
    // channel. The two passes use different regions and UIDs, so their rows add up.
    for (const bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "in a live window");
        const QString region = loggedIn ? "gate" : "yard";
        storeRegion(region);
        storeDevice(region == "gate" ? "WZPA-000001-AAAAA" : "WZPA-000003-CCCCC", region);
        storeDevice(region == "gate" ? "WZPA-000002-BBBBB" : "WZPA-000004-DDDDD", region);
        auto camera = connectSetCamera(region == "gate" ? "WZPA-000002-BBBBB" : "WZPA-000004-DDDDD",
                                       loggedIn ? WZ_CONNECT_STATE_LOGGED_IN : WZ_CONNECT_STATE_OFFLINE);
        camera->isInChannelLiveShow = !loggedIn;
        // Reloads the page so the rows stored in this pass appear in the tree before they are
        // ticked.
        page().viewWillAppear();
        modal_.notices.clear();
        tick(region);
        press(Tag::kDeleteRegion);
        confirmDelete();
        // Either kind of use blocks the whole region delete with this one notice, and the
        // confirmation closes.
        EXPECT_EQ(modal_.notices, QStringList{"区域有通道正在使用，关闭通道后再删除"});
        EXPECT_FALSE(page().warnDevMag_WindowC);
    }
    // Six rows are left: two regions and four devices, so neither pass deleted anything.
    EXPECT_EQ(sql("select count(*) from tab_Devices;"), "6\n");
    // Both cameras stay in the connect set.
    EXPECT_EQ(store_->cameras_QmrSet().count(), 2);
    EXPECT_EQ(hooks_, 0);
}

TEST_F(PageTest, ABranchGoesOneLevelPerDelete) {
    storeRegion("top");
    storeRegion("mid", "top");
    storeDevice("WZPA-000001-AAAAA", "mid");
    storeDevice("WZPA-000002-BBBBB", "top");
    // Ticking 'top' ticks 'mid' and both devices as well.
    tick("top");
    press(Tag::kDeleteRegion);
    confirmDelete();
    // the sub-region and every device go; the upper region holds a region still
    EXPECT_EQ(sql("select regionName from tab_Devices;"), "top\n");
    EXPECT_EQ(hooks_, 1);
    // it stays ticked and highlighted: the next delete takes it
    EXPECT_TRUE(page().treeCell(node("top"))->isSelected());
    EXPECT_TRUE(page().treeCell(node("top"))->isHighlighted());
    // A second delete finds 'top' empty and removes it, which makes hooks_ 2.
    press(Tag::kDeleteRegion);
    confirmDelete();
    EXPECT_EQ(sql("select count(*) from tab_Devices;"), "0\n");
    EXPECT_EQ(hooks_, 2);
}

TEST_F(PageTest, RegionDeleteWithNothingDeletableClosesWithoutAChange) {
    // Pressing delete with nothing ticked only shows the notice.
    press(Tag::kDeleteRegion);
    EXPECT_EQ(modal_.notices, QStringList{"请选择要删除的区域！"});
    tick("区域");  // the root of an empty tree: highlighted and ticked
    press(Tag::kDeleteRegion);
    confirmDelete();
    // The confirmation closes with no change.
    EXPECT_FALSE(page().warnDevMag_WindowC);
    EXPECT_EQ(hooks_, 0);

    // a ticked region holding a device that is not ticked
    storeRegion("gate");
    storeDevice("WZPA-000001-AAAAA", "gate");
    storeDevice("WZPA-000002-BBBBB", "gate");
    // Reloads the tree so the newly stored rows can be ticked.
    page().viewWillAppear();
    tick("gate");
    // Ticking a ticked device a second time unticks it, which leaves the region ticked while one
    // of its devices is not.
    tick("WZPA-000002-BBBBB");  // off again
    highlight("gate");
    press(Tag::kDeleteRegion);
    confirmDelete();
    EXPECT_FALSE(page().warnDevMag_WindowC);
    // All three rows remain: the region and both devices.
    EXPECT_EQ(sql("select count(*) from tab_Devices;"), "3\n");
    EXPECT_EQ(hooks_, 0);
}

// ---- devices

TEST_F(PageTest, AddByUidStoresTheCanonicalUidOnceAndMakesAnOfflineCamera) {
    storeRegion("gate");
    highlight("gate");
    press(Tag::kEnterUid);
    ASSERT_TRUE(page().addNewDev_windowC);
    AddNewDeviceWindowController *w = page().addNewDev_windowC;
    // The form opens with a default account and password already filled in.
    EXPECT_EQ(w->userName_TF()->text(), "admin");
    EXPECT_EQ(w->password_TF()->text(), "mirel");
    // The region menu lists the root and then the stored regions, with the highlighted region
    // selected.
    EXPECT_EQ(w->show_RegsArr(), (QStringList{"区域", "gate"}));
    EXPECT_EQ(w->region_PopBtn()->currentText(), "gate");
    QTest::keyClicks(w->devUID_TF(), "abcd-123456-abcde");
    // Letters are uppercased as each key is typed.
    EXPECT_EQ(w->devUID_TF()->text(), "ABCD-123456-ABCDE");
    w->devName_TF()->setText("porch");
    w->sureBtn()->click();
    EXPECT_FALSE(page().addNewDev_windowC);
    // The device row stores the form's password as both dev_pwd and view_pwd, and the user name as
    // view_acc. It has video_quality 1, an empty regionName, isTheRegion 0, the chosen parent
    // 'gate' and isAutoSize 0.
    EXPECT_EQ(sql(std::string(kDeviceColumns) + "tab_Devices where isTheRegion = 0;"),
              "ABCD-123456-ABCDE|porch|mirel|admin|mirel|1||0|gate|0\n");
    // Adding a device does not put it on the connect list.
    EXPECT_EQ(sql("select count(*) from tab_DevicesNeedConnect;"), "0\n");
    EXPECT_EQ(cameraUids(store_->allCameras_QmrSet()), QStringList{"ABCD-123456-ABCDE"});
    EXPECT_EQ(store_->cameras_QmrSet().count(), 0);  // not connected here
    // The new camera object sits in allCameras, offline, and is not in the connect set.
    EXPECT_EQ(store_->allCameras_QmrSet().snapshot().first()->getConnectState(), WZ_CONNECT_STATE_OFFLINE);
    EXPECT_EQ(hooks_, 1);
    ASSERT_TRUE(page().treeCell(node("ABCD-123456-ABCDE")));

    // the same camera in another form is already there
    for (const char *again : {"ABCD123456ABCDE", "abcd123456-ABCDE"}) {
        press(Tag::kEnterUid);
        page().addNewDev_windowC->devUID_TF()->setText(again);
        page().addNewDev_windowC->sureBtn()->click();
        EXPECT_EQ(modal_.notices.last(), "ABCD-123456-ABCDE 设备已经存在！");
        ASSERT_TRUE(page().addNewDev_windowC);
        page().addNewDev_windowC->close();
    }
    EXPECT_EQ(hooks_, 1);
}

TEST_F(PageTest, AddByUidRefusals) {
    // The client's strings table, as the program installs it: the refusal
    // of a UID is shown in Chinese like every other notice.
    wz::shell::installLocalizableStrings();
    struct Case {
        const char *uid;
        const char *notice;  // null: stored
    };
    // Each case gives the typed UID and its expected notice. An empty box gets its own notice.
    // Blanks, a non-letter prefix, wrong group lengths and path text are all refused as unusable.
    const Case cases[] = {
        {"", "IP或域名不能为空！"},
        {"   ", "UID不可用"},
        {"1234-123456-ABCDE", "UID不可用"},
        {"ABCD-12345-ABCDEF", "UID不可用"},
        {"../../etc/passwd", "UID不可用"},
        {" wzpa 000001 abcde", nullptr},  // the spaces go before the check
    };
    for (const Case &c : cases) {
        modal_.notices.clear();
        press(Tag::kEnterUid);
        ASSERT_TRUE(page().addNewDev_windowC);
        page().addNewDev_windowC->devUID_TF()->setText(c.uid);
        page().addNewDev_windowC->sureBtn()->click();
        // A refused UID leaves the dialog open, so the test closes it. An accepted UID closes the
        // dialog with no notice.
        if (c.notice) {
            EXPECT_EQ(modal_.notices, QStringList{QString::fromUtf8(c.notice)}) << c.uid;
            ASSERT_TRUE(page().addNewDev_windowC);
            page().addNewDev_windowC->close();
        } else {
            EXPECT_TRUE(modal_.notices.isEmpty());
        }
    }
    // Nothing was highlighted, so the stored device sits under the root region.
    EXPECT_EQ(sql("select dev_uid, fatherRegion from tab_Devices;"), "WZPA-000001-ABCDE|区域\n");
    EXPECT_EQ(hooks_, 1);
}

TEST_F(PageTest, EditStoresBothTablesAndLocksThePasswordOfALoggedInCamera) {
    storeRegion("gate");
    storeRegion("yard");
    storeDevice("WZPA-000001-AAAAA", "gate", true);
    auto camera = connectSetCamera("WZPA-000001-AAAAA", WZ_CONNECT_STATE_LOGGED_IN);

    press(Tag::kModifyDevice);
    EXPECT_EQ(modal_.notices, QStringList{"请选择要修改的设备！"});
    // Double-clicking a device row opens the edit dialog for that device.
    page().outLineViewDoubleClick(page().treeIndex(node("WZPA-000001-AAAAA")));
    ASSERT_TRUE(page().modifyDev_WindowC);
    ModifyDeviceWindowController *w = page().modifyDev_WindowC;
    EXPECT_EQ(w->devUID_TF()->text(), "WZPA-000001-AAAAA");
    EXPECT_TRUE(w->devUID_TF()->isReadOnly());
    // The UID is always read-only. The password is read-only here because this camera is logged
    // in.
    EXPECT_TRUE(w->password_TF()->isReadOnly());
    EXPECT_EQ(w->region_PopBtn()->currentText(), "gate");
    QTest::keyClicks(w->devName_TF(), "a long name of twenty");
    // The name field stops at 15 characters as keys arrive: 'a long name of ' is the first 15 of
    // the 21 typed.
    EXPECT_EQ(w->devName_TF()->text(), "a long name of ");
    // Picks 'yard' by its position in the dialog's region list, which is also the order of the
    // menu's items.
    w->region_PopBtn()->setCurrentIndex(int(w->show_RegsArr().indexOf("yard")));
    w->userName_TF()->setText("viewer");
    w->sureBtn()->click();
    EXPECT_FALSE(page().modifyDev_WindowC);
    // Closing the dialog also clears the row that was clicked.
    EXPECT_FALSE(page().clickManageDevItem);
    // The same row is expected in both tables. The edit rewrites the connect-list copy, unlike a
    // region rename. The password stays the seeded one.
    const std::string expected = "WZPA-000001-AAAAA|a long name of |pw|viewer|pw|1||0|yard|0\n";
    EXPECT_EQ(sql(std::string(kDeviceColumns) + "tab_Devices where isTheRegion = 0;"), expected);
    EXPECT_EQ(sql(std::string(kDeviceColumns) + "tab_DevicesNeedConnect;"), expected);
    EXPECT_EQ(camera->getConnectState(), WZ_CONNECT_STATE_LOGGED_IN);  // the camera is left alone
    EXPECT_EQ(hooks_, 1);
}

TEST_F(PageTest, DeletingTickedDevicesKeepsTheOneInUse) {
    storeRegion("gate");
    for (const char *uid : {"WZPA-000001-AAAAA", "WZPA-000002-BBBBB", "WZPA-000003-CCCCC"}) storeDevice(uid, "gate", true);
    // This logged-in camera is the one in use, so it must survive the delete.
    connectSetCamera("WZPA-000002-BBBBB", WZ_CONNECT_STATE_LOGGED_IN);
    auto idle = connectSetCamera("WZPA-000003-CCCCC");
    // a camera object of the first device that never entered the connect set
    store_->allCameras_QmrSet().addObjectForItemArrayObject(MyDefCamera::initWithUid("WZPA-000001-AAAAA", "a", "b"));
    for (const char *uid : {"WZPA-000001-AAAAA", "WZPA-000002-BBBBB", "WZPA-000003-CCCCC"}) tick(uid);
    press(Tag::kDeleteDevice);
    confirmDelete();
    // A single notice is shown for the kept device, and the other two are still deleted.
    EXPECT_EQ(modal_.notices, QStringList{"区域有通道正在使用，关闭通道后再删除"});
    // Only the device in use remains, both in tab_Devices and in the connect list.
    EXPECT_EQ(sql("select dev_uid from tab_Devices where isTheRegion = 0; select dev_uid from tab_DevicesNeedConnect;"),
              "WZPA-000002-BBBBB\nWZPA-000002-BBBBB\n");
    // The camera objects of the deleted devices leave both sets, including the one that was never
    // in the connect set.
    EXPECT_EQ(cameraUids(store_->allCameras_QmrSet()), QStringList{"WZPA-000002-BBBBB"});
    EXPECT_EQ(cameraUids(store_->cameras_QmrSet()), QStringList{"WZPA-000002-BBBBB"});
    EXPECT_EQ(page().leftMouseDevItemListArr_QmrSet().count(), 1);  // the kept one stays ticked
    EXPECT_FALSE(page().warnDevMag_WindowC);
    // The partial delete still counts as one operation that reached the store.
    EXPECT_EQ(hooks_, 1);

    // only regions ticked: the confirmation closes and nothing changes
    page().viewWillAppear();
    tick("gate");
    // Unticking the last device leaves only the region ticked, so a device delete has nothing to
    // take.
    tick("WZPA-000002-BBBBB");
    press(Tag::kDeleteDevice);
    confirmDelete();
    EXPECT_FALSE(page().warnDevMag_WindowC);
    // Two rows remain: the region and the kept device.
    EXPECT_EQ(sql("select count(*) from tab_Devices;"), "2\n");
    EXPECT_EQ(hooks_, 1);
}

TEST_F(PageTest, DoubleClickOpensTheRowsEditOrNothing) {
    storeRegion("gate");
    page().outLineViewDoubleClick(page().treeIndex(node("区域")));
    // Double-clicking the root shows the same refusal as its rename button.
    EXPECT_EQ(modal_.notices, QStringList{"该区域不能编辑！"});
    EXPECT_FALSE(page().clickManageDevItem);  // the notice's closing clears it

    page().clickManageDevItem = node("gate");
    // An invalid index with a leftover clicked row clears that row and runs no new modal: only the
    // earlier notice is counted.
    page().outLineViewDoubleClick(QModelIndex());
    EXPECT_FALSE(page().clickManageDevItem);
    EXPECT_EQ(modal_.ran.size(), 1);

    page().outLineViewDoubleClick(page().treeIndex(node("gate")));
    ASSERT_TRUE(page().modifyReg_WindowC);
    EXPECT_EQ(page().modifyReg_WindowC->regionNameTF()->text(), "gate");
    // Cancel closes the rename dialog, clears the clicked row and stores nothing.
    page().modifyReg_WindowC->cancelBtn()->click();
    EXPECT_FALSE(page().modifyReg_WindowC);
    EXPECT_FALSE(page().clickManageDevItem);
    EXPECT_EQ(hooks_, 0);
}

// ---- keys

TEST(DeviceDialogKeys, ReturnAndEnterPressOkAndEscapeLeavesTheFormOpen) {
    // Builds the edit-device dialog switched to its password-change layout, the fifth kind of form
    // covered here.
    auto password = [] {
        auto *w = new ModifyDeviceWindowController;
        w->changeUIToRelayoutForChangePwd();
        return static_cast<DevManageDialog *>(w);
    };
    const struct {
        const char *name;
        std::function<DevManageDialog *()> make;
    } dialogs[] = {
        {"add device", [] { return new AddNewDeviceWindowController; }},
        {"edit device", [] { return new ModifyDeviceWindowController; }},
        {"camera password", password},
        {"add region", [] { return new AddNewRegionWindowController; }},
        {"edit region", [] { return new ModifyRegionWindowController; }},
    };
    for (const auto &d : dialogs) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(testing::Message() << d.name << " key " << key);
            // Each key gets a fresh dialog, so both spies start at zero.
            std::unique_ptr<DevManageDialog> w(d.make());
            QSignalSpy sure(w->sureBtn(), &QAbstractButton::clicked);
            QSignalSpy cancel(w->cancelBtn(), &QAbstractButton::clicked);
            w->show();
            // Typed in the form's first field, where the keyboard is.
            QLineEdit *field = w->findChild<QLineEdit *>();
            ASSERT_NE(field, nullptr);
            QTest::keyClick(field, key);
            // Return and Enter each click OK once, and Escape clicks nothing; cancel is never
            // clicked.
            EXPECT_EQ(sure.count(), key == Qt::Key_Escape ? 0 : 1);
            EXPECT_EQ(cancel.count(), 0);
            EXPECT_TRUE(w->isVisible());  // the page that runs the form closes it
        }
    }
}

}  // namespace
