/*
 * Builds the search panel under the record list: the kind pop-up, the device pop-up, the day
 * button with its calendar, the start and end time pickers and the search button, placed by
 * layoutFor from the panel's size. A press on the search button reads the three fields as
 * "yyyy-MM-dd" and "HH:mm:ss" texts and hands them, with both pop-up indices, to
 * ClickToSearchBlock. Opening the calendar disables every control until removeDateChoseView runs.
 * That happens on a press of the calendar's today button, a click on the day already shown, a
 * press on the panel itself, or a new opening.
 */
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"

#include "WZP2PForMac/onlineplayback/OnlineImages.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "WZP2PForMac/shell/DateCalendarView.h"
#include "WZP2PForMac/shell/ElidingWidgets.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TodayDates.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QTimeEdit>

#include <algorithm>

using wz::shell::localizedString;

namespace {

// Each pop-up row is 30 points high and each picker 20, whatever the width.
constexpr double kPopUpHeight = 30;
constexpr double kPickerHeight = 20;

QLabel *caption(const char *key, QWidget *parent)
{
    auto *l = new QLabel(localizedString(key), parent);
    // The caption text is grey and cannot be selected or clicked.
    l->setStyleSheet(QStringLiteral("color: rgb(170,170,170); background: transparent;"));
    l->setFont(wz::shell::systemFont(13));
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

// A white strip behind a picker, as wide as the picker.
void backing(QWidget *parent, const QRectF &frame)
{
    auto *w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    wz::geo::setFrame(w, frame);
}

QTimeEdit *timePicker(QWidget *parent, const QRectF &frame, const QDateTime &value)
{
    auto *t = new QTimeEdit(value.time(), parent);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The en_GB locale, together with the "HH:mm:ss" format, keeps the fields in 24-hour form
    // whatever the system's locale.
    t->setLocale(QLocale(QStringLiteral("en_GB")));
    wz::geo::setFrame(t, frame);
    return t;
}

}  // namespace

OnlineSearchBottomView::Layout OnlineSearchBottomView::layoutFor(const QSizeF &size)
{
    const double W = size.width(), H = size.height();
    // f scales design units against a 960-wide reference, so in a 480-wide panel f(100) is 50.
    auto f = [W](double n) { return W * n / 960.0; };
    Layout l;
    // Bottom-left frames: y() is a frame's lower edge.
    l.videoType = QRectF(0, H - kPopUpHeight, W, kPopUpHeight);
    // Traced at 960 × 600: the kind pop-up sits at 570, the channel caption at 470, the device
    // pop-up at 440 (x 30), the day row at 355, the start row at 245 and the end row at 135.
    l.choseChanelLabel = QRectF(f(55), l.videoType.y() - f(100), f(825), f(85));
    l.deviceUID = QRectF((W - f(900)) / 2, l.choseChanelLabel.y() - kPopUpHeight, f(900), kPopUpHeight);
    // A pop-up here fills its whole frame, so the day row (20 high) cannot
    // reach above the caption into it: in a panel narrower than 226 points
    // the caption, and the rows under it, take the day row's height.
    const double dayRowH = std::max(f(85), kPickerHeight);
    l.choseDateLabel = QRectF(f(55), l.deviceUID.y() - dayRowH, f(500), dayRowH);
    l.dayRow = QRectF(f(360), l.choseDateLabel.y(), f(490), kPickerHeight);
    // Each time row steps down by a caption height plus a 25-unit gap.
    const double step = f(25) + f(85);
    l.startTimeLabel = QRectF(f(55), l.dayRow.y() - step, f(500), f(85));
    l.startTime = QRectF(f(360), l.startTimeLabel.y(), f(490), kPickerHeight);
    l.endTimeLabel = QRectF(f(55), l.startTimeLabel.y() - step, f(500), f(85));
    l.endTime = QRectF(f(360), l.endTimeLabel.y(), f(490), kPickerHeight);
    // At 960 wide the button spans 10 to 130, just under the end-time caption's lower edge at 135.
    l.searchBtn = QRectF(0, f(10), W, f(120));
    return l;
}

OnlineSearchBottomView::OnlineSearchBottomView(const QRectF &frame, const QList<std::shared_ptr<DevItem>> &devItems,
                                               QWidget *parent)
    : QWidget(parent)
{
    wz::geo::setFrame(this, frame);
    const Layout l = layoutFor(frame.size());
    lastDate_ = QDateTime::currentDateTime();
    // Each item gets one pop-up row, in devItems order, so the device pop-up's index is also the
    // item's index in devItems; an empty name shows the uid instead.
    for (const auto &item : devItems) {
        deviceUIDArr_ << item->dev_uid;
        devNameArr_ << (item->dev_name.isEmpty() ? item->dev_uid : item->dev_name);
    }

    videoType_ = new QComboBox(this);
    videoType_->addItems({localizedString("全部录像"), localizedString("报警录像")});
    wz::geo::setFrame(videoType_, l.videoType);

    captions_[0] = caption("选择通道:", this);
    wz::geo::setFrame(captions_[0], l.choseChanelLabel);
    deviceUID_ = new ElidingComboBox(this);
    deviceUID_->addItems(devNameArr_);
    wz::geo::setFrame(deviceUID_, l.deviceUID);

    captions_[1] = caption("选择日期:", this);
    wz::geo::setFrame(captions_[1], l.choseDateLabel);
    backing(this, l.dayRow);
    choseDate_ = new ChoseDateButton(l.dayRow, this);
    // The block may run after the panel is gone; the QPointer makes that a no-op.
    QPointer<OnlineSearchBottomView> weak(this);
    choseDate_->clickToShowDateChoseViewBlock = [weak] {
        if (!weak)
            return;
        // Any open calendar is closed before a new one is made.
        weak->removeDateChoseView();
        weak->showDateChoseView();
    };

    captions_[2] = caption("起始时间:", this);
    wz::geo::setFrame(captions_[2], l.startTimeLabel);
    backing(this, l.startTime);
    // The start picker defaults to today's first time and the end picker to today's last, both
    // from TodayDates.
    startTime_ = timePicker(this, l.startTime, TodayDates::getTodayFirstDate());
    captions_[3] = caption("结束时间:", this);
    wz::geo::setFrame(captions_[3], l.endTimeLabel);
    backing(this, l.endTime);
    endTime_ = timePicker(this, l.endTime, TodayDates::getTodayLastDate());

    auto *search = new QMRButton(localizedString("搜索"), this);
    search->setImage(wz::online::imageNamed(QStringLiteral("leftBottom_Btn_nor")));
    search->setAlternateImage(wz::online::imageNamed(QStringLiteral("leftBottom_Btn_sel")));
    // The button is checkable, and clickToSearchTheVideo unchecks it again at once on every press.
    search->setCheckable(true);
    wz::shell::setTitleColorToWhite(search);
    wz::geo::setFrame(search, l.searchBtn);
    connect(search, &QPushButton::clicked, this, &OnlineSearchBottomView::clickToSearchTheVideo);
    search_ = search;

    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("OnlineSearchBottomView { background-color: rgb(33,50,62); border: 1px solid black; }"));
    // WA_StyledBackground lets the style sheet paint this QWidget subclass's background and
    // border.
    setAttribute(Qt::WA_StyledBackground);
}

