/*
 * Holds the key table and the rules for per-camera and layout keys. allKeys builds its table once
 * on first call and returns that same vector afterwards. The fisheye helpers derive one key per
 * UID and refuse UIDs that cannot name a key. The layout functions share the stored maximum
 * "Total_Picture_Number_Mode" and the saved opening layout with GeneralSetsSingleClass. The
 * options page lowers the saved layout, and the run's state remembers that it did.
 */
#include "WZP2PForMac/shell/UserDefaultsKeys.h"

#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"

#include <QRegularExpression>

namespace wz::keys {

const std::vector<KeyInfo> &allKeys() {
    static const std::vector<KeyInfo> keys = {
        {kUserHasLogined, KeyType::Bool, false},
        {kDefaultUserInformation, KeyType::String, QVariant()},
        {kSystemVoiceNumber, KeyType::Float, 0.0},
        {kLiveShowVoiceNumber, KeyType::Float, 0.0},
        {kLocalPlayVoiceNumber, KeyType::Float, 0.0},
        {kOnlinePlayVoiceNumber, KeyType::Float, 0.0},
        {kTotal_Picture_Number_Mode, KeyType::Integer, 0},
        {kSaved_Picture_Number_Mode, KeyType::Integer, 0},
        {kSaved_Local_Picture_Number_Mode, KeyType::Integer, 0},
        {kShowStatusBar, KeyType::Bool, QVariant()},
        {kIsSupportMetal, KeyType::Bool, false},
        {kIsSupportRetina, KeyType::Bool, false},
        {kIsNeed_AutoConnectAllDevices_WhenLuanch, KeyType::Bool, false},
        {kNotFirstTime_Record_LiveShow, KeyType::Bool, false},
        {kNotFirstTime_SnapShot_LiveShow, KeyType::Bool, false},
        {kNotFirstTime_SnapShot_LocalPlay, KeyType::Bool, false},
        {kNotFirstTime_SnapShot_OnlinePlay, KeyType::Bool, false},
        {kUser, KeyType::Dictionary, QVariant()},
    };
    return keys;
}

QString isFishDeviceKey(const QString &uid) {
    // Anchored and needing at least one character, so an empty UID gives an empty key too.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!safe.match(uid).hasMatch()) return {};
    return QStringLiteral("isFishDevice_") + uid;
}

int isFishDevice(UserDefaults &defaults, const QString &uid) {
    const QString key = isFishDeviceKey(uid);
    // Returns the stored integer as is. Only setIsFishDevice is shown writing it, and it writes 0
    // or 1.
    return key.isEmpty() ? 0 : int(defaults.integerForKey(key));
}

bool setIsFishDevice(UserDefaults &defaults, const QString &uid, bool fisheye) {
    const QString key = isFishDeviceKey(uid);
    if (key.isEmpty()) return false;
    defaults.setInteger(fisheye ? 1 : 0, key);
    return true;
}

int windowsOfLayoutMode(int mode) {
    static constexpr int windows[kLayoutModeCount] = {1, 4, 6, 8, 9, 16, 25, 36};
    // Mode 4 gives 9 windows. A mode outside 0 to 7 gives 0.
    return mode >= 0 && mode < kLayoutModeCount ? windows[mode] : 0;
}

int totalPictureNumberMode(const UserDefaults &defaults) {
    const qint64 mode = defaults.integerForKey(kTotal_Picture_Number_Mode);
    // For example, a stored 3 reads as 3, while 0, 9 or −1 read as 4.
    return mode >= 1 && mode < kLayoutModeCount ? int(mode) : kDefaultTotalPictureNumberMode;
}

void loadLiveViewLayoutDefaults(UserDefaults &defaults, GeneralSetsSingleClass &state) {
    // Only 0, the absent value, is replaced. A stored 9 stays stored but reads as 4.
    if (defaults.integerForKey(kTotal_Picture_Number_Mode) == 0)
        defaults.setInteger(kDefaultTotalPictureNumberMode, kTotal_Picture_Number_Mode);
    state.setTotalPicNumStyle(totalPictureNumberMode(defaults));
    // An invalid QVariant means absent, so a stored false is kept.
    if (!defaults.objectForKey(kShowStatusBar).isValid()) defaults.setBool(true, kShowStatusBar);
}

void setTotalPictureNumberMode(UserDefaults &defaults, GeneralSetsSingleClass &state, int mode) {
    // Stored unchecked; readers clamp it through totalPictureNumberMode.
    defaults.setInteger(mode, kTotal_Picture_Number_Mode);
    // For example, a saved layout of 6 with a new maximum of 3 is lowered to 3 and the run's flag
    // is set. The run's own maximum in state is left alone.
    if (defaults.integerForKey(kSaved_Local_Picture_Number_Mode) > mode) {
        defaults.setInteger(mode, kSaved_Local_Picture_Number_Mode);
        state.setHasSettedTotalPicNumStyle(true);
    }
}

void saveLocalPictureNumberMode(UserDefaults &defaults, const GeneralSetsSingleClass &state, int mode) {
    // With the flag set and a maximum of 3, a requested 5 is stored as 3. Without the flag, any
    // mode is stored.
    if (state.hasSettedTotalPicNumStyle()) mode = qMin(mode, totalPictureNumberMode(defaults));
    defaults.setInteger(mode, kSaved_Local_Picture_Number_Mode);
}

}  // namespace wz::keys
