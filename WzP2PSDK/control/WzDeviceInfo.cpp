/*
 * Parses the device information reply into its record, then derives two values from that record's
 * texts. The chip version comes from the model text. The bit-rate limit is set only when the chip
 * version is 0 and the firmware date lies in the limited span.
 */
#include "WzP2PSDK/control/WzDeviceInfo.h"

#include <algorithm>

WzDeviceInfo::WzDeviceInfo(const uint8_t *record)
{
    device_info.read(record, int(DeviceInfoRecord::kSize));
    chipVersion = chipVersionOfModel(device_info.aszSystemModel);
    limitMaxBitRate = chipVersion == 0 && firmwareInLimitedSpan(device_info.aszSystemSoftVersion);
}

int WzDeviceInfo::chipVersionOfModel(const std::string &model)
{
    return model.size() >= 2 && model[1] == '9' ? 1 : 0;
}

bool WzDeviceInfo::firmwareInLimitedSpan(const std::string &softVersion)
{
    if (std::count(softVersion.begin(), softVersion.end(), '-') != 1)
        return false;
    // Given "abc-20160101", the single dash leaves "20160101". The eight-digit check before
    // std::stol keeps stol from throwing on text such as "abc-2016x101".
    const std::string date = softVersion.substr(softVersion.find('-') + 1);
    if (date.size() != 8 || !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const long value = std::stol(date);
    return value >= 20151127 && value <= 20160315;
}
