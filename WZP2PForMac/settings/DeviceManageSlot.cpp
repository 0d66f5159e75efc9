// The first child page of the settings area, device and region management.
// Until that page is part of this build, its place is an empty page.
#include "WZP2PForMac/settings/SettingViewController.h"
#include "WZP2PForMac/settings/SettingsChildPage.h"

SettingViewController::ChildPage SettingViewController::makeDeviceManagePage() {
    auto *slot = new SettingsChildPage;
    slot->setObjectName(QStringLiteral("DeviceManageViewController"));
    return hostPage(slot, {}, {});
}
