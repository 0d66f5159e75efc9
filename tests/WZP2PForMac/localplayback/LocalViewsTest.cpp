// The page's three views without players running: the control bar (flags,
// icons, the speed pop-up and the slider debounce on an injected clock), the
// grid (selection, clicks, the big layout) and the search panel (device
// names, calendar, the texts handed to the page).
#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalSearchBottomView.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "glviews/WzClientVariant.h"
#include "tests/WZP2PForMac/shell/CalendarProbe.h"
#include "tests/WZP2PForMac/shell/SliderProbe.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Timers that fire only when the test moves time on.
class FakeTimers {
public:
    struct Timer : LocalBarTimer {
        bool valid = true;
        milliseconds due{}, interval{};
        std::function<void()> action;
        bool isValid() const override { return valid; }
        void invalidate() override { valid = false; }
    };
    LocalBarTimerFactory factory() {
        return [this](milliseconds interval, std::function<void()> action) {
            auto t = std::make_shared<Timer>();
            t->due = now_ + interval;
            t->interval = interval;
            t->action = std::move(action);
            timers_.push_back(t);
            return t;
        };
    }
    void advance(milliseconds by) {
        const milliseconds until = now_ + by;
        for (bool fired = true; fired;) {
            fired = false;
            for (size_t i = 0; i < timers_.size(); ++i) {
                auto t = timers_[i];
                if (t->valid && t->due <= until) {
                    now_ = t->due;
                    t->due += t->interval;
                    t->action();
                    fired = true;
                }
            }
        }
        now_ = until;
    }

private:
    milliseconds now_{0};
    std::vector<std::shared_ptr<Timer>> timers_;
};

QString imageOf(QLabel *view) { return view->property("imageName").toString(); }

class LocalBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar_.resize(1000, 25);
        bar_.setTimerFactory(timers_.factory());
        bar_.sendSliderValueBlock = [this](int64_t index, float value) { sent_.push_back({index, value}); };
        bar_.clickButtonBlock = [this](int64_t index, bool flag) { clicks_.push_back({index, flag}); };
    }
    LocalPlayBackControlBarView bar_{QRectF(0, 0, 500, 25)};
    FakeTimers timers_;
    std::vector<std::pair<int64_t, float>> sent_;
    std::vector<std::pair<int64_t, bool>> clicks_;
};

TEST_F(LocalBarTest, ASliderValueGoesOnceAfterTheDragHasRestedATenthOfASecond) {
    LocalBarSlider *volume = bar_.voiceSlider();
    LocalBarSlider *progress = bar_.progressSlider();
    progress->setMaxValue(100);

    // A drag with short pauses: one value, the last, 0.1 s after it ends.
    for (double v : {0.2, 0.3, 0.4}) {
        volume->setValue(int(v * 10000));
        timers_.advance(milliseconds(60));
        EXPECT_TRUE(bar_.isVoiceSliderMoving());
    }
    EXPECT_TRUE(sent_.empty());
    timers_.advance(milliseconds(40));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].first, 0);
    EXPECT_NEAR(sent_[0].second, 0.4, 1e-4);
    EXPECT_FALSE(bar_.isVoiceSliderMoving());
    EXPECT_FALSE(bar_.hasJudgeTimer());

    // The volume, then the progress within 0.1 s: only the progress goes,
    // and both flags stay up until then.
    volume->setValue(1000);
    timers_.advance(milliseconds(50));
    progress->setValue(5000);
    EXPECT_TRUE(bar_.isVoiceSliderMoving());
    EXPECT_TRUE(bar_.isProgressSliderMoving());
    timers_.advance(milliseconds(99));
    EXPECT_EQ(sent_.size(), 1u);
    timers_.advance(milliseconds(1));
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].first, 1);
    EXPECT_NEAR(sent_[1].second, 50, 1e-3);
    EXPECT_FALSE(bar_.isVoiceSliderMoving());
    EXPECT_FALSE(bar_.isProgressSliderMoving());

    // A value the page sets is not a move.
    progress->setDoubleValue(70);
    timers_.advance(milliseconds(500));
    EXPECT_EQ(sent_.size(), 2u);
}

