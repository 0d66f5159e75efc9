// The client's lists on a display: right-click selection in the device
// outline and the recordings table, the check-button cell, the coloured
// header, cell frames and switching a page's controls on and off.
#include "WZP2PForMac/database/DeviceTreeModel.h"
#include "WZP2PForMac/shell/ChangeColorTableHeaderView.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/DefineSettings.h"
#include "WZP2PForMac/shell/DeviceListOutlineView.h"
#include "WZP2PForMac/shell/QMRHideBarScroller.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TableCells.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds one device-table row. Region rows have an empty uid and the flag "1", while device rows
// carry uid and name with "0". `father` names the parent region, so buildTree can nest the rows.
QVariantMap row(const QString &uid, const QString &name, const QString &region, bool isRegion,
                const QString &father) {
    return {{QStringLiteral("dev_uid"), uid},          {QStringLiteral("dev_nickname"), name},
            {QStringLiteral("dev_name"), name},        {QStringLiteral("dev_pwd"), QString()},
            {QStringLiteral("view_acc"), QStringLiteral("admin")},
            {QStringLiteral("view_pwd"), QString()},   {QStringLiteral("channel"), QStringLiteral("0")},
            {QStringLiteral("video_quality"), QStringLiteral("1")},
            {QStringLiteral("regionName"), region},    {QStringLiteral("isTheRegion"), isRegion ? "1" : "0"},
            {QStringLiteral("fatherRegion"), father},  {QStringLiteral("isAutoSize"), QStringLiteral("1")}};
}

// Records every row set that the outline hands to its right-click delegate, in order.
struct OutlineRecorder : OutlineViewMouseRightClickDelegate {
    QList<wz::shell::IndexSet> calls;
    void outlineView(DeviceListOutlineView *, const wz::shell::IndexSet &rows) override { calls << rows; }
};

// A page under the list: the right-click menu request reaches it when the
// list has no menu of its own.
struct Page : QWidget {
    int menuRequests = 0;
    void contextMenuEvent(QContextMenuEvent *e) override {
        ++menuRequests;
        // Accepting the event stops it from being passed further up the parent chain.
        e->accept();
    }
};

class DeviceOutline : public ::testing::Test {
protected:
    // Builds a root region with Home and Office under it, and Door and Yard under Home.
    void SetUp() override {
        // 区域 > Home (region) > Door, Yard; 区域 > Office
        const SqlRows rows = {
            row(QString(), QString(), QStringLiteral("Home"), true, DeviceTree::kRootRegionName),
            row(QStringLiteral("ABCD-123456-EFGHI"), QStringLiteral("Door"), QString(), false, QStringLiteral("Home")),
            row(QStringLiteral("ABCD-123457-EFGHI"), QStringLiteral("Yard"), QString(), false, QStringLiteral("Home")),
            row(QStringLiteral("ABCD-123458-EFGHI"), QStringLiteral("Office"), QString(), false,
                DeviceTree::kRootRegionName),
        };
        model.setRoot(DeviceTree::buildTree(rows));
        outline.setModel(&model);
        outline.setMouseRightDelegate(&recorder);
        outline.resize(300, 400);
        // With everything expanded there are five visible rows: 0 root, 1 Home, 2 Door, 3 Yard, 4
        // Office.
        outline.expandAll();
        outline.show();
        // Clicks are aimed at row geometry, so the window must be shown and laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&outline));
        ASSERT_EQ(outline.numberOfRows(), 5);
    }

    QPoint centerOfRow(int r) { return outline.visualRect(outline.itemAtRow(r)).center(); }
    // Converts the selection into row numbers and sorts them, so comparisons do not depend on
    // selection order.
    QList<int> selectedRows() {
        QList<int> rows;
        for (const QModelIndex &i : outline.selectionModel()->selectedRows()) rows << outline.rowForItem(i);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Members are destroyed in reverse order, so the model outlives the outline that points at it.
    DeviceTreeModel model;
    DeviceListOutlineView outline;
    OutlineRecorder recorder;
};

TEST_F(DeviceOutline, RightClickSelectsTheRowUnderThePointerAloneAndTellsTheDelegate) {
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, centerOfRow(1));
    EXPECT_EQ(selectedRows(), QList<int>{1});
    EXPECT_TRUE(recorder.calls.isEmpty());  // a left click never tells it

    // A right click replaces the left-click selection with row 3 alone, and the delegate gets
    // exactly {3}.
    QTest::mouseClick(outline.viewport(), Qt::RightButton, {}, centerOfRow(3));
    EXPECT_EQ(selectedRows(), QList<int>{3});
    ASSERT_EQ(recorder.calls.size(), 1);
    EXPECT_EQ(recorder.calls[0], wz::shell::IndexSet{3});
    // Row 3 is the device Yard under Home.
    DevItem *item = model.itemAt(outline.itemAtRow(3));
    ASSERT_NE(item, nullptr);
    // The description is the uid followed directly by the nickname.
    EXPECT_EQ(item->description(), QStringLiteral("ABCD-123457-EFGHIYard"));

