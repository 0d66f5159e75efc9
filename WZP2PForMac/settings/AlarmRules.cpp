/*
 * Holds the widget-free functions behind the alarm page. A reply code maps to a route, the newer
 * recognition replies are tallied in the record's counters, number fields are filtered, and list
 * items convert to stored values and back. The choice readers start from what the page shows and
 * overwrite only the fields a record can express. The writers overwrite only the fields a choice
 * can give, so an out-of-list value on either side leaves the other side as it was.
 */
#include "WZP2PForMac/settings/AlarmRules.h"

#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/RecordsAlarm.h"
#include "WzP2PSDK/control/WzCommandTable.h"

#include <QRegularExpression>

#include <array>

using wz::shell::localizedString;

namespace wz::alarms {

namespace {

// Item i of both duration lists is kDurations[i] seconds, so item 2 is 20 s.
constexpr std::array<uint32_t, 4> kDurations = {5, 10, 20, 30};
constexpr int kPresets = 8;
constexpr int kSoundTypes = 3;
constexpr int kMaxDigits = 3;

std::optional<int> indexIn(const std::array<uint32_t, 4> &values, uint32_t v) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == v) return int(i);
    return std::nullopt;
}

}  // namespace

AlarmReplyRoute alarmReplyRoute(uint32_t code) {
    switch (code) {
    case WZ_P2P_GET_MD_PARAM: return AlarmReplyRoute::MotionRefresh;
    case WZ_P2P_SET_MD_PARAM:
    case WZ_P2P_SET_MD_PARAM_NEW:
    case WZ_P2P_SET_AUDIO_ALARM:
    case WZ_P2P_SET_EXTERNAL_ALARM:
    case WZ_P2P_SET_ALARM_LINKAGE:
    case WZ_P2P_SET_ALARM_SOUND: return AlarmReplyRoute::SetResult;
    case WZ_P2P_GET_AUDIO_ALARM: return AlarmReplyRoute::SoundAlarmRefresh;
    case WZ_P2P_GET_EXTERNAL_ALARM: return AlarmReplyRoute::ExternalAlarmRefresh;
    case WZ_P2P_GET_ALARM_LINKAGE: return AlarmReplyRoute::LinkageRefresh;
    case WZ_P2P_GET_ALARM_SOUND: return AlarmReplyRoute::AlarmSoundRefresh;
    case WZ_P2P_GET_HUMAN_RECOGNITION: return AlarmReplyRoute::OlderRecognitionRead;
    case WZ_P2P_SET_HUMAN_RECOGNITION: return AlarmReplyRoute::OlderRecognitionSet;
    case WZ_P2P_GET_CAR_HUMAN_SWITCH:
    case WZ_P2P_GET_CAR_HUMAN_PARAM:
    case WZ_P2P_GET_CAR_HUMAN_LINK: return AlarmReplyRoute::NewerRecognitionRead;
    case WZ_P2P_SET_CAR_HUMAN_SWITCH:
    case WZ_P2P_SET_CAR_HUMAN_LINK: return AlarmReplyRoute::NewerRecognitionSet;
    case WZ_P2P_SET_CAR_HUMAN_PARAM: return AlarmReplyRoute::NewerRecognitionParam;
    default: return AlarmReplyRoute::None;
    }
}

RecognitionJudgement countRecognitionReply(CarAndHumanRecParam &record, bool success, bool isSetInfo) {
    ++record.nowNum;
    if (success) ++record.successNum;
    // Only the exact third reply is judged. Nothing here resets nowNum or successNum, so a fourth
    // reply returns Pending.
    if (record.nowNum != 3) return RecognitionJudgement::Pending;
    // For example, replies ok, failed, ok end with successNum 2, which gives ReadFailed or
    // WriteFailed.
    if (record.successNum == 3) return isSetInfo ? RecognitionJudgement::WriteAllOk : RecognitionJudgement::ReadAllOk;
    return isSetInfo ? RecognitionJudgement::WriteFailed : RecognitionJudgement::ReadFailed;
}

QString filterAlarmNumber(const QString &text) {
    // Digits and the common ideographs pass the first step; only the ASCII
    // digits pass the second.
    static const QRegularExpression kNotDigitOrIdeograph(QStringLiteral("[^0-9\u4e00-\u9fa5]"));
    QString kept = text;
    kept.remove(kNotDigitOrIdeograph);
    QString digits;
    for (QChar c : kept)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    // For example, "a12345" keeps "12345", which is cut to "123". A lone "0" is cleared, but "007"
    // stays.
    if (digits.size() > kMaxDigits) digits.truncate(kMaxDigits);
    if (digits == QLatin1String("0")) digits.clear();
    return digits;
}

