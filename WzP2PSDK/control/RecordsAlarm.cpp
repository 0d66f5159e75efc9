/*
 * Parses and builds the alarm and detection payloads. Each initWithData first uses replyHolds to
 * check that the reply is not refused and holds the record's fixed size. It then reads
 * little-endian words in wire order into a fresh shared record. Each model method writes the same
 * fields in the same order into a zero-filled vector of the wire size. CarAndHumanRecParam
 * differs: one object collects three separate replies, picked by command code, and has one builder
 * per form.
 */
#include "WzP2PSDK/control/RecordsAlarm.h"

#include "WzP2PSDK/control/RecordsCommon.h"

using namespace wz;
using namespace wz::records;

// Reading the word as signed turns a stored value with the top bit set negative, so it falls to
// level 0; for example 0xFFFFFFFF is -1 and gives 0, while 25 gives 0, 26 and 50 give 1, and 51
// gives 2.
int sensitivityLevel(uint32_t stored) {
    const int32_t v = int32_t(stored);
    if (v > 50)
        return 2;
    if (v >= 26)
        return 1;
    return 0;
}

// The 32-byte check covers all eight words read, so any bytes past the 32nd are ignored.
std::shared_ptr<MdParam> MdParam::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto p = std::make_shared<MdParam>();
    ByteReader r(data, size_t(size));
    // The read order must match the write order in model(), since both follow the wire layout.
    readWords(r, p->u32Channel, p->u32Area, p->u32Enable, p->u32X, p->u32Y, p->u32Width, p->u32Height, p->u32Sensi);
    return p;
}

std::vector<uint8_t> MdParam::model() const {
    return wordsModel(kSize, u32Channel, u32Area, u32Enable, u32X, u32Y, u32Width, u32Height, u32Sensi);
}

std::vector<uint8_t> MdParam::requestModel() { return requestModelWithArea(1); }

// Only the channel (always 0) and the area are set, and the other 24 bytes stay zero; area 3, for
// example, gives bytes 03 00 00 00 at offset 4.
std::vector<uint8_t> MdParam::requestModelWithArea(uint32_t area) { return wordsModel(kSize, 0u, area); }

std::shared_ptr<AudioAlarmParam> AudioAlarmParam::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto p = std::make_shared<AudioAlarmParam>();
    ByteReader r(data, size_t(size));
    readWords(r, p->u32Channel, p->u32Enable, p->u32Sensi, p->u32conti);
    return p;
}

std::vector<uint8_t> AudioAlarmParam::model() const {
    return wordsModel(kSize, u32Channel, u32Enable, u32Sensi, u32conti);
}

std::shared_ptr<ExternalAlarmParam> ExternalAlarmParam::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto p = std::make_shared<ExternalAlarmParam>();
    ByteReader r(data, size_t(size));
    readWords(r, p->u32Channel, p->u32Enable, p->u32Mode);
    return p;
}

std::vector<uint8_t> ExternalAlarmParam::model() const { return wordsModel(kSize, u32Channel, u32Enable, u32Mode); }

std::shared_ptr<AlarmLinkageParam> AlarmLinkageParam::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto p = std::make_shared<AlarmLinkageParam>();
    ByteReader r(data, size_t(size));
    // Ten words fill the 40-byte record exactly.
    readWords(r, p->u32Channel, p->u32EmailSnap, p->u32SDSnap, p->u32SDRec, p->u32FtpRec, p->u32FtpSnap, p->u32Relay,
              p->u32RelayTime, p->u32PTZ, p->u32Svr);
    return p;
}

std::vector<uint8_t> AlarmLinkageParam::model() const {
    return wordsModel(kSize, u32Channel, u32EmailSnap, u32SDSnap, u32SDRec, u32FtpRec, u32FtpSnap, u32Relay,
                      u32RelayTime, u32PTZ, u32Svr);
}

