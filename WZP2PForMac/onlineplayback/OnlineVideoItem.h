#pragma once
// One recording of a camera's SD-card list, as the list, playback and
// download read it.
#include "WzP2PSDK/control/RecordsTime.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <memory>

class OnlineVideoItem {
public:
    // A recording of the camera's list: event type, start and end (seconds
    // since 1970), status and size as the camera reports them.
    static std::shared_ptr<OnlineVideoItem> initWithEventType(int32_t eventType, int64_t startTime, int64_t endTime,
                                                              int32_t eventStatus, uint32_t size);

    int32_t eventType() const { return eventType_; }
    int32_t eventStatus() const { return eventStatus_; }
    int32_t size() const { return size_; }
    // "yyyyMMdd_HHmmss_HHmmss": the start's day and time and the end's time
    // of day, in local time.
    const QString &titleStr() const { return titleStr_; }
    const QString &UUID() const { return uuid_; }
    int64_t startTime() const { return startTime_; }
    int64_t endTime() const { return endTime_; }
    // Whole seconds from start to end.
    int64_t duration() const { return endTime_ - startTime_; }

    static QString generateUuidString();
    // "All Recording", "Manual Recording", "Alarm Recording", "Plan
    // Recording" (translated) for 0 to 3; empty for any other type.
    static QString getEventTypeName(int32_t eventType);
    // "AL", "M", "A", "P" (translated) for 0 to 3; empty otherwise.
    static QString getShortStrOfEventTypeName(int32_t eventType);
    // The moment in the system time zone, the weekday counted from the
    // locale's first day (the system's unless given).
    static TimeDay getTimeDay(int64_t seconds, const QLocale &locale = QLocale::system());
    // The title of a recording from start to end read in `zone`.
    static QString titleFor(int64_t startTime, int64_t endTime, const QTimeZone &zone = QTimeZone::systemTimeZone());

private:
    OnlineVideoItem() = default;

    int32_t eventType_ = 0;
    int32_t eventStatus_ = 0;
    int32_t size_ = 0;
    QString titleStr_;
    QString uuid_;
    int64_t startTime_ = 0;
    int64_t endTime_ = 0;
};
