// The remote playback page's views, offscreen: the control bar's layout,
// its presses and the one-second rest of its sliders (the timer fired by
// hand), the tile's even video sizes, and the search panel's devices,
// defaults, calendar pop-over and search hook; the download window's frames
// and its progress bar that clicks do not move.
#include "WZP2PForMac/onlineplayback/DownloadWindowController.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackShowImageView.h"
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"
#include "WZP2PForMac/onlineplayback/PictureButton.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "platform/foundation/RunLoopTimer.h"
#include "tests/WZP2PForMac/shell/CalendarProbe.h"
#include "tests/WZP2PForMac/shell/SliderProbe.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <vector>

using wz::online::pictureOf;

namespace {

// Compares each of x, y, width and height within 1e-6, so layouts built from fractions of a length
// can be checked against plain decimals. what names the frame in failure output.
void expectFrame(const QRectF &got, double x, double y, double w, double h, const char *what)
{
    EXPECT_NEAR(got.x(), x, 1e-6) << what;
    EXPECT_NEAR(got.y(), y, 1e-6) << what;
    EXPECT_NEAR(got.width(), w, 1e-6) << what;
    EXPECT_NEAR(got.height(), h, 1e-6) << what;
}

// A 500×25 bar under a parent widget. Its two callbacks append to vectors, so tests compare the
// exact sequence of presses (button index, state before) and slider rests (slider index, value).
class ControlBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.clickButtonBlock = [this](int64_t i, bool was) { presses.push_back({i, was}); };
        bar.sendSliderValueBlock = [this](int64_t i, float v) { rests.push_back({i, v}); };
    }
    // Clicks the button found by its tag. The index later reported for it follows the layout's
    // button order: play/pause 0, stop 1, snapshot 2, sound 5.
    void press(int tag) { bar.button(tag)->click(); }

    QWidget parent;
    // Declared after parent, so it is built after it and destroyed before it.
    OnlinePlayBackControlBarView bar{QRectF(0, 0, 500, 25), &parent};
    std::vector<std::pair<int64_t, bool>> presses;
    std::vector<std::pair<int64_t, float>> rests;
};

}  // namespace

TEST(ControlBarLayout, FramesInUnitsOfTheBarsHeight)
{
    // layoutFor works on a size alone. At height 25 the buttons are 35×20, centred at y (25−20)/2
    // = 2.5. Scale and full screen have zero size.
    const auto l = OnlinePlayBackControlBarView::layoutFor(QSizeF(500, 25));
    expectFrame(l.buttons[0], 10, 2.5, 35, 20, "play/pause");
    expectFrame(l.buttons[1], 50, 2.5, 35, 20, "stop");
    expectFrame(l.buttons[2], 140, 2.5, 35, 20, "snapshot");
    expectFrame(l.buttons[3], 180, 2.5, 0, 0, "scale");
    expectFrame(l.buttons[4], 185, 2.5, 0, 0, "full screen");
    // Sound is a 17.5 square at y 3.75, with the volume slider right after it, starting at 250 +
    // 17.5 = 267.5.
    expectFrame(l.buttons[5], 250, 3.75, 17.5, 17.5, "sound");
    expectFrame(l.voiceSlider, 267.5, 6.25, 75, 12.5, "volume");
    // The time label is 25·55/12 ≈ 114.58 wide and 25·7/12 ≈ 14.58 high. It sits 5 from the right
    // edge and is centred vertically.
    expectFrame(l.playTimeLabel, 500 - 5 - 25 * 55.0 / 12, (25 - 25 * 7.0 / 12) / 2, 25 * 55.0 / 12, 25 * 7.0 / 12,
                "time");
    // The progress slider takes what the others leave of a wide bar, none of a narrow one.
    const auto wide = OnlinePlayBackControlBarView::layoutFor(QSizeF(800, 25));
    // The slider starts 25·5/3 ≈ 41.67 after 342.5, the volume slider's right edge (267.5 + 75),
    // so at about 384.17. It ends 5 before the time label.
    EXPECT_NEAR(wide.progressSlider.x(), 342.5 + 25 * 5.0 / 3, 1e-6);
    EXPECT_NEAR(wide.progressSlider.right(), wide.playTimeLabel.x() - 5, 1e-6);
    // At 500 the time label starts at 500 − 5 − 114.58 ≈ 380.42, before 384.17, so no room is left
    // and the width is 0.
    EXPECT_EQ(l.progressSlider.width(), 0);
}

