#pragma once
// One recording file kept on this computer: a recording made from a camera's
// live video, or one downloaded from its SD card. The in-memory form of a row
// of "tab_LocalVideos"; it names the recording by texts (camera, day, start
// and end time of day, extension, kind) and derives the start and end as
// whole seconds since 1970, reading the texts as local time.
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class LocalVideoItem {
public:
    LocalVideoItem() = default;
    static std::shared_ptr<LocalVideoItem> initWithUidStr(const QString &uid, const QString &date,
                                                          const QString &startTime, const QString &endTime,
                                                          int32_t vidRecType, const QString &type, bool isDownLoad);
    // From a stored row keyed by column name; "dateAndStartTime" is kept as
    // stored, not rebuilt.
    static std::shared_ptr<LocalVideoItem> initWithDict(const QVariantMap &row);

    const QString &uidStr() const { return uidStr_; }
    const QString &dateStr() const { return dateStr_; }
    const QString &startTimeStr() const { return startTimeStr_; }
    const QString &endTimeStr() const { return endTimeStr_; }
    const QString &dateAndStartTimeStr() const { return dateAndStartTimeStr_; }
    int32_t vidRecType() const { return vidRecType_; }
    const QString &typeStr() const { return typeStr_; }
    bool isDownLoad() const { return isDownLoad_; }
    const QString &showStr() const { return showStr_; }
    int64_t startTime() const { return startTime_; }
    int64_t endTime() const { return endTime_; }

    // The two time texts recompute their derived second on the current day.
    void setStartTimeStr(const QString &text);
    void setEndTimeStr(const QString &text);
    // These store the value and nothing else.
    void setUidStr(const QString &v) { uidStr_ = v; }
    void setDateStr(const QString &v) { dateStr_ = v; }
    void setDateAndStartTimeStr(const QString &v) { dateAndStartTimeStr_ = v; }
    void setShowStr(const QString &v) { showStr_ = v; }
    void setStartTime(int64_t v) { startTime_ = v; }
    void setEndTime(int64_t v) { endTime_ = v; }
    void setTypeStr(const QString &v) { typeStr_ = v; }
    void setIsDownLoad(bool v) { isDownLoad_ = v; }
    void setVidRecType(int32_t v) { vidRecType_ = v; }

    // Seconds since 1970 of "yyyyMMdd" + "HHmmss" read as local time; 0 when
    // the text does not match.
    static int64_t secondsOf(const QString &date, const QString &time);

private:
    QString uidStr_, dateStr_, startTimeStr_, endTimeStr_, dateAndStartTimeStr_, typeStr_, showStr_;
    int32_t vidRecType_ = 0;
    bool isDownLoad_ = false;
    int64_t startTime_ = 0;
    int64_t endTime_ = 0;
};
