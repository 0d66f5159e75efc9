/*
 * Builds the calendar popup as a child of the panel's window: a bordered container holding a
 * QCalendarWidget with a today button below it. The container takes its size hint, bounded by the
 * window. It is placed so its lower-left corner lands on the given panel point, clamped into the
 * window. Two ties keep it with the panel: the panel's destruction deletes it, and FollowPanel
 * copies the panel's hide and show. closeDateCalendar hides it, schedules its deletion and resets
 * the handles.
 */
#include "WZP2PForMac/shell/DateCalendarView.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wz::shell {

namespace {

// The calendar lies on the window, not in its panel: it shows and hides
// with the panel (a page change hides it) by this watch on the panel.
class FollowPanel : public QObject {
public:
    // Parented to the calendar, so the filter is deleted along with it.
    FollowPanel(QWidget *panel, QWidget *calendar) : QObject(calendar), calendar_(calendar) {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Hide) calendar_->hide();
        if (e->type() == QEvent::Show) {
            calendar_->show();
            calendar_->raise();
        }
        // The panel still receives every event it watches.
        return false;
    }

private:
    QWidget *calendar_;
};

}  // namespace

QLocale clientLocale() { return QLocale(QLocale::Chinese, QLocale::China); }

DateCalendarViews openDateCalendar(QWidget *panel, const QPoint &corner, const QDate &shown) {
    DateCalendarViews v;
    QWidget *host = panel->window();
    v.total = new QWidget(host);
    v.total->setObjectName(QStringLiteral("dateCalendar_Total_V"));
    v.total->setAttribute(Qt::WA_StyledBackground);
    v.total->setStyleSheet(
        QStringLiteral("#dateCalendar_Total_V { border: 1px solid black; border-radius: 5px; background: white; }"));
    auto *column = new QVBoxLayout(v.total);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    v.picker = new QCalendarWidget(v.total);
    v.picker->setObjectName(QStringLiteral("dateCalendarPicker"));
    v.picker->setLocale(clientLocale());
    // Weeks start on Monday and no week numbers are shown.
    v.picker->setFirstDayOfWeek(Qt::Monday);
    v.picker->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    v.picker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    v.picker->setGridVisible(false);
    v.picker->setSelectedDate(shown);
    column->addWidget(v.picker);

    // The date in the label is fixed when the calendar opens.
    v.today = new QPushButton(localizedString("今天:") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")),
                              v.total);
    v.today->setObjectName(QStringLiteral("dateCalendar_Today_Btn"));
    v.today->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid black; border-radius: 5px; color: black; background: white; }"));
    // One line of the button's font plus 8 points of padding.
    v.today->setFixedHeight(QFontMetrics(v.today->font()).height() + 8);
    column->addWidget(v.today);

    // The whole month at its natural size, never cut by the window's edges.
    QSize size = v.total->sizeHint().expandedTo(v.total->minimumSizeHint());
    // Bounded to the window first, so the clamps below can always fit it. For example, a 300×260
    // hint in an 800×600 window with the corner mapped to (700,500) starts at (700,240). x is then
    // clamped to 500 and y stays 240.
    size = size.boundedTo(host->size());
    const QPoint at = panel->mapTo(host, corner) - QPoint(0, size.height());
    // max(0, …) keeps the clamp's upper bound from falling below its lower bound.
    const int x = std::clamp(at.x(), 0, std::max(0, host->width() - size.width()));
    const int y = std::clamp(at.y(), 0, std::max(0, host->height() - size.height()));
    v.total->setGeometry(QRect(QPoint(x, y), size));
    // A container on the window outlives nothing: it goes with its panel.
    QObject::connect(panel, &QObject::destroyed, v.total, &QObject::deleteLater);
    new FollowPanel(panel, v.total);
    // Stays hidden if the panel is not on screen at this moment.
    v.total->setVisible(panel->isVisible());
    v.total->raise();
    return v;
}

void closeDateCalendar(DateCalendarViews &views) {
    if (views.total) {
        views.total->hide();
        // The FollowPanel filter goes with the container, since it is the container's child.
        views.total->deleteLater();
    }
    // Emptied handles make a second close do nothing.
    views = DateCalendarViews{};
}

}  // namespace wz::shell