    // Held modifiers do not extend the selection of a right click.
    QTest::mouseClick(outline.viewport(), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier, centerOfRow(4));
    EXPECT_EQ(selectedRows(), QList<int>{4});
    EXPECT_EQ(recorder.calls.size(), 2);
}

TEST_F(DeviceOutline, RightClickBelowTheLastRowOrWithoutADelegateChangesNothing) {
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, centerOfRow(2));
    // Aims 40 pixels below the last row. The assert makes sure no index lies there, so the check
    // that follows tests empty space.
    const QPoint below(20, outline.visualRect(outline.itemAtRow(4)).bottom() + 40);
    ASSERT_FALSE(outline.indexAt(below).isValid());
    QTest::mouseClick(outline.viewport(), Qt::RightButton, {}, below);
    EXPECT_EQ(selectedRows(), QList<int>{2});
    EXPECT_TRUE(recorder.calls.isEmpty());

    // A delegate that does not take the call, or none: the row is still
    // selected and the standard menu answered.
    OutlineViewMouseRightClickDelegate silent;
    outline.setMouseRightDelegate(&silent);
    QMenu menu;
    outline.setOutlineMenu(&menu);
    // A true second argument stands for a mouse request: the row under the point is selected and
    // the set menu is returned.
    EXPECT_EQ(outline.menuForEvent(centerOfRow(0), true), &menu);
    EXPECT_EQ(selectedRows(), QList<int>{0});
    outline.setMouseRightDelegate(nullptr);
    EXPECT_EQ(outline.menuForEvent(centerOfRow(1), true), &menu);
    EXPECT_EQ(selectedRows(), QList<int>{1});
    // A menu asked for another way (the menu key) selects nothing.
    EXPECT_EQ(outline.menuForEvent(centerOfRow(3), false), &menu);
    EXPECT_EQ(selectedRows(), QList<int>{1});
}

struct TableRecorder : TableMouseRightClidkDelegate {
    QList<wz::shell::IndexSet> calls;
    void tableView(VideoListTableView *table, const wz::shell::IndexSet &rows) override {
        calls << rows;
        // Stores a path built from the first row in the set, so the test can see which row the
        // delegate was given.
        table->setSelectFilePath(QStringLiteral("/rec/%1.mp4").arg(rows.value(0)));
    }
};

TEST(RecordingsTable, RightClickStoresThePagesFileAndOtherMenuRequestsClearIt) {
    Page page;
    // The table is a child of the page, so a menu request the table does not handle goes on to
    // Page::contextMenuEvent.
    auto *layout = new QHBoxLayout(&page);
    auto *table = new VideoListTableView(&page);
    layout->addWidget(table);
    QStandardItemModel model(4, 2);
    for (int r = 0; r < 4; ++r) model.setItem(r, 0, new QStandardItem(QStringLiteral("rec %1").arg(r)));
    table->setModel(&model);
    // Extended selection allows the two-row selection made below, which the right click must then
    // collapse.
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TableRecorder recorder;
    table->setMouseRightDelegate(&recorder);
    page.resize(400, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    table->selectionModel()->select(QItemSelection(model.index(0, 0), model.index(1, 1)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPoint onRow2 = table->visualRect(model.index(2, 0)).center();
    // The right click on row 2 drops rows 0 and 1 and selects row 2 alone.
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, onRow2);
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(2, {}));
    ASSERT_EQ(recorder.calls.size(), 1);
    EXPECT_EQ(recorder.calls[0], wz::shell::IndexSet{2});
    EXPECT_EQ(table->selectFilePath(), QStringLiteral("/rec/2.mp4"));

    // The menu request that follows the press keeps what the delegate stored
    // and, the table having no menu, reaches the page.
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, onRow2, table->viewport()->mapToGlobal(onRow2));
    // Sent to the viewport, where a mouse-made menu request arrives, so the path the delegate
    // stored is kept.
    QApplication::sendEvent(table->viewport(), &byMouse);
    EXPECT_EQ(page.menuRequests, 1);
    EXPECT_EQ(table->selectFilePath(), QStringLiteral("/rec/2.mp4"));

    // Below the last row: nothing stored, selection kept, no call.
    const QPoint below(10, table->visualRect(model.index(3, 0)).bottom() + 40);
    // A right click on empty space clears the stored path but does not change the selection or
    // call the delegate.
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, below);
    EXPECT_TRUE(table->selectFilePath().isEmpty());
    EXPECT_TRUE(table->selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(recorder.calls.size(), 1);

    // A menu asked for from the keyboard clears the stored file, calls no one.
    table->setSelectFilePath(QStringLiteral("/rec/old.mp4"));
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, onRow2, table->mapToGlobal(onRow2));
    // A keyboard request goes to the table itself. It clears the stored path, calls no delegate
    // and still reaches the page.
    QApplication::sendEvent(table, &byKey);
    EXPECT_TRUE(table->selectFilePath().isEmpty());
    EXPECT_EQ(recorder.calls.size(), 1);
    EXPECT_EQ(page.menuRequests, 2);
    // The recorder is destroyed before the page that owns the table, so the table's pointer to it
    // is cleared first.
    table->setMouseRightDelegate(nullptr);
}