TEST_F(LocalBarTest, AClickOnASliderPutsItsHandleThereAndItsValueGoesAtRest) {
    bar_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
    bar_.progressSlider()->setMaxValue(600);
    const struct {
        LocalBarSlider *slider;
        double fraction;
        int64_t index;
        double low, high;  // the value the handle's place stands for
    } clicks[] = {{bar_.progressSlider(), 0.25, 1, 120, 180}, {bar_.voiceSlider(), 0.8, 0, 0.6, 0.95}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.index);
        sent_.clear();
        sliderprobe::clickPutsHandleThere(c.slider, c.fraction);
        EXPECT_GE(c.slider->doubleValue(), c.low);
        EXPECT_LE(c.slider->doubleValue(), c.high);
        EXPECT_TRUE(c.index == 1 ? bar_.isProgressSliderMoving() : bar_.isVoiceSliderMoving());
        timers_.advance(milliseconds(100));
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_EQ(sent_[0].first, c.index);
        EXPECT_FLOAT_EQ(sent_[0].second, float(c.slider->doubleValue()));
    }
}

TEST_F(LocalBarTest, ButtonsSendTheirFlagBeforeTheClickAndTheIconFollows) {
    // Sound starts off: flag YES with "barV_Voice_close".
    EXPECT_TRUE(bar_.closeAudioNumBtn()->isAccessibilitySelected());
    EXPECT_EQ(imageOf(bar_.ccloseAudioNumImgV()), "barV_Voice_close");
    EXPECT_EQ(imageOf(bar_.pauseOrPlayImgV()), "playPlay");
    EXPECT_EQ(bar_.timeText(), "00:00:00/00:00:00");

    // A file plays: the page shows pause with the flag YES; a click pauses.
    bar_.setPlayButton(true, "pausePlay");
    bar_.pauseOrPlayBtn()->click();
    bar_.pauseOrPlayBtn()->click();
    ASSERT_EQ(clicks_.size(), 2u);
    EXPECT_EQ(clicks_[0], std::make_pair(int64_t(0), true));
    EXPECT_EQ(clicks_[1], std::make_pair(int64_t(0), false));
    EXPECT_EQ(imageOf(bar_.pauseOrPlayImgV()), "pausePlay");

    bar_.closeAudioNumBtn()->click();
    EXPECT_EQ(clicks_.back(), std::make_pair(int64_t(6), true));
    EXPECT_EQ(imageOf(bar_.ccloseAudioNumImgV()), "barV_Voice_open");
    EXPECT_FALSE(bar_.closeAudioNumBtn()->isAccessibilitySelected());

    // The page may change a flag in its block; the icon shows the flag as changed.
    bar_.clickButtonBlock = [this](int64_t, bool) { bar_.closeAudioNumBtn()->setAccessibilitySelected(false); };
    bar_.closeAudioNumBtn()->click();
    EXPECT_EQ(imageOf(bar_.ccloseAudioNumImgV()), "barV_Voice_close");
    EXPECT_TRUE(bar_.closeAudioNumBtn()->isAccessibilitySelected());

    // The snapshot button toggles its flag and never stays on.
    bar_.clickButtonBlock = [this](int64_t index, bool flag) { clicks_.push_back({index, flag}); };
    bar_.photoBtn()->click();
    bar_.photoBtn()->click();
    EXPECT_EQ(clicks_[clicks_.size() - 2], std::make_pair(int64_t(3), false));
    EXPECT_EQ(clicks_.back(), std::make_pair(int64_t(3), true));
    EXPECT_FALSE(bar_.photoBtn()->isChecked());
    // Next frame and scale take no room, so no one can click them.
    EXPECT_TRUE(bar_.nextFrameBtn()->isHidden());
    EXPECT_TRUE(bar_.zoomScaleBtn()->isHidden());
}

