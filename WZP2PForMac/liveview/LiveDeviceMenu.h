#pragma once
// The device tree's right-click menu and the device and region actions:
// connect and disconnect one device or every device of a region, and the
// region-wide recording, quality and fit. Main thread, except the session
// closes it hands to the camera's queue.
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/shell/DeviceListOutlineView.h"

class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;
class QObject;

class LiveDeviceMenu : public OutlineViewMouseRightClickDelegate {
public:
    // One entry of the menu, at its position: its title (before translation)
    // and whether it carries the selection mark.
    struct Item {
        QString title;
        bool on = false;
    };
    // The eight entries for a region or device row.
    static QList<Item> menuItems(const DevItem &node);
    // How the menu is shown: answers the chosen position, or -1. By default
    // a context menu at `global`, run in its own loop; tests replace it.
    using PopUp = std::function<int(const QString &title, const QList<Item> &items, const QPoint &global)>;

    explicit LiveDeviceMenu(LiveShowViewController &page);
    ~LiveDeviceMenu() override;

    // The tree's right clicks reach the page through `outline`.
    void attachTo(DeviceListOutlineView *outline);
    void setPopUp(PopUp popUp) { popUp_ = std::move(popUp); }

    void outlineView(DeviceListOutlineView *outline, const wz::shell::IndexSet &rows) override;
    void outlineViewMouseRightToMenuForRows(int row);
    void rightMouseDown(const QPoint &global);
    void creatAnMenuForDeviceListWithEvent(const QPoint &global);
    void connectDevice();
    void disConnectDevice();
    void connectAllDevice();
    void disConnectAllDevice();
    void startAllRecordTheVideo();
    void stopAllRecordTheVideo();
    void changeAllQualityToHighDefinition();
    void changeAllQualityToFluency();
    void adjustsAllEquipmentScreenAutomatically();
    void adjustsAllEquipmentScreenFull();
    void disConnectTheDeviceCameraIfNeedReConnect(const std::shared_ptr<MyDefCamera> &camera, bool reconnect);
    QList<std::shared_ptr<DevItem>> getDevItemListArrForSelectOneRegionWithDevItem(const std::shared_ptr<DevItem> &region);
    QList<std::shared_ptr<DevItem>> getAllDeviceItemsOfTheRegionItem(const std::shared_ptr<DevItem> &region);
    QList<std::shared_ptr<MyDefCamera>> getAllDevicesCameraOfTheRegionItem(const std::shared_ptr<DevItem> &region);

    // The disconnect notice, shown once per action and removed only while it
    // is the notice on the window.
    static QString disconnectNoticeText();
    void showDisconnectNotice();
    void removeDisconnectNotice();

private:
    void runItem(int position, bool region);
    void fitAll(bool autoSize);
    // Takes a camera's stream and session down and empties its window.
    void cameraDown(const std::shared_ptr<MyDefCamera> &camera);
    void windowDown(LiveShowSingleView *window);
    std::shared_ptr<DevItem> firstNodeOfUid(const QString &uid) const;
    void insertNeedConnectUnlessPresent(const DevItem &item);
    static void copyLoginAndSettings(MyDefCamera &camera, const DevItem &node);

    LiveShowViewController &page_;
    PopUp popUp_;
    QPointer<DeviceListOutlineView> outline_;
    QObject *filter_ = nullptr;
    bool noticeShown_ = false;
};
