// The shell's widgets on a display: notices and the film over a window,
// hover labels, the group box and date field, and the message windows
// presented the way pages present them.
#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/JumpSlider.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRHideBarScroller.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/TextMeasure.h"
#include "WZP2PForMac/shell/SimplePages.h"
#include "WZP2PForMac/shell/images/ShellArt.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/WZP2PForMac/shell/SliderProbe.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Pumps events until the condition holds or a generous cap runs out.
bool waitUntil(const std::function<bool()> &done, int capMs = 10000) {
    // Polls the condition first, so one already true returns at once without pumping; otherwise it
    // runs the event loop in 10 ms slices and returns false once more than capMs has passed,
    // leaving the caller's ASSERT to report the timeout.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > capMs) return false;
        QTest::qWait(10);
    }
    return true;
}

// Lets `ms` of event-loop time pass (for checks that something did not happen).
void letTimePass(int ms) {
    // The flag is only set by the timer, so this waits for real event-loop time; `ms` must stay
    // under waitUntil's 10 s cap or the wait gives up before the timer fires.
    bool fired = false;
    QTimer::singleShot(ms, [&] { fired = true; });
    waitUntil([&] { return fired; });
}

// A main-window stand-in with one button in its content.
class ShellWindow : public ::testing::Test {
protected:
    // A black background matters: the screenshot test expects the film over it to read as grey 77.
    // The 1200 x 800 size is what the notice-box and far-corner pixel positions in the tests are
    // worked out from.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        QPalette p = window->palette();
        p.setColor(QPalette::Window, Qt::black);
        window->setPalette(p);
        window->setGeometry(0, 0, 1200, 800);
        button = new QPushButton(QStringLiteral("go"), window.get());
        button->setGeometry(40, 40, 120, 40);
        // Every test judges whether a click got through by this counter, so it counts clicked
        // signals only, not presses.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window->show();
        // Tests click through the window's handle, which needs the window on screen; without the
        // exposure wait the first click could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // Runs before the window is destroyed because it takes the window; it clears any notice,
        // cover and film a test left behind. The timeout is put back to 15000 ms so the 100 ms one
        // set in the wait-notice test does not carry into later tests.
        AddProgressView::deleteProgressViewIsCanTouch(window.get(), false);
        AddProgressView::setBlockingWaitTimeout(std::chrono::milliseconds(15000));
        window.reset();
    }
    // A click routed the way the display routes it: to whatever lies on top.
    void clickButtonThroughWindow() {
        // Sending the click to the window handle rather than to the button lets Qt's hit-testing
        // pick the topmost child, so a cover, film or shield over the button takes the click
        // instead.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        // Flushes the events the click queued so the clicked counter is up to date when the caller
        // checks it.
        QApplication::processEvents();
    }
    // Frozen means minimum, maximum and current size are all equal, so the user cannot resize.
    bool frozen() const { return window->minimumSize() == window->size() && window->maximumSize() == window->size(); }
    bool normalLimits() const {
        // The limits a film's removal restores; comparing with the helpers' values, not the
        // fixture's own, checks that removal sets them and does not merely restore what was there.
        return window->minimumSize() == AddOrRemoveOneThinFilm::normalMinimumSize() &&
               window->maximumSize() == AddOrRemoveOneThinFilm::normalMaximumSize();
    }
    int visibleNoticeBoxes() const {
        int n = 0;
        // Counts only visible boxes named NoticeBox, so a replaced box that is hidden but not yet
        // deleted does not count as a second notice.
        for (auto *w : window->findChildren<QWidget *>(QStringLiteral("NoticeBox"))) n += w->isVisible();
        return n;
    }

    std::unique_ptr<QWidget> window;
    QPushButton *button = nullptr;
    int clicks = 0;
};

using Notices = ShellWindow;

TEST_F(Notices, BlockingTimedNoticeSwallowsClicksFreezesTheWindowAndGoesAway) {
    // A 0.2 s notice that may not be touched: it is expected to bring a cover button and a film
    // and to freeze the window until it expires.
    AddProgressView::addProgressViewWithTime(window.get(), 0.2, false, QStringLiteral("设置成功!"));
    ASSERT_NE(AddProgressView::noticeBox(), nullptr);
    EXPECT_NE(AddProgressView::coverButton(), nullptr);
    EXPECT_NE(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    EXPECT_EQ(static_cast<QLabel *>(AddProgressView::noticeText())->text(), QStringLiteral("设置成功!"));
    // The box is centred in the 1200 x 800 window: x = (1200 - 360) / 2 = 420, y = (800 - 100) / 2
    // = 350.
    EXPECT_EQ(AddProgressView::noticeBox()->geometry(), QRect(420, 350, 360, 100));
    EXPECT_TRUE(frozen());
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 0);

    // After expiry all three pieces, box, cover and film, must be gone and the window's normal
    // limits back, which the following click confirms.
    ASSERT_TRUE(waitUntil([] { return AddProgressView::noticeBox() == nullptr; }));
    EXPECT_EQ(AddProgressView::coverButton(), nullptr);
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    EXPECT_TRUE(normalLimits());
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Notices, TouchableNoticeLeavesTheWindowUsable) {
    // Limits other than the normal ones, so the checks below show that a touchable notice leaves
    // them alone rather than resetting them.
    window->setMinimumSize(300, 200);
    window->setMaximumSize(3000, 2000);
    AddProgressView::addProgressViewWithTime(window.get(), 60, true, QStringLiteral("开始录像"));
    EXPECT_EQ(AddProgressView::coverButton(), nullptr);
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    EXPECT_EQ(window->minimumSize(), QSize(300, 200));
    EXPECT_EQ(window->maximumSize(), QSize(3000, 2000));
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 1);
    // Removed here with the touchable flag; the fixture's teardown would only remove it with the
    // other one.
    AddProgressView::deleteProgressViewIsCanTouch(window.get(), true);
}

