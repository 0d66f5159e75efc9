/*
 * Builds the recording items of the list and the strings shown for them. initWithEventType is the
 * only way to make an item: it stores the camera's values, gives the item a fresh UUID and fixes
 * its title once, through titleFor in the system time zone. The event-type names come from one
 * table indexed by type, looked up by namesOf and translated only when asked for.
 */
#include "WZP2PForMac/onlineplayback/OnlineVideoItem.h"

#include "WZP2PForMac/onlineplayback/OnlineRecords.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QDateTime>
#include <QUuid>

namespace {

struct EventNames {
    const char *name;
    const char *mark;
};
// Row n is event type n. The strings are marked for translation in the "Localizable" context but
// stored untranslated, so localizedString translates them at each call.
constexpr EventNames kEventNames[] = {
    {QT_TRANSLATE_NOOP("Localizable", "All Recording"), QT_TRANSLATE_NOOP("Localizable", "AL")},
    {QT_TRANSLATE_NOOP("Localizable", "Manual Recording"), QT_TRANSLATE_NOOP("Localizable", "M")},
    {QT_TRANSLATE_NOOP("Localizable", "Alarm Recording"), QT_TRANSLATE_NOOP("Localizable", "A")},
    {QT_TRANSLATE_NOOP("Localizable", "Plan Recording"), QT_TRANSLATE_NOOP("Localizable", "P")},
};

const EventNames *namesOf(int32_t eventType)
{
    // A type outside the table, such as -1 or 4, gives nullptr, which both name getters turn into
    // an empty string.
    return eventType >= 0 && eventType < int32_t(std::size(kEventNames)) ? &kEventNames[eventType] : nullptr;
}

}  // namespace

std::shared_ptr<OnlineVideoItem> OnlineVideoItem::initWithEventType(int32_t eventType, int64_t startTime,
                                                                    int64_t endTime, int32_t eventStatus, uint32_t size)
{
    std::shared_ptr<OnlineVideoItem> item(new OnlineVideoItem);
    item->eventType_ = eventType;
    item->eventStatus_ = eventStatus;
    item->size_ = int32_t(size);
    item->startTime_ = startTime;
    item->endTime_ = endTime;
    // Each item gets its own UUID, so two items with the same times still differ.
    item->uuid_ = generateUuidString();
    item->titleStr_ = titleFor(startTime, endTime);
    return item;
}

QString OnlineVideoItem::generateUuidString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString OnlineVideoItem::getEventTypeName(int32_t eventType)
{
    const EventNames *n = namesOf(eventType);
    return n ? wz::shell::localizedString(n->name) : QString();
}

QString OnlineVideoItem::getShortStrOfEventTypeName(int32_t eventType)
{
    const EventNames *n = namesOf(eventType);
    return n ? wz::shell::localizedString(n->mark) : QString();
}

TimeDay OnlineVideoItem::getTimeDay(int64_t seconds, const QLocale &locale)
{
    return ListReq::getTimeDay(seconds, locale);
}

QString OnlineVideoItem::titleFor(int64_t startTime, int64_t endTime, const QTimeZone &zone)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(startTime, zone);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(endTime, zone);
    // Only the end's time of day is kept. A start 90 s and an end 150 s after a midnight in the
    // zone give "…_000130_000230", and an end past the next midnight loses its day.
    return QStringLiteral("%1_%2_%3").arg(start.toString(QStringLiteral("yyyyMMdd")),
                                          start.toString(QStringLiteral("HHmmss")),
                                          end.toString(QStringLiteral("HHmmss")));
}
