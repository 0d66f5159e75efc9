/*
 * Parses and builds the storage payloads: SD card status, automatic recording, and the weekly
 * recording schedule. The schedule is a type word followed by one row per day of 'P' (record) and
 * 'N' (skip) bytes. QuantumTime turns each row into a vector of 0/1 slots and attaches it to a
 * RecordDayModel. Each edit to a day model rebuilds its list of intervals, with each slot counting
 * half an hour. model() reads each day's slots from its day model when one exists.
 */
#include "WzP2PSDK/control/RecordsStorage.h"

#include "WzP2PSDK/control/RecordsCommon.h"

#include <algorithm>
#include <cstdint>

using namespace wz;
using namespace wz::records;

namespace {

// First word of the state form after the basic form.
constexpr size_t kStateRead = SDCard::kBasicSize + 4;
// The schedule's cells end one byte before the last day's zero byte.
constexpr size_t kScheduleRead = 4 + QuantumTime::kDayStride * (QuantumTime::kDays - 1) + QuantumTime::kCells;

// Byte offset of a cell: past the 4-byte type word, then kDayStride bytes per day, so day 0, cell
// 0 is byte 4.
size_t cellAt(int day, int cell) { return 4 + QuantumTime::kDayStride * size_t(day) + size_t(cell); }

}  // namespace

std::shared_ptr<SDCard> SDCard::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kBasicSize))
        return nullptr;
    auto p = std::make_shared<SDCard>();
    ByteReader r(data, size_t(size));
    readWords(r, p->u32Channel, p->u32Status, p->u32Space, p->u32LeftSpace);
    return p;
}

// Reads one word past the basic form, s32format, so it needs those 4 extra bytes.
std::shared_ptr<SDCard> SDCard::initWithStateCheckData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kStateRead))
        return nullptr;
    auto p = std::make_shared<SDCard>();
    ByteReader r(data, size_t(size));
    readWords(r, p->u32Channel, p->u32Status, p->u32Space, p->u32LeftSpace, p->s32format);
    return p;
}

std::vector<uint8_t> SDCard::model() const { return wordsModel(kBasicSize, u32Channel, u32Status, u32Space, u32LeftSpace); }

std::vector<uint8_t> SDCard::stateModel() const {
    return wordsModel(kStateSize, u32Channel, u32Status, u32Space, u32LeftSpace, s32format);
}

// The stored value is divided by 1024 before formatting, so 2048000 gives "2000MB".
QString SDCard::total() const { return QString::asprintf("%dMB", int(u32Space / 1024)); }

QString SDCard::available() const { return QString::asprintf("%dMB", int(u32LeftSpace / 1024)); }

std::shared_ptr<RecAutoParam> RecAutoParam::initWihtData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto p = std::make_shared<RecAutoParam>();
    ByteReader r(data, size_t(size));
    readWords(r, p->u32Channel, p->u32Enable, p->u32FileLen, p->u32Stream);
    return p;
}

// Sizes above INT32_MAX are refused because the int cast would go negative, and initWihtData would
// then treat the reply as refused.
std::shared_ptr<RecAutoParam> RecAutoParam::initWithMode(const uint8_t *record, size_t size) {
    if (size > size_t(INT32_MAX))
        return nullptr;
    return initWihtData(record, int(size));
}

std::vector<uint8_t> RecAutoParam::model() const {
    return wordsModel(kSize, u32Channel, u32Enable, u32FileLen, u32Stream);
}

// Walks the slots once: a 1 after a 0 opens a run at s*0.5, and a 0 closes it at s*0.5. For
// example, slots 0,1,1,0 give one interval from 0.5 to 1.5. With no data array the list is empty
// and the day counts as full.
void RecordDayModel::productMyTimeIntervalArray() {
    timeIntervalArray_.clear();
    bool inRun = false;
    float begin = 0;
    bool full = true;
    const size_t n = dataArray_ ? dataArray_->size() : 0;
    for (size_t s = 0; s < n; ++s) {
        const int v = (*dataArray_)[s];
        if (v == 1 && !inRun) {
            begin = float(s) * 0.5f;
            inRun = true;
        } else if (v == 0 && inRun) {
            timeIntervalArray_.push_back({begin, float(s) * 0.5f});
            inRun = false;
            begin = 0;
        }
        // A run still open at the last slot closes at the day's end, (s+1)*0.5.
        if (s == n - 1 && inRun && v == 1)
            timeIntervalArray_.push_back({begin, float(s + 1) * 0.5f});
        if (v == 0)
            full = false;
    }
    isFullDaySelected = full;
}

// The end is clamped to the slot count, so SIZE_MAX means the end of the row; a start at or past
// the end writes nothing.
void RecordDayModel::fill(size_t b, size_t end, int v) {
    if (!dataArray_)
        return;
    end = std::min(end, dataArray_->size());
    for (size_t s = b; s < end; ++s)
        (*dataArray_)[s] = v;
}