std::optional<int> alarmPercent(const QString &text) {
    bool ok = false;
    // " 50 " gives 50, while "abc", "0" and "101" give nothing.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 1 || v > 100) return std::nullopt;
    return v;
}

// Item 1 writes 50, and -1, the index of a list with no selection, writes 0.
uint32_t motionSensitivityOfItem(int index) { return index >= 0 && index <= 2 ? uint32_t(25 * (index + 1)) : 0; }

QStringList durationItems() {
    QStringList items;
    const QString seconds = localizedString("秒");
    for (uint32_t s : kDurations) items << QStringLiteral("%1%2").arg(s).arg(seconds);
    return items;
}

QStringList presetItems() {
    QStringList items{localizedString("关闭")};
    const QString preset = localizedString("预置点");
    // n has one digit, so the entries run from "预置点 01" to "预置点 08"; with "关闭" first, item n is
    // preset n.
    for (int n = 1; n <= kPresets; ++n) items << QStringLiteral("%1 0%2").arg(preset).arg(n);
    return items;
}

QStringList soundTypeItems() {
    return {localizedString("警号"), localizedString("犬吠"), localizedString("自定义")};
}

std::optional<int> durationItemOf(uint32_t seconds) { return indexIn(kDurations, seconds); }

std::optional<int> presetItemOf(uint32_t preset) {
    // Preset 0 maps to item 0, the "关闭" entry, and a preset of 9 or more has no item.
    if (preset <= uint32_t(kPresets)) return int(preset);
    return std::nullopt;
}

std::optional<int> soundTypeItemOf(int soundType) {
    if (soundType >= 0 && soundType < kSoundTypes) return soundType;
    return std::nullopt;
}

std::optional<uint32_t> durationOfItem(int index) {
    if (index < 0 || index >= int(kDurations.size())) return std::nullopt;
    return kDurations[size_t(index)];
}

std::optional<uint32_t> presetOfItem(int index) {
    // Accepts 0 to kPresets, the inverse of presetItemOf; -1 (no selection) gives nothing.
    if (index < 0 || index > kPresets) return std::nullopt;
    return uint32_t(index);
}

LinkageChoice linkageChoiceOf(const AlarmLinkageParam &record, const LinkageChoice &shown) {
    LinkageChoice c = shown;
    // Only exactly 1 counts as on; any other stored value, such as 2, shows as off.
    c.emailSnap = record.u32EmailSnap == 1;
    c.ftpSnap = record.u32FtpSnap == 1;
    c.ftpRecord = record.u32FtpRec == 1;
    c.relay = record.u32Relay == 1;
    // A stored relay time of 15 s has no item, so the shown item stays.
    c.relayTimeItem = durationItemOf(record.u32RelayTime).value_or(shown.relayTimeItem);
    c.sdSnap = record.u32SDSnap == 1;
    c.sdRecord = record.u32SDRec == 1;
    c.presetItem = presetItemOf(record.u32PTZ).value_or(shown.presetItem);
    return c;
}

void writeLinkageChoice(const LinkageChoice &choice, AlarmLinkageParam &record) {
    record.u32EmailSnap = choice.emailSnap ? 1 : 0;
    record.u32FtpSnap = choice.ftpSnap ? 1 : 0;
    record.u32FtpRec = choice.ftpRecord ? 1 : 0;
    record.u32Relay = choice.relay ? 1 : 0;
    // With no selection (-1), the record's time is kept rather than written.
    record.u32RelayTime = durationOfItem(choice.relayTimeItem).value_or(record.u32RelayTime);
    record.u32SDSnap = choice.sdSnap ? 1 : 0;
    record.u32SDRec = choice.sdRecord ? 1 : 0;
    record.u32PTZ = presetOfItem(choice.presetItem).value_or(record.u32PTZ);
}

AlarmSoundChoice alarmSoundChoiceOf(const alarmSoundModel &record, const AlarmSoundChoice &shown) {
    AlarmSoundChoice c = shown;
    c.enable = record.enable;
    c.typeItem = soundTypeItemOf(record.SoundType).value_or(shown.typeItem);
    // TimeLast travels as a signed byte: a negative one has no item.
    c.durationItem = record.TimeLast >= 0 ? durationItemOf(uint32_t(record.TimeLast)).value_or(shown.durationItem)
                                          : shown.durationItem;
    return c;
}

void writeAlarmSoundChoice(const AlarmSoundChoice &choice, alarmSoundModel &record) {
    record.enable = choice.enable;
    // The index itself is written as the type, matching the identity mapping of soundTypeItemOf.
    if (choice.typeItem >= 0) record.SoundType = choice.typeItem;
    // Item 3 writes 30 into TimeLast; with no selection, TimeLast keeps its value.
    if (auto d = durationOfItem(choice.durationItem)) record.TimeLast = int(*d);
}

}  // namespace wz::alarms
