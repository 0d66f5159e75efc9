#pragma once
// Alarm and detection payloads: motion areas, audio and external alarms,
// alarm linkage and sound, human and car recognition, and the fish-eye query.
// Parsers give nothing for a refused command (negative size) or a reply too
// short for the fields they read.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Level of a stored sensitivity read as signed: above 50 → 2, 26 to 50 → 1,
// else 0.
int sensitivityLevel(uint32_t stored);

// One motion-detection area (0x5101 query and reply, 0x5102 and 0x4182
// requests), 32 bytes.
class MdParam {
public:
    static constexpr size_t kSize = 32;

    uint32_t u32Channel = 0;
    uint32_t u32Area = 0;  // 1 to 4
    uint32_t u32Enable = 0;
    uint32_t u32X = 0;
    uint32_t u32Y = 0;
    uint32_t u32Width = 0;
    uint32_t u32Height = 0;
    uint32_t u32Sensi = 0;  // 1 to 100

    static std::shared_ptr<MdParam> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
    // A query for area 1, or for the given area: channel 0, all else 0.
    static std::vector<uint8_t> requestModel();
    static std::vector<uint8_t> requestModelWithArea(uint32_t area);
    int sensi() const { return sensitivityLevel(u32Sensi); }
};

// Audio alarm (reply to 0x5105, request of 0x5106), 16 bytes.
class AudioAlarmParam {
public:
    static constexpr size_t kSize = 16;

    uint32_t u32Channel = 0;
    uint32_t u32Enable = 0;
    uint32_t u32Sensi = 0;
    uint32_t u32conti = 0;

    static std::shared_ptr<AudioAlarmParam> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
    int sensi() const { return sensitivityLevel(u32Sensi); }
};

// External alarm input (reply to 0x5103, request of 0x5104), 12 bytes.
class ExternalAlarmParam {
public:
    static constexpr size_t kSize = 12;

    uint32_t u32Channel = 0;
    uint32_t u32Enable = 0;
    uint32_t u32Mode = 0;  // 1 = input always open

    static std::shared_ptr<ExternalAlarmParam> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
};

// Actions on an alarm (reply to 0x5107, request of 0x5108), 40 bytes.
class AlarmLinkageParam {
public:
    static constexpr size_t kSize = 40;

    uint32_t u32Channel = 0;
    uint32_t u32EmailSnap = 0;
    uint32_t u32SDSnap = 0;
    uint32_t u32SDRec = 0;
    uint32_t u32FtpRec = 0;
    uint32_t u32FtpSnap = 0;
    uint32_t u32Relay = 0;
    uint32_t u32RelayTime = 0;
    uint32_t u32PTZ = 0;
    uint32_t u32Svr = 0;

    static std::shared_ptr<AlarmLinkageParam> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
};

// Alarm sound (reply to 0x4185, request of 0x4186), 8 bytes.
class alarmSoundModel {
public:
    static constexpr size_t kSize = 8;
    static constexpr size_t kReserveWidth = 5;

    bool enable = false;
    int SoundType = 0;  // travels as a signed byte
    int TimeLast = 0;   // duration; travels as a signed byte
    QString Reserve;

    static std::shared_ptr<alarmSoundModel> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
};

// Human recognition (reply to 0x419B, request of 0x419C), 16 bytes.
class humanRecognitionParam {
public:
    static constexpr size_t kSize = 16;

    int32_t HSRenable = 0;
    int32_t DrawRect = 0;
    int32_t Link = 0;
    int32_t res = 0;

    static std::shared_ptr<humanRecognitionParam> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> getModel() const;
};

// Car and human recognition, filled from three replies:
//   0x41BB switch (8): HSRenable, res1
//   0x41BD parameters (24): DrawRect, Sensitivity, SensitivityDefault,
//          IntelligentClassification, IntelligentClassificationType, res2
//   0x41BF alarm link (8): Link, res3
class CarAndHumanRecParam {
public:
    static constexpr uint16_t kCmdSwitch = 0x41BB;
    static constexpr uint16_t kCmdParameters = 0x41BD;
    static constexpr uint16_t kCmdAlarmLink = 0x41BF;
    static constexpr size_t kSwitchSize = 8;
    static constexpr size_t kParametersSize = 24;
    static constexpr size_t kAlarmLinkSize = 8;

    bool isSettingSensitivity = false;
    int32_t HSRenable = 0;
    int32_t res1 = 0;
    int32_t DrawRect = 0;
    int32_t Sensitivity = 0;
    int32_t SensitivityDefault = 0;
    int32_t IntelligentClassification = 0;
    int32_t IntelligentClassificationType = 0;
    int32_t res2 = 0;
    int32_t Link = 0;
    int32_t res3 = 0;
    unsigned successNum = 0;
    unsigned nowNum = 0;

    // Copies the words of the reply form of `cmd`. Another code, a refused
    // command or a reply shorter than its form changes nothing and returns
    // false.
    bool setInfosWithData(const uint8_t *data, int size, int cmd);
    std::vector<uint8_t> getSwitchModel() const;
    std::vector<uint8_t> getAlarmLinkModel() const;
    // The 24-byte 0x41BD reply form (for the simulated camera).
    std::vector<uint8_t> getParametersModel() const;
    bool nowIsIntelligentForCarHuman() const { return IntelligentClassification == 2; }
};

// Fish-eye information (reply to 0x4179): 24 bytes read, 28 written.
class FishDevInfo {
public:
    static constexpr size_t kReadSize = 24;
    static constexpr size_t kModelSize = 28;

    uint32_t fish = 0;  // 1 = fish-eye device
    uint32_t mold = 0;
    uint32_t type = 0;
    float xcircle = 0;
    float ycircle = 0;
    float rcircle = 0;

    static std::shared_ptr<FishDevInfo> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
};