TEST(CheckCell, ButtonTickIsItsOwnAndTheStoredFlagStays) {
    DevListTabVCellView cell;
    cell.resize(100, 30);
    int calls = 0;
    DevListTabVCellView *reported = nullptr;
    // Counts the callbacks and keeps the cell each one reports.
    cell.clickSelectButtonBlock = [&](DevListTabVCellView *c) {
        ++calls;
        reported = c;
    };
    cell.setCellToCountButton();
    // Turning on the stored selection also ticks the button.
    cell.setIsSelected(true);
    cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
    EXPECT_TRUE(cell.isTicked());
    EXPECT_TRUE(cell.selectBtn()->isVisible());
    EXPECT_FALSE(cell.label()->isVisible());
    // A 30-pixel button centred in a 100-pixel cell starts at x = (100 − 30) / 2 = 35.
    EXPECT_EQ(cell.selectBtn()->geometry(), QRect(35, 0, 30, 30));

    // The click flips only the tick. The stored selected flag stays true, and the callback fires
    // once with this cell.
    QTest::mouseClick(cell.selectBtn(), Qt::LeftButton);
    EXPECT_FALSE(cell.isTicked());
    EXPECT_TRUE(cell.isSelected());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, &cell);
    // Renders the button's icon at 32 pixels and compares it with the unticked and ticked images.
    const auto face = [&] { return cell.selectBtn()->icon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32); };
    EXPECT_EQ(face(), wz::shell::tickImage(false).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_NE(face(), wz::shell::tickImage(true).toImage().convertToFormat(QImage::Format_ARGB32));

    cell.clickSelectBoutton();  // the action called directly flips the same way
    EXPECT_TRUE(cell.isTicked());
    EXPECT_EQ(calls, 2);
    // Unticks without calling the callback and leaves the stored flag set.
    cell.setNotSeleted();
    EXPECT_FALSE(cell.isTicked());
    EXPECT_TRUE(cell.isSelected());
    EXPECT_EQ(calls, 2);

    // Setting a string switches the cell to label mode: the button is hidden and the label fills
    // the whole cell.
    cell.setString(QStringLiteral("admin"));
    EXPECT_EQ(cell.string(), QStringLiteral("admin"));
    EXPECT_FALSE(cell.selectBtn()->isVisible());
    EXPECT_TRUE(cell.label()->isVisible());
    EXPECT_EQ(cell.label()->text(), QStringLiteral("admin"));
    EXPECT_EQ(cell.label()->geometry(), QRect(0, 0, 100, 30));
}

