#pragma once
// The device pages of the parameters page: twelve slots, made anew (in slot
// order) each time the page is shown or a device is picked, and the five
// setting items of its middle column that show them. To give a slot its
// page, change its line in makeDevicePage (DevicePageSlots.cpp).
#include "WZP2PForMac/settings/SettingsChildPage.h"

#include <QString>

#include <memory>
class DataBase;
class QWidget;

namespace wz {
class UserDefaults;
}

enum class DeviceSlot {
    Video,
    Picture,
    Audio,
    Alert,
    NetWork,
    SDCard,
    TimingTakePhoto,
    CloudDeck,
    LoginInInfo,
    System,
    WireLess,
    MoveDetetion,
};
inline constexpr int kDeviceSlotCount = 12;

// What the pages may use besides their camera.
struct DevicePageContext {
    wz::UserDefaults *defaults = nullptr;
    DataBase *store = nullptr;
};

// A new page for the slot, without a parent.
std::unique_ptr<CameraSettingsPage> makeDevicePage(DeviceSlot slot, const DevicePageContext &context);

// The setting items, the same for every camera, logged in or not: five in
// the newer build, four (no "报警设置") in the OpenGL build.
inline constexpr int kSettingItemCount = 5;
int settingItemCount();
// The item's text (a translation key): "报警设置", "SD卡", "登录信息",
// "系统", "无线连接" for tags 0 to 4 in the newer build; "" past the list.
const char *settingItemTitle(int tag);
// The slot an item shows; a tag past the list is motion detection.
DeviceSlot slotOfSettingItem(int tag);
// The tag of the item that shows `slot`, or -1.
int settingItemTagOf(DeviceSlot slot);
