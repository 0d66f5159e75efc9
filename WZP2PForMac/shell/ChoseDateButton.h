#pragma once
// A date field (year, month, day) with a calendar button beside it, for the
// playback search panels.
#include <QDateTime>
#include <QWidget>

#include <functional>

class QDateTimeEdit;
class QLabel;
class QPushButton;

class ChoseDateButton : public QWidget {
    Q_OBJECT
public:
    // `frame` in the parent's bottom-left points; its size sets the layout.
    explicit ChoseDateButton(const QRectF &frame, QWidget *parent = nullptr);

    std::function<void()> clickToShowDateChoseViewBlock;

    QPushButton *openCalenderBtn() const { return openCalenderBtn_; }
    QDateTimeEdit *datePicker() const { return datePicker_; }
    QLabel *openCalenderImgV() const { return openCalenderImgV_; }
    const QDateTime &currentDate() const { return currentDate_; }
    void setCurrentDate(const QDateTime &date);

    // Layout in bottom-left points for a field of `size`.
    static QRectF pickerFrame(const QSizeF &size);
    static QRectF calendarButtonFrame(const QSizeF &size);

private:
    QPushButton *openCalenderBtn_;
    QDateTimeEdit *datePicker_;
    QLabel *openCalenderImgV_;
    QDateTime currentDate_;
};