TEST(DeviceCell, IconAndNameSitAtTheTopOfTheCell) {
    DevListItemCellView cell;
    cell.resize(200, 30);
    cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
    EXPECT_EQ(cell.imgV()->geometry(), QRect(5, 0, 20, 20));
    // The label starts at x = 35 and runs to the right edge: 200 − 35 = 165 pixels.
    EXPECT_EQ(cell.label()->geometry(), QRect(35, 0, 165, 20));
    EXPECT_EQ(cell.label()->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST(Header, OneWhiteSeparatorPerColumnAndOneAtTheRightEnd) {
    CustomTableView table;
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("时间"), QStringLiteral("大小")});
    table.setModel(&model);
    // Without stretching, the columns keep the widths set below, so the separator positions can be
    // predicted.
    table.horizontalHeader()->setStretchLastSection(false);
    table.setColumnWidth(0, 80);
    table.setColumnWidth(1, 60);
    table.setColumnWidth(2, 100);
    table.resize(400, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    // CustomTableView installs its own header, corner widget and vertical scroll bar.
    ASSERT_NE(qobject_cast<ChangeColorTableHeaderView *>(table.horizontalHeader()), nullptr);
    EXPECT_NE(qobject_cast<ChangeColorCornerView *>(table.cornerWidget()), nullptr);
    EXPECT_NE(qobject_cast<QMRHideBarScroller *>(table.verticalScrollBar()), nullptr);
    const QImage rows = table.viewport()->grab().toImage();
    // The pixel in the bottom-right corner, which no row covers, shows the list background colour.
    EXPECT_EQ(rows.pixelColor(rows.width() - 2, rows.height() - 2), wz::shell::listBackgroundColor());

    const QImage image = table.horizontalHeader()->grab().toImage();
    ASSERT_GT(image.height(), 4);
    // The top line of pixels: above the titles, only the half-point white
    // lines (lighter than the header) and the header colour.
    const QColor header = wz::shell::listHeaderColor();
    QList<int> linesAt;
    // Scans row y = 1 of the header. Every pixel that is not the header colour must be a clearly
    // lighter separator.
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, 1);
        if (c == header) continue;
        EXPECT_GT(c.lightness(), header.lightness() + 40) << x;
        EXPECT_TRUE(c.red() > header.red() && c.green() > header.green() && c.blue() > header.blue()) << x;
        linesAt << x;
    }
    // Separators lie at 0, at the column edges 80 and 80 + 60 = 140, and at 239, the last pixel of
    // 80 + 60 + 100.
    EXPECT_EQ(linesAt, (QList<int>{0, 80, 140, 239}));
    // The titles are drawn in white somewhere in the middle band.
    int whiteInTitle = 0;
    // Counts light pixels across the first column's title band, away from the separators.
    for (int x = 8; x < 70; ++x) whiteInTitle += image.pixelColor(x, image.height() / 2).lightness() > 200;
    EXPECT_GT(whiteInTitle, 0);
}

TEST(PageControls, AllControlsSwitchTogetherAndContainersStayEnabled) {
    QWidget page;
    auto *button = new QPushButton(&page);
    auto *box = new QGroupBox(&page);
    auto *field = new QLineEdit(box);
    auto *inner = new QWidget(box);
    auto *slider = new QSlider(inner);
    auto *other = new QPushButton;  // not under the views given
    auto *message = new QDialog(&page);  // a window over the page: the user must be able to answer it
    auto *answer = new QPushButton(message);
    // Even when the whole page is passed, the dialog's button stays enabled.
    DefineSettings::setAllSubViewsUserEnable(false, {&page});
    EXPECT_TRUE(answer->isEnabled());
    // Passing the page's direct children disables leaf controls at any depth below them.
    DefineSettings::setAllSubViewsUserEnable(false, page.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    EXPECT_TRUE(answer->isEnabled());
    for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(field), static_cast<QWidget *>(slider)})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // Group boxes and plain container widgets stay enabled; only the controls inside them switch.
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    // Enabling the box re-enables the field in it and the slider in its nested widget.
    DefineSettings::setAllSubViewsUserEnable(true, {button, box});
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(slider->isEnabled());
    // `other` has no parent, so nothing else deletes it.
    delete other;
}

}  // namespace

// A table shows its chosen row (a preset, a network, a user) in the selection
// colour, over the list colour; the device trees keep theirs to their cells.
TEST(Selection, ATablesChosenRowStandsOutAndATreesDoesNot) {
    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r) model.setItem(r, 1, new QStandardItem(QStringLiteral("预置点00%1").arg(r + 1)));
    CustomTableView table;
    table.setModel(&model);
    table.resize(200, 120);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    table.selectRow(1);
    const QRect chosen = table.visualRect(model.index(1, 0));
    const QRect other = table.visualRect(model.index(2, 0));
    QImage rows = table.viewport()->grab().toImage();
    const QColor highlight = table.palette().color(QPalette::Highlight);
    // The highlight must differ from the list background by more than 20 in lightness plus hue.
    // Otherwise the two pixel checks below could not tell the chosen row apart.
    EXPECT_GT(std::abs(highlight.lightness() - wz::shell::listBackgroundColor().lightness()) +
                  std::abs(highlight.hue() - wz::shell::listBackgroundColor().hue()),
              20);
    // The chosen row's centre is painted in the highlight colour, and another row's centre in the
    // list background.
    EXPECT_EQ(rows.pixelColor(chosen.center()), highlight);
    EXPECT_EQ(rows.pixelColor(other.center()), wz::shell::listBackgroundColor());

    DeviceListOutlineView tree;
    QStandardItemModel nodes(2, 1);
    tree.setModel(&nodes);
    tree.resize(200, 120);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.setCurrentIndex(nodes.index(0, 0));
    rows = tree.viewport()->grab().toImage();
    // In the tree the current row's centre keeps the list background; no selection colour is
    // painted under the cell.
    EXPECT_EQ(rows.pixelColor(tree.visualRect(nodes.index(0, 0)).center()), wz::shell::listBackgroundColor());
}