TEST_F(Notices, NewNoticeReplacesTheOldAtOnceAndKeepsItsFullTime) {
    // The first notice is blocking and due in 50 ms; the second, touchable one must replace it at
    // once and take down its cover and film.
    AddProgressView::addProgressViewWithTime(window.get(), 0.05, false, QStringLiteral("第一条"));
    AddProgressView::addProgressViewWithTime(window.get(), 60, true, QStringLiteral("第二条"));
    EXPECT_EQ(visibleNoticeBoxes(), 1);
    EXPECT_EQ(static_cast<QLabel *>(AddProgressView::noticeText())->text(), QStringLiteral("第二条"));
    // the blocking notice's cover and film went with it
    EXPECT_EQ(AddProgressView::coverButton(), nullptr);
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    // the first notice's removal, when due, leaves the second in place
    letTimePass(300);
    ASSERT_NE(AddProgressView::noticeBox(), nullptr);
    EXPECT_EQ(static_cast<QLabel *>(AddProgressView::noticeText())->text(), QStringLiteral("第二条"));
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Notices, WaitNoticeStaysUntilRemovedAndABlockingOneTimesOut) {
    // A wait notice has no time of its own; 100 ms later it must still be there, and only the
    // explicit removal takes it away.
    AddProgressView::addProgressViewIsCanTouch(window.get(), true, QStringLiteral("正在搜索..."));
    letTimePass(100);
    ASSERT_NE(AddProgressView::noticeBox(), nullptr);
    AddProgressView::deleteProgressViewIsCanTouch(window.get(), true);
    EXPECT_EQ(AddProgressView::noticeBox(), nullptr);

    // removed with the other flag, a blocking wait still takes its cover and film along
    AddProgressView::addProgressViewIsCanTouch(window.get(), false, QStringLiteral("正在删除..."));
    // The touchable flag does not match how this notice was added, yet cover and film are still
    // expected to go.
    AddProgressView::deleteProgressViewIsCanTouch(window.get(), true);
    EXPECT_EQ(AddProgressView::coverButton(), nullptr);
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);

    // Shortens the time a blocking wait may last so the time-out path runs within the test;
    // teardown puts back 15000 ms.
    AddProgressView::setBlockingWaitTimeout(std::chrono::milliseconds(100));
    AddProgressView::addProgressViewIsCanTouch(window.get(), false, QStringLiteral("正在连接..."));
    EXPECT_NE(AddProgressView::coverButton(), nullptr);
    // The time-out shows up as the notice's text changing to waitTimeoutText; qobject_cast guards
    // against the text view not being a label.
    ASSERT_TRUE(waitUntil([] {
        auto *t = qobject_cast<QLabel *>(AddProgressView::noticeText());
        return t && t->text() == AddProgressView::waitTimeoutText();
    }));
    // the time-out notice lets the window be used again
    EXPECT_EQ(AddProgressView::coverButton(), nullptr);
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Notices, AZeroNegativeOrMissingTimeRemovesTheNoticeAtOnce) {
    // NaN stands for a missing time; SCOPED_TRACE names which of the three values failed.
    for (double t : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(t);
        AddProgressView::addProgressViewWithTime(window.get(), t, false, QStringLiteral("操作失败"));
        // Each notice must be gone before the next is added, so every value is checked on its own.
        ASSERT_TRUE(waitUntil([] { return AddProgressView::noticeBox() == nullptr; }));
        EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    }
}

TEST_F(Notices, LongTextOverflowsTheBoxCentredOnIt) {
    // 90 copies of one wide character give more than three lines at the box's 360-point width, so
    // the label must be taller than the box.
    const QString text = QString(90, QChar(0x8FDE));  // three lines and more at 360 points
    AddProgressView::addProgressViewWithTime(window.get(), 60, true, text);
    const QRect box = AddProgressView::noticeBox()->geometry(), label = AddProgressView::noticeText()->geometry();
    EXPECT_GT(label.height(), box.height());
    // The label sticks out of the box equally above and below: the centres agree to within one
    // pixel.
    EXPECT_NEAR(label.center().y(), box.center().y(), 1);
    EXPECT_EQ(label.width(), 360);
}

TEST_F(Notices, SpareCoverAndClickShield) {
    // With this flag no cover button is made.
    AddProgressView::addProgressViewIsCanNotTouch(window.get(), true);
    EXPECT_EQ(AddProgressView::coverButton(), nullptr);
    AddProgressView::addTheJustOneInsulationView(window.get());
    // Added twice on purpose: a second call must not stack another shield, and one removal must
    // then be enough to let clicks through.
    AddProgressView::addTheJustOneInsulationView(window.get());
    EXPECT_EQ(window->findChildren<QWidget *>(QStringLiteral("ClickShield")).size(), 1);
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 0);
    AddProgressView::deleteTheJustOneInsulationView(window.get());
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 1);
}

using Film = ShellWindow;

