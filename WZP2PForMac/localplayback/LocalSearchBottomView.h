#pragma once
// The search panel under the local recordings list: kind of recording,
// device, day (with a pop-up calendar) and a range of times of day. The
// search button hands the choices to the page as texts and indices; the
// panel checks none of them.
#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/shell/DateCalendarView.h"

#include <memory>

using DevItemList = QList<std::shared_ptr<DevItem>>;

class ChoseDateButton;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;

class LocalSearchBottomView : public QWidget {
    Q_OBJECT
public:
    // `frame` in the parent's bottom-left points.
    LocalSearchBottomView(const QRectF &frame, const QStringList &videoTypeArr, const DevItemList &devItemArr,
                          QWidget *parent = nullptr);

    // (day "yyyyMMdd", start "HHmmss", end "HHmmss", kind index, device index).
    using SearchBlock = std::function<void(const QString &, const QString &, const QString &, int64_t, int64_t)>;
    void setClickToSearchBlock(SearchBlock block) { ClickToSearchBlock_ = std::move(block); }
    const SearchBlock &ClickToSearchBlock() const { return ClickToSearchBlock_; }

    const QStringList &videoTypeArr() const { return videoTypeArr_; }
    const DevItemList &devItemArr() const { return devItemArr_; }
    const QStringList &deviceUIDArr() const { return deviceUIDArr_; }
    const QStringList &devNameArr() const { return devNameArr_; }
    // Keeps the devices and lists each under its name, or its UID when unnamed.
    void setDevItemArr(const DevItemList &items);
    void setDeviceUIDArr(const QStringList &uids);

    QComboBox *videoType_PopUpBtn() const { return videoType_PopUpBtn_; }
    QComboBox *deviceUID_PopUpBtn() const { return deviceUID_PopUpBtn_; }
    ChoseDateButton *choseDate_Btn() const { return choseDate_Btn_; }
    QTimeEdit *startTime_DatePicker() const { return startTime_DatePicker_; }
    QTimeEdit *endTime_DatePicker() const { return endTime_DatePicker_; }
    QPushButton *search_Btn() const { return search_Btn_; }
    QWidget *dateCalendar_Total_V() const { return calendar_.total; }
    QCalendarWidget *dateCalendarPicker() const { return calendar_.picker; }
    QPushButton *dateCalendar_Today_Btn() const { return calendar_.today; }
    const QDateTime &lastDate() const { return lastDate_; }
    bool isShowCalendar() const { return isShowCalendar_; }

    // First kind and device, today, 00:00:00 to 23:59:59, calendar closed.
    void becomeOrigialState();
    void setSelfBottomViewEnable(bool enable);

    void showDateChoseView();
    // A click in the calendar on the day `date` (the date field's time of day kept).
    void choseTheDateOfCalendar(const QDateTime &date);
    void clickToReturnToday();
    void removeDateChoseView();
    void clickToSearchTheVideo();

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    void fillDevicePopUp(const QStringList &titles);

    QStringList videoTypeArr_;
    DevItemList devItemArr_;
    QStringList deviceUIDArr_;
    QStringList devNameArr_;
    SearchBlock ClickToSearchBlock_;
    QComboBox *videoType_PopUpBtn_ = nullptr;
    QComboBox *deviceUID_PopUpBtn_ = nullptr;
    ChoseDateButton *choseDate_Btn_ = nullptr;
    QTimeEdit *startTime_DatePicker_ = nullptr;
    QTimeEdit *endTime_DatePicker_ = nullptr;
    QPushButton *search_Btn_ = nullptr;
    QLabel *choseChanel_Label_ = nullptr, *choseDate_Label_ = nullptr, *startTime_Label_ = nullptr,
           *endTime_Label_ = nullptr;
    wz::shell::DateCalendarViews calendar_;
    QDateTime lastDate_;
    bool isShowCalendar_ = false;
};
