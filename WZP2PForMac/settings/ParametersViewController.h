#pragma once
// The parameters page of the settings area: on the left the tree of stored
// regions and devices, in the middle the setting items, on the right one
// device page for the camera of the highlighted device, the first item's
// after every rebuild. The tree, the items and all twelve device pages are
// made anew at every appearance, and the items and pages again at every pick
// of a row; an item click only moves between the pages made. Where device
// pages lock a camera on its factory password, such a page asks, through
// "delayToLoginInfosVCForSetPwd", for the camera login page of the same
// camera. Main thread only.
#include "WZP2PForMac/settings/DevicePageSlots.h"
#include "WZP2PForMac/settings/ParametersTree.h"
#include "WZP2PForMac/settings/SettingsChildPage.h"
#include "WZP2PForMac/shell/DeviceListOutlineView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "platform/foundation/NotificationCenter.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class DataBase;
class SettingsCamera;

class ParametersViewController : public SettingsChildPage, public OutlineViewMouseRightClickDelegate {
    Q_OBJECT
public:
    // The camera of a UID, or none; by default the first of the store's
    // cameras to connect with that UID.
    using CameraLookup = std::function<std::shared_ptr<SettingsCamera>(const QString &uid)>;

    ParametersViewController(DataBase *store, wz::UserDefaults *defaults, QWidget *parent = nullptr);
    ~ParametersViewController() override;

    void setCameraLookup(CameraLookup lookup) { cameraLookup_ = std::move(lookup); }

    void viewWillAppear() override;
    void viewWillDisappear() override;
    void resignAllParamsVCTextFieldToBecomeInValid();

    // ---- the tree
    // Picking a row: highlight it, rebuild the items and the pages.
    bool outlineViewShouldSelectItem(const std::shared_ptr<DevItem> &node);
    // Right click: the highlight moves; items, camera and page stay.
    void outlineView(DeviceListOutlineView *outline, const wz::shell::IndexSet &rows) override;

    // ---- items and pages
    void clickToChoseTheSettingItemByButton(int tag);
    // Gives the slot's page the camera and shows it.
    void showDevicePage(DeviceSlot slot);
    void creatTheAlertSettingViews() { showDevicePage(DeviceSlot::Alert); }
    void creatTheSDCardSettingViews() { showDevicePage(DeviceSlot::SDCard); }
    void creatTheLoginInInfosSettingViews() { showDevicePage(DeviceSlot::LoginInInfo); }
    void creatTheSystemSettingViews() { showDevicePage(DeviceSlot::System); }
    void creatTheWireLessSettingViews() { showDevicePage(DeviceSlot::WireLess); }
    void creatTheMoveDetetionSettingViews() { showDevicePage(DeviceSlot::MoveDetetion); }
    void creatTheVideoSettingViews() { showDevicePage(DeviceSlot::Video); }
    void creatThePictureSettingViews() { showDevicePage(DeviceSlot::Picture); }
    void creatTheAudioSettingViews() { showDevicePage(DeviceSlot::Audio); }
    void creatTheNetWorkSettingViews() { showDevicePage(DeviceSlot::NetWork); }
    void creatTheTimingTakingPhotoSettingViews() { showDevicePage(DeviceSlot::TimingTakePhoto); }
    void creatTheCloudDeckSettingViews() { showDevicePage(DeviceSlot::CloudDeck); }
    // The login-info road: the "登录信息" item on, then its page.
    void delayToLoginInfosVCForSetPwd();

    // ---- state (for the views and tests)
    const QStringList &totalSettingItemArr() const { return totalSettingItemArr_; }
    const QStringList &offLineSettingItemArr() const { return offLineSettingItemArr_; }
    const QStringList &filtrateSettingArr() const { return filtrateSettingArr_; }
    const std::shared_ptr<DevItem> &nowHighLightItem() const { return nowHighLightItem_; }
    const std::shared_ptr<SettingsCamera> &select_Cam() const { return select_Cam_; }
    bool hasLogined() const { return hasLogined_; }
    const ParametersTree &tree() const { return tree_; }
    DeviceListOutlineView *outLineV() const { return outLineV_; }
    ParametersTreeModel *treeModel() const { return model_; }
    QList<QMRButton *> settingItemButtons() const;
    CameraSettingsPage *page(DeviceSlot slot) const { return pages_[size_t(slot)]; }
    CameraSettingsPage *currentVC() const { return currentVC_; }
    QWidget *rightV() const { return rightV_; }

    // ---- layout, Qt's top-left points, in a page of `size`
    static QRectF treeColumnFrame(const QSizeF &size);
    static QRectF itemColumnFrame(const QSizeF &size);
    static QRectF pageAreaFrame(const QSizeF &size);
    static QRectF itemButtonFrame(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void getAllKindOfTheSettingItemArray();
    void getDatasFirstTime();
    void setUpLeftViews();
    void makeOutLineViewExpand();
    void setUpMiddileTotalV();
    void setUpMiddileManageViews();
    void setUpRightSettingViews();
    void transitionTo(CameraSettingsPage *page);
    void dropPages();
    std::shared_ptr<SettingsCamera> cameraOf(const QString &uid) const;

    DataBase *store_;
    wz::UserDefaults *defaults_;
    CameraLookup cameraLookup_;
    QStringList totalSettingItemArr_, noMoveDetetion_totalSettingItemArr_, offLineSettingItemArr_;
    QStringList filtrateSettingArr_;
    ParametersTree tree_;
    std::shared_ptr<DevItem> nowHighLightItem_;
    std::shared_ptr<SettingsCamera> select_Cam_;
    bool hasLogined_ = false;
    bool shown_ = false;

    QPointer<QWidget> leftV_, middleTotalV_, rightV_;
    QPointer<DeviceListOutlineView> outLineV_;
    ParametersTreeModel *model_ = nullptr;
    std::array<QPointer<CameraSettingsPage>, kDeviceSlotCount> pages_;
    QPointer<CameraSettingsPage> currentVC_;
    wz::NotificationCenter::Token loginInfosObserver_ = 0;
};