TEST_F(Film, OneFilmAtATimeBlocksClicksUnderItAndFreezesTheSize) {
    // The second call must leave one film, not two.
    AddOrRemoveOneThinFilm::addOneThinFilm(window.get());
    AddOrRemoveOneThinFilm::addOneThinFilm(window.get());
    EXPECT_EQ(window->findChildren<QWidget *>(QStringLiteral("ThinFilm")).size(), 1);
    // The film covers the whole window area and freezes the size, as a blocking notice does.
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm()->geometry(), window->rect());
    EXPECT_TRUE(frozen());
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 0);
    // a view added afterwards lies above the film and gets its clicks
    auto *later = new QPushButton(QStringLiteral("later"), window.get());
    later->setGeometry(400, 40, 100, 40);
    later->show();
    int laterClicks = 0;
    QObject::connect(later, &QPushButton::clicked, [&] { ++laterClicks; });
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, later->geometry().center());
    EXPECT_EQ(laterClicks, 1);

    AddOrRemoveOneThinFilm::removeTheThinFilm(window.get());
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Film, RemovingWithoutAFilmStillRestoresTheWindowLimits) {
    // Sets a frozen size with no film present; removal must restore the normal limits anyway.
    window->setFixedSize(1300, 900);
    AddOrRemoveOneThinFilm::removeTheThinFilm(window.get());
    EXPECT_TRUE(normalLimits());
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The normal maximum is the available screen area plus 100 points each way, so on any screen
    // the window can grow a little past it.
    EXPECT_EQ(AddOrRemoveOneThinFilm::normalMaximumSize(), screen + QSize(100, 100));
}

TEST(JumpSlider, AClickPutsTheHandleUnderThePointerAndTheSamePressDrags) {
    QWidget window;
    window.resize(400, 60);
    auto *slider = new wz::shell::JumpSlider(Qt::Horizontal, &window);
    slider->setGeometry(20, 20, 300, 16);
    // A fine 0..10000 range so the value ranges per click fraction are narrow.
    slider->setRange(0, 10000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<int> changes;
    // Records every valueChanged so the test can tell that one click gives exactly one change, not
    // a jump plus an extra step.
    QObject::connect(slider, &QSlider::valueChanged, [&](int v) { changes.push_back(v); });

    // Along the track and past both ends: one change each, the handle under
    // the pointer, the value at the end for a click beyond the handle's travel.
    const struct {
        double fraction;
        int atLeast, atMost;
    } clicks[] = {{0.5, 4500, 5500}, {0.9, 8500, 9500}, {0.12, 500, 1500}, {0.0, 0, 0}, {1.0, 10000, 10000}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.fraction);
        changes.clear();
        sliderprobe::clickPutsHandleThere(slider, c.fraction);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_GE(slider->value(), c.atLeast);
        EXPECT_LE(slider->value(), c.atMost);
    }
    // A click on the handle itself moves nothing.
    changes.clear();
    // A click on the handle must not move it.
    QTest::mouseClick(slider, Qt::LeftButton, {}, sliderprobe::handleOf(slider).center());
    EXPECT_TRUE(changes.empty());

    // Pressed on the track, then moved: the handle follows the pointer.
    const QPoint from = sliderprobe::pointAt(slider, 0.3), to = sliderprobe::pointAt(slider, 0.7);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    EXPECT_TRUE(slider->isSliderDown());
    // Made by hand with LeftButton in the held buttons, so the slider treats it as a drag of the
    // press started on the track.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), slider->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    EXPECT_FALSE(slider->isSliderDown());
    // After the release the handle lies under the pointer at 0.7, so the value falls in
    // 6500..7500.
    EXPECT_TRUE(sliderprobe::handleOf(slider).contains(to));
    EXPECT_GE(slider->value(), 6500);
    EXPECT_LE(slider->value(), 7500);
}

TEST(Art, EveryNamedImageIsThere) {
    for (const char *name : {"titleBar_Image", "DeviceManage_Button_nor", "DeviceManage_Button_sel",
                             "openCalender_Image"}) {
        SCOPED_TRACE(name);
        // Looks up each name the shell uses; a null pixmap fails here before the pixel read below.
        const QPixmap pm = wz::shell::imageNamed(QString::fromLatin1(name));
        ASSERT_FALSE(pm.isNull());
        // drawn, not blank
        const QImage img = pm.toImage();
        // The centre pixel must have some alpha, so the image is more than an empty, fully
        // transparent canvas.
        EXPECT_GT(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 0);
    }
    // An unknown name must give a null pixmap.
    EXPECT_TRUE(wz::shell::imageNamed(QStringLiteral("no_such_image")).isNull());
}

// A superview of 300 x 200 in a shown window, for hover labels and small widgets.
class Widgets : public ShellWindow {
protected:
    void SetUp() override {
        // The superview sits inside the 1200 x 800 window at (300, 300), 300 x 200 in size;
        // hover-label positions below are relative to it.
        ShellWindow::SetUp();
        superview = new QWidget(window.get());
        superview->setGeometry(300, 300, 300, 200);
        superview->show();
    }
    QWidget *superview = nullptr;
};

TEST_F(Widgets, ButtonShowsItsLabelOnlyWhenTheTitleDoesNotFit) {
    auto *b = new QMRButton(QStringLiteral("录像"), superview);
    // Placed with wz::geo::setFrame and read back with frameOf, so the expected numbers are in
    // that frame's coordinates.
    wz::geo::setFrame(b, QRectF(150, 100, 120, 30));
    b->show();
    // With only the overflow event open, a short title that fits 120 points wide gives no label on
    // entry.
    b->openMouseOverflowEvent();
    b->mouseEntered();
    EXPECT_EQ(b->showInfos_TF(), nullptr);

    // The always-show variant shows the label even though the title fits.
    b->openMouseOverflowEventAndAlwaysShowNotice();
    b->mouseEntered();
    ASSERT_NE(b->showInfos_TF(), nullptr);
    // The label is parented to the superview, not the button, so it can lie outside the button's
    // bounds.
    EXPECT_EQ(b->showInfos_TF()->parentWidget(), superview);
    EXPECT_EQ(b->showInfos_TF()->text(), QStringLiteral("录像"));
    // just below the button, right edges aligned
    const QRectF label = wz::geo::frameOf(b->showInfos_TF());
    // The label's far edge lies on y = 100, the button's frame y, and its right edge on 150 + 120
    // = 270.
    EXPECT_NEAR(label.top() + label.height(), 100, 1);
    EXPECT_NEAR(label.right(), 270, 1);
    b->mouseExited();
    // Leaving must delete the label as well as clear the pointer: no HoverLabel child is left
    // behind.
    EXPECT_EQ(b->showInfos_TF(), nullptr);
    EXPECT_TRUE(superview->findChildren<QLabel *>(QStringLiteral("HoverLabel")).isEmpty());
}

