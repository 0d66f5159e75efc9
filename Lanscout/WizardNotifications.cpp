/*
 * Wraps the default notification centre. postNotification stores a non-null record under a single
 * key in the user info, and recordOf reads it back as null when it is absent. Observations keeps
 * each token from add so that its destructor removes every observer it registered.
 */
#include "Lanscout/WizardNotifications.h"

namespace lanscout::ui {
namespace {
const QString kRecordKey = QStringLiteral("object");
}

void postNotification(const QString &name, const WzSearchResultPtr &record)
{
    QVariantMap info;
    if (record)
        info.insert(kRecordKey, QVariant::fromValue(record));
    wz::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

WzSearchResultPtr recordOf(const wz::Notification &notification)
{
    return notification.userInfo.value(kRecordKey).value<WzSearchResultPtr>();
}

Observations::~Observations()
{
    for (wz::NotificationCenter::Token t : tokens_)
        wz::NotificationCenter::defaultCenter().removeObserver(t);
}

void Observations::add(const QString &name, wz::NotificationCenter::Observer observer)
{
    tokens_.append(wz::NotificationCenter::defaultCenter().addObserver(name, std::move(observer)));
}

}  // namespace lanscout::ui
