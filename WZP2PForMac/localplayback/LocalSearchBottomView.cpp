/*
 * Builds the search panel's controls at the places searchPanelLayout gives for its size, and hands
 * a search to the page through ClickToSearchBlock_. The date button opens a calendar that disables
 * the panel's other controls until it closes. It closes through a second click on the same day,
 * the today button, a left click on the panel, or a reset. The search button is checkable only so
 * its picture follows it. A click reads the day and the two times as texts and passes them on with
 * the two pop-up indices.
 */
#include "WZP2PForMac/localplayback/LocalSearchBottomView.h"

#include "WZP2PForMac/localplayback/LocalPlayArt.h"
#include "WZP2PForMac/localplayback/LocalPlayLayout.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "WZP2PForMac/shell/DateCalendarView.h"
#include "WZP2PForMac/shell/ElidingWidgets.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TodayDates.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

using wz::shell::localizedString;

namespace {

// A grey caption on a transparent background that cannot be selected.
QLabel *panelLabel(const char *key, QWidget *parent) {
    auto *l = new QLabel(localizedString(key), parent);
    l->setStyleSheet(QStringLiteral("color: rgb(170,170,170); background: transparent;"));
    l->setFont(wz::shell::systemFont(11));
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

QTimeEdit *timePicker(QWidget *parent) {
    auto *t = new QTimeEdit(parent);
    // A fixed locale and display format keep the field at HH:mm:ss whatever the user's settings;
    // clickToSearchTheVideo formats these same fields as "HHmmss".
    t->setLocale(QLocale(QStringLiteral("en_GB")));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

}  // namespace

LocalSearchBottomView::LocalSearchBottomView(const QRectF &frame, const QStringList &videoTypeArr,
                                             const DevItemList &devItemArr, QWidget *parent)
    : QWidget(parent), videoTypeArr_(videoTypeArr) {
    wz::geo::setFrame(this, frame);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("LocalSearchBottomView"));
    setStyleSheet(QStringLiteral("#LocalSearchBottomView { background: rgb(33,50,62); border: 1px solid black; }"));
    lastDate_ = QDateTime::currentDateTime();
    const wz::localplay::SearchPanelLayout l = wz::localplay::searchPanelLayout(frame.size());

    videoType_PopUpBtn_ = new QComboBox(this);
    videoType_PopUpBtn_->addItems(videoTypeArr_);
    wz::geo::setFrame(videoType_PopUpBtn_, l.kindPopUp);

    choseChanel_Label_ = panelLabel("选择通道:", this);
    wz::geo::setFrame(choseChanel_Label_, l.channelLabel);
    deviceUID_PopUpBtn_ = new ElidingComboBox(this);
    wz::geo::setFrame(deviceUID_PopUpBtn_, l.devicePopUp);
    // Runs only after the pop-up exists, because setDevItemArr fills deviceUID_PopUpBtn_.
    setDevItemArr(devItemArr);

    choseDate_Label_ = panelLabel("选择日期:", this);
    wz::geo::setFrame(choseDate_Label_, l.dateLabel);
    choseDate_Btn_ = new ChoseDateButton(l.dateButton, this);
    // The button keeps the block and may call it after the panel is gone; the QPointer turns that
    // call into nothing. Closing first means a second click never stacks a second calendar.
    QPointer<LocalSearchBottomView> weak(this);
    choseDate_Btn_->clickToShowDateChoseViewBlock = [weak] {
        if (!weak) return;
        weak->removeDateChoseView();
        weak->showDateChoseView();
    };

    startTime_Label_ = panelLabel("起始时间:", this);
    wz::geo::setFrame(startTime_Label_, l.startLabel);
    startTime_DatePicker_ = timePicker(this);
    startTime_DatePicker_->setTime(TodayDates::getTodayFirstDate().time());
    wz::geo::setFrame(startTime_DatePicker_, l.startPicker);

    endTime_Label_ = panelLabel("结束时间:", this);
    wz::geo::setFrame(endTime_Label_, l.endLabel);
    endTime_DatePicker_ = timePicker(this);
    endTime_DatePicker_->setTime(TodayDates::getTodayLastDate().time());
    wz::geo::setFrame(endTime_DatePicker_, l.endPicker);

    search_Btn_ = new QPushButton(localizedString("搜索"), this);
    search_Btn_->setCheckable(true);
    search_Btn_->setFlat(true);
    search_Btn_->setStyleSheet(QStringLiteral("QPushButton { border: none; color: white; background: transparent; }"));
    wz::geo::setFrame(search_Btn_, l.searchButton);
    // The button's face: the off picture, or the on picture while pressed or on.
    auto *face = new QLabel(this);
    face->setScaledContents(true);
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->setPixmap(wz::localplay::imageNamed(QStringLiteral("leftBottom_Btn_nor")));
    wz::geo::setFrame(face, l.searchButton);
    // The face sits below the button, so the flat, transparent button shows the picture while it
    // still gets the clicks.
    face->stackUnder(search_Btn_);
    const auto showFace = [face](bool on) {
        face->setPixmap(wz::localplay::imageNamed(on ? QStringLiteral("leftBottom_Btn_sel")
                                                     : QStringLiteral("leftBottom_Btn_nor")));
    };
    // On a click Qt sends pressed, then toggled(true), then clicked. clickToSearchTheVideo then
    // unchecks the button, so toggled(false) puts the off picture back.
    connect(search_Btn_, &QPushButton::toggled, face, showFace);
    connect(search_Btn_, &QPushButton::pressed, face, [showFace] { showFace(true); });
    connect(search_Btn_, &QPushButton::clicked, this, &LocalSearchBottomView::clickToSearchTheVideo);
}

void LocalSearchBottomView::setDevItemArr(const DevItemList &items) {
    devItemArr_ = items;
    deviceUIDArr_.clear();
    devNameArr_.clear();
    for (const auto &item : items) {
        deviceUIDArr_.append(item->dev_uid);
        devNameArr_.append(item->dev_name.isEmpty() ? item->dev_uid : item->dev_name);
    }
    fillDevicePopUp(devNameArr_);
}

void LocalSearchBottomView::setDeviceUIDArr(const QStringList &uids) {
    deviceUIDArr_ = uids;
    // Lists the UIDs themselves; devItemArr_ and devNameArr_ keep their earlier contents.
    fillDevicePopUp(uids);
}

void LocalSearchBottomView::fillDevicePopUp(const QStringList &titles) {
    deviceUID_PopUpBtn_->clear();
    deviceUID_PopUpBtn_->addItems(titles);
}

void LocalSearchBottomView::becomeOrigialState() {
    // setCurrentIndex(0) is called only when the pop-up holds an item.
    if (videoType_PopUpBtn_->count() > 0) videoType_PopUpBtn_->setCurrentIndex(0);
    if (deviceUID_PopUpBtn_->count() > 0) deviceUID_PopUpBtn_->setCurrentIndex(0);
    choseDate_Btn_->setCurrentDate(QDateTime::currentDateTime());
    startTime_DatePicker_->setTime(TodayDates::getTodayFirstDate().time());
    endTime_DatePicker_->setTime(TodayDates::getTodayLastDate().time());
    removeDateChoseView();
}

void LocalSearchBottomView::setSelfBottomViewEnable(bool enable) {
    // The date button's field and its calendar button are among these, so an open calendar takes
    // all input until it closes.
    for (QWidget *w : std::initializer_list<QWidget *>{
             videoType_PopUpBtn_, deviceUID_PopUpBtn_, choseDate_Btn_->datePicker(), choseDate_Btn_->openCalenderBtn(),
             startTime_DatePicker_, endTime_DatePicker_, search_Btn_})
        w->setEnabled(enable);
}

void LocalSearchBottomView::showDateChoseView() {
    isShowCalendar_ = true;
    setSelfBottomViewEnable(false);
    // Its foot just above the search button, which stays in sight.
    const QPoint corner(5, search_Btn_->geometry().top() - 3);
    // calendar_ keeps the opened widgets, which the accessors hand out and closeDateCalendar takes
    // down.
    calendar_ = wz::shell::openDateCalendar(this, corner, choseDate_Btn_->currentDate().date());
    connect(calendar_.today, &QPushButton::clicked, this, &LocalSearchBottomView::clickToReturnToday);
    connect(calendar_.picker, &QCalendarWidget::clicked, this, [this](QDate day) {
        // The calendar changes the day and keeps the time of day it shows.
        choseTheDateOfCalendar(QDateTime(day, choseDate_Btn_->currentDate().time()));
    });
}

void LocalSearchBottomView::choseTheDateOfCalendar(const QDateTime &date) {
    // Example: with day A showing, a click on day B sets B and leaves the calendar open. A second
    // click on B matches the field, so it closes the calendar and records B in lastDate_.
    if (date == lastDate_) return;
    if (date == choseDate_Btn_->currentDate()) {
        removeDateChoseView();
        lastDate_ = date;
        return;
    }
    choseDate_Btn_->setCurrentDate(date);
}

void LocalSearchBottomView::clickToReturnToday() {
    removeDateChoseView();
    // Sets today's date together with the current time of day, not only the day.
    choseDate_Btn_->setCurrentDate(QDateTime::currentDateTime());
}

void LocalSearchBottomView::removeDateChoseView() {
    isShowCalendar_ = false;
    setSelfBottomViewEnable(true);
    wz::shell::closeDateCalendar(calendar_);
}

void LocalSearchBottomView::clickToSearchTheVideo() {
    search_Btn_->setChecked(false);
    // Focus leaves the three fields before their values are read.
    for (QWidget *w : std::initializer_list<QWidget *>{choseDate_Btn_->datePicker(), startTime_DatePicker_,
                                                       endTime_DatePicker_})
        w->clearFocus();
    // The day comes from the date button's field and the times from the two pickers; none of them
    // is compared or checked here.
    const QString day = choseDate_Btn_->datePicker()->date().toString(QStringLiteral("yyyyMMdd"));
    const QString start = startTime_DatePicker_->time().toString(QStringLiteral("HHmmss"));
    const QString end = endTime_DatePicker_->time().toString(QStringLiteral("HHmmss"));
    // With no block set, the click does nothing. An empty pop-up passes index -1, as QComboBox
    // reports it.
    if (ClickToSearchBlock_)
        ClickToSearchBlock_(day, start, end, videoType_PopUpBtn_->currentIndex(), deviceUID_PopUpBtn_->currentIndex());
}

void LocalSearchBottomView::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) {
        // A right click goes on to the page.
        e->ignore();
        return;
    }
    // A left click on the panel's background closes an open calendar. It is accepted, so the page
    // does not see it.
    if (isShowCalendar_) removeDateChoseView();
    e->accept();
}