TEST_F(Widgets, WideFieldSpansTheSuperviewAndAMaskedFieldShowsNothing) {
    // Text much too long for a 100-point field, so the hover label appears without the always-show
    // call.
    auto *f = new QMRTextField(QStringLiteral("这是一段很长很长的说明文字，它在这个狭窄的输入框里放不下，需要悬停提示"), superview);
    wz::geo::setFrame(f, QRectF(200, 100, 100, 24));
    f->show();
    f->mouseEntered();
    ASSERT_NE(f->showInfos_TF(), nullptr);
    const QRectF label = wz::geo::frameOf(f->showInfos_TF());
    // The label is widened to the whole 300-point superview and starts at its left edge.
    EXPECT_NEAR(label.width(), 300, 1e-6);
    EXPECT_NEAR(label.x(), 0, 1e-6);
    f->removeNoticeLabel();
    EXPECT_EQ(f->showInfos_TF(), nullptr);

    auto *pwd = new QMRTextField(QStringLiteral("AVeryLongSecretPassword123456789"), superview);
    // A secure field shows its text masked, and its hover label must never be made.
    pwd->setSecure(true);
    wz::geo::setFrame(pwd, QRectF(10, 10, 40, 24));
    pwd->show();
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    pwd->mouseEntered();
    EXPECT_EQ(pwd->showInfos_TF(), nullptr);
    // Checks every label in the superview, so the secret text appears in none of them, even under
    // another name.
    for (auto *l : superview->findChildren<QLabel *>()) EXPECT_FALSE(l->text().contains(QStringLiteral("Secret")));
}

TEST_F(Widgets, ControlAtTheBottomGetsItsLabelAbove) {
    auto *b = new QMRButton(QStringLiteral("一个很长的按钮标题文字"), superview);
    // A button at frame y 0 in the 200-point superview; its label must start at y 24, the button's
    // other edge, on the opposite side from the previous test's label.
    wz::geo::setFrame(b, QRectF(100, 0, 60, 24));
    b->show();
    b->mouseEntered();
    ASSERT_NE(b->showInfos_TF(), nullptr);
    EXPECT_NEAR(wz::geo::frameOf(b->showInfos_TF()).y(), 24, 1);
}

TEST_F(Widgets, GroupBoxTitleAndBackgrounds) {
    // The box fills the superview: 300 x 200.
    CircleBorderView box(QRectF(0, 0, 300, 200), superview);
    box.setTitle(QStringLiteral("网络设置"));
    const QRectF title = wz::geo::frameOf(box.titleLabel());
    // The title's width is the measured text width plus 10, text measured at the box's 300-point
    // width in the title's own font.
    const QSizeF text = wz::shell::sizeForLblContent(QStringLiteral("网络设置"), 300, box.titleLabel()->font());
    EXPECT_NEAR(title.width(), text.width() + 10, 1);
    // 200 - 19.44 puts the title's frame inside the top of the 200-point box in frame coordinates.
    EXPECT_NEAR(title.y(), 200 - 19.44, 1);  // bottom edge stays where it was
    box.show();
    // A plain background hides the title; the full background shows it again and is reported back
    // by totalBgColor.
    box.setJustBgColor(Qt::darkBlue);
    EXPECT_FALSE(box.titleLabel()->isVisible());
    box.setTotalBgColor(Qt::darkGray);
    EXPECT_TRUE(box.titleLabel()->isVisible());
    EXPECT_EQ(box.totalBgColor(), QColor(Qt::darkGray));
}

TEST_F(Widgets, DateFieldFollowsItsPickerAndRunsTheCalendarBlock) {
    ChoseDateButton field(QRectF(10, 10, 160, 30), superview);
    const QDateTime day(QDate(2024, 2, 29), QTime(13, 14, 15));
    // The frame y is given from the far edge: 200 - 10 - 30 = 160 in widget geometry.
    EXPECT_EQ(field.geometry(), QRect(10, 200 - 10 - 30, 160, 30));
    // 29 February checks a leap day passes through intact.
    field.setCurrentDate(day);
    EXPECT_EQ(field.datePicker()->date(), QDate(2024, 2, 29));
    // A change in the picker must come back through currentDate with the earlier time of day,
    // 13:14:15, kept.
    field.datePicker()->setDate(QDate(2024, 3, 1));
    EXPECT_EQ(field.currentDate(), QDateTime(QDate(2024, 3, 1), QTime(13, 14, 15)));
    int opened = 0;
    field.clickToShowDateChoseViewBlock = [&] { ++opened; };
    field.show();
    // the image lies over the button; a click there reaches the button
    QWidget *hit = field.childAt(field.openCalenderImgV()->geometry().center());
    EXPECT_EQ(hit, field.openCalenderBtn());
    field.openCalenderBtn()->click();
    // At least once, not exactly once, so an extra run of the block does not fail the test.
    EXPECT_GE(opened, 1);
}

