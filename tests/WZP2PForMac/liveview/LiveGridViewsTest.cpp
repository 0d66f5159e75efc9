// The grid, its windows, the control bar and the layout chooser as widgets:
// creation, layouts and selection at the interface's sizes, clicks by click
// count, the window's texts and icons, the bar's reports.
#include "WZP2PForMac/liveview/LiveControlBarView.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "tests/support/QtWait.h"
#include "tests/WZP2PForMac/shell/SliderProbe.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds the expected frame in the same x, y, width, height order that frame() is compared in.
QRectF r(double x, double y, double w, double h) { return QRectF(x, y, w, h); }

// Three passes of the event loop let updates that the views post during layout or label changes
// land before a check reads geometry or text.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A grid of the style at 800 x 600, laid out in `layout`.
std::unique_ptr<LiveTotalView> grid(int style, int layout) {
    // The size passed is empty; the real size comes from the resize below.
    auto g = std::make_unique<LiveTotalView>(style, true, QSizeF());
    g->resize(800, 600);
    g->move(4000, 0);  // beside the screen
    g->show();
    // The layout is applied after the resize, so its frames are computed for 800 x 600.
    g->creatTotalLiveShowViewWithPicNumType(layout);
    settle();
    return g;
}

TEST(LiveGrid, WindowsAreMadeOnceForTheStyleAndSortedByNumber) {
    // Each pair is a style and the number of windows its constructor makes. Window 0 starts as the
    // selection in every style.
    for (auto [style, count] : {std::pair{4, 9}, {5, 16}, {7, 36}, {2, 9}, {9, 9}, {1, 4}}) {
        LiveTotalView g(style, true);
        ASSERT_EQ(g.allLiveShowV_Arr().size(), count) << style;
        for (int i = 0; i < count; ++i) EXPECT_EQ(g.allLiveShowV_Arr()[i]->postionIndexNum(), i);
        EXPECT_EQ(g.selectLiveShowV()->postionIndexNum(), 0);
        EXPECT_TRUE(g.selectLiveShowV()->isSelected());
    }
}

TEST(LiveGrid, LayoutsPlaceWindowsByNumber) {
    auto g = grid(4, 4);
    // Layout 4 is three rows of three 266 x 200 cells, filled in number order. Windows 0-2 sit at
    // frame y 400 and windows 6-8 at y 0; window 5 is the last cell of the middle row, at x 533.
    EXPECT_EQ(g->windowWithNumber(0)->frame(), r(0, 400, 266, 200));
    EXPECT_EQ(g->windowWithNumber(5)->frame(), r(533, 200, 266, 200));
    EXPECT_EQ(g->windowWithNumber(8)->frame(), r(533, 0, 266, 200));
    // The host is the window less its status bar; in Qt the bar is on top.
    EXPECT_EQ(g->windowWithNumber(0)->liveShowImgV()->geometry(), QRect(0, 20, 266, 180));
    // In Qt's geometry window 0 is at y 0, while its frame above has y 400, so frame() counts y
    // from the bottom of the 600-high grid.
    EXPECT_EQ(g->windowWithNumber(0)->geometry(), QRect(0, 0, 266, 200));

    g->creatTotalLiveShowViewWithPicNumType(2);
    settle();
    // Layout 2 gives window 0 a 2 x 2 block, 532 x 400, at the top-left. Window 5 is still a
    // single cell, and window 6 gets no area.
    EXPECT_EQ(g->windowWithNumber(0)->frame(), r(0, 200, 532, 400));
    EXPECT_EQ(g->windowWithNumber(5)->frame(), r(533, 0, 266, 200));
    EXPECT_TRUE(g->windowWithNumber(6)->frame().isEmpty());

    // A layout larger than the grid: the existing windows at their places.
    g->creatTotalLiveShowViewWithPicNumType(5);
    settle();
    // Layout 5 cuts 800 x 600 into four rows of four 200 x 150 cells. Window 8 opens the third row
    // from the top, at frame y 150.
    EXPECT_EQ(g->windowWithNumber(8)->frame(), r(0, 150, 200, 150));
    // A number outside 0-7 is stored and lays nothing out.
    g->creatTotalLiveShowViewWithPicNumType(11);
    settle();
    EXPECT_EQ(g->pictureNumMod(), 11);
    // The count stays at the style's nine windows even though layout 11 lays out nothing.
    EXPECT_EQ(g->getNowTotalNumberOfPictures(), 9);
    EXPECT_EQ(g->windowWithNumber(8)->frame(), r(0, 150, 200, 150));
    // A resize re-applies the last layout to the new size.
    g->resize(400, 300);
    settle();
    // These frames are layout 5's, recomputed for 400 x 300.
    EXPECT_EQ(g->windowWithNumber(0)->frame(), r(0, 222, 100, 74));
}

