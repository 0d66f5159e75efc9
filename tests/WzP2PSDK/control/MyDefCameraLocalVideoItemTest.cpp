// The local recording record the client camera closes and stores: start
// and end seconds from the day and time texts, read as local time.
#include <gtest/gtest.h>

#include <QDateTime>

#include "WzP2PSDK/control/LocalVideoItem.h"

TEST(LocalVideoItem, SecondsComeFromTheDayAndTimeTextsOnTheStartDay)
{
    auto item = LocalVideoItem::initWithUidStr("UID", "20240305", "235959", "000009", 0, "mp4", false);
    EXPECT_EQ(item->dateAndStartTimeStr(), "20240305235959");
    EXPECT_EQ(item->startTime(), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)).toSecsSinceEpoch());
    // No roll-over: the end is placed on the start day.
    EXPECT_EQ(item->startTime() - item->endTime(), 23 * 3600 + 59 * 60 + 50);

    struct Case {
        const char *end;
        int64_t length;  // end - start from 10:00:00
    } lengths[] = {{"100001", 1}, {"100002", 2}, {"10:00:02", -1}, {"", -1}};
    for (const Case &c : lengths) {
        SCOPED_TRACE(c.end);
        auto rec = LocalVideoItem::initWithUidStr("UID", "20240305", "100000", c.end, 0, "mp4", false);
        if (c.length >= 0)
            EXPECT_EQ(rec->endTime() - rec->startTime(), c.length);
        else
            EXPECT_EQ(rec->endTime(), 0);  // a text the pattern does not match
    }

    // A new day changes nothing until a time text is set again.
    const int64_t start = item->startTime();
    item->setDateStr("20240306");
    EXPECT_EQ(item->startTime(), start);
    item->setEndTimeStr("000010");
    EXPECT_EQ(item->endTime(), QDateTime(QDate(2024, 3, 6), QTime(0, 0, 10)).toSecsSinceEpoch());
    item->setStartTimeStr("120000");
    EXPECT_EQ(item->dateAndStartTimeStr(), "20240305235959");
}

TEST(LocalVideoItem, StoredRowKeepsItsStartTextAndReadsNumbersOrTexts)
{
    for (const QVariant &kind : {QVariant(QStringLiteral("2")), QVariant(2)}) {
        const QVariantMap row{{"dev_uid", "UID"},        {"dateTime", "20240305"},
                              {"startTime", "100000"},   {"endTime", "100500"},
                              {"dateAndStartTime", "20240101120000"},
                              {"videoRecordType", kind}, {"videoType", "h264"},
                              {"isDownLoad", 1}};
        auto item = LocalVideoItem::initWithDict(row);
        EXPECT_EQ(item->vidRecType(), 2);
        EXPECT_TRUE(item->isDownLoad());
        EXPECT_EQ(item->dateAndStartTimeStr(), "20240101120000");
        EXPECT_EQ(item->endTime() - item->startTime(), 300);
    }
    auto empty = LocalVideoItem::initWithDict({});
    EXPECT_TRUE(empty->uidStr().isEmpty());
    EXPECT_EQ(empty->vidRecType(), 0);
    EXPECT_FALSE(empty->isDownLoad());
    EXPECT_EQ(empty->startTime(), 0);
}
