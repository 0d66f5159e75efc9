// The alarm page's rules without widgets: reply routing, the judging of the
// three newer recognition replies, the number filter and range, and the
// record-to-control mappings of the motion, linkage and alarm-sound sections.
#include "WZP2PForMac/settings/AlarmRules.h"
#include "WzP2PSDK/control/RecordsAlarm.h"
#include "WzP2PSDK/control/WzCommandTable.h"

#include <gtest/gtest.h>

using namespace wz::alarms;

// Read replies each route to their section's refresh. Set replies, including 0x4182, route to
// SetResult. Codes outside the table, such as 0x7109, give None.
TEST(AlarmRules, EveryReplyCodeHasItsRoute) {
    using R = AlarmReplyRoute;
    const struct {
        uint32_t code;
        R route;
    } table[] = {
        {0x5101, R::MotionRefresh},          {0x5102, R::SetResult},
        {0x4182, R::SetResult},              {0x5105, R::SoundAlarmRefresh},
        {0x5106, R::SetResult},              {0x5103, R::ExternalAlarmRefresh},
        {0x5104, R::SetResult},              {0x5107, R::LinkageRefresh},
        {0x5108, R::SetResult},              {0x4185, R::AlarmSoundRefresh},
        {0x4186, R::SetResult},              {0x419B, R::OlderRecognitionRead},
        {0x419C, R::OlderRecognitionSet},    {0x41BB, R::NewerRecognitionRead},
        {0x41BD, R::NewerRecognitionRead},   {0x41BF, R::NewerRecognitionRead},
        {0x41BC, R::NewerRecognitionSet},    {0x41C0, R::NewerRecognitionSet},
        {0x41BE, R::NewerRecognitionParam},  {0x7109, R::None},
        {0x3102, R::None},                   {0x41C1, R::None},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(alarmReplyRoute(row.code), row.route);
    }
    // Success is the length alone: 0 is success, any negative a failure.
    EXPECT_TRUE(alarmReplySucceeded(0));
    EXPECT_FALSE(alarmReplySucceeded(-1));
}

// countRecognitionReply accumulates in r. The first two replies give Pending. The third is judged:
// all ok, or failed if any reply was false, as a read or a write according to isSet. A fourth is
// Pending again.
TEST(AlarmRules, ThreeRepliesAreJudgedWhenTheThirdIsCounted) {
    using J = RecognitionJudgement;
    const struct {
        const char *name;
        std::vector<bool> replies;
        bool isSet;
        J last;
    } cases[] = {
        {"three reads succeed", {true, true, true}, false, J::ReadAllOk},
        {"two of three reads", {true, false, true}, false, J::ReadFailed},
        {"three writes succeed", {true, true, true}, true, J::WriteAllOk},
        {"a write refused", {false, true, true}, true, J::WriteFailed},
        {"a fourth reply is not judged", {true, true, true, true}, false, J::Pending},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record per case, so counts do not carry over between cases.
        CarAndHumanRecParam r;
        J j = J::Pending;
        for (size_t i = 0; i < c.replies.size(); ++i) {
            j = countRecognitionReply(r, c.replies[i], c.isSet);
            if (i < 2) {
                EXPECT_EQ(j, J::Pending);
            }
        }
        EXPECT_EQ(j, c.last);
    }
}

TEST(AlarmRules, NumberFilterKeepsTheFirstThreeDigitsAndClearsALoneZero) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"1234", "123"}, {"12a3", "123"}, {"12345", "123"}, {"1005", "100"}, {"0", ""},
        {"00", "00"},    {"a-1.", "1"},   {"五5", "5"},      {"", ""},       {"１2", "2"},
    };
    // Only ASCII digits are kept, so full-width and Chinese digits are dropped. At most three are
    // kept. A lone "0" becomes empty, but "00" stays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(filterAlarmNumber(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
    EXPECT_EQ(alarmPercent("1"), 1);
    EXPECT_EQ(alarmPercent("100"), 100);
    // alarmPercent accepts only 1 to 100; empty, 0, values over 100 and non-digits are refused.
    for (const char *refused : {"", "0", "101", "999", "x"}) EXPECT_FALSE(alarmPercent(refused)) << refused;
}

TEST(AlarmRules, MotionSensitivityBothWays) {
    // Items 0, 1 and 2 map to 25, 50 and 75; any other item maps to 0.
    EXPECT_EQ(motionSensitivityOfItem(0), 25u);
    EXPECT_EQ(motionSensitivityOfItem(1), 50u);
    EXPECT_EQ(motionSensitivityOfItem(2), 75u);
    EXPECT_EQ(motionSensitivityOfItem(-1), 0u);
    MdParam p;
    // Reading back: up to 25 gives item 0, 26 to 50 gives 1, and anything above gives 2.
    for (auto [stored, item] : {std::pair{0u, 0}, {25u, 0}, {26u, 1}, {50u, 1}, {51u, 2}, {100u, 2}}) {
        p.u32Sensi = stored;
        EXPECT_EQ(p.sensi(), item) << stored;
    }
}

