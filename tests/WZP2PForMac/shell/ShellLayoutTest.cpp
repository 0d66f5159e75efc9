// Layouts and decisions of the shell's widgets, computed in bottom-left
// points as the interface was designed.
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/ChoseDateButton.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/HoverLabel.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextMeasure.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace wz::shell;

namespace {

// Compares each edge within 1e-6, because the layouts are computed in floating point.
void expectRect(const QRectF &got, double x, double y, double w, double h) {
    EXPECT_NEAR(got.x(), x, 1e-6);
    EXPECT_NEAR(got.y(), y, 1e-6);
    EXPECT_NEAR(got.width(), w, 1e-6);
    EXPECT_NEAR(got.height(), h, 1e-6);
}

}  // namespace

// In Qt's top-left system y becomes the parent height minus y minus the height: 100 - 0 - 20 = 80.
// fromQt maps it back.
TEST(Geometry, BottomLeftFramesLandAtQtTopLeftAndBack) {
    // a 20-high strip at the bottom of a 100-high parent is Qt's y 80
    const QRectF qt = wz::geo::toQt(QRectF(5, 0, 50, 20), 100);
    expectRect(qt, 5, 80, 50, 20);
    // Pixels are found by rounding edges, not widths. a spans 0 to round(10.4) = 10, so its
    // right() is 9. b starts at round(10.4) = 10, leaving no gap and no overlap.
    expectRect(wz::geo::fromQt(qt, 100), 5, 0, 50, 20);
    // rounding keeps adjacent frames adjacent
    const QRect a = wz::geo::toPixels(QRectF(0, 0, 10.4, 5)), b = wz::geo::toPixels(QRectF(10.4, 0, 10.4, 5));
    EXPECT_EQ(a.right() + 1, b.left());
}

TEST(Geometry, ChildrenMeasureFromTheirParentAndWindowsFromTheDesktop) {
    QWidget parent;
    parent.resize(400, 300);
    QWidget child(&parent);
    wz::geo::setFrame(&child, QRectF(10, 20, 100, 50));
    // Qt y is 300 - 20 - 50 = 230 inside the 400x300 parent.
    EXPECT_EQ(child.geometry(), QRect(10, 230, 100, 50));
    expectRect(wz::geo::frameOf(&child), 10, 20, 100, 50);

    QWidget window;
    // A top-level window measures from the desktop's bottom, so frame y 0 puts its bottom edge on
    // the desktop's last row.
    const int desktop = QGuiApplication::primaryScreen()->virtualGeometry().bottom() + 1;
    wz::geo::setFrame(&window, QRectF(10, 0, 200, 100));
    EXPECT_EQ(window.geometry().bottom() + 1, desktop);
    expectRect(wz::geo::frameOf(&window), 10, 0, 200, 100);
}

TEST(NoticeLayout, BoxCentredAndTextCentredOnIt) {
    // The 360x100 box is centred in 1200x800: x = (1200 - 360) / 2 = 420 and y = (800 - 100) / 2 =
    // 350. For text, the frame height is the larger of the text's height and a third of the box. A
    // height of 19 becomes 33.33, centred at y 33.33. A height of 140 is centred at y = (100 -
    // 140) / 2 = -20.
    expectRect(AddProgressView::noticeBoxFrame(QSizeF(1200, 800)), 420, 350, 360, 100);
    // a short text still gets a third of the box's height
    expectRect(AddProgressView::noticeTextFrame(19), 0, (100 - 100.0 / 3) / 2, 360, 100.0 / 3);
    // a text taller than the box grows equally up and down past it
    expectRect(AddProgressView::noticeTextFrame(140), 0, -20, 360, 140);
}

TEST(NoticeLayout, ThreeLineTextIsTallerThanAThirdOfTheBox) {
    const QFont f = systemFont(16);
    const QString three = QStringLiteral("设备已添加成功，正在连接中，请稍候。设备已添加成功，正在连接中，请稍候。"
                                         "设备已添加成功，正在连接中，请稍候。");
    // Measured at the box's width of 360 and a 16-point system font. The 1 of slack allows for
    // line-spacing rounding.
    const double h = sizeForLblContent(three, 360, f).height();
    const double oneLine = sizeForLblContent(QStringLiteral("设备"), 360, f).height();
    EXPECT_GE(h, 3 * oneLine - 1);
    const QRectF text = AddProgressView::noticeTextFrame(h);
    EXPECT_GT(text.height(), 100.0 / 3);
    // A tall text still centres on the box's middle, y 50.
    EXPECT_NEAR(text.center().y(), 50, 1e-6);
}

