#include "WZP2PForMac/settings/DevicePageSlots.h"

#include "WZP2PForMac/settings/AlertSettingsViewController.h"
#include "WZP2PForMac/settings/LayoutOnlyPages.h"
#include "WZP2PForMac/settings/LoginInInfoSettingsViewController.h"
#include "WZP2PForMac/settings/SDCardSettingsViewController.h"
#include "WZP2PForMac/settings/SystemSettingsViewController.h"
#include "WZP2PForMac/settings/VideoSettingsViewController.h"
#include "WZP2PForMac/settings/WireLessSettingsViewController.h"

std::unique_ptr<CameraSettingsPage> makeDevicePage(DeviceSlot slot, const DevicePageContext &context) {
    switch (slot) {
    case DeviceSlot::Video: return std::make_unique<VideoSettingsViewController>();
    case DeviceSlot::Picture: return std::make_unique<PicutreSettingsViewController>();
    case DeviceSlot::Audio: return std::make_unique<AudioSettingsViewController>();
    case DeviceSlot::Alert: return std::make_unique<AlertSettingsViewController>();
    case DeviceSlot::NetWork: return std::make_unique<NetWorkSettingsViewController>();
    case DeviceSlot::SDCard: return std::make_unique<SDCardSettingsViewController>();
    case DeviceSlot::TimingTakePhoto: return std::make_unique<TimingTakePhotoSettingsViewController>();
    case DeviceSlot::CloudDeck: return std::make_unique<CloudDeckSettingsViewController>();
    case DeviceSlot::LoginInInfo: return std::make_unique<LoginInInfoSettingsViewController>(context.store);
    case DeviceSlot::System: return std::make_unique<SystemSettingsViewController>(context.defaults);
    case DeviceSlot::WireLess: return std::make_unique<WireLessSettingsViewController>();
    case DeviceSlot::MoveDetetion: return std::make_unique<MoveDetetionSettingsViewController>();
    }
    return nullptr;
}

const char *settingItemTitle(int tag) {
    static constexpr const char *kTitles[kSettingItemCount] = {"报警设置", "SD卡", "登录信息", "系统", "无线连接"};
    return tag >= 0 && tag < kSettingItemCount ? kTitles[tag] : "";
}

DeviceSlot slotOfSettingItem(int tag) {
    switch (tag) {
    case 0: return DeviceSlot::Alert;
    case 1: return DeviceSlot::SDCard;
    case 2: return DeviceSlot::LoginInInfo;
    case 3: return DeviceSlot::System;
    case 4: return DeviceSlot::WireLess;
    default: return DeviceSlot::MoveDetetion;
    }
}