TEST_F(ControlBar, PressesReportTheStateBeforeAndTurnThePicture)
{
    // At first the bar shows the play picture and the closed-voice picture, and the sound button's
    // selected flag is already set.
    EXPECT_EQ(pictureOf(bar.pauseOrPlayImgV()), "playPlay");
    EXPECT_EQ(pictureOf(bar.ccloseAudioNumImgV()), "barV_Voice_close");
    EXPECT_TRUE(bar.closeAudioNumBtn()->isAccessibilitySelected());

    press(OnlinePlayBackControlBarView::kPauseOrPlay);
    EXPECT_EQ(pictureOf(bar.pauseOrPlayImgV()), "pausePlay");
    EXPECT_TRUE(bar.pauseOrPlayBtn()->isAccessibilitySelected());
    press(OnlinePlayBackControlBarView::kPauseOrPlay);
    EXPECT_EQ(pictureOf(bar.pauseOrPlayImgV()), "playPlay");

    press(OnlinePlayBackControlBarView::kSound);
    EXPECT_EQ(pictureOf(bar.ccloseAudioNumImgV()), "barV_Voice_open");
    press(OnlinePlayBackControlBarView::kSnapshot);
    // Snapshot does not stay checked after its press.
    EXPECT_FALSE(bar.button(OnlinePlayBackControlBarView::kSnapshot)->isChecked());  // shows "takePhoto" again
    press(OnlinePlayBackControlBarView::kStop);
    // Pause is reported first from unselected and then from selected. Sound reports true because
    // it started selected. Snapshot and stop report false.
    const std::vector<std::pair<int64_t, bool>> want = {{0, false}, {0, true}, {5, true}, {2, false}, {1, false}};
    EXPECT_EQ(presses, want);

    // A block that sets the state itself ends with its inverse.
    bar.clickButtonBlock = [this](int64_t, bool) { bar.pauseOrPlayBtn()->setAccessibilitySelected(true); };
    press(OnlinePlayBackControlBarView::kPauseOrPlay);
    EXPECT_FALSE(bar.pauseOrPlayBtn()->isAccessibilitySelected());
    EXPECT_EQ(pictureOf(bar.pauseOrPlayImgV()), "pausePlay");
}

TEST_F(ControlBar, ButtonsWaitWhileTheProgressSliderIsHeldAndPlayWhileLocked)
{
    bar.progressSlider()->setRange(0, 100);
    // Calling the base QSlider::setValue counts as user movement and marks the slider as held.
    bar.progressSlider()->QSlider::setValue(3000);  // as a drag does
    EXPECT_TRUE(bar.isProgressSliderMoving);
    // While the progress slider is held, a press on any tag from 100 to 105 is ignored: no
    // callback runs and no picture turns.
    for (int tag = 100; tag <= 105; ++tag)
        press(tag);
    EXPECT_TRUE(presses.empty());
    EXPECT_EQ(pictureOf(bar.pauseOrPlayImgV()), "playPlay");
    // Firing the timer by hand ends the hold, so the presses below are judged normally.
    bar.judgeTouchEnd_Timer()->fire();

    // canNotClickPauseOrPlayBtn blocks only play/pause, and its flag stays unselected. Stop still
    // reports.
    bar.canNotClickPauseOrPlayBtn = true;
    press(OnlinePlayBackControlBarView::kPauseOrPlay);
    EXPECT_TRUE(presses.empty());
    EXPECT_FALSE(bar.pauseOrPlayBtn()->isAccessibilitySelected());
    press(OnlinePlayBackControlBarView::kStop);
    EXPECT_EQ(presses.size(), 1u);
}

