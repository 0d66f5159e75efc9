#pragma once
// The search panel of the remote playback page: the kind of recordings, the
// device, the day (with a calendar pop-over), the time range and the search
// button. It checks nothing and talks to no camera: the search button hands
// the five choices to ClickToSearchBlock.
#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/shell/DateCalendarView.h"

#include <QDateTime>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class ChoseDateButton;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;

class OnlineSearchBottomView : public QWidget {
    Q_OBJECT
public:
    // Frames in the panel, bottom-left points, for a panel of `size` (the
    // fractions n/960 are of its width).
    struct Layout {
        QRectF videoType, choseChanelLabel, deviceUID, choseDateLabel, dayRow;
        QRectF startTimeLabel, startTime, endTimeLabel, endTime, searchBtn;
    };
    static Layout layoutFor(const QSizeF &size);

    using SearchBlock = std::function<void(const QString &day, const QString &start, const QString &end,
                                           int64_t typeIndex, int64_t deviceIndex)>;

    OnlineSearchBottomView(const QRectF &frame, const QList<std::shared_ptr<DevItem>> &devItems,
                           QWidget *parent = nullptr);

    const QStringList &deviceUIDArr() const { return deviceUIDArr_; }
    const QStringList &devNameArr() const { return devNameArr_; }
    QComboBox *videoType_PopUpBtn() const { return videoType_; }
    QComboBox *deviceUID_PopUpBtn() const { return deviceUID_; }
    ChoseDateButton *choseDate_Btn() const { return choseDate_; }
    QTimeEdit *startTime_DatePicker() const { return startTime_; }
    QTimeEdit *endTime_DatePicker() const { return endTime_; }
    QPushButton *search_Btn() const { return search_; }
    QLabel *choseChanel_Label() const { return captions_[0]; }
    QLabel *choseDate_Label() const { return captions_[1]; }
    QLabel *startTime_Label() const { return captions_[2]; }
    QLabel *endTime_Label() const { return captions_[3]; }
    QWidget *dateCalendar_Total_V() const { return calendar_.total; }
    QPushButton *dateCalendar_Today_Btn() const { return calendar_.today; }
    QCalendarWidget *dateCalendarPicker() const { return calendar_.picker; }
    const QDateTime &lastDate() const { return lastDate_; }
    bool isShowCalendar() const { return isShowCalendar_; }

    SearchBlock ClickToSearchBlock;

    void clickToSearchTheVideo();
    void showDateChoseView();
    void removeDateChoseView();
    // The calendar's new value: the picked day at the time of day it showed.
    void choseTheDateOfCalendar(const QDateTime &picked);
    void clickToReturnToday();

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    void setControlsEnabled(bool enabled);

    QStringList deviceUIDArr_, devNameArr_;
    QComboBox *videoType_ = nullptr;
    QComboBox *deviceUID_ = nullptr;
    ChoseDateButton *choseDate_ = nullptr;
    QTimeEdit *startTime_ = nullptr;
    QTimeEdit *endTime_ = nullptr;
    QPushButton *search_ = nullptr;
    QLabel *captions_[4] = {};
    wz::shell::DateCalendarViews calendar_;
    QDateTime lastDate_;
    bool isShowCalendar_ = false;
};