TEST(LiveGrid, SelectionHandOverAndClicks) {
    auto g = grid(4, 4);
    std::vector<std::pair<LiveShowSingleView *, int>> reports;
    g->setLiveShowToClickOrRightMouseClickBlock(
        [&](LiveShowSingleView *w, int kind, const QPointF &) { reports.emplace_back(w, kind); });
    LiveShowSingleView *five = g->windowWithNumber(5);
    // The point is in frame coordinates. (600, 300) falls in window 5's cell, x 533-799 and y
    // 200-399. A left click reports kind 0.
    g->mouseUp(QPointF(600, 300), 1);
    EXPECT_EQ(g->selectLiveShowV(), five);
    EXPECT_TRUE(five->isSelected());
    EXPECT_FALSE(g->windowWithNumber(0)->isSelected());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(five, 0));

    // The seam hits nothing: every mark goes, the selection stays, nil reported.
    g->mouseUp(QPointF(533, 300), 1);
    EXPECT_EQ(g->selectLiveShowV(), five);
    for (auto *w : g->allLiveShowV_Arr()) EXPECT_FALSE(w->isSelected());
    EXPECT_EQ(reports.back().first, nullptr);

    // Count 2 is the window's own double click; 3 counts as a single click.
    g->mouseUp(QPointF(100, 500), 2);
    // The count-2 release adds no report.
    EXPECT_EQ(reports.size(), 2u);
    // The count-3 release selects window 0, whose cell contains (100, 500).
    g->mouseUp(QPointF(100, 500), 3);
    EXPECT_EQ(g->selectLiveShowV(), g->windowWithNumber(0));
    // A right press reports kind 1 and also moves the selection, here to window 8 at the
    // bottom-right.
    g->rightMouseDown(QPointF(600, 100));
    EXPECT_EQ(reports.back(), std::make_pair(g->windowWithNumber(8), 1));
    EXPECT_EQ(g->selectLiveShowV(), g->windowWithNumber(8));

    // A layout without the selected window hands the selection to window 0.
    g->creatTotalLiveShowViewWithPicNumType(1);
    settle();
    EXPECT_EQ(g->selectLiveShowV(), g->windowWithNumber(0));
    EXPECT_TRUE(g->windowWithNumber(0)->isSelected());
    for (int n = 1; n < 9; ++n) EXPECT_FALSE(g->windowWithNumber(n)->isSelected());
    // One that stays inside keeps it.
    g->mouseUp(QPointF(600, 100), 1);
    g->creatTotalLiveShowViewWithPicNumType(4);
    settle();
    EXPECT_EQ(g->selectLiveShowV(), g->windowWithNumber(3));
}

TEST(LiveGrid, DoubleClicksAndSingleWindowMode) {
    auto g = grid(4, 4);
    LiveShowSingleView *clicked = nullptr;
    g->setLeftMouseDoubleClickBlock([&](LiveShowSingleView *w) { clicked = w; });
    // Only a count of 2 fires the double-click block; 3 leaves it untouched.
    g->mouseDownInWindow(QPointF(600, 300), 3);
    EXPECT_EQ(clicked, nullptr);
    g->mouseDownInWindow(QPointF(600, 300), 2);
    EXPECT_EQ(clicked, g->windowWithNumber(5));

    // Single-window mode sets layout 0 and gives the clicked window the whole 800 x 600. The other
    // windows get empty frames.
    g->doubleClickToMakeJustOneLiveShowViewForLiveSingleView(clicked);
    EXPECT_EQ(g->pictureNumMod(), 0);
    EXPECT_EQ(clicked->frame(), r(0, 0, 800, 600));
    EXPECT_EQ(g->selectLiveShowV(), clicked);
    EXPECT_TRUE(g->windowWithNumber(0)->frame().isEmpty());
    // Another window now gets the area, but a redraw gives it back to the first.
    g->doubleClickToMakeJustOneLiveShowViewForLiveSingleView(g->windowWithNumber(1));
    EXPECT_EQ(g->windowWithNumber(1)->frame(), r(0, 0, 800, 600));
    g->drawRect();
    EXPECT_EQ(clicked->frame(), r(0, 0, 800, 600));
    EXPECT_TRUE(g->windowWithNumber(1)->frame().isEmpty());
}