TEST_F(LocalBarTest, TheSpeedPopUpSendsEveryChoiceEvenTheSameOne) {
    std::vector<int64_t> items;
    bar_.selectMenuItemBlock = [&](int64_t i) { items.push_back(i); };
    EXPECT_EQ(bar_.speedTypeArr(), QStringList({"常速", "X 2", "X 4", "X 8"}));
    bar_.speedPopBtn()->setCurrentIndex(3);
    bar_.handlePopBtn();
    bar_.handlePopBtn();
    EXPECT_EQ(items, std::vector<int64_t>({3, 3}));
}

TEST(LocalGridView, ClicksSelectTheTileUnderThePointerAndReportOnce) {
    LocalVideoPlayBackView grid(QRectF(0, 0, 801, 627), 0.5);
    grid.resize(801, 627);
    std::vector<std::pair<int, bool>> reports;  // idexNum or -1, right button
    grid.localVideoToClickOrRightMouseClickBlock = [&](LocalPlayBackShowImageView *t, bool right, const QPoint &) {
        reports.push_back({t ? t->idexNum() : -1, right});
    };
    EXPECT_EQ(grid.selectLiveShowV()->idexNum(), 0);
    for (LocalPlayBackShowImageView *t : grid.allLiveShowV_Arr()) EXPECT_EQ(t->isSelected(), t->idexNum() == 0);
    EXPECT_DOUBLE_EQ(grid.allLiveShowV_Arr()[0]->voicePerc, 0.5);

    // Lower right in Qt's coordinates (top-left origin).
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(600, 500));
    EXPECT_EQ(grid.selectLiveShowV()->idexNum(), 3);
    QTest::mousePress(&grid, Qt::RightButton, {}, QPoint(600, 100));
    EXPECT_EQ(grid.selectLiveShowV()->idexNum(), 1);
    // On the title bar: no tile is hit, every border is cleared, the selection stays.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(grid.selectLiveShowV()->idexNum(), 1);
    for (LocalPlayBackShowImageView *t : grid.allLiveShowV_Arr()) EXPECT_FALSE(t->isSelected());
    EXPECT_EQ(reports, (std::vector<std::pair<int, bool>>{{3, false}, {1, true}, {-1, false}}));

    // A double click shows the tile alone; another brings the four back.
    LocalPlayBackShowImageView *lowerLeft = grid.tileOfIndex(2);
    QTest::mouseDClick(lowerLeft, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(grid.isBigShowState());
    EXPECT_EQ(grid.selectLiveShowV(), lowerLeft);
    EXPECT_EQ(lowerLeft->geometry(), QRect(0, 27, 800, 600));
    EXPECT_EQ(grid.tileOfIndex(1)->size(), QSize(0, 0));
    QTest::mouseDClick(lowerLeft, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(grid.isBigShowState());
    EXPECT_EQ(lowerLeft->geometry(), QRect(0, 327, 400, 300));

    // The title, set from any thread, arrives on the main loop.
    grid.setTitleWithChanelNum(3, std::nullopt, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.nameLabel()->text(), "[本地回放] [通道 03]");
}

TEST(LocalGridView, TheOpenGLBuildShowsTheFirstPlayersTileAloneAndKeepsIt) {
    setClientVariant(kOpenGLBuild);
    const auto restore = qScopeGuard([] { setClientVariant(kNewerBuild); });
    LocalVideoPlayBackView grid(QRectF(0, 0, 801, 627), 0.5);
    grid.resize(801, 627);
    LocalPlayBackShowImageView *first = grid.tileOfIndex(0);
    EXPECT_TRUE(grid.isBigShowState());
    EXPECT_EQ(grid.selectLiveShowV(), first);
    EXPECT_EQ(first->geometry(), QRect(0, 27, 800, 600));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(grid.tileOfIndex(i)->size(), QSize(0, 0)) << i;
    int doubleClicks = 0;
    grid.leftMouseDoubleClickBlock = [&](LocalPlayBackShowImageView *) { ++doubleClicks; };
    QTest::mouseDClick(first, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_TRUE(grid.isBigShowState());
    EXPECT_EQ(first->geometry(), QRect(0, 27, 800, 600));
}

DevItemList devices(std::initializer_list<std::pair<const char *, const char *>> uidsAndNames) {
    DevItemList items;
    for (const auto &[uid, name] : uidsAndNames)
        items.append(DevItem::initWithdev_uid(uid, "", name, "", "", "", "0", 0, "", 0, "", 1));
    return items;
}

TEST(LocalSearchPanel, DevicesAreListedByNameOrUidAndTheSearchHandsOnTexts) {
    LocalSearchBottomView panel(QRectF(0, 0, 200, 182.29), {"全部录像", "手动录像", "下载录像"},
                                devices({{"ABCD-123456-EFGHI", ""}, {"WXYZ-654321-KLMNO", "door"},
                                         {"QRST-111111-ABCDE", "door"}}));
    EXPECT_EQ(panel.devNameArr(), QStringList({"ABCD-123456-EFGHI", "door", "door"}));
    EXPECT_EQ(panel.deviceUIDArr(), QStringList({"ABCD-123456-EFGHI", "WXYZ-654321-KLMNO", "QRST-111111-ABCDE"}));
    EXPECT_EQ(panel.deviceUID_PopUpBtn()->count(), 3);

    struct Call {
        QString day, start, end;
        int64_t kind, device;
    };
    std::vector<Call> calls;
    panel.setClickToSearchBlock([&](const QString &d, const QString &s, const QString &e, int64_t k, int64_t i) {
        calls.push_back({d, s, e, k, i});
    });
    panel.choseDate_Btn()->setCurrentDate(QDateTime(QDate(2024, 1, 1), QTime(15, 4, 5)));
    // Only the times of day count; a start after the end goes as it is.
    panel.startTime_DatePicker()->setDateTime(QDateTime(QDate(2023, 5, 5), QTime(13, 0, 0)));
    panel.endTime_DatePicker()->setTime(QTime(12, 30, 15));
    panel.videoType_PopUpBtn()->setCurrentIndex(2);
    panel.deviceUID_PopUpBtn()->setCurrentIndex(2);
    panel.search_Btn()->click();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].day, "20240101");
    EXPECT_EQ(calls[0].start, "130000");
    EXPECT_EQ(calls[0].end, "123015");
    EXPECT_EQ(calls[0].kind, 2);
    EXPECT_EQ(calls[0].device, 2);
    EXPECT_FALSE(panel.search_Btn()->isChecked());

    panel.becomeOrigialState();
    EXPECT_EQ(panel.videoType_PopUpBtn()->currentIndex(), 0);
    EXPECT_EQ(panel.deviceUID_PopUpBtn()->currentIndex(), 0);
    EXPECT_EQ(panel.startTime_DatePicker()->time(), QTime(0, 0, 0));
    EXPECT_EQ(panel.endTime_DatePicker()->time(), QTime(23, 59, 59));
    EXPECT_EQ(panel.choseDate_Btn()->currentDate().date(), QDate::currentDate());

    panel.setDevItemArr({});
    EXPECT_EQ(panel.deviceUID_PopUpBtn()->count(), 0);
    EXPECT_TRUE(panel.deviceUIDArr().isEmpty());
}