void RecordDayModel::setAllTime() {
    fill(0, SIZE_MAX, 1);
    productMyTimeIntervalArray();
}

void RecordDayModel::setNoneTime() {
    fill(0, SIZE_MAX, 0);
    productMyTimeIntervalArray();
}

void RecordDayModel::removeOneTimeAndRefresh(size_t n) {
    if (n < timeIntervalArray_.size()) {
        // Whole hours: on a fresh list the slots this adds at either end are
        // the zeros that separate runs, so exactly the interval is cleared.
        const auto b = size_t(timeIntervalArray_[n].begin);
        // For example, the interval 1.0 to 2.5 gives b=1 and e=2, and fill(2, 5, 0) clears slots 2
        // to 4. An index n out of range only refreshes the list.
        const auto e = size_t(timeIntervalArray_[n].end);
        fill(2 * b, 2 * e + 1, 0);
    }
    productMyTimeIntervalArray();
}

// Here e is inclusive; SIZE_MAX skips the clear, because e + 1 would wrap to 0.
void RecordDayModel::removeOneTimeAndRefreshWithBeginIndex(size_t b, size_t e) {
    couldChange = false;
    if (e != SIZE_MAX)
        fill(b, e + 1, 0);
    productMyTimeIntervalArray();
}

// Unlike the remove form, e is exclusive here.
void RecordDayModel::addOneTimeAndRefreshWithBeginIndex(size_t b, size_t e) {
    couldChange = false;
    fill(b, e, 1);
    productMyTimeIntervalArray();
}

// Creates missing rows on demand as kCells zeros and keeps existing rows.
QuantumTime::Grid &QuantumTime::quanTimeArray() {
    for (auto &row : grid_)
        if (!row)
            row = std::make_shared<RecordDayModel::Slots>(kCells, 0);
    return grid_;
}

// An out-of-range day gives nullptr; each call replaces the earlier model for that day.
std::shared_ptr<RecordDayModel> QuantumTime::creatEverdayModel(int day) {
    if (day < 0 || day >= kDays)
        return nullptr;
    dayModels_[size_t(day)] = std::make_shared<RecordDayModel>();
    return dayModels_[size_t(day)];
}

std::shared_ptr<QuantumTime> QuantumTime::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kScheduleRead))
        return nullptr;
    auto q = std::make_shared<QuantumTime>();
    q->u32QtType = rl32(data);
    Grid &grid = q->quanTimeArray();
    bool allRecord = true;
    for (int d = 0; d < kDays; ++d) {
        for (int i = 0; i < kCells; ++i) {
            // Bytes other than 'P' or 'N' leave the cell at its initial 0, but they still clear
            // allRecord.
            const uint8_t c = data[cellAt(d, i)];
            if (c == 'P')
                (*grid[size_t(d)])[size_t(i)] = 1;
            else if (c == 'N')
                (*grid[size_t(d)])[size_t(i)] = 0;
            if (c != 'P')
                allRecord = false;
        }
    }
    // recordTime is 1 only when every cell of every day is 'P'.
    q->recordTime = allRecord ? 1 : 0;
    q->recordDayArray_.clear();
    for (int d = 0; d < kDays; ++d) {
        auto day = q->creatEverdayModel(d);
        const auto &row = grid[size_t(d)];
        bool full = true;
        for (int v : *row)
            full = full && v != 0;
        if (full)
            day->setIsFullDaySelected(true);
        day->setDataArray(row);
        // Builds the day's intervals from the row just attached.
        day->productMyTimeIntervalArray();
        q->recordDayArray_.push_back(day);
    }
    return q;
}

// Builds no grid or day models. recordTime becomes 0 only when some cell is 'N', so unknown bytes
// still count as recording.
std::shared_ptr<QuantumTime> QuantumTime::initWithMode(const uint8_t *record, size_t size) {
    if (!record || size < kScheduleRead)
        return nullptr;
    auto q = std::make_shared<QuantumTime>();
    q->u32QtType = rl32(record);
    q->recordTime = 1;
    for (int d = 0; d < kDays; ++d)
        for (int i = 0; i < kCells; ++i)
            if (record[cellAt(d, i)] == 'N')
                q->recordTime = 0;
    return q;
}

// A missing row or slot is written as 'N'; bytes outside the cells, such as each day's trailing
// byte, stay zero.
std::vector<uint8_t> QuantumTime::model() const {
    std::vector<uint8_t> out(kModelSize, 0);
    wl32(out.data(), u32QtType);
    for (int d = 0; d < kDays; ++d) {
        std::shared_ptr<RecordDayModel::Slots> cells;
        if (size_t(d) < recordDayArray_.size() && recordDayArray_[size_t(d)])
            cells = recordDayArray_[size_t(d)]->dataArray();
        else
            cells = grid_[size_t(d)];
        for (int i = 0; i < kCells; ++i) {
            const bool record = cells && size_t(i) < cells->size() && (*cells)[size_t(i)] != 0;
            out[cellAt(d, i)] = record ? 'P' : 'N';
        }
    }
    return out;
}