TEST_F(ControlBar, OnlyTheSliderThatRestedIsReportedOnce)
{
    bar.progressSlider()->setRange(0, 100);
    bar.voiceSlider()->QSlider::setValue(5000);  // volume 0.5
    EXPECT_TRUE(bar.isVoiceSliderMoving);
    // The first movement arms judgeTouchEnd_Timer with a one-second interval.
    auto first = bar.judgeTouchEnd_Timer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->interval(), std::chrono::milliseconds(1000));
    // Another slider moving within that second replaces the timer, and the old one is no longer
    // valid.
    bar.progressSlider()->QSlider::setValue(4200);  // progress 42, within the second
    EXPECT_FALSE(first->isValid());  // the count started again
    // Each further step restarts the count, so only the last value matters when the timer fires.
    for (int step = 1; step <= 5; ++step)  // moved on and on
        bar.progressSlider()->QSlider::setValue(4200 + step);
    // One rest is reported, for the progress slider (index 1), at 42.05 from the raw 4205. The
    // earlier volume move is not reported. Both moving flags clear and the timer is gone.
    bar.judgeTouchEnd_Timer()->fire();
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(rests[0].first, 1);
    EXPECT_NEAR(rests[0].second, 42.05, 1e-3);
    EXPECT_FALSE(bar.isVoiceSliderMoving);
    EXPECT_FALSE(bar.isProgressSliderMoving);
    EXPECT_FALSE(bar.judgeTouchEnd_Timer());
    // A value the page writes is no movement.
    bar.progressSlider()->setValue(70);
    EXPECT_FALSE(bar.isProgressSliderMoving);
}

TEST_F(ControlBar, AClickOnASliderPutsItsHandleThereAndItsValueGoesAtRest)
{
    // The bar is shown at 1000 wide so that clicks land on real pixel positions along each slider.
    parent.resize(1000, 25);
    bar.resize(1000, 25);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // On 0–600, a click at 75% stands for about 450. The bands around each expected value leave
    // room for where the handle's centre falls.
    bar.progressSlider()->setRange(0, 600);
    const struct {
        wz::online::RealSlider *slider;
        double fraction;
        int64_t index;
        double low, high;  // the value the handle's place stands for
    } clicks[] = {{bar.progressSlider(), 0.75, 1, 420, 480}, {bar.voiceSlider(), 0.3, 0, 0.1, 0.45}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.index);
        rests.clear();
        // The probe clicks at that fraction of the slider's length, and the handle must jump there
        // instead of stepping by a page.
        sliderprobe::clickPutsHandleThere(c.slider, c.fraction);
        EXPECT_GE(c.slider->value(), c.low);
        EXPECT_LE(c.slider->value(), c.high);
        EXPECT_TRUE(c.index == 1 ? bar.isProgressSliderMoving : bar.isVoiceSliderMoving);
        ASSERT_TRUE(bar.judgeTouchEnd_Timer());
        bar.judgeTouchEnd_Timer()->fire();
        ASSERT_EQ(rests.size(), 1u);
        EXPECT_EQ(rests[0].first, c.index);
        // The rested value reported equals the slider's value as a float.
        EXPECT_FLOAT_EQ(rests[0].second, float(c.slider->value()));
    }
}

TEST(PictureTile, VideoSizesAreWholeAndEven)
{
    const struct {
        QSizeF tile, video;
    } cases[] = {{{641, 361}, {640, 360}}, {{640.5, 360.5}, {640, 360}}, {{640, 360}, {640, 360}},
                 {{1.9, 1}, {0, 0}},        {{3, 2.99}, {2, 2}}};
    for (const auto &c : cases)
        EXPECT_EQ(OnlinePlayBackShowImageView::evenVideoSize(c.tile), c.video) << c.tile.width() << "x" << c.tile.height();

    QWidget parent;
    parent.resize(700, 400);
    OnlinePlayBackShowImageView tile(QRectF(0, 0, 641, 361), &parent);
    parent.show();
    // The picture view starts hidden but already sized to the whole tile.
    EXPECT_TRUE(tile.showImgV()->isHidden());
    EXPECT_EQ(tile.showImgV()->size(), QSize(641, 361));
    tile.resize(500, 301);  // without a camera only the picture area follows
    EXPECT_EQ(tile.showImgV()->size(), QSize(500, 301));
}

namespace {

std::shared_ptr<DevItem> device(const QString &uid, const QString &name)
{
    // Only the uid and the name are set; every other field is empty or zero.
    return DevItem::initWithdev_uid(uid, QString(), name, QString(), QString(), QString(), QString(), 0, QString(), 0,
                                    QString(), 0);
}

// Records every call of the panel's search block, with its arguments, in order.
struct Searches {
    struct Call {
        QString day, start, end;
        int64_t type, device;
    };
    std::vector<Call> calls;
    OnlineSearchBottomView::SearchBlock block()
    {
        // The block captures this, so a Searches must outlive any panel it is given to.
        return [this](const QString &d, const QString &s, const QString &e, int64_t t, int64_t v) {
            calls.push_back({d, s, e, t, v});
        };
    }
};

}  // namespace