TEST(LiveWindow, TextsIconsAndTheCamera) {
    LiveShowSingleView w(1, 0, r(0, 0, 300, 200), 1, false, true);
    EXPECT_EQ(w.postionIndexNum(), 0);
    EXPECT_EQ(w.devUIDLabel()->text(), QStringLiteral("无视频"));
    w.setShowLabelWithStr(QStringLiteral("中间"), QStringLiteral("名字"));
    settle();
    EXPECT_EQ(w.midShowLabel()->text(), QStringLiteral("中间"));
    EXPECT_EQ(w.devUIDLabel()->text(), QStringLiteral("名字"));
    // Empty strings clear the middle label but leave the name label as it was.
    w.setShowLabelWithStr(QString(), QString());
    settle();
    EXPECT_TRUE(w.midShowLabel()->text().isEmpty());
    EXPECT_EQ(w.devUIDLabel()->text(), QStringLiteral("名字"));

    // The credentials only build the camera object; nothing connects here.
    auto cam = MyDefCamera::initWithUid(QStringLiteral("WZSIM-000001-AAAAA"), QStringLiteral("admin"), QStringLiteral("x"));
    cam->isTalking = true;
    w.setCamera(cam);  // not live: nothing changes
    settle();
    EXPECT_FALSE(w.isNeedLiveShow);
    EXPECT_EQ(w.micPhoneImgV()->imageName(), QStringLiteral("talk_nor"));
    cam->isLiveShow = true;
    cam->isNowLiveShow = true;
    cam->isNeedToKeepCameraToRecordVideo = true;
    // Once the camera is marked live, setCamera sets isNeedLiveShow and lights the talk icon
    // because isTalking is set. It also turns the keep-recording request into isRecording,
    // clearing the request.
    w.setCamera(cam);
    settle();
    EXPECT_TRUE(w.isNeedLiveShow);
    EXPECT_EQ(w.micPhoneImgV()->imageName(), QStringLiteral("talk_Sel"));
    EXPECT_EQ(w.recordImgV()->imageName(), QStringLiteral("videoRec_sel"));
    EXPECT_TRUE(cam->isRecording);
    EXPECT_FALSE(cam->isNeedToKeepCameraToRecordVideo);
    w.setCamera(nullptr);  // never sets icons back
    settle();
    EXPECT_EQ(w.recordImgV()->imageName(), QStringLiteral("videoRec_sel"));
    // This call, not setCamera(nullptr), puts the talk icon back to its normal image.
    w.checkStatusOfItemTalkAndMonitor();
    EXPECT_EQ(w.micPhoneImgV()->imageName(), QStringLiteral("talk_nor"));

    // The status bar off: the host covers the whole window.
    w.showOrHideStatusBarWithShowStatusBar(false);
    EXPECT_TRUE(w.topBarV()->isHidden());
    // The image host now takes the full 300 x 200, with no 20-pixel bar above it.
    EXPECT_EQ(w.liveShowImgV()->geometry(), QRect(0, 0, 300, 200));
}