// Other test programs may share the display and take its focus, so these
// tests make the window active inside Qt and send the events themselves.
TEST_F(Widgets, MouseEntryCountsOnlyInsideTheBoundsTheAreaWasMadeWith) {
    // Placed with setGeometry, not setFrame, so the points below are plain widget coordinates.
    auto *b = new QMRButton(QStringLiteral("云台"), superview);
    b->setGeometry(10, 10, 60, 30);
    b->show();
    // The tracking area is made while the button is 60 x 30; the resize after it must not widen
    // the area.
    b->openMouseOverflowEventAndAlwaysShowNotice();
    b->resize(160, 30);  // grown after the area was made
    // Makes the window active inside Qt, so the hand-sent events below are handled like ones from
    // the display.
    QApplication::setActiveWindow(window.get());
    auto enter = [&](QPointF p) {
        // Enter, move and leave events are sent straight to the button, not through the display.
        QEnterEvent e(p, p, b->mapToGlobal(p));
        QApplication::sendEvent(b, &e);
    };
    auto move = [&](QPointF p) {
        QMouseEvent e(QEvent::MouseMove, p, b->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &e);
    };
    auto leave = [&] {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(b, &e);
    };
    // x 120 lies in the grown button but outside the 60-point area, so entry alone shows no label;
    // moving to x 30 enters the area and shows it, and x 100 leaves it again.
    enter(QPointF(120, 15));  // in the button, outside the old bounds
    EXPECT_EQ(b->showInfos_TF(), nullptr);
    move(QPointF(30, 15));
    EXPECT_NE(b->showInfos_TF(), nullptr);
    move(QPointF(100, 15));
    EXPECT_EQ(b->showInfos_TF(), nullptr);
    // Back in the area before leaving, so the leave event itself, not a move out, must take the
    // label away.
    move(QPointF(30, 15));
    leave();
    EXPECT_EQ(b->showInfos_TF(), nullptr);
    EXPECT_TRUE(superview->findChildren<QLabel *>(QStringLiteral("HoverLabel")).isEmpty());
}

// A control can end inside its own event handling: a deferred delete, or a
// click whose action deletes it. Nothing of it may be read afterwards (the
// sanitizer builds report such a read).
TEST_F(Widgets, ControlsEndedByTheirOwnEventsAreNotTouchedAfterwards) {
    auto *b = new QMRButton(QStringLiteral("云台"), superview);
    auto *f = new QMRTextField(QStringLiteral("text"), superview);
    // Both controls have a tracking area open when they are deleted.
    b->openMouseOverflowEvent();
    f->openMouseOverflowEvent();
    QPointer<QMRButton> button(b);
    QPointer<QMRTextField> field(f);
    b->deleteLater();
    f->deleteLater();
    // Runs the deferred deletes at once instead of waiting for the next loop pass; both QPointers
    // must then be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());
    EXPECT_TRUE(field.isNull());

    auto *clicked = new QMRButton(QStringLiteral("删除"), superview);
    clicked->setGeometry(10, 10, 60, 30);
    clicked->openMouseOverflowEvent();
    clicked->show();
    button = clicked;
    // The handler deletes the button inside its own clicked signal; the click's remaining handling
    // must not touch it afterwards.
    QObject::connect(clicked, &QPushButton::clicked, [clicked] { delete clicked; });
    QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, QPoint(30, 15));
    EXPECT_TRUE(button.isNull());
}

TEST_F(Widgets, ColourFieldDrawsALightGreyInsertionPoint) {
    // The field is empty, so the caret is the only thing drawn along its left part.
    auto *field = new QMRColorTextField(superview);
    field->setGeometry(10, 10, 200, 30);
    field->show();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    // A hand-sent focus-in makes the field draw its caret even when another program holds the
    // display's focus.
    QApplication::sendEvent(field, &focusIn);
    const QImage img = field->grab().toImage();
    int grey = 0, dark = 0;
    // inside the field's rounded frame, along its empty text
    for (int y = 2; y < img.height() - 2; ++y)
        for (int x = 2; x < 40; ++x) {
            const QColor c(img.pixel(x, y));
            // Exact colour equality: a caret drawn in any other shade does not count.
            grey += c == QMRColorTextField::insertionPointColor();
            // Pixels with grey level under 60 would be a dark caret; the field's own background
            // must stay above that.
            dark += qGray(c.rgb()) < 60;
        }
    EXPECT_GE(grey, 8);  // a caret line some pixels tall
    EXPECT_EQ(dark, 0);  // and no black caret beside it
}

TEST_F(Widgets, ScrollerTrackIsTheFlatColour) {
    auto *bar = new QMRHideBarScroller(Qt::Vertical, superview);
    bar->setGeometry(0, 0, 16, 180);
    bar->setRange(0, 1000);
    bar->setPageStep(50);
    // Value 0 keeps the thumb at the top end, so the point 10 pixels from the 180-pixel bottom
    // lies on the track.
    bar->setValue(0);
    bar->show();
    const QImage img = bar->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(8, 170)), QMRHideBarScroller::trackColor());
}

TEST_F(Widgets, SpareSettingsPagesAreDarkAndDropTheirViewsWhenHidden) {
    auto *page = new VideoManageViewController(window.get());
    page->setGeometry(0, 0, 200, 100);
    // A child view, so the test can see the page drop its views when hidden.
    new QLabel(QStringLiteral("x"), page);
    page->show();
    // (150, 80) is a point of the 200 x 100 page away from the small label, showing the page's own
    // dark colour.
    EXPECT_EQ(QColor(page->grab().toImage().pixel(150, 80)), QColor(33, 50, 62));
    page->hide();
    // Waits rather than checks at once, so views removed with a deferred delete also count.
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<QWidget *>().isEmpty(); }));
}

