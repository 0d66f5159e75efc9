#pragma once
// The calendar that the playback search panels open to choose a day: the
// whole month with Chinese names (the client speaks Chinese whatever the
// system's locale), month and year changed with the mouse, and a "今天:"
// button beneath it. It needs more room than a search panel has, so it lies
// on the panel's window with its lower-left corner at a point of the panel,
// kept inside the window, and it goes when the panel goes.
#include <QDate>
#include <QLocale>
#include <QPoint>

class QCalendarWidget;
class QPushButton;
class QWidget;

namespace wz::shell {

// The locale of every date the client shows in words.
QLocale clientLocale();

struct DateCalendarViews {
    QWidget *total = nullptr;  // the container
    QPushButton *today = nullptr;
    QCalendarWidget *picker = nullptr;
};

// Opens the calendar showing `shown`, its lower-left corner at `corner`
// (Qt coordinates of `panel`).
DateCalendarViews openDateCalendar(QWidget *panel, const QPoint &corner, const QDate &shown);
// Takes it down (later: this may run inside one of its own signals) and
// empties `views`. Nothing happens when none is open.
void closeDateCalendar(DateCalendarViews &views);

}  // namespace wz::shell
