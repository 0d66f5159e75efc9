#pragma once
// Storage payloads: the SD card, automatic recording and the weekly
// recording schedule with its per-day models.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// SD card: the basic form (reply to 0x7112, 16 bytes) and the state form
// (reply to 0x4187, 32 bytes: the basic form, format state, 3 reserved).
class SDCard {
public:
    static constexpr size_t kBasicSize = 16;
    static constexpr size_t kStateSize = 32;

    uint32_t u32Channel = 0;
    uint32_t u32Status = 0;
    uint32_t u32Space = 0;      // total, KB
    uint32_t u32LeftSpace = 0;  // free, KB
    int32_t s32format = 0;      // 0 formatted, -1 failed, 1 under way

    static std::shared_ptr<SDCard> initWithData(const uint8_t *data, int size);
    static std::shared_ptr<SDCard> initWithStateCheckData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
    std::vector<uint8_t> stateModel() const;

    QString total() const;      // "%dMB"
    QString available() const;  // "%dMB"
};

// Automatic recording (reply to 0x6105, request of 0x6106), 16 bytes.
class RecAutoParam {
public:
    static constexpr size_t kSize = 16;

    uint32_t u32Channel = 0;
    uint32_t u32Enable = 0;
    uint32_t u32FileLen = 0;  // seconds per file
    uint32_t u32Stream = 0;   // 1 main stream, 0 sub stream

    static std::shared_ptr<RecAutoParam> initWihtData(const uint8_t *data, int size);
    // From a 16-byte record in memory.
    static std::shared_ptr<RecAutoParam> initWithMode(const uint8_t *record, size_t size);
    std::vector<uint8_t> model() const;
};

// One day of the recording schedule. It shares its 48 half-hour slots with
// the schedule record's grid (the same array object), so what the schedule
// editor writes into the grid is what the record packs.
class RecordDayModel {
public:
    using Slots = std::vector<int>;
    struct TimeInterval {
        float begin;  // hours from midnight, multiples of 0.5
        float end;
        bool operator==(const TimeInterval &) const = default;
    };

    bool isFullDaySelected = false;
    bool couldChange = false;
    QString title;

    const std::shared_ptr<Slots> &dataArray() const { return dataArray_; }
    // Keeps the array itself, not a copy.
    void setDataArray(std::shared_ptr<Slots> cells) { dataArray_ = std::move(cells); }
    void setIsFullDaySelected(bool full) { isFullDaySelected = full; }
    const std::vector<TimeInterval> &timeIntervalArray() const { return timeIntervalArray_; }

    // Rebuilds the intervals (each run of 1s) and the whole-day flag.
    void productMyTimeIntervalArray();

    // Edits of the slots; each ends with a rebuild of the intervals. Slot
    // indices outside the day are skipped, never written.
    void setAllTime();
    void setNoneTime();
    // Clears interval n of the current list (nothing for an n past its end).
    void removeOneTimeAndRefresh(size_t n);
    // Clears slots b through e, e included.
    void removeOneTimeAndRefreshWithBeginIndex(size_t b, size_t e);
    // Sets slots b through e - 1 (e not included, unlike the removal).
    void addOneTimeAndRefreshWithBeginIndex(size_t b, size_t e);

private:
    // Writes v into slots [b, end) that the day holds.
    void fill(size_t b, size_t end, int v);

    std::shared_ptr<Slots> dataArray_;
    std::vector<TimeInterval> timeIntervalArray_;
};

// Weekly recording schedule (reply to 0x6107, request of 0x6108): u32 type,
// then per day (Sunday first) 48 cells 'P' (record) or 'N' and one zero byte;
// 347 bytes of data, 348 in the request.
class QuantumTime {
public:
    static constexpr int kDays = 7;
    static constexpr int kCells = 48;
    static constexpr size_t kDayStride = 49;
    static constexpr size_t kReplySize = 347;
    static constexpr size_t kModelSize = 348;
    using Grid = std::array<std::shared_ptr<RecordDayModel::Slots>, kDays>;

    uint32_t u32QtType = 0;
    uint32_t recordTime = 0;  // 1 when every cell records

    // A refused command or a reply too short for the 7 days gives nothing.
    static std::shared_ptr<QuantumTime> initWithData(const uint8_t *data, int size);
    // From a schedule record in memory: the type and recordTime only.
    static std::shared_ptr<QuantumTime> initWithMode(const uint8_t *record, size_t size);
    // Packs the cells through the day models; a day without a model packs its
    // grid row, so a record not made from a reply still sends what it holds.
    std::vector<uint8_t> model() const;

    // The grid, 7 days of 48 slots, created with zeros on first use.
    Grid &quanTimeArray();
    const std::vector<std::shared_ptr<RecordDayModel>> &recordDayArray() const { return recordDayArray_; }
    // A new model for day 0 to 6, kept as that day's model; else null.
    std::shared_ptr<RecordDayModel> creatEverdayModel(int day);

private:
    Grid grid_;
    std::array<std::shared_ptr<RecordDayModel>, kDays> dayModels_;
    std::vector<std::shared_ptr<RecordDayModel>> recordDayArray_;
};
