/*
 * Turns the parameters page's device slots into new page objects and maps the middle column's
 * setting items to those slots. The items come from the build's client variant: settingItemTitle
 * reads an item's title by its tag, slotOfSettingItem matches that title against a fixed table,
 * and settingItemTagOf reverses the mapping by scanning every tag. Because items are matched by
 * title text rather than by position, a variant can reorder or drop items without any change here.
 */
#include "WZP2PForMac/settings/DevicePageSlots.h"

#include "WZP2PForMac/settings/AlertSettingsViewController.h"
#include "WZP2PForMac/settings/LayoutOnlyPages.h"
#include "WZP2PForMac/settings/LoginInInfoSettingsViewController.h"
#include "WZP2PForMac/settings/OlderAlertSettingsViewController.h"
#include "WZP2PForMac/settings/SDCardSettingsViewController.h"
#include "WZP2PForMac/settings/SystemSettingsViewController.h"
#include "WZP2PForMac/settings/VideoSettingsViewController.h"
#include "WZP2PForMac/settings/WireLessSettingsViewController.h"
#include "glviews/WzClientVariant.h"

#include <string_view>

// Returns a fresh page that has no parent. The Alert slot picks the older alarm page when the
// variant sets olderAlarmPage. Only the LoginInInfo page receives context.store, and only the
// System page receives context.defaults.
std::unique_ptr<CameraSettingsPage> makeDevicePage(DeviceSlot slot, const DevicePageContext &context) {
    switch (slot) {
    case DeviceSlot::Video: return std::make_unique<VideoSettingsViewController>();
    case DeviceSlot::Picture: return std::make_unique<PicutreSettingsViewController>();
    case DeviceSlot::Audio: return std::make_unique<AudioSettingsViewController>();
    case DeviceSlot::Alert:
        if (clientVariant().olderAlarmPage) return std::make_unique<OlderAlertSettingsViewController>();
        return std::make_unique<AlertSettingsViewController>();
    case DeviceSlot::NetWork: return std::make_unique<NetWorkSettingsViewController>();
    case DeviceSlot::SDCard: return std::make_unique<SDCardSettingsViewController>();
    case DeviceSlot::TimingTakePhoto: return std::make_unique<TimingTakePhotoSettingsViewController>();
    case DeviceSlot::CloudDeck: return std::make_unique<CloudDeckSettingsViewController>();
    case DeviceSlot::LoginInInfo: return std::make_unique<LoginInInfoSettingsViewController>(context.store);
    case DeviceSlot::System: return std::make_unique<SystemSettingsViewController>(context.defaults);
    case DeviceSlot::WireLess: return std::make_unique<WireLessSettingsViewController>();
    case DeviceSlot::MoveDetetion: return std::make_unique<MoveDetetionSettingsViewController>();
    }
    // Reached only by a DeviceSlot value outside the enumerators, such as one cast from an int.
    return nullptr;
}

int settingItemCount() { return clientVariant().settingEntryCount; }

const char *settingItemTitle(int tag) {
    // The variant's texts are literals, so each view ends in a NUL.
    const WzClientVariant &v = clientVariant();
    // A negative tag, or one at or past settingEntryCount, gives an empty string instead of
    // indexing past the list.
    return tag >= 0 && tag < v.settingEntryCount ? v.settingEntries[size_t(tag)].data() : "";
}

// Tag 5 in a five-item build gives "", which matches nothing and so falls through to MoveDetetion.
// The same happens to any title that is not in kSlots.
DeviceSlot slotOfSettingItem(int tag) {
    static constexpr struct {
        std::string_view title;
        DeviceSlot slot;
    } kSlots[] = {{"报警设置", DeviceSlot::Alert},
                  {"SD卡", DeviceSlot::SDCard},
                  {"登录信息", DeviceSlot::LoginInInfo},
                  {"系统", DeviceSlot::System},
                  {"无线连接", DeviceSlot::WireLess}};
    const std::string_view title = settingItemTitle(tag);
    for (const auto &s : kSlots)
        if (!title.empty() && s.title == title) return s.slot;
    return DeviceSlot::MoveDetetion;
}

// A linear scan where the first matching tag wins. MoveDetetion is found only if some listed item
// has a title missing from kSlots; tags past the list are never scanned.
int settingItemTagOf(DeviceSlot slot) {
    for (int tag = 0; tag < settingItemCount(); ++tag)
        if (slotOfSettingItem(tag) == slot) return tag;
    return -1;
}