std::shared_ptr<alarmSoundModel> alarmSoundModel::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto p = std::make_shared<alarmSoundModel>();
    ByteReader r(data, size_t(size));
    // Any non-zero first byte counts as enabled, and model() writes it back as 1.
    p->enable = r.u8() != 0;
    // s8 keeps the sign, so the byte 0xFF reads as -1, and the uint8_t cast in model() turns it
    // back into 0xFF.
    p->SoundType = r.s8();
    p->TimeLast = r.s8();
    // Reserve takes the last five bytes, offsets 3 to 7; invalid UTF-8 there leaves it a null
    // QString.
    p->Reserve = readText(r, kReserveWidth);
    return p;
}

std::vector<uint8_t> alarmSoundModel::model() const {
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    w.u8(enable ? 1 : 0);
    w.u8(uint8_t(SoundType));
    w.u8(uint8_t(TimeLast));
    // Because the limit equals the width, a five-byte text fills the field with no terminating
    // zero, and a longer text is cut to five bytes.
    writeText(w, Reserve, kReserveWidth, kReserveWidth);
    return out;
}

std::shared_ptr<humanRecognitionParam> humanRecognitionParam::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return nullptr;
    auto p = std::make_shared<humanRecognitionParam>();
    ByteReader r(data, size_t(size));
    readWords(r, p->HSRenable, p->DrawRect, p->Link, p->res);
    return p;
}

std::vector<uint8_t> humanRecognitionParam::getModel() const { return wordsModel(kSize, HSRenable, DrawRect, Link, res); }

// The required size depends on the command: 8, 24 or 8 bytes. Only that form's fields change, so
// the three replies can arrive in any order.
bool CarAndHumanRecParam::setInfosWithData(const uint8_t *data, int size, int cmd) {
    size_t need = 0;
    switch (cmd) {
    case kCmdSwitch: need = kSwitchSize; break;
    case kCmdParameters: need = kParametersSize; break;
    case kCmdAlarmLink: need = kAlarmLinkSize; break;
    default: return false;
    }
    // This check runs before any read, so a refused or short reply leaves every field as it was.
    if (!replyHolds(data, size, need))
        return false;
    ByteReader r(data, size_t(size));
    if (cmd == kCmdSwitch)
        readWords(r, HSRenable, res1);
    else if (cmd == kCmdParameters)
        readWords(r, DrawRect, Sensitivity, SensitivityDefault, IntelligentClassification,
                  IntelligentClassificationType, res2);
    else
        readWords(r, Link, res3);
    return true;
}

std::vector<uint8_t> CarAndHumanRecParam::getSwitchModel() const { return wordsModel(kSwitchSize, HSRenable, res1); }

std::vector<uint8_t> CarAndHumanRecParam::getAlarmLinkModel() const { return wordsModel(kAlarmLinkSize, Link, res3); }

std::vector<uint8_t> CarAndHumanRecParam::getParametersModel() const {
    return wordsModel(kParametersSize, DrawRect, Sensitivity, SensitivityDefault, IntelligentClassification,
                      IntelligentClassificationType, res2);
}

// The 24 bytes hold three words and three floats; the 28-byte model form ends with a zero word
// that this parser never reads.
std::shared_ptr<FishDevInfo> FishDevInfo::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kReadSize))
        return nullptr;
    auto p = std::make_shared<FishDevInfo>();
    ByteReader r(data, size_t(size));
    readWords(r, p->fish, p->mold, p->type);
    // Each float travels as its raw bit pattern in a little-endian word, and bitsToFloat copies
    // those bits rather than converting the integer value.
    p->xcircle = bitsToFloat(r.rl32());
    p->ycircle = bitsToFloat(r.rl32());
    p->rcircle = bitsToFloat(r.rl32());
    return p;
}

std::vector<uint8_t> FishDevInfo::model() const {
    return wordsModel(kModelSize, fish, mold, type, floatToBits(xcircle), floatToBits(ycircle), floatToBits(rcircle));
}
