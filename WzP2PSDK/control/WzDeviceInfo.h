#pragma once
// The device information a session keeps from the reply to 0x4117, with the
// two values derived from it: the chip version and whether the firmware's
// build date falls in the span whose bit rate must be limited.
#include <cstdint>
#include <string>

#include "WzP2PSDK/control/RecordsDevice.h"

class WzDeviceInfo {
public:
    // record: the 376-byte reply payload.
    explicit WzDeviceInfo(const uint8_t *record);

    int getChipVersion() const { return chipVersion; }
    const DeviceInfoRecord *getDeviceInfo() const { return &device_info; }
    bool isLimitMaxBitRate() const { return limitMaxBitRate; }
    void setIsLimitMaxBitRate(bool limit) { limitMaxBitRate = limit; }

    // 1 when the model text's second character is "9", else 0.
    static int chipVersionOfModel(const std::string &model);
    // Whether a "<name>-<yyyymmdd>" firmware text was built from 20151127 to
    // 20160315 inclusive.
    static bool firmwareInLimitedSpan(const std::string &softVersion);

private:
    DeviceInfoRecord device_info;
    int chipVersion = 0;
    bool limitMaxBitRate = false;
};