// Runs message windows without a nested loop: shows them and returns.
class RecordingModalSession : public ModalSession {
public:
    // Records the window and shows it but does not block, so present returns at once and the test
    // can drive the window itself.
    void runModalForWindow(QDialog *window) override {
        ran.push_back(window);
        window->show();
    }
    // Counts stopModal calls: the tests expect one per closed message window.
    void stopModal() override { ++stops; }
    std::vector<QDialog *> ran;
    int stops = 0;
};

class MessageWindows : public ShellWindow {
protected:
    void SetUp() override {
        ShellWindow::SetUp();
        // Installed before the host exists so every presentation goes through the recorder;
        // teardown clears it before the fixture, and the session inside it, go away.
        ModalSession::setShared(&session);
        // The host is a child of the window and is deleted along with it in teardown.
        host = new MessageWindowHost(window.get());
    }
    void TearDown() override {
        ModalSession::setShared(nullptr);
        ShellWindow::TearDown();
    }
    RecordingModalSession session;
    MessageWindowHost *host = nullptr;
};

TEST_F(MessageWindows, PresentedCentredOverTheDimmedWindowAndClosedByCancel) {
    // ChoseAndTip is presented with only its text and no actions.
    host->present(MessageWindowKind::ChoseAndTip, QStringLiteral("你确定要重启系统吗？"));
    auto *w = host->window(MessageWindowKind::ChoseAndTip);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(session.ran.size(), 1u);
    EXPECT_EQ(session.ran[0], w);
    EXPECT_EQ(w->objectName(), QStringLiteral("ChoseAndTipWindowController"));
    EXPECT_NE(qobject_cast<ChoseAndTipWindowController *>(w), nullptr);
    EXPECT_EQ(w->tipContentLabel()->text(), QStringLiteral("你确定要重启系统吗？"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("警告"));
    EXPECT_EQ(w->sureBtn()->text(), QStringLiteral("确定"));
    EXPECT_EQ(w->cancelBtn()->text(), QStringLiteral("取消"));
    // Centred on the main window, which is dimmed by a film and frozen while the message window is
    // up.
    EXPECT_EQ(w->geometry().center(), window->geometry().center());
    EXPECT_NE(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    EXPECT_TRUE(frozen());
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 0);

    // OK is the page's to wire: unwired, it does nothing
    w->sureBtn()->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(session.stops, 0);

    QPointer<MessageWindowController> gone(w);
    // Cancel closes the window, takes the film away, restores the window limits and stops the
    // session once.
    w->cancelBtn()->click();
    EXPECT_EQ(host->window(MessageWindowKind::ChoseAndTip), nullptr);
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
    EXPECT_TRUE(normalLimits());
    EXPECT_EQ(session.stops, 1);
    // The controller is deleted later, not during the click, so the pointer is polled until it
    // clears.
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
    clickButtonThroughWindow();
    EXPECT_EQ(clicks, 1);
}

TEST_F(MessageWindows, WiredButtonsCloseFirstThenRunThePagesAction) {
    std::vector<std::string> log;
    // Reads the window and film state at the moment the action runs.
    auto state = [&] {
        return std::string(host->window(MessageWindowKind::WarnOfDevManage) ? "open" : "closed") +
               (AddOrRemoveOneThinFilm::currentFilm() ? "+film" : "");
    };
    host->present(MessageWindowKind::WarnOfDevManage, QStringLiteral("您确定删除？"),
                  [&] { log.push_back("delete:" + state()); });
    host->window(MessageWindowKind::WarnOfDevManage)->sureBtn()->click();
    // "delete:closed" with no "+film" shows the window was closed and the film removed before the
    // page's action ran.
    ASSERT_EQ(log, std::vector<std::string>{"delete:closed"});
    EXPECT_EQ(session.stops, 1);

    host->present(MessageWindowKind::LongWarning, QStringLiteral("为了隐私安全，请修改摄像机密码"),
                  [&] { log.push_back("sure"); }, [&] { log.push_back("cancel"); });
    host->window(MessageWindowKind::LongWarning)->cancelBtn()->click();
    EXPECT_EQ(log.back(), "cancel");
    EXPECT_EQ(host->window(MessageWindowKind::LongWarning), nullptr);
    EXPECT_EQ(session.stops, 2);
}

TEST_F(MessageWindows, NoticeWindowsCloseOnOkAndFixedTextsStand) {
    // A wrong-input notice is a TipOfDevManage window with only an OK button.
    host->showNoticeForWrongWithNoticeString(QStringLiteral("密码输入错误！"));
    auto *tip = host->window(MessageWindowKind::TipOfDevManage);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->cancelBtn(), nullptr);
    EXPECT_EQ(tip->windowTitle(), QStringLiteral("提示"));
    tip->sureBtn()->click();
    EXPECT_EQ(host->window(MessageWindowKind::TipOfDevManage), nullptr);

    // QuitAppNoitce and UserLogout show fixed text, so both the passed text and an empty one are
    // replaced.
    host->present(MessageWindowKind::QuitAppNoitce, QStringLiteral("ignored"));
    EXPECT_EQ(host->window(MessageWindowKind::QuitAppNoitce)->tipContentLabel()->text(),
              QStringLiteral("你确定要退出系统？"));
    host->window(MessageWindowKind::QuitAppNoitce)->close();
    host->present(MessageWindowKind::UserLogout, QString());
    EXPECT_EQ(host->window(MessageWindowKind::UserLogout)->tipContentLabel()->text(),
              QStringLiteral("你确定要注销用户？"));
    host->window(MessageWindowKind::UserLogout)->close();
    // Closing with close(), not a button, must also remove the film.
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
}