TEST(SearchPanel, DevicesDefaultsAndTheSearchHook)
{
    QWidget parent;
    parent.resize(200, 700);
    OnlineSearchBottomView panel(QRectF(0, 0, 200, 182.29166),
                                 {device("WZPA-000001-AAAAA", "Gate"), device("WZPA-000002-BBBBB", "")}, &parent);
    EXPECT_EQ(panel.deviceUIDArr(), QStringList({"WZPA-000001-AAAAA", "WZPA-000002-BBBBB"}));
    // A device with an empty name is listed by its uid.
    EXPECT_EQ(panel.devNameArr(), QStringList({"Gate", "WZPA-000002-BBBBB"}));
    EXPECT_EQ(panel.videoType_PopUpBtn()->count(), 2);
    // Defaults: the whole day, 00:00:00 to 23:59:59, on today's date.
    EXPECT_EQ(panel.startTime_DatePicker()->time(), QTime(0, 0, 0));
    EXPECT_EQ(panel.endTime_DatePicker()->time(), QTime(23, 59, 59));
    EXPECT_EQ(panel.choseDate_Btn()->datePicker()->date(), QDate::currentDate());
    // Each field is wide enough for its whole text (the year too).
    for (QAbstractSpinBox *field : {static_cast<QAbstractSpinBox *>(panel.choseDate_Btn()->datePicker()),
                                    static_cast<QAbstractSpinBox *>(panel.startTime_DatePicker()),
                                    static_cast<QAbstractSpinBox *>(panel.endTime_DatePicker())})
        EXPECT_LE(field->minimumSizeHint().width(), field->width()) << field->text().toStdString();

    Searches s;
    panel.ClickToSearchBlock = s.block();
    panel.videoType_PopUpBtn()->setCurrentIndex(1);
    panel.deviceUID_PopUpBtn()->setCurrentIndex(1);
    // Only the date part is passed on; the 09:00 set here does not reach the search.
    panel.choseDate_Btn()->setCurrentDate(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    panel.startTime_DatePicker()->setTime(QTime(10, 0, 0));
    panel.endTime_DatePicker()->setTime(QTime(9, 59, 59));  // passed on unchecked
    panel.search_Btn()->click();
    ASSERT_EQ(s.calls.size(), 1u);
    // The block gets the day as yyyy-MM-dd and times as HH:mm:ss, along with the pop-ups' current
    // indices for kind and device.
    EXPECT_EQ(s.calls[0].day, "2024-05-20");
    EXPECT_EQ(s.calls[0].start, "10:00:00");
    EXPECT_EQ(s.calls[0].end, "09:59:59");
    EXPECT_EQ(s.calls[0].type, 1);
    EXPECT_EQ(s.calls[0].device, 1);
    EXPECT_FALSE(panel.search_Btn()->isChecked());

    // With no devices, the device index is reported as -1.
    OnlineSearchBottomView empty(QRectF(0, 0, 200, 182.29166), {}, &parent);
    empty.ClickToSearchBlock = s.block();
    empty.search_Btn()->click();
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[1].device, -1);
}

TEST(SearchPanel, LayoutInFractionsOfItsWidth)
{
    // y runs upward from the panel's foot: the kind pop-up is at the top at 370, and the search
    // button at the bottom at 10. Rows further down can reach negative y.
    const auto l = OnlineSearchBottomView::layoutFor(QSizeF(960, 400));
    expectFrame(l.videoType, 0, 370, 960, 30, "kind");
    expectFrame(l.choseChanelLabel, 55, 270, 825, 85, "device caption");
    expectFrame(l.deviceUID, 30, 240, 900, 30, "device");
    expectFrame(l.choseDateLabel, 55, 155, 500, 85, "day caption");
    expectFrame(l.dayRow, 360, 155, 490, 20, "day");
    expectFrame(l.startTime, 360, 45, 490, 20, "start");
    expectFrame(l.endTime, 360, -65, 490, 20, "end");
    expectFrame(l.searchBtn, 0, 10, 960, 120, "search");

    // At the page's width a caption is 17.7 high, under the day row's 20:
    // the row starts at the device pop-up's foot, not inside it, and the
    // caption spans the row.
    const auto narrow = OnlineSearchBottomView::layoutFor(QSizeF(200, 182.29166));
    EXPECT_NEAR(narrow.dayRow.y() + narrow.dayRow.height(), narrow.deviceUID.y(), 1e-9);
    EXPECT_EQ(narrow.choseDateLabel.y(), narrow.dayRow.y());
    EXPECT_EQ(narrow.choseDateLabel.height(), narrow.dayRow.height());
    EXPECT_GE(narrow.endTime.y(), narrow.searchBtn.y() + narrow.searchBtn.height());
}