void OnlineSearchBottomView::clickToSearchTheVideo()
{
    search_->setChecked(false);
    // Editing ends in the three fields, so typed values count.
    for (QWidget *w : {static_cast<QWidget *>(choseDate_->datePicker()), static_cast<QWidget *>(startTime_),
                       static_cast<QWidget *>(endTime_)})
        w->clearFocus();
    const QString day = choseDate_->datePicker()->date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString start = startTime_->time().toString(QStringLiteral("HH:mm:ss"));
    const QString end = endTime_->time().toString(QStringLiteral("HH:mm:ss"));
    // Without a block set, a press does nothing beyond clearing focus.
    if (ClickToSearchBlock)
        ClickToSearchBlock(day, start, end, videoType_->currentIndex(), deviceUID_->currentIndex());
}

void OnlineSearchBottomView::setControlsEnabled(bool enabled)
{
    // The list includes the search button, so no search can start while the calendar is open.
    for (QWidget *w : {static_cast<QWidget *>(videoType_), static_cast<QWidget *>(deviceUID_),
                       static_cast<QWidget *>(choseDate_->datePicker()),
                       static_cast<QWidget *>(choseDate_->openCalenderBtn()), static_cast<QWidget *>(startTime_),
                       static_cast<QWidget *>(endTime_), static_cast<QWidget *>(search_)})
        w->setEnabled(enabled);
}

void OnlineSearchBottomView::showDateChoseView()
{
    isShowCalendar_ = true;
    setControlsEnabled(false);
    // Its foot just above the search button, which stays in sight.
    const QPoint corner(5, search_->geometry().top() - 3);
    // The calendar opens on the day currently shown.
    calendar_ = wz::shell::openDateCalendar(this, corner, choseDate_->currentDate().date());
    connect(calendar_.today, &QPushButton::clicked, this, &OnlineSearchBottomView::clickToReturnToday);
    // The time of day at opening is kept and joined to each clicked day, so choosing a day never
    // changes the time part.
    const QTime timeOfDay = choseDate_->currentDate().time();
    connect(calendar_.picker, &QCalendarWidget::clicked, this,
            [this, timeOfDay](QDate day) { choseTheDateOfCalendar(QDateTime(day, timeOfDay)); });
}

void OnlineSearchBottomView::removeDateChoseView()
{
    isShowCalendar_ = false;
    setControlsEnabled(true);
    wz::shell::closeDateCalendar(calendar_);
}

void OnlineSearchBottomView::choseTheDateOfCalendar(const QDateTime &picked)
{
    // A day equal to lastDate_ is ignored, and the calendar stays open.
    if (picked == lastDate_)
        return;
    // Clicking the day already shown closes the calendar and makes that day lastDate_; any other
    // day is only shown. Example: with Monday shown, a click on Tuesday shows Tuesday, and a
    // second click on Tuesday closes the calendar.
    if (picked == choseDate_->currentDate()) {
        removeDateChoseView();
        lastDate_ = picked;
        return;
    }
    choseDate_->setCurrentDate(picked);
}

void OnlineSearchBottomView::clickToReturnToday()
{
    removeDateChoseView();
    // Today takes the current time of day as well, unlike a click on a calendar day.
    choseDate_->setCurrentDate(QDateTime::currentDateTime());
}

void OnlineSearchBottomView::mousePressEvent(QMouseEvent *e)
{
    // A press on the panel itself, outside its controls, closes an open calendar; accepting the
    // event keeps it from reaching the parent.
    if (isShowCalendar_)
        removeDateChoseView();
    e->accept();
}
