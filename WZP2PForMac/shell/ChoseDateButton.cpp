#include "WZP2PForMac/shell/ChoseDateButton.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

QRectF ChoseDateButton::pickerFrame(const QSizeF &size) {
    return QRectF(0, 0, size.width() - size.height(), size.height());
}

QRectF ChoseDateButton::calendarButtonFrame(const QSizeF &size) {
    const double h = size.height(), side = 0.8 * h;
    return QRectF(pickerFrame(size).right() + 2, (h - side) / 2, side, side);
}

ChoseDateButton::ChoseDateButton(const QRectF &frame, QWidget *parent) : QWidget(parent) {
    const QSizeF size = frame.size();
    wz::geo::setFrame(this, frame);
    currentDate_ = QDateTime::currentDateTime();

    datePicker_ = new QDateTimeEdit(currentDate_, this);
    datePicker_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A plain text field: the calendar button is its stepper, and arrows
    // would leave too little room for the year.
    datePicker_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    wz::geo::setFrame(datePicker_, pickerFrame(size));
    // The picker shows the day only; the time of day it keeps is carried along.
    connect(datePicker_, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime &picked) { currentDate_ = picked; });

    openCalenderBtn_ = new QPushButton(this);
    openCalenderBtn_->setFlat(true);
    openCalenderBtn_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    wz::geo::setFrame(openCalenderBtn_, calendarButtonFrame(size));
    connect(openCalenderBtn_, &QPushButton::clicked, this, [this] {
        if (clickToShowDateChoseViewBlock) clickToShowDateChoseViewBlock();
    });

    openCalenderImgV_ = new QLabel(this);
    openCalenderImgV_->setScaledContents(true);
    openCalenderImgV_->setPixmap(wz::shell::imageNamed(QStringLiteral("openCalender_Image")));
    // over the button, but the clicks go to the button
    openCalenderImgV_->setAttribute(Qt::WA_TransparentForMouseEvents);
    wz::geo::setFrame(openCalenderImgV_, calendarButtonFrame(size));
}

void ChoseDateButton::setCurrentDate(const QDateTime &date) {
    currentDate_ = date;
    QSignalBlocker block(datePicker_);
    datePicker_->setDateTime(date);
}
