// The edits of one schedule day: each rewrites the shared slots and rebuilds
// the interval list, and never writes outside the day's 48 slots.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "WzP2PSDK/control/RecordsStorage.h"

namespace {

using I = RecordDayModel::TimeInterval;

// A day whose slots in [from, to) hold 1.
std::shared_ptr<RecordDayModel> day(std::vector<std::pair<size_t, size_t>> runs)
{
    // 48 slots of half an hour each: slot s starts at hour s / 2, so the run [15, 19) shows in the
    // expected lists as the interval {7.5, 9.5}.
    auto cells = std::make_shared<RecordDayModel::Slots>(48, 0);
    for (auto [from, to] : runs)
        for (size_t s = from; s < to; ++s)
            (*cells)[s] = 1;
    auto d = std::make_shared<RecordDayModel>();
    d->setDataArray(cells);
    // The interval list is built from the slots before any edit, since removeOneTimeAndRefresh
    // picks its target by an index into this list.
    d->productMyTimeIntervalArray();
    // Set so each case can show whether an edit clears it: in the expectations the begin-index
    // edits leave it false and the others leave it true.
    d->couldChange = true;
    return d;
}

}  // namespace

TEST(RecordDayModel, EditsRewriteTheSharedSlotsAndRebuildTheIntervals)
{
    // One edit per case: the day starts with the slot runs, and the interval list is expected in
    // hours. Removing slots 16 to 17 from [15, 19) leaves slots 15 and 18, so {7.5, 8} and {9,
    // 9.5}; adding 2 to 4 sets slots 2 and 3 only, so {1, 2}.
    struct Case {
        const char *name;
        std::vector<std::pair<size_t, size_t>> runs;
        std::function<void(RecordDayModel &)> edit;
        std::vector<I> intervals;
        bool full;
        bool couldChange;
    } cases[] = {
        {"all", {{3, 5}}, [](RecordDayModel &d) { d.setAllTime(); }, {{0, 24}}, true, true},
        {"none", {{0, 48}}, [](RecordDayModel &d) { d.setNoneTime(); }, {}, false, true},
        {"remove the second interval", {{0, 2}, {15, 19}, {40, 48}},
         [](RecordDayModel &d) { d.removeOneTimeAndRefresh(1); }, {{0, 1}, {20, 24}}, false, true},
        {"remove the last, whole-day end", {{15, 19}, {40, 48}},
         [](RecordDayModel &d) { d.removeOneTimeAndRefresh(1); }, {{7.5f, 9.5f}}, false, true},
        {"remove an interval that is not there", {{15, 19}},
         [](RecordDayModel &d) { d.removeOneTimeAndRefresh(5); }, {{7.5f, 9.5f}}, false, true},
        {"remove slots 16 to 17, end included", {{15, 19}},
         [](RecordDayModel &d) { d.removeOneTimeAndRefreshWithBeginIndex(16, 17); }, {{7.5f, 8}, {9, 9.5f}}, false,
         false},
        {"remove up to a slot past the day", {{40, 48}},
         [](RecordDayModel &d) { d.removeOneTimeAndRefreshWithBeginIndex(44, 100); }, {{20, 22}}, false, false},
        {"add slots 2 to 4, end excluded", {},
         [](RecordDayModel &d) { d.addOneTimeAndRefreshWithBeginIndex(2, 4); }, {{1, 2}}, false, false},
        {"add past the day's end", {{0, 46}},
         [](RecordDayModel &d) { d.addOneTimeAndRefreshWithBeginIndex(46, 60); }, {{0, 24}}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = day(c.runs);
        // Kept before the edit to check that the edit writes into this array rather than
        // installing a new one.
        const auto cells = d->dataArray();
        c.edit(*d);
        EXPECT_EQ(d->dataArray(), cells);  // the same array, edited in place
        EXPECT_EQ(cells->size(), 48u);
        EXPECT_EQ(d->timeIntervalArray(), c.intervals);
        EXPECT_EQ(d->isFullDaySelected, c.full);
        EXPECT_EQ(d->couldChange, c.couldChange);
    }
}

TEST(RecordDayModel, EditsThroughTheDayModelReachTheScheduleRecord)
{
    QuantumTime q;
    auto &grid = q.quanTimeArray();
    auto monday = q.creatEverdayModel(1);
    // Pointed at the grid's own row for day 1, so the additions below reach the QuantumTime record
    // that model() packs.
    monday->setDataArray(grid[1]);
    monday->addOneTimeAndRefreshWithBeginIndex(0, 2);
    const std::vector<uint8_t> packed = q.model();
    EXPECT_EQ(packed[4 + 49 + 0], 'P');
    EXPECT_EQ(packed[4 + 49 + 1], 'P');
    EXPECT_EQ(packed[4 + 49 + 2], 'N');
    EXPECT_EQ((*grid[1])[1], 1);
}
