/*
 * Computes today's local start of day and that moment plus 86399 seconds.
 */
#include "WZP2PForMac/shell/TodayDates.h"

namespace TodayDates {

QDateTime getTodayFirstDate() { return QDate::currentDate().startOfDay(); }

QDateTime getTodayLastDate() { return getTodayFirstDate().addSecs(86399); }

}  // namespace TodayDates
