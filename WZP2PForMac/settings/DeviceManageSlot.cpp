// The first child page of the settings area: device and region management.
// Its changes of the stored devices and regions reach the main window.
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/settings/SettingViewController.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"

SettingViewController::ChildPage SettingViewController::makeDeviceManagePage() {
    auto *page = new DeviceManageViewController(store_, defaults_, ModalSession::shared());
    page->setNeedLiveShowRefrenshDataBlock([self = QPointer<SettingViewController>(this)] {
        if (self) self->reportChange();
    });
    return hostPage(page, [page] { page->viewWillAppear(); }, [page] { page->viewWillDisappear(); });
}
