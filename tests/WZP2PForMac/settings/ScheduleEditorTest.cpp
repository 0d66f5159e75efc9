// The weekly schedule editor driven by QTest mouse events on the page's
// 512 x 240 frame: its geometry, clicks, double clicks and drags, the lock,
// loading from a schedule record and the bytes the record packs afterwards.
#include "WZP2PForMac/settings/OneWeekRecSelectHalfAnHourView.h"

#include "WzP2PSDK/control/RecordsStorage.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using Editor = OneWeekRecSelectHalfAnHourView;

// A schedule reply whose cells are 'P' where `record` says so.
std::vector<uint8_t> scheduleReply(const std::function<bool(int day, int slot)> &record) {
    std::vector<uint8_t> bytes(QuantumTime::kReplySize, 0);
    for (int d = 0; d < 7; ++d)
        for (int s = 0; s < 48; ++s) bytes[4 + 49 * size_t(d) + size_t(s)] = record(d, s) ? 'P' : 'N';
    return bytes;
}

class ScheduleEditor : public ::testing::Test {
protected:
    void SetUp() override {
        editor = std::make_unique<Editor>(QSizeF(512, 240));
        editor->show();
    }
    // The selected cells as (day, slot) pairs.
    std::set<std::pair<int, int>> selected() const {
        std::set<std::pair<int, int>> out;
        for (int d = 0; d < 7; ++d)
            for (int s = 0; s < 48; ++s)
                if (editor->cell(d, s)->isSelect()) out.insert({d, s});
        return out;
    }
    void click(int day, int slot) {
        QTest::mouseClick(editor.get(), Qt::LeftButton, {}, editor->cellCentre(day, slot));
    }
    void drag(QPoint from, std::vector<QPoint> path) {
        QTest::mousePress(editor.get(), Qt::LeftButton, {}, from);
        for (QPoint p : path) QTest::mouseMove(editor.get(), p);
        QTest::mouseRelease(editor.get(), Qt::LeftButton, {}, path.back());
    }
    std::unique_ptr<Editor> editor;
};

TEST_F(ScheduleEditor, GeometryOfThePageFrameAndCellLookup) {
    EXPECT_DOUBLE_EQ(editor->leftOneWeek_V_W(), 60);
    EXPECT_DOUBLE_EQ(editor->leftOneWeek_V_H(), 210);
    EXPECT_EQ(editor->drawRectFrame(), QRectF(60, 0, 422, 210));
    // Bottom-left points: row 0 is Saturday at the bottom.
    struct Case {
        QPointF p;
        std::optional<HalfHourZoneInfo> hit;
    } cases[] = {
        {{61, 1}, HalfHourZoneInfo{0, 0, 0}},
        {{481, 209}, HalfHourZoneInfo{23, 1, 6}},
        {{60 + 422.0 / 48 * 17 + 1, 95}, HalfHourZoneInfo{8, 1, 3}},
        {{100, 30}, std::nullopt},                 // on the line between two rows
        {{60 + 422.0 / 48 * 3, 100}, std::nullopt},  // on the line between two half hours
        {{60, 100}, std::nullopt},                 // on the grid's left edge
        {{30, 100}, std::nullopt},                 // in the day column
        {{100, 220}, std::nullopt},                // in the hour strip
    };
    for (const Case &c : cases) {
        const auto hit = editor->cellAt(c.p);
        ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.p.x() << "," << c.p.y();
        if (hit) {
            EXPECT_EQ(*hit, *c.hit) << c.p.x() << "," << c.p.y();
        }
    }
    // Tags name the cells by place; the top row is Sunday.
    EXPECT_EQ(editor->viewWithTag(Editor::cellTag(8, 1, 6)), editor->cell(0, 17));
    EXPECT_EQ(editor->viewWithTag(Editor::cellTag(0, 0, 0)), editor->cell(6, 0));
    EXPECT_EQ(editor->viewWithTag(123), nullptr);
}

// The 24 hours and 7 days are drawn on their strip and column, joined to
// the grid: no label draws a box of its own round its text.
TEST_F(ScheduleEditor, HeaderLabelsLieOnTheirStripWithoutBoxesOfTheirOwn) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    const QImage picture = editor->grab().toImage();
    const QList<QLabel *> labels = editor->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 24 + 7);
    for (const QLabel *l : labels) {
        const QRect r(l->mapTo(editor.get(), QPoint(0, 0)), l->size());
        // the middle of its top edge, above the glyphs: the white ground
        EXPECT_EQ(QColor(picture.pixel(r.center().x(), r.top())).name(), QStringLiteral("#ffffff"))
            << l->text().toStdString();
    }
}