TEST(SearchPanel, CalendarPopOverStates)
{
    QWidget parent;
    parent.resize(200, 700);
    OnlineSearchBottomView panel(QRectF(0, 0, 200, 182.29166), {device("WZPA-000001-AAAAA", "Gate")}, &parent);
    // The field's moment and the confirmed one differ (after creation they
    // are taken a moment apart; the same millisecond is made to differ here).
    panel.choseDate_Btn()->setCurrentDate(panel.lastDate().addMSecs(1));
    const QDateTime created = panel.choseDate_Btn()->currentDate();

    panel.choseDate_Btn()->openCalenderBtn()->click();
    ASSERT_TRUE(panel.isShowCalendar());
    ASSERT_TRUE(panel.dateCalendarPicker());
    // While the pop-over is open, search and kind are disabled.
    EXPECT_FALSE(panel.search_Btn()->isEnabled());
    EXPECT_FALSE(panel.videoType_PopUpBtn()->isEnabled());
    // The day the field shows closes the pop-over at once.
    panel.choseTheDateOfCalendar(created);
    EXPECT_FALSE(panel.isShowCalendar());
    EXPECT_TRUE(panel.search_Btn()->isEnabled());
    EXPECT_EQ(panel.lastDate(), created);

    // Another day: shown in the field, the pop-over stays; a second click confirms.
    panel.showDateChoseView();
    const QDateTime other(QDate(2024, 5, 20), created.time());
    // A different day is first only shown in the field; choosing it again confirms it and closes.
    panel.choseTheDateOfCalendar(other);
    EXPECT_TRUE(panel.isShowCalendar());
    EXPECT_EQ(panel.choseDate_Btn()->currentDate(), other);
    panel.choseTheDateOfCalendar(other);
    EXPECT_FALSE(panel.isShowCalendar());
    EXPECT_EQ(panel.lastDate(), other);
    // The confirmed day does nothing at all, even with another day in the field.
    panel.choseDate_Btn()->setCurrentDate(created);
    panel.showDateChoseView();
    panel.choseTheDateOfCalendar(other);
    EXPECT_TRUE(panel.isShowCalendar());
    EXPECT_EQ(panel.choseDate_Btn()->currentDate(), created);

    // "今天:" closes with the present day and keeps the confirmed one.
    panel.clickToReturnToday();
    EXPECT_FALSE(panel.isShowCalendar());
    EXPECT_EQ(panel.choseDate_Btn()->currentDate().date(), QDate::currentDate());
    EXPECT_EQ(panel.lastDate(), other);
}

// The pop-over as the page shows it: the whole month in Chinese, above the
// search button and inside the window; a day two years back by mouse.
TEST(SearchPanel, CalendarShowsTheWholeMonthAboveTheSearchButton)
{
    QWidget window;
    window.resize(1200, 800);
    // The panel is created with new under the window and deleted by hand below, so the pop-over's
    // teardown can be observed.
    auto *panel = new OnlineSearchBottomView(QRectF(0, 0, 200, 182.29166), {device("WZPA-000001-AAAAA", "Gate")},
                                             &window);
    window.show();
    QTest::mouseClick(panel->choseDate_Btn()->openCalenderBtn(), Qt::LeftButton);
    ASSERT_TRUE(panel->isShowCalendar());
    const QRect total = panel->dateCalendar_Total_V()->geometry();
    // The pop-over's geometry is in window coordinates, so the search button is mapped into them
    // before the two are compared.
    EXPECT_TRUE(window.rect().contains(total));
    const QRect search(panel->mapTo(&window, panel->search_Btn()->geometry().topLeft()), panel->search_Btn()->size());
    EXPECT_FALSE(total.intersects(search));
    ASSERT_NO_FATAL_FAILURE(calendarprobe::expectWholeChineseMonth(panel->dateCalendarPicker()));
    // Steps back 24 months, two years, before picking the 15th.
    ASSERT_NO_FATAL_FAILURE(calendarprobe::stepBack(panel->dateCalendarPicker(), 24));
    ASSERT_NO_FATAL_FAILURE(calendarprobe::clickDay(panel->dateCalendarPicker(), 15));
    const QDate back = QDate::currentDate().addYears(-2);
    EXPECT_EQ(panel->choseDate_Btn()->currentDate().date(), QDate(back.year(), back.month(), 15));
    // the panel takes its calendar with it
    QPointer<QWidget> pop = panel->dateCalendar_Total_V();
    delete panel;
    // Deferred deletes are flushed, so a deleteLater of the pop-over takes effect before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pop.isNull());
}

