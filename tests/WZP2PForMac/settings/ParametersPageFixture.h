/*
 * Builds the parameters page over a temporary store holding a region, a device under it and a
 * device at the root, plus two fake cameras that the page resolves by UID. Tests pick tree nodes
 * by their display text through nodeNamed and read the item buttons through buttonTitles, where
 * the checked button carries an asterisk. SetUp installs the shared notice and modal sinks before
 * building the page; TearDown drops the page first and only then removes them.
 */
#pragma once
// The parameters page over a temporary store and fake cameras: the region
// "North" with the logged-in camera "Door" (UID-ON) under it, and the camera
// UID-OFF, not logged in, under the root.
#include "WZP2PForMac/settings/ParametersViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace settingstest {

class ParametersPage : public ::testing::Test {
protected:
    void SetUp() override {
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
        store = DataBase::openAtPath(QString::fromStdString(dir.str() + "/quendal.sqlite"));
        ASSERT_TRUE(store);
        // The region row has no UID and is marked as a region; "区域" is the father value that
        // root-level rows use.
        addRow("", "", "North", true, "区域");
        addRow("UID-ON", "Door", "", false, "North");
        addRow("UID-OFF", "", "", false, "区域");
        online->uidText = "UID-ON";
        offline->uidText = "UID-OFF";
        // State 0 keeps this camera not logged in.
        offline->state = 0;
        page = std::make_unique<ParametersViewController>(store.get(), nullptr);
        // Any other UID resolves to no camera.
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
        // Depth-first over the tree model, searching each row's children before the next row; the
        // first row whose text matches wins, and an empty pointer means none did.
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
        // A checked button gets an asterisk after its title.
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

}  // namespace settingstest
