#pragma once
// The rules of the alarm settings page that need no widget: which reply goes
// where, how the three replies of the newer recognition commands are judged,
// the number filter of its two fields, and the mappings between the camera's
// alarm records and the page's lists and check boxes (both ways).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class AlarmLinkageParam;
class CarAndHumanRecParam;
class alarmSoundModel;

namespace wz::alarms {

// ---------------------------------------------------------------- replies

// What the page does with a reply to one of its commands.
enum class AlarmReplyRoute {
    None,                  // a code the page does not handle
    MotionRefresh,         // 0x5101: the motion section, from area 1
    SetResult,             // the result of a set: "设置成功!" or "设置失败!"
    SoundAlarmRefresh,     // 0x5105
    ExternalAlarmRefresh,  // 0x5103
    LinkageRefresh,        // 0x5107
    AlarmSoundRefresh,     // 0x4185
    OlderRecognitionRead,  // 0x419B
    OlderRecognitionSet,   // 0x419C
    NewerRecognitionRead,  // 0x41BB, 0x41BD, 0x41BF: counted
    NewerRecognitionSet,   // 0x41BC, 0x41C0: counted
    NewerRecognitionParam, // 0x41BE: a restore of the default, else counted
};
AlarmReplyRoute alarmReplyRoute(uint32_t code);

// A reply succeeded when its length is 0 or more (its status is not read).
inline bool alarmReplySucceeded(int size) { return size >= 0; }

// The judgement of the newer recognition set once a reply was counted.
enum class RecognitionJudgement {
    Pending,      // fewer than three replies counted, or more than three
    ReadAllOk,    // three reads, all succeeded
    ReadFailed,   // three reads, one or more failed
    WriteAllOk,
    WriteFailed,
};
// Counts one reply in the record's counters (nowNum, successNum) and judges
// when it is the third; whether that third reply is a read or a write
// decides the branch.
RecognitionJudgement countRecognitionReply(CarAndHumanRecParam &record, bool success, bool isSetInfo);

// ---------------------------------------------------------------- number fields

// The filter of the two number fields after each change: digits only, a
// longer entry keeps its first three characters, a lone "0" is cleared.
QString filterAlarmNumber(const QString &text);
// The field's value when it lies from 1 to 100.
std::optional<int> alarmPercent(const QString &text);

// ---------------------------------------------------------------- motion

// The sensitivity a list item writes: 25, 50, 75 for items 0 to 2, else 0.
uint32_t motionSensitivityOfItem(int index);

// ---------------------------------------------------------------- linkage and alarm sound

// The relay time and alarm-sound duration lists: 5, 10, 20 and 30 seconds.
QStringList durationItems();
// "关闭", then the presets 1 to 8.
QStringList presetItems();
// The alarm-sound types: "警号", "犬吠", "自定义".
QStringList soundTypeItems();

// An item index from a stored value, or nothing when no item shows it (the
// list then keeps what it shows).
std::optional<int> durationItemOf(uint32_t seconds);
std::optional<int> presetItemOf(uint32_t preset);
std::optional<int> soundTypeItemOf(int soundType);
// The stored value of an item, or nothing when no item is selected.
std::optional<uint32_t> durationOfItem(int index);
std::optional<uint32_t> presetOfItem(int index);

// The linkage box's controls.
struct LinkageChoice {
    bool emailSnap = false;
    bool ftpSnap = false;
    bool ftpRecord = false;
    bool relay = false;
    int relayTimeItem = 0;
    bool sdSnap = false;
    bool sdRecord = false;
    int presetItem = 0;
};
// The controls from a record; lists whose value has no item keep `shown`.
LinkageChoice linkageChoiceOf(const AlarmLinkageParam &record, const LinkageChoice &shown);
// Writes the controls into the record; the channel and server fields stay,
// and so do the time and preset when their list has no selection.
void writeLinkageChoice(const LinkageChoice &choice, AlarmLinkageParam &record);

// The alarm-sound controls.
struct AlarmSoundChoice {
    bool enable = false;
    int typeItem = 0;
    int durationItem = 0;
};
AlarmSoundChoice alarmSoundChoiceOf(const alarmSoundModel &record, const AlarmSoundChoice &shown);
// The type is written as the selected index (unchanged with no selection);
// the reserved bytes stay.
void writeAlarmSoundChoice(const AlarmSoundChoice &choice, alarmSoundModel &record);

}  // namespace wz::alarms