TEST(AlarmRules, LinkageMappingBothWays) {
    EXPECT_EQ(durationItems(), (QStringList{"5秒", "10秒", "20秒", "30秒"}));
    EXPECT_EQ(presetItems().size(), 9);
    EXPECT_EQ(presetItems().first(), "关闭");
    EXPECT_EQ(presetItems().at(1), "预置点 01");
    EXPECT_EQ(presetItems().last(), "预置点 08");

    AlarmLinkageParam r;
    r.u32Channel = 7;
    r.u32EmailSnap = 1;
    r.u32SDSnap = 2;  // not 1: shown off
    r.u32SDRec = 1;
    r.u32FtpRec = 0;
    r.u32FtpSnap = 1;
    r.u32Relay = 1;
    r.u32RelayTime = 20;
    r.u32PTZ = 3;
    r.u32Svr = 9;
    LinkageChoice shown;
    shown.relayTimeItem = 1;
    shown.presetItem = 5;
    // A flag shows as on only when it is exactly 1. RelayTime 20 is the third duration, so item 2.
    // PTZ 3 is item 3, since item 0 is "off".
    LinkageChoice c = linkageChoiceOf(r, shown);
    EXPECT_TRUE(c.emailSnap);
    EXPECT_FALSE(c.sdSnap);
    EXPECT_TRUE(c.sdRecord);
    EXPECT_FALSE(c.ftpRecord);
    EXPECT_TRUE(c.ftpSnap);
    EXPECT_TRUE(c.relay);
    EXPECT_EQ(c.relayTimeItem, 2);
    EXPECT_EQ(c.presetItem, 3);

    // Values without an item leave the lists as they show.
    r.u32RelayTime = 15;
    r.u32PTZ = 9;
    c = linkageChoiceOf(r, shown);
    EXPECT_EQ(c.relayTimeItem, 1);
    EXPECT_EQ(c.presetItem, 5);

    // Writing back: the shown items, the flag of 2 as 0, channel and server kept.
    writeLinkageChoice(c, r);
    EXPECT_EQ(r.u32RelayTime, 10u);
    EXPECT_EQ(r.u32PTZ, 5u);
    EXPECT_EQ(r.u32SDSnap, 0u);
    EXPECT_EQ(r.u32Channel, 7u);
    EXPECT_EQ(r.u32Svr, 9u);
    c.presetItem = 0;
    writeLinkageChoice(c, r);
    EXPECT_EQ(r.u32PTZ, 0u);
    // No selection leaves the field.
    c.relayTimeItem = -1;
    c.presetItem = -1;
    writeLinkageChoice(c, r);
    EXPECT_EQ(r.u32RelayTime, 10u);
    EXPECT_EQ(r.u32PTZ, 0u);
}

TEST(AlarmRules, AlarmSoundMappingBothWays) {
    EXPECT_EQ(soundTypeItems(), (QStringList{"警号", "犬吠", "自定义"}));
    alarmSoundModel m;
    m.enable = true;
    m.SoundType = 2;
    m.TimeLast = 30;
    m.Reserve = "abc";
    AlarmSoundChoice shown{false, 1, 1};
    // SoundType 2 is item 2, and TimeLast 30 is the fourth duration, so item 3.
    AlarmSoundChoice c = alarmSoundChoiceOf(m, shown);
    EXPECT_TRUE(c.enable);
    EXPECT_EQ(c.typeItem, 2);
    EXPECT_EQ(c.durationItem, 3);

    // A type or duration with no matching item keeps the shown item, both here and for negative
    // values.
    m.SoundType = 3;
    m.TimeLast = 7;
    c = alarmSoundChoiceOf(m, shown);
    EXPECT_EQ(c.typeItem, 1);
    EXPECT_EQ(c.durationItem, 1);
    m.SoundType = -1;
    m.TimeLast = -5;
    c = alarmSoundChoiceOf(m, shown);
    EXPECT_EQ(c.typeItem, 1);
    EXPECT_EQ(c.durationItem, 1);

    // Item 2 writes a TimeLast of 20, and Reserve is left as it was.
    writeAlarmSoundChoice({false, 0, 2}, m);
    EXPECT_FALSE(m.enable);
    EXPECT_EQ(m.SoundType, 0);
    EXPECT_EQ(m.TimeLast, 20);
    EXPECT_EQ(m.Reserve, "abc");
}