TEST_F(ScheduleEditor, ClickTogglesAfterTheReleaseAndDoubleClickTogglesOnce) {
    click(2, 10);
    EXPECT_TRUE(selected().empty());  // not at once
    ASSERT_TRUE(spinUntil([&] { return !selected().empty(); }));
    EXPECT_EQ(selected(), (std::set<std::pair<int, int>>{{2, 10}}));
    EXPECT_TRUE(editor->selectZoneFrame().isEmpty());
    click(2, 10);
    ASSERT_TRUE(spinUntil([&] { return selected().empty(); }));

    // What a display sends for a double click: press, release, the second
    // press as a double click, release (QTest's double click is only the third).
    const QPoint at = editor->cellCentre(4, 47);
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(editor.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(editor.get(), Qt::LeftButton, {}, at);
    spinFor(400);
    EXPECT_EQ(selected(), (std::set<std::pair<int, int>>{{4, 47}}));

    // A click on a cell line, or outside the grid, changes nothing.
    const QPoint onLine(100, 240 - 60);
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, onLine);
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, QPoint(20, 100));
    spinFor(300);
    EXPECT_EQ(selected(), (std::set<std::pair<int, int>>{{4, 47}}));
}

TEST_F(ScheduleEditor, DragInvertsEachCellOfTheRectangle) {
    // Monday 08:00 to Wednesday 09:30: three days of four half hours. One
    // cell inside is selected already and comes out cleared.
    click(2, 17);
    ASSERT_TRUE(spinUntil([&] { return selected().size() == 1; }));
    std::set<std::pair<int, int>> expected;
    for (int d = 1; d <= 3; ++d)
        for (int s = 16; s <= 19; ++s)
            if (!(d == 2 && s == 17)) expected.insert({d, s});
    drag(editor->cellCentre(1, 16), {editor->cellCentre(2, 18), editor->cellCentre(3, 19)});
    EXPECT_EQ(selected(), expected);  // at once, no delay
    drag(editor->cellCentre(3, 19), {editor->cellCentre(1, 16)});
    EXPECT_EQ(selected(), (std::set<std::pair<int, int>>{{2, 17}}));

    // Within one cell: that cell at once.
    const QPoint c = editor->cellCentre(5, 5);
    drag(c, {c + QPoint(1, 1)});
    EXPECT_EQ(selected(), (std::set<std::pair<int, int>>{{2, 17}, {5, 5}}));
}

TEST_F(ScheduleEditor, DragsThatEndOutsideOrOnLinesToggleNothing) {
    // Released outside the grid: nothing, and the overlay goes.
    drag(editor->cellCentre(0, 0), {editor->cellCentre(1, 3), QPoint(5, 5)});
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(editor->selectZoneFrame().isEmpty());
    // Begun in the day column: nothing.
    drag(QPoint(30, 100), {editor->cellCentre(1, 3)});
    EXPECT_TRUE(selected().empty());
    // Released on a line: nothing.
    drag(editor->cellCentre(0, 0), {editor->cellCentre(1, 1), QPoint(100, 240 - 150)});
    EXPECT_TRUE(selected().empty());
    // Leaves the grid, comes back: the rectangle to the cell under the release.
    drag(editor->cellCentre(0, 0), {QPoint(5, 5), editor->cellCentre(1, 1)});
    EXPECT_EQ(selected(), (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(ScheduleEditor, LockedEditorIgnoresTheMouseButNotSelectAll) {
    editor->setSubViewsUserCanNotTouch(true);
    click(0, 0);
    drag(editor->cellCentre(1, 1), {editor->cellCentre(2, 2)});
    spinFor(300);
    EXPECT_TRUE(selected().empty());
    editor->selectAllTimeRegionSelectZones();
    EXPECT_EQ(selected().size(), 336u);
    editor->clearAllTimeRegionSelectZones();
    EXPECT_TRUE(selected().empty());
}

TEST_F(ScheduleEditor, LoadsFromTheRecordAndWritesTheSetBytesBack) {
    auto record = QuantumTime::initWithData(scheduleReply([](int d, int s) { return d == 0 && s < 16; }).data(),
                                            int(QuantumTime::kReplySize));
    ASSERT_TRUE(record);
    editor->setOneWeekQuantumTime(record);
    std::set<std::pair<int, int>> sunday;
    for (int s = 0; s < 16; ++s) sunday.insert({0, s});
    EXPECT_EQ(selected(), sunday);
    // Only the write-back changes the record.
    click(6, 47);
    ASSERT_TRUE(spinUntil([&] { return selected().size() == 17; }));
    EXPECT_EQ((*record->quanTimeArray()[6])[47], 0);
    editor->getTheSelectHourOfOneWeek();
    EXPECT_EQ((*record->quanTimeArray()[6])[47], 1);
    const std::vector<uint8_t> bytes = record->model();
    ASSERT_EQ(bytes.size(), 348u);
    const std::vector<uint8_t> want =
        scheduleReply([](int d, int s) { return (d == 0 && s < 16) || (d == 6 && s == 47); });
    EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin()));
    EXPECT_EQ(bytes[347], 0);
    // The day models see the same slots.
    EXPECT_EQ(record->recordDayArray()[6]->dataArray()->at(47), 1);

    editor->selectAllTimeRegionSelectZones();
    editor->getTheSelectHourOfOneWeek();
    const std::vector<uint8_t> all = record->model();
    for (int d = 0; d < 7; ++d)
        for (int s = 0; s < 48; ++s) ASSERT_EQ(all[4 + 49 * size_t(d) + size_t(s)], 'P');

    // No record: loading clears, writing back writes nothing.
    editor->setOneWeekQuantumTime(nullptr);
    EXPECT_TRUE(selected().empty());
    editor->getTheSelectHourOfOneWeek();
}

}  // namespace
