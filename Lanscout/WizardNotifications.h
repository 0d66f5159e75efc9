#pragma once
// The notifications between the wizard's steps and its container, on the
// main thread through the default notification centre. A camera record
// travels in the notification's user info.
#include "LanscoutSDK/sendBrocast/WzSearchResult.h"
#include "platform/foundation/NotificationCenter.h"

#include <QMetaType>

Q_DECLARE_METATYPE(lanscout::WzSearchResultPtr)

namespace lanscout::ui {

inline const QString kChangeNextBtn = QStringLiteral("changeNextBtn");
inline const QString kRefreshSelect = QStringLiteral("refreshSelect");
inline const QString kClickSettingStep = QStringLiteral("clickSettingStep");
inline const QString kGotoSend = QStringLiteral("GotoSend");

// Posts `name` with the record (none when null) as its object.
void postNotification(const QString &name, const WzSearchResultPtr &record = nullptr);
// The record a notification carries, or null.
WzSearchResultPtr recordOf(const wz::Notification &notification);

// Removes its observations when it goes, so a page never hears a
// notification after it is destroyed.
class Observations {
public:
    Observations() = default;
    ~Observations();
    Observations(const Observations &) = delete;
    Observations &operator=(const Observations &) = delete;
    void add(const QString &name, wz::NotificationCenter::Observer observer);

private:
    QList<wz::NotificationCenter::Token> tokens_;
};

}  // namespace lanscout::ui