TEST(LocalSearchPanel, TheCalendarShowsAFirstClickAndClosesOnASecond) {
    LocalSearchBottomView panel(QRectF(0, 0, 200, 182.29), {"全部录像"}, {});
    const QDateTime start = panel.choseDate_Btn()->currentDate();
    panel.choseDate_Btn()->openCalenderBtn()->click();
    ASSERT_TRUE(panel.isShowCalendar());
    ASSERT_NE(panel.dateCalendarPicker(), nullptr);
    EXPECT_FALSE(panel.search_Btn()->isEnabled());
    EXPECT_FALSE(panel.choseDate_Btn()->openCalenderBtn()->isEnabled());

    const QDateTime day = start.addDays(-3);
    panel.choseTheDateOfCalendar(day);  // shows the day, stays open
    EXPECT_EQ(panel.choseDate_Btn()->currentDate(), day);
    EXPECT_TRUE(panel.isShowCalendar());
    panel.choseTheDateOfCalendar(day);  // confirms and closes
    EXPECT_FALSE(panel.isShowCalendar());
    EXPECT_EQ(panel.lastDate(), day);
    EXPECT_TRUE(panel.search_Btn()->isEnabled());

    // A click on the confirmed day changes nothing, not even the field.
    panel.showDateChoseView();
    panel.choseDate_Btn()->setCurrentDate(start);
    panel.choseTheDateOfCalendar(day);
    EXPECT_EQ(panel.choseDate_Btn()->currentDate(), start);
    EXPECT_TRUE(panel.isShowCalendar());

    // "Today" closes the calendar and leaves lastDate alone.
    panel.choseTheDateOfCalendar(start.addDays(-1));
    panel.clickToReturnToday();
    EXPECT_FALSE(panel.isShowCalendar());
    EXPECT_EQ(panel.choseDate_Btn()->currentDate().date(), QDate::currentDate());
    EXPECT_EQ(panel.lastDate(), day);

    // A click on the panel's background closes an open calendar.
    panel.showDateChoseView();
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(190, 5));
    EXPECT_FALSE(panel.isShowCalendar());
}

