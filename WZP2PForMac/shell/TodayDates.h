#pragma once
// Today's first and last second in local time: the default time range of
// the recording searches.
#include <QDateTime>

namespace TodayDates {

// Today at 00:00:00 local time (the day's first moment where a clock change
// skips midnight).
QDateTime getTodayFirstDate();
// getTodayFirstDate plus 86399 seconds.
QDateTime getTodayLastDate();

}  // namespace TodayDates
