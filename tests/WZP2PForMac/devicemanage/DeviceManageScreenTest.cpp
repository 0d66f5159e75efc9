// The page in a window of its own on the test's display, read back from the
// screen by pixel probes: the page and list colours, a highlighted tree row
// in 68,107,177, and the buttons' off and on faces.
#include "DevManagePageFixture.h"

#include "WZP2PForMac/shell/TableCells.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace devmanagetest;

namespace {

class ScreenTest : public PageTest {
protected:
    QImage shot() {
        QCoreApplication::processEvents();
        // Painted and flushed now; the server reads the window back after
        // the drawing sent on the same connection.
        page().repaint();
        return QGuiApplication::primaryScreen()->grabWindow(page().winId()).toImage();
    }
    static QColor at(const QImage &image, QPoint p) { return image.pixelColor(p); }
    static void expectColor(const QColor &got, const QColor &want, const char *what) {
        EXPECT_NEAR(got.red(), want.red(), 3) << what;
        EXPECT_NEAR(got.green(), want.green(), 3) << what;
        EXPECT_NEAR(got.blue(), want.blue(), 3) << what;
    }
    // A point inside a tree row's cell, right of its text.
    QPoint rowProbe(const QString &key) {
        DevMangeListItemCellView *cell = page().treeCell(node(key));
        EXPECT_NE(cell, nullptr);
        return cell ? cell->mapTo(&page(), QPoint(cell->width() - 6, cell->height() / 2)) : QPoint();
    }
    // A point in a button's face away from its title.
    QPoint buttonProbe(int tag) {
        QMRButton *b = page().manageButton(tag);
        return b->mapTo(&page(), QPoint(3, b->height() / 2));
    }
};

TEST_F(ScreenTest, HighlightAndButtonFacesOnScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X display";
    storeRegion("gate");
    storeDevice("WZPA-000001-AAAAA", "gate");
    page().resize(1200, 700);
    page().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page()));
    page().viewWillAppear();
    highlight("WZPA-000001-AAAAA");

    QImage image = shot();
    expectColor(at(image, QPoint(5, 5)), QColor(33, 50, 62), "page");
    expectColor(at(image, rowProbe("WZPA-000001-AAAAA")), QColor(68, 107, 177), "highlighted row");
    expectColor(at(image, rowProbe("gate")), QColor(81, 117, 141), "other row");
    const QPoint list = page().LeftSearchDevTabV()->mapTo(&page(), QPoint(40, 200));
    expectColor(at(image, list), QColor(81, 117, 141), "found list");

    // a clicked row of the found list shows in 59,149,253 once
    page().receiveSearchResult("WZPA-000002-BBBBB", "10.77.0.2", 80, "cam", "1.0");
    ASSERT_TRUE(waitUntil([&] { return page().searchCell(0, 2); }));
    ASSERT_TRUE(page().selectSearchRow(0));
    DevListTabVCellView *uidCell = page().searchCell(0, 2);
    image = shot();
    expectColor(at(image, uidCell->mapTo(&page(), QPoint(uidCell->width() - 4, 10))), QColor(59, 149, 253),
                "clicked row");

    // a click on another row moves the highlight
    highlight("gate");
    image = shot();
    expectColor(at(image, rowProbe("gate")), QColor(68, 107, 177), "gate highlighted");
    expectColor(at(image, rowProbe("WZPA-000001-AAAAA")), QColor(81, 117, 141), "device no longer");

    // pressed and released, a button shows its off face; while on, the other
    press(DeviceManageViewController::kSelectAll);
    page().manageButton(DeviceManageViewController::kSearch)->setChecked(true);
    image = shot();
    const QColor off = at(image, buttonProbe(DeviceManageViewController::kSelectAll));
    const QColor on = at(image, buttonProbe(DeviceManageViewController::kSearch));
    EXPECT_GT(off.red(), 150) << "off face is the light one";
    EXPECT_LT(on.red(), 140) << "on face is the blue one";
    EXPECT_GT(on.blue(), on.red() + 60);
    page().manageButton(DeviceManageViewController::kSearch)->setChecked(false);
}

}  // namespace
