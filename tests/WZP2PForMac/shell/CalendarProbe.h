#pragma once
// Looks at and clicks the playback panels' day calendar as a user would:
// the month's grid, its weekday names, the navigation arrows and the day
// cells, through the calendar's own child widgets.
#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace calendarprobe {

inline QTableView *grid(QCalendarWidget *c) { return c->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")); }

// Every weekday column and every week row lies wholly inside the calendar,
// the names are Chinese and the week starts on Monday.
inline void expectWholeChineseMonth(QCalendarWidget *c) {
    QTableView *view = grid(c);
    ASSERT_NE(view, nullptr);
    QAbstractItemModel *model = view->model();
    ASSERT_EQ(model->columnCount(), 7);
    const QSize room = view->viewport()->size();
    for (int col = 0; col < 7; ++col) {
        EXPECT_GE(view->columnViewportPosition(col), 0) << "column " << col;
        EXPECT_LE(view->columnViewportPosition(col) + view->columnWidth(col), room.width()) << "column " << col;
    }
    const int last = model->rowCount() - 1;
    EXPECT_LE(view->rowViewportPosition(last) + view->rowHeight(last), room.height()) << "the last week is cut";
    const QStringList names{"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    for (int col = 0; col < 7; ++col)
        EXPECT_EQ(model->data(model->index(0, col)).toString(), names[col]);
    auto *month = c->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_TRUE(month->text().endsWith(QStringLiteral("月"))) << month->text().toStdString();
    EXPECT_GE(month->width(), month->fontMetrics().horizontalAdvance(month->text())) << "the month name is cut";
}

// Clicks the previous-month arrow `months` times.
inline void stepBack(QCalendarWidget *c, int months) {
    auto *prev = c->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth"));
    ASSERT_NE(prev, nullptr);
    for (int i = 0; i < months; ++i) QTest::mouseClick(prev, Qt::LeftButton);
}

// Clicks the cell of `day` of the month shown (15: always in a middle week,
// never a neighbour month's day).
inline void clickDay(QCalendarWidget *c, int day) {
    QTableView *view = grid(c);
    ASSERT_NE(view, nullptr);
    QAbstractItemModel *model = view->model();
    for (int row = 2; row < model->rowCount() - 1; ++row)
        for (int col = 0; col < 7; ++col)
            if (model->data(model->index(row, col)).toInt() == day) {
                const QRect cell = view->visualRect(model->index(row, col));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
    FAIL() << "no cell for day " << day;
}

}  // namespace calendarprobe
