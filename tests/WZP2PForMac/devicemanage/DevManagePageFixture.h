#pragma once
// The device page over a store in a temporary folder, its modal windows run
// by a session that never blocks: a notice is read and closed with its OK
// at once (as a user would), every other window stays open for the test to
// fill and confirm.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/devicemanage/DeviceManageTreeView.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tests/support/QtWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <functional>

namespace devmanagetest {

class FakeModal : public ModalSession {
public:
    void runModalForWindow(QDialog *window) override {
        ran.append(window);
        window->show();
        if (auto *notice = qobject_cast<MessageWindowController *>(window); notice && !notice->cancelBtn()) {
            notices.append(notice->tipContentLabel()->text());
            notice->sureBtn()->click();
        }
    }
    void stopModal() override { ++stops; }
    QList<QDialog *> ran;
    QStringList notices;
    int stops = 0;
};

inline bool waitUntil(const std::function<bool()> &done, int capMs = 20000) {
    return wztest::spinUntil(done, std::chrono::milliseconds(capMs));
}

class PageTest : public dbtest::StoreTest {
protected:
    using Node = wz::devmanage::Node;
    using Tag = DeviceManageViewController::Tag;

    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped()) return;
        defaults_ = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir_.str() + "/defaults.ini"));
    }
    void TearDown() override {
        page_.reset();
        QCoreApplication::processEvents();
    }
    // The page as the settings page makes and shows it.
    DeviceManageViewController &page() {
        if (!page_) {
            page_ = std::make_unique<DeviceManageViewController>(store_.get(), *defaults_, modal_);
            page_->resize(1200, 700);
            page_->needLiveShowRefrenshDataBlock = [this] { ++hooks_; };
            page_->viewWillAppear();
        }
        return *page_;
    }
    std::string sql(const std::string &query) { return dbtest::sqlite(path_, query); }

    void storeRegion(const QString &name, const QString &father = QStringLiteral("区域")) {
        ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(wz::devmanage::regionRow(name, father)));
    }
    DevItem deviceRow(const QString &uid, const QString &father, const QString &name = {}) {
        return *DevItem::initWithdev_uid(uid, {}, name, "pw", "admin", "pw", {}, 1, {}, 0, father, 0);
    }
    void storeDevice(const QString &uid, const QString &father, bool needConnect = false) {
        ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(deviceRow(uid, father)));
        if (needConnect) {
            ASSERT_TRUE(store_->insertIntoNeedConnectedDevicesListWithAnDevice(deviceRow(uid, father)));
        }
    }
    // A camera of the connect set (and of all cameras), in the given state.
    std::shared_ptr<MyDefCamera> connectSetCamera(const QString &uid, int state = WZ_CONNECT_STATE_OFFLINE) {
        auto camera = MyDefCamera::initWithUid(uid, "admin", "pw");
        if (state != WZ_CONNECT_STATE_OFFLINE) camera->setConnectState(state);
        store_->cameras_QmrSet().addObjectForItemArrayObject(camera);
        store_->allCameras_QmrSet().addObjectForItemArrayObject(camera);
        return camera;
    }

    // The node now in the tree: a region by name, or a device by UID.
    Node node(const QString &key) {
        for (const Node &n : page().totalItemArr())
            if ((n->isNodeAsRegion() && n->regionName == key) || (!n->isNodeAsRegion() && n->dev_uid == key)) return n;
        ADD_FAILURE() << "no node " << key.toStdString();
        return nullptr;
    }
    void highlight(const QString &key) { page().outlineViewShouldSelectItem(node(key)); }
    void tick(const QString &key) {
        DevMangeListItemCellView *cell = page().treeCell(node(key));
        ASSERT_NE(cell, nullptr) << key.toStdString();
        cell->clickSelectBoutton();
    }
    void press(int tag) { page().manageButton(tag)->click(); }
    // OK of the open delete confirmation.
    void confirmDelete() {
        ASSERT_TRUE(page().warnDevMag_WindowC);
        page().warnDevMag_WindowC->sureBtn()->click();
    }
    QStringList cameraUids(CameraQmrSet &set) {
        QStringList uids;
        for (const auto &c : set.snapshot()) uids.append(c->uid());
        return uids;
    }

    std::unique_ptr<wz::UserDefaults> defaults_;
    FakeModal modal_;
    std::unique_ptr<DeviceManageViewController> page_;
    int hooks_ = 0;
};

}  // namespace devmanagetest