// Every kind the host knows, used by the loops below.
const MessageWindowKind kAllMessageKinds[] = {MessageWindowKind::TipOfDevManage, MessageWindowKind::LongTipOfDevManage,
                                              MessageWindowKind::WarnOfDevManage, MessageWindowKind::ChoseAndTip,
                                              MessageWindowKind::LongWarning,    MessageWindowKind::QuitAppNoitce,
                                              MessageWindowKind::UserLogout};

TEST_F(MessageWindows, ReturnAndEnterPressOkOfEveryKind) {
    // 7 kinds times 2 keys gives 14 presentations; each must close its window before the next
    // presents the same kind again.
    for (MessageWindowKind kind : kAllMessageKinds) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(testing::Message() << int(kind) << " key " << key);
            int sure = 0, cancel = 0;
            host->present(kind, QStringLiteral("设备未连接！"), [&] { ++sure; }, [&] { ++cancel; });
            MessageWindowController *w = host->window(kind);
            ASSERT_NE(w, nullptr);
            w->activateWindow();
            // The key goes where the keyboard is, the window's focus or the window.
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key);
            EXPECT_EQ(sure, 1);
            EXPECT_EQ(cancel, 0);
            // Return and Enter act like the OK button: the OK action runs once, Cancel's never,
            // and the window closes.
            EXPECT_EQ(host->window(kind), nullptr);
        }
    }
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
}

// Read from the window's own drawing: the title's glyphs lie inside the
// title strip, clear of the light line at its foot, and about its middle.
TEST_F(MessageWindows, TheTitleSitsInTheMiddleOfTheTitleStrip) {
    for (MessageWindowKind kind : kAllMessageKinds) {
        SCOPED_TRACE(int(kind));
        host->present(kind, QStringLiteral("设备未连接！"));
        MessageWindowController *w = host->window(kind);
        ASSERT_NE(w, nullptr);
        const QImage img = w->grab().toImage();
        // The strip's rows are 0 to strip - 1, so its middle is (strip - 1) / 2.
        const int strip = int(TitledDialog::kTitleBarHeight);
        // the title's light grey (204) on the dark strip; the foot line is darker
        const int textRight = 3 + w->titleLabel()->fontMetrics().horizontalAdvance(w->titleLabel()->text());
        int top = strip, bottom = -1;
        // Scans 6 rows past the strip as well, so glyphs drawn too low are caught rather than
        // missed.
        for (int y = 0; y < strip + 6; ++y)
            for (int x = 3; x < textRight; ++x)
                if (qGray(img.pixel(x, y)) > 160) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0) << "no title drawn";
        EXPECT_GE(top, 2);
        EXPECT_LE(bottom, strip - 4) << "on the strip's foot line";
        // The glyphs' top and bottom rows must centre within 2.5 rows of the strip's middle.
        EXPECT_NEAR((top + bottom) / 2.0, (strip - 1) / 2.0, 2.5);
        w->close();
    }
}

// Return presses OK in every kind (above), and OK is the one drawn as the
// default: it looks different once it is no longer the default.
TEST_F(MessageWindows, TheButtonThatReturnPressesIsDrawnAsTheDefault) {
    for (MessageWindowKind kind : kAllMessageKinds) {
        SCOPED_TRACE(int(kind));
        host->present(kind, QStringLiteral("设备未连接！"));
        MessageWindowController *w = host->window(kind);
        ASSERT_NE(w, nullptr);
        // OK must start as the default before its look is compared.
        ASSERT_TRUE(w->sureBtn()->isDefault());
        const QImage asDefault = w->sureBtn()->grab().toImage();
        w->sureBtn()->setDefault(false);
        // The same button grabbed before and after losing the default must differ.
        EXPECT_TRUE(asDefault != w->sureBtn()->grab().toImage()) << "OK looks the same without the default";
        // Kinds without a Cancel button skip this check.
        if (QMRButton *cancel = w->cancelBtn()) {
            EXPECT_FALSE(cancel->isDefault());
            const QImage plain = cancel->grab().toImage();
            cancel->setDefault(true);
            EXPECT_TRUE(plain != cancel->grab().toImage()) << "a default cancel looks the same";
        }
        w->close();
    }
}

// A table that gives every Chinese key its English text.
class EnglishTable : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override {
        // An empty result for other contexts lets Qt fall back to the source text.
        if (QByteArray(context) != "Localizable") return {};
        static const QHash<QString, QString> table = {
            {QStringLiteral("警告"), QStringLiteral("Warning")},
            {QStringLiteral("确定"), QStringLiteral("OK")},
            {QStringLiteral("取消"), QStringLiteral("Cancel")},
            {QStringLiteral("你确定要注销用户？"), QStringLiteral("Log out?")},
        };
        // Looks up the source text as UTF-8; keys not in the table give an empty string, which
        // again keeps the source.
        return table.value(QString::fromUtf8(source));
    }
    // The table is built in code, not loaded from a file, and the base class reports itself empty
    // when nothing is loaded.
    bool isEmpty() const override { return false; }
};

TEST_F(MessageWindows, DisplayedTextsComeFromTheTranslationTable) {
    EnglishTable english;
    QCoreApplication::installTranslator(&english);
    // Empty text for UserLogout, so the fixed text is used and must come back translated as well.
    host->present(MessageWindowKind::UserLogout, QString());
    auto *w = host->window(MessageWindowKind::UserLogout);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(w->titleLabel()->text(), QStringLiteral("Warning"));
    EXPECT_EQ(w->sureBtn()->text(), QStringLiteral("OK"));
    EXPECT_EQ(w->cancelBtn()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w->tipContentLabel()->text(), QStringLiteral("Log out?"));
    w->close();
    // Removed before the translator leaves scope, so later tests see the Chinese texts again.
    QCoreApplication::removeTranslator(&english);
}

