#pragma once
// The client's user-defaults keys, spelled as stored, with their types and
// the values read when they are absent; and the few rules several pages
// share about the live-view layout keys.
#include "platform/foundation/UserDefaults.h"

#include <QString>
#include <QVariant>

#include <vector>

class GeneralSetsSingleClass;

namespace wz::keys {

inline const QString kUserHasLogined = QStringLiteral("UserHasLogined");
inline const QString kDefaultUserInformation = QStringLiteral("DefaultUserInformation");
inline const QString kSystemVoiceNumber = QStringLiteral("SystemVoiceNumber");
inline const QString kLiveShowVoiceNumber = QStringLiteral("LiveShowVoiceNumber");
inline const QString kLocalPlayVoiceNumber = QStringLiteral("LocalPlayVoiceNumber");
inline const QString kOnlinePlayVoiceNumber = QStringLiteral("OnlinePlayVoiceNumber");
inline const QString kTotal_Picture_Number_Mode = QStringLiteral("Total_Picture_Number_Mode");
inline const QString kSaved_Picture_Number_Mode = QStringLiteral("Saved_Picture_Number_Mode");
inline const QString kSaved_Local_Picture_Number_Mode = QStringLiteral("Saved_Local_Picture_Number_Mode");
inline const QString kShowStatusBar = QStringLiteral("ShowStatusBar");
inline const QString kIsSupportMetal = QStringLiteral("IsSupportMetal");
inline const QString kIsSupportRetina = QStringLiteral("IsSupportRetina");
inline const QString kIsNeed_AutoConnectAllDevices_WhenLuanch = QStringLiteral("IsNeed_AutoConnectAllDevices_WhenLuanch");
inline const QString kNotFirstTime_Record_LiveShow = QStringLiteral("NotFirstTime_Record_LiveShow");
inline const QString kNotFirstTime_SnapShot_LiveShow = QStringLiteral("NotFirstTime_SnapShot_LiveShow");
inline const QString kNotFirstTime_SnapShot_LocalPlay = QStringLiteral("NotFirstTime_SnapShot_LocalPlay");
inline const QString kNotFirstTime_SnapShot_OnlinePlay = QStringLiteral("NotFirstTime_SnapShot_OnlinePlay");
// The UID-prefix directory of P2P servers, kept by the SDK.
inline const QString kUser = QStringLiteral("user");

enum class KeyType { Bool, String, Float, Integer, Number, Dictionary };

struct KeyInfo {
    QString key;
    KeyType type;
    // What a read of the absent key gives (an invalid QVariant: absent).
    QVariant whenAbsent;
};

// Every fixed key of the client ("isFishDevice_<UID>" is one per camera).
const std::vector<KeyInfo> &allKeys();

// "isFishDevice_<UID>". Empty for a UID with characters outside letters,
// digits, '-' and '_': the settings file reads '/' and '\' in a key as
// groups, so such a UID must not name a key.
QString isFishDeviceKey(const QString &uid);
// 0 when absent or the UID cannot name a key.
int isFishDevice(UserDefaults &defaults, const QString &uid);
// False (nothing written) when the UID cannot name a key.
bool setIsFishDevice(UserDefaults &defaults, const QString &uid, bool fisheye);

// Layout modes 0-7 show 1, 4, 6, 8, 9, 16, 25 and 36 windows.
inline constexpr int kLayoutModeCount = 8;
inline constexpr int kDefaultTotalPictureNumberMode = 4;
int windowsOfLayoutMode(int mode);

// The highest layout mode as the grid reads "Total_Picture_Number_Mode":
// 0 (absent) and anything outside 1-7 count as 4.
int totalPictureNumberMode(const UserDefaults &defaults);

// What the live view does with the layout keys when it loads: an absent
// maximum is stored as 4, the run's maximum is taken from it, and an absent
// "ShowStatusBar" is written YES.
void loadLiveViewLayoutDefaults(UserDefaults &defaults, GeneralSetsSingleClass &state);

// The options page's change of the maximum. It takes effect at the next
// start (the run keeps its own maximum), but a saved opening layout above it
// is lowered at once and the run remembers that it lowered it.
void setTotalPictureNumberMode(UserDefaults &defaults, GeneralSetsSingleClass &state, int mode);

// The opening layout the live view saves: never above the stored maximum
// once the options page has lowered it during this run.
void saveLocalPictureNumberMode(UserDefaults &defaults, const GeneralSetsSingleClass &state, int mode);

}  // namespace wz::keys
