/*
 * Builds LocalVideoItem records from separate arguments or from a stored row, and keeps each time
 * text paired with its derived second.
 */
#include "WzP2PSDK/control/LocalVideoItem.h"

#include <QDateTime>

int64_t LocalVideoItem::secondsOf(const QString &date, const QString &time)
{
    if (date.isEmpty() || time.isEmpty())
        return 0;
    // Day and time are joined into one 14-digit text, so both need their exact widths: an 8-digit
    // day and a 6-digit time. Any other shape gives an invalid QDateTime and 0.
    const QDateTime t = QDateTime::fromString(date + time, QStringLiteral("yyyyMMddHHmmss"));
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

std::shared_ptr<LocalVideoItem> LocalVideoItem::initWithUidStr(const QString &uid, const QString &date,
                                                               const QString &startTime, const QString &endTime,
                                                               int32_t vidRecType, const QString &type,
                                                               bool isDownLoad)
{
    auto item = std::make_shared<LocalVideoItem>();
    item->uidStr_ = uid;
    // dateStr_ is set before the time setters run, because they read it to derive startTime_ and
    // endTime_.
    item->dateStr_ = date;
    item->vidRecType_ = vidRecType;
    item->typeStr_ = type;
    item->isDownLoad_ = isDownLoad;
    item->dateAndStartTimeStr_ = date + startTime;
    item->setStartTimeStr(startTime);
    item->setEndTimeStr(endTime);
    return item;
}

std::shared_ptr<LocalVideoItem> LocalVideoItem::initWithDict(const QVariantMap &row)
{
    auto item = std::make_shared<LocalVideoItem>();
    item->uidStr_ = row.value(QStringLiteral("dev_uid")).toString();
    // The day comes first here too, so the time setters below have it.
    item->dateStr_ = row.value(QStringLiteral("dateTime")).toString();
    item->dateAndStartTimeStr_ = row.value(QStringLiteral("dateAndStartTime")).toString();
    item->vidRecType_ = row.value(QStringLiteral("videoRecordType")).toInt();
    item->typeStr_ = row.value(QStringLiteral("videoType")).toString();
    item->isDownLoad_ = row.value(QStringLiteral("isDownLoad")).toBool();
    item->setStartTimeStr(row.value(QStringLiteral("startTime")).toString());
    item->setEndTimeStr(row.value(QStringLiteral("endTime")).toString());
    return item;
}

void LocalVideoItem::setStartTimeStr(const QString &text)
{
    startTimeStr_ = text;
    // A later setDateStr leaves this second as it was; only these two setters recompute it.
    startTime_ = secondsOf(dateStr_, text);
}

void LocalVideoItem::setEndTimeStr(const QString &text)
{
    endTimeStr_ = text;
    endTime_ = secondsOf(dateStr_, text);
}