TEST_F(MessageWindows, LongTextGrowsTheFieldUpwardFromItsBottomEdge) {
    host->showLongLongNoticeForWrongWithNoticeString(QStringLiteral("区域有通道正在使用，关闭通道后再删除"));
    auto *w = host->window(MessageWindowKind::LongTipOfDevManage);
    // The kind's layout at this window width gives where the text field's frame starts.
    const auto layout = messageWindowLayout(MessageWindowKind::LongTipOfDevManage, w->width());
    const QRectF shortField = wz::geo::frameOf(w->tipContentLabel());
    EXPECT_NEAR(shortField.y(), layout.textField.y(), 1);
    w->close();

    // 150 wide characters run past two lines at 672 points.
    const QString longText = QString(150, QChar(0x533A));  // more than two lines at 672 points
    host->showLongLongNoticeForWrongWithNoticeString(longText);
    w = host->window(MessageWindowKind::LongTipOfDevManage);
    const QRectF field = wz::geo::frameOf(w->tipContentLabel());
    // The frame y stays at the layout's value while the height grows, so the field grows from that
    // edge.
    EXPECT_NEAR(field.y(), layout.textField.y(), 1);  // the bottom edge stays
    EXPECT_GT(field.height(), shortField.height());
    EXPECT_NEAR(field.width(), w->width(), 1);
    // cut to two lines
    const double line = wz::shell::sizeForLblContent(QStringLiteral("区"), 672, w->tipContentLabel()->font()).height();
    // The height of one line, measured from a single character in the field's font; the field must
    // not exceed two of them plus one point.
    EXPECT_LE(field.height(), 2 * line + 1);
    w->close();
}

TEST_F(MessageWindows, ProgressWindowClosesOnItsNotificationAndStopsObserving) {
    ProgressWindowController progress;
    progress.show();
    // Showing the window starts its observation.
    EXPECT_TRUE(progress.isObserving());
    // Posted on the default centre under the name the window observes; it must hide the window and
    // stop observing in the same call.
    wz::NotificationCenter::defaultCenter().post(QStringLiteral("Notifiy"));
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(progress.isObserving());
}

TEST_F(MessageWindows, TheApplicationsModalLoopReturnsAfterThePagesActionRan) {
    // Clears the recorder so present runs the application's real nested modal loop and blocks
    // until the window is closed.
    ModalSession::setShared(nullptr);  // the real nested loop
    std::vector<std::string> log;
    // A zero timer fires inside the nested loop while present is still blocked; it checks the
    // window is modal and presses OK.
    QTimer::singleShot(0, [&] {
        auto *w = host->window(MessageWindowKind::ChoseAndTip);
        log.push_back(w && w->isModal() ? "shown modal" : "not shown");
        if (w) w->sureBtn()->click();
    });
    host->present(MessageWindowKind::ChoseAndTip, QStringLiteral("你确定要恢复出厂设置吗？"), [&] {
        log.push_back("reset sent");
    });
    log.push_back("returned");
    // The page's action runs before present returns, and the loop ends with window and film gone.
    EXPECT_EQ(log, (std::vector<std::string>{"shown modal", "reset sent", "returned"}));
    EXPECT_EQ(host->window(MessageWindowKind::ChoseAndTip), nullptr);
    EXPECT_EQ(AddOrRemoveOneThinFilm::currentFilm(), nullptr);
}

// On the display: the window under a message window is dimmed, and the
// message window's texts are drawn in a CJK font. The picture is put
// together from the two windows' own renderings, so that windows of other
// test programs sharing the display cannot cover it.
TEST_F(MessageWindows, ScreenshotShowsTheFilmAndTheChineseTexts) {
    host->present(MessageWindowKind::TipOfDevManage, QStringLiteral("设置成功，需要重启软件才能生效"));
    auto *w = host->window(MessageWindowKind::TipOfDevManage);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // The main window's own rendering, in RGB32 so pixels read with no alpha.
    QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Where the message window lies relative to the main window, to draw its own rendering onto
    // the main image.
    const QPoint at = w->geometry().topLeft() - window->geometry().topLeft();
    {
        QPainter p(&img);
        p.drawImage(at, w->grab().toImage());
    }

    // black content under white at 0.3: grey 77, away from the message window
    const QColor film(img.pixel(1100, 700));
    EXPECT_NEAR(film.red(), 77, 3);
    // Equal red and blue show the film makes a neutral grey over the black background.
    EXPECT_EQ(film.red(), film.blue());
    // the message window itself is not dimmed
    EXPECT_EQ(QColor(img.pixel(at + QPoint(3, w->height() - 3))), QColor(33, 50, 62));
    // light grey text on it
    const QRect textRect(at + w->tipContentLabel()->geometry().topLeft(), w->tipContentLabel()->size());
    int ink = 0;
    for (int y = textRect.top(); y <= textRect.bottom(); ++y)
        for (int x = textRect.left(); x <= textRect.right(); ++x) ink += qGray(img.pixel(x, y)) > 120;
    EXPECT_GT(ink, 150);

    // Without a CJK font every character is the same empty box: two
    // different characters must draw differently, and unlike a character no
    // font has.
    auto *label = w->tipContentLabel();
    // Renders the label alone for each text, away from the composed image.
    auto drawn = [&](const QString &text) {
        label->setText(text);
        return label->grab().toImage();
    };
    const QImage ti = drawn(QStringLiteral("提")), shi = drawn(QStringLiteral("示"));
    EXPECT_NE(ti, shi);
    // A private-use character has no glyph in any font, so a real glyph must also differ from it.
    EXPECT_NE(ti, drawn(QString(QChar(0xE000))));
    w->close();
}

}  // namespace