// The calendar as a user meets it in the page's corner: the whole month in
// Chinese above the search button, inside the window, and a day two years
// back reached with the mouse alone.
TEST(LocalSearchPanel, TheCalendarShowsTheWholeMonthAndGoesBackYearsByMouse) {
    QWidget window;
    window.resize(1200, 800);
    auto *panel = new LocalSearchBottomView(QRectF(0, 0, 200, 182.29), {"全部录像"}, {}, &window);
    window.show();
    QTest::mouseClick(panel->choseDate_Btn()->openCalenderBtn(), Qt::LeftButton);
    ASSERT_TRUE(panel->isShowCalendar());
    QWidget *total = panel->dateCalendar_Total_V();
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(window.rect().contains(total->geometry()));
    const QRect search(panel->mapTo(&window, panel->search_Btn()->geometry().topLeft()),
                       panel->search_Btn()->size());
    EXPECT_FALSE(total->geometry().intersects(search)) << "the calendar covers the search button";
    QPushButton *today = panel->dateCalendar_Today_Btn();
    EXPECT_GE(today->width(), today->fontMetrics().horizontalAdvance(today->text()));
    ASSERT_NO_FATAL_FAILURE(calendarprobe::expectWholeChineseMonth(panel->dateCalendarPicker()));
    // it lies on the window, yet goes and comes with its panel (a page change)
    EXPECT_TRUE(total->isVisible());
    panel->hide();
    EXPECT_FALSE(total->isVisible());
    panel->show();
    EXPECT_TRUE(total->isVisible());

    ASSERT_NO_FATAL_FAILURE(calendarprobe::stepBack(panel->dateCalendarPicker(), 24));
    ASSERT_NO_FATAL_FAILURE(calendarprobe::clickDay(panel->dateCalendarPicker(), 15));
    const QDate twoYearsBack = QDate::currentDate().addYears(-2);
    const QDate picked(twoYearsBack.year(), twoYearsBack.month(), 15);
    EXPECT_EQ(panel->choseDate_Btn()->currentDate().date(), picked);
    EXPECT_EQ(panel->choseDate_Btn()->datePicker()->date(), picked);
    EXPECT_TRUE(panel->isShowCalendar());
    // the second click on the day confirms it and closes the calendar
    ASSERT_NO_FATAL_FAILURE(calendarprobe::clickDay(panel->dateCalendarPicker(), 15));
    EXPECT_FALSE(panel->isShowCalendar());
    EXPECT_EQ(panel->lastDate().date(), picked);
}

}  // namespace