TEST(TextMeasure, WrapsAtTheWidthAndMeasuresNothingForNoText) {
    const QFont f = systemFont(15);
    // No text measures exactly 0x0, not a single empty line.
    EXPECT_EQ(sizeForLblContent(QString(), 100, f), QSizeF(0, 0));
    const QSizeF one = sizeForLblContent(QStringLiteral("提示"), 10000, f);
    EXPECT_GT(one.width(), 0);
    EXPECT_GT(one.height(), 0);
    // a long word is broken rather than let out past the width
    const QSizeF wrapped = sizeForLblContent(QString(60, QLatin1Char('W')), 100, f);
    // Sixty 'W's with no spaces still fit the 100-point width, on more than one line.
    EXPECT_LE(wrapped.width(), 100);
    EXPECT_GT(wrapped.height(), one.height());
    // explicit line breaks count
    EXPECT_GT(sizeForLblContent(QStringLiteral("a\nb"), 10000, f).height(), one.height());
}

TEST(TextMeasure, LimitedToLinesKeepsShortTextsAndElidesLongOnes) {
    const QFont f = systemFont(15);
    EXPECT_EQ(textLimitedToLines(QStringLiteral("设置成功"), 300, f, 2), QStringLiteral("设置成功"));
    // A run of one repeated character far too long for two 300-point lines.
    const QString longText = QString(200, QChar(0x8BBE));
    const QString cut = textLimitedToLines(longText, 300, f, 2);
    EXPECT_LT(cut.size(), longText.size());
    const double lineH = sizeForLblContent(QStringLiteral("设"), 300, f).height();
    // The shortened text fits in two lines of that character's height, with 1 point of slack.
    EXPECT_LE(sizeForLblContent(cut, 300, f).height(), 2 * lineH + 1);
}

// Hover-label decisions: (w2, h2) is the text wrapped at the superview's
// width, h1 its one-line height.
struct HoverCase {
    // One hover case. expected is nullopt when no label should appear; otherwise it is the label's
    // frame in the superview, bottom-left origin.
    const char *name;
    HoverControl control;
    bool always;
    bool empty;
    QRectF control_frame;
    QSizeF superview;
    double h1;
    QSizeF wrapped;
    std::optional<QRectF> expected;
};

TEST(HoverLabel, DecisionsAndPlacement) {
    const QSizeF sv(400, 300);
    // A label is the text size plus 8 wide and plus 2 high, right-aligned with the control and
    // just below it. For example, 50x18 becomes 58x20 at x = 180 - 58 = 122, y = 100 - 20 = 80. If
    // x would go below 0 it becomes 0. At the bottom the label goes above the control. Text that
    // wraps (36 > 18) spans the superview's 400-point width, unless the control's right edge at
    // 550 sets x = 150.
    const std::vector<HoverCase> cases = {
        {"button fits: no label", HoverControl::Button, false, false, QRectF(100, 100, 80, 24), sv, 18,
         QSizeF(50, 18), std::nullopt},
        {"button fits but always shows", HoverControl::Button, true, false, QRectF(100, 100, 80, 24), sv, 18,
         QSizeF(50, 18), QRectF(122, 80, 58, 20)},
        {"always-show with no title: nothing", HoverControl::Button, true, true, QRectF(100, 100, 80, 24), sv, 0,
         QSizeF(0, 0), std::nullopt},
        {"button title as wide as the button", HoverControl::Button, false, false, QRectF(100, 100, 80, 24), sv, 18,
         QSizeF(78, 18), QRectF(94, 80, 86, 20)},
        {"field fits: no label", HoverControl::TextField, false, false, QRectF(10, 100, 120, 22), sv, 18,
         QSizeF(60, 18), std::nullopt},
        {"label would start left of 0: x is 0", HoverControl::TextField, false, false, QRectF(0, 100, 40, 22), sv, 18,
         QSizeF(90, 18), QRectF(0, 80, 98, 20)},
        {"control at the bottom: label above it", HoverControl::Button, false, false, QRectF(200, 0, 60, 24), sv, 18,
         QSizeF(100, 18), QRectF(152, 24, 108, 20)},
        {"wrapping text: field label across the whole superview", HoverControl::TextField, false, false,
         QRectF(300, 150, 100, 22), sv, 18, QSizeF(396, 36), QRectF(0, 112, 400, 38)},
        {"wrapping text: button label across the whole superview", HoverControl::Button, false, false,
         QRectF(300, 150, 100, 22), sv, 18, QSizeF(396, 36), QRectF(0, 112, 400, 38)},
        {"field right of a narrower superview keeps its right edge", HoverControl::TextField, false, false,
         QRectF(450, 150, 100, 22), sv, 18, QSizeF(396, 36), QRectF(150, 112, 400, 38)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HoverLabelInput in;
        in.control = c.control;
        in.alwaysShowNotice = c.always;
        in.textIsEmpty = c.empty;
        in.controlFrame = c.control_frame;
        in.superviewSize = c.superview;
        in.oneLineHeight = c.h1;
        in.wrappedSize = c.wrapped;
        const auto got = hoverLabelFrame(in);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) expectRect(*got, c.expected->x(), c.expected->y(), c.expected->width(), c.expected->height());
    }
}