TEST(DownloadWindow, ReturnAndEnterPressStartUntilThePageDisablesIt)
{
    DownloadWindowController w;
    int starts = 0, cancels = 0;
    QObject::connect(w.downloadStartBtn(), &QPushButton::clicked, [&] { ++starts; });
    QObject::connect(w.downloadCancelBtn(), &QPushButton::clicked, [&] { ++cancels; });
    w.show();
    // Both Return and Enter press start.
    QTest::keyClick(&w, Qt::Key_Return);
    QTest::keyClick(&w, Qt::Key_Enter);
    EXPECT_EQ(starts, 2);
    // Started: the page disables start, and the keys press nothing else.
    w.downloadStartBtn()->setEnabled(false);
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(w.isVisible());
}

TEST(DownloadWindow, FramesInUnitsOfItsWidth)
{
    // At 370 points the unit is one point.
    const DownloadWindowLayout l = downloadWindowLayout(370);
    expectFrame(l.cancelBtn, 283, 15, 62, 18, "cancel");
    expectFrame(l.pauseBtn, 217.5, 15, 62, 18, "pause");
    expectFrame(l.startBtn, 217.5, 15, 62, 18, "start over pause");
    expectFrame(l.stateLabel, 0, 15, 160, 19, "state");
    expectFrame(l.progressSlider, 58, 44, 265, 15, "progress");
    expectFrame(l.formatCaption, 58, 69, 60, 19, "format caption");
    expectFrame(l.formatPopUp, 118, 69, 70, 19, "format");
    expectFrame(l.pathCaption, 58, 98, 60, 19, "path caption");
    expectFrame(l.pathField, 118, 98, 205, 20, "path");
    expectFrame(l.nameCaption, 58, 127, 60, 19, "name caption");
    expectFrame(l.nameField, 118, 127, 205, 20, "name");
    // The name row's top stays clear of the title strip.
    EXPECT_LE(l.nameField.y() + l.nameField.height() + TitledDialog::kTitleBarHeight,
              DownloadWindowController::windowSize().height());
    // Twice the width, twice every length.
    expectFrame(downloadWindowLayout(740).progressSlider, 116, 88, 530, 30, "progress at 740");
}

TEST(DownloadWindow, TheProgressCannotBeDraggedAndStartLiesOverPause)
{
    DownloadWindowController w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "下载文件");
    EXPECT_EQ(w.videoTypeArr(), QStringList({"h265", "h264", "mp4", "avi"}));
    EXPECT_TRUE(w.isDownloading_Label()->text().isEmpty());
    // Start and pause share one frame, and start is the child on top there.
    EXPECT_EQ(w.downloadStartBtn()->geometry(), w.downloadPauseBtn()->geometry());
    EXPECT_EQ(w.childAt(w.downloadStartBtn()->geometry().center()), w.downloadStartBtn());

    w.downloadProgressSlider()->setValue(0.25);
    const QPoint middle = w.downloadProgressSlider()->geometry().center();
    // A cover widget lies over the slider, so clicks land on the cover. The value stays at 0.25,
    // both in the middle and near the right end.
    EXPECT_EQ(w.childAt(middle), w.progressCover());
    QTest::mouseClick(&w, Qt::LeftButton, {}, middle);
    QTest::mouseClick(&w, Qt::LeftButton, {}, w.downloadProgressSlider()->geometry().topRight() + QPoint(-2, 4));
    EXPECT_DOUBLE_EQ(w.downloadProgressSlider()->value(), 0.25);

    bool closed = false;
    QObject::connect(&w, &TitledDialog::dialogWillClose, [&] { closed = true; });
    // Cancel emits dialogWillClose.
    w.downloadCancelBtn()->click();
    EXPECT_TRUE(closed);
}