TEST(LiveControlBar, PressesFlipAndReport) {
    LiveControlBarView bar(QSizeF(500, 25));
    std::vector<std::pair<int, bool>> presses;
    bar.clickButtonBlock = [&](int i, bool on) { presses.emplace_back(i, on); };
    // clickButtonBlock receives the button's number and its new state: talk is 1, photo 4 and the
    // layout chooser 5. Each press flips the state, as the two photo presses show.
    bar.clickWithButton(bar.micPhoneBtn());
    EXPECT_EQ(bar.micPhoneImgV()->imageName(), QStringLiteral("talkback_sel"));
    EXPECT_EQ(presses.back(), std::make_pair(1, true));
    bar.clickWithButton(bar.photoBtn());
    bar.clickWithButton(bar.photoBtn());
    EXPECT_EQ(presses[1], std::make_pair(4, true));
    EXPECT_EQ(presses[2], std::make_pair(4, false));
    bar.clickWithButton(bar.chooseVideoNumBtn());
    EXPECT_EQ(bar.chooseVideoNumImgV()->imageName(), QStringLiteral("showMode_sel"));
    EXPECT_EQ(presses.back(), std::make_pair(5, true));
    // Geometry from the height of 25.
    EXPECT_EQ(bar.frameOf(LiveControlBarView::kTalk), r(15, 2.5, 35, 20));
    EXPECT_EQ(bar.frameOf(LiveControlBarView::kChooser), r(500 - 5 - 35, 2.5, 35, 20));
    // The slider is half the bar's height, 12.5, centred at (25 - 12.5) / 2 = 6.25, and 75 wide.
    EXPECT_EQ(bar.sliderFrame(), r(72.5, 6.25, 75, 12.5));
}

TEST(LiveControlBar, TheSliderReportsOnceAfterRestingOneSecond) {
    LiveControlBarView bar(QSizeF(500, 25));
    std::vector<float> values;
    bar.sendSliderValueBlock = [&](float v) { values.push_back(v); };
    // Each setValue restarts the wait. Only the last value, 500, is reported, and it arrives as
    // 0.5.
    for (int v : {100, 300, 500}) {
        bar.voiceSlider()->setValue(v);
        // Moved again within the second: nothing is reported meanwhile.
        EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(200), [&] { return !values.empty(); })) << v;
        // The talk button stays disabled while a slider value waits to be reported.
        EXPECT_FALSE(bar.micPhoneBtn()->isEnabled());
    }
    // Allows up to 10 s for the single delayed report.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !values.empty(); }, 10000));
    // Once: no second report follows within 1.5 s.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(1500), [&] { return values.size() > 1; }));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    // The report enables the talk button again.
    EXPECT_TRUE(bar.micPhoneBtn()->isEnabled());
}

TEST(LiveControlBar, AClickOnTheVolumePutsTheHandleThereAndItIsReportedAtRest) {
    LiveControlBarView bar(QSizeF(500, 25));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    std::vector<float> values;
    bar.sendSliderValueBlock = [&](float v) { values.push_back(v); };
    // Clicks at 70 % along the track. The bounds below leave room for the style's margins around
    // the handle.
    sliderprobe::clickPutsHandleThere(bar.voiceSlider(), 0.7);
    EXPECT_GT(bar.sliderValue(), 0.5f);
    EXPECT_LT(bar.sliderValue(), 0.9f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !values.empty(); }, 10000));
    ASSERT_EQ(values.size(), 1u);
    // The reported value is the slider's current value.
    EXPECT_FLOAT_EQ(values[0], bar.sliderValue());
}

TEST(LiveChooser, ButtonsFourToARow) {
    const QSizeF panel(150, 70);
    ChoseWindowNumModeView five(panel, 5);
    // With five layouts, buttons 0-3 fill the first row and button 4 starts a second row.
    ASSERT_EQ(five.layoutButtons().size(), 5);
    const QRectF b0 = ChoseWindowNumModeView::buttonFrame(0, panel), b4 = ChoseWindowNumModeView::buttonFrame(4, panel);
    EXPECT_NEAR(b0.width(), 20.79, 0.01);
    EXPECT_NEAR(b0.y(), 40.67, 0.05);
    // Button 4 has the smaller y because y counts from the bottom: 11.35 against 40.67 for the
    // first row.
    EXPECT_NEAR(b4.y(), 11.35, 0.05);
    EXPECT_DOUBLE_EQ(b4.x(), b0.x());
    int chosen = -1;
    five.choseWinNumModeBlock = [&](int l) { chosen = l; };
    // A button's place in the list is the layout it reports, so the fourth button reports 3.
    five.clickChoseWindowNumMode(five.layoutButtons()[3]);
    EXPECT_EQ(chosen, 3);
    ChoseWindowNumModeView four(panel, 4);
    EXPECT_EQ(four.layoutButtons().size(), 4);
}

}  // namespace