TEST(HoverLabel, TrackingAreaKeepsItsFirstBoundsAndReportsEntryOnlyInTheActiveWindow) {
    using E = MouseTrackingArea::Event;
    // The bounds are fixed when the area is built and are not updated later.
    MouseTrackingArea area(QRectF(0, 0, 50, 20));  // the control later grew to 100 wide
    EXPECT_EQ(area.update(QPointF(70, 10), true), E::None);  // inside the new bounds only
    EXPECT_EQ(area.update(QPointF(10, 10), true), E::Entered);
    EXPECT_EQ(area.update(QPointF(20, 10), true), E::None);
    // nullopt means the pointer has left. An Exited follows the earlier Entered.
    EXPECT_EQ(area.update(std::nullopt, true), E::Exited);
    EXPECT_EQ(area.update(QPointF(10, 10), false), E::None);  // window not active
    EXPECT_EQ(area.update(std::nullopt, false), E::Exited);   // leaving always clears
}

// In a 280-point tip window the single 100-wide button is centred: (280 - 100) / 2 = 90.
TEST(MessageWindowLayout, TipWindowAtItsDesignWidth) {
    const auto l = messageWindowLayout(MessageWindowKind::TipOfDevManage, 280);
    expectRect(l.sureBtn, 90, 10, 100, 30);
    EXPECT_FALSE(l.cancelBtn);
    expectRect(l.textField, 0, 51, 280, 30);
}

// At 350 points the centre is 175 and the 19-point gap is split 9.5 each side. The text field's
// offset and height scale by 350/280.
TEST(MessageWindowLayout, TwoButtonsSitEitherSideOfTheCentreWithTheGap) {
    const auto l = messageWindowLayout(MessageWindowKind::WarnOfDevManage, 350);
    ASSERT_TRUE(l.cancelBtn);
    expectRect(l.sureBtn, 175 - 9.5 - 140, 20, 140, 37);
    expectRect(*l.cancelBtn, 175 + 9.5, 20, 140, 37);
    // its text is written for a 280-point window
    expectRect(l.textField, 0, 57 + 11.0 * 350 / 280, 350, 30.0 * 350 / 280);
    EXPECT_EQ(l.buttonFontSize, 13);
    EXPECT_EQ(l.textFontSize, 17);
    // the long warning's gap is written for a 350-point window
    const auto lw = messageWindowLayout(MessageWindowKind::LongWarning, 672);
    // The long warning's 19-point gap is scaled by 672/350.
    EXPECT_NEAR(lw.cancelBtn->left() - lw.sureBtn.right(), 19.0 * 672 / 350, 1e-9);
}

// Every kind is laid out at its design width and at double that width. All layout parts double
// except the 27-point title strip.
TEST(MessageWindowLayout, DoublingTheWidthDoublesEverythingButTheTitleStrip) {
    for (auto kind : {MessageWindowKind::TipOfDevManage, MessageWindowKind::LongTipOfDevManage,
                      MessageWindowKind::WarnOfDevManage, MessageWindowKind::ChoseAndTip,
                      MessageWindowKind::LongWarning, MessageWindowKind::QuitAppNoitce,
                      MessageWindowKind::UserLogout}) {
        SCOPED_TRACE(int(kind));
        const double w = messageWindowSize(kind).width();
        const auto a = messageWindowLayout(kind, w), b = messageWindowLayout(kind, 2 * w);
        expectRect(b.sureBtn, 2 * a.sureBtn.x(), 2 * a.sureBtn.y(), 2 * a.sureBtn.width(), 2 * a.sureBtn.height());
        if (a.cancelBtn) {
            EXPECT_NEAR(b.cancelBtn->left() - b.sureBtn.right(), 2 * (a.cancelBtn->left() - a.sureBtn.right()),
                        1e-9);
        }
        expectRect(b.textField, 0, 2 * a.textField.y(), 2 * w, 2 * a.textField.height());
        // the window's own height holds the whole layout and the strip
        EXPECT_LE(a.textField.bottom() + 27, messageWindowSize(kind).height());
        // The strip stays 27 high at any width. Its text starts 3 points in and fills the rest of
        // the top 27 points.
        const QSizeF s(w, 150), s2(2 * w, 150);
        EXPECT_EQ(messageTitleBarFrame(s).height(), 27);
        EXPECT_EQ(messageTitleBarFrame(s2).height(), 27);
        expectRect(messageTitleTextFrame(s2), 3, 150 - 27, 2 * w - 3, 27);
    }
}

TEST(BoxLayouts, GroupBoxAndDateField) {
    // The border leaves 9.72 points at the top for the title, whose frame is 19.44 high. The date
    // picker is 130 of the field's 160 points wide. The 24x24 calendar button is centred
    // vertically: (30 - 24) / 2 = 3.
    expectRect(CircleBorderView::borderFrame(QSizeF(300, 200)), 0, 0, 300, 200 - 9.72);
    expectRect(CircleBorderView::initialTitleFrame(QSizeF(300, 200)), 16.67, 200 - 19.44, 36.11, 19.44);
    expectRect(ChoseDateButton::pickerFrame(QSizeF(160, 30)), 0, 0, 130, 30);
    expectRect(ChoseDateButton::calendarButtonFrame(QSizeF(160, 30)), 132, 3, 24, 24);
}
