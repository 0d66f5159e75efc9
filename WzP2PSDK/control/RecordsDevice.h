#pragma once
// Device payloads: the device information record (as the session keeps it
// and as the settings pages see it) and the network setting.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Device information (reply to 0x4117, and 0x7111 read the same way), 376
// bytes. The session keeps this raw form; texts stay bytes up to their NUL.
struct DeviceInfoRecord {
    static constexpr size_t kSize = 376;

    uint32_t u32Channel = 0;
    std::string strCableMAC;           // 32 at 4
    std::string strWifiMAC;            // 32 at 36
    uint32_t u32NetType = 0;           // 1 = wireless
    std::string aszSystemSoftVersion;  // 64 at 72
    std::string strHardVer;            // 32 at 136
    std::string aszSystemName;         // 40 at 168
    int32_t sUserNum = 0;
    std::string aszSystemModel;        // 40 at 212
    std::string aszStartDate;          // 40 at 252
    int32_t s32SDStatus = 0;
    int32_t s32SDFreeSpace = 0;
    int32_t s32SDTotalSpace = 0;
    std::string aszWebVersion;         // 64 at 304
    uint8_t sReserved[8] = {};

    // Returns 376, or -1 when the reply is refused or shorter than the record.
    int read(const uint8_t *data, int size);
    // The 376-byte record; texts cut to their fields.
    std::vector<uint8_t> model() const;
};

// The settings pages' view of the device information.
class DeviceInfo {
public:
    uint32_t u32NetType = 0;
    uint32_t sUserNum = 0;
    int32_t s32SDStatus = 0;
    int32_t s32SDFreeSpace = 0;
    int32_t s32SDTotalSpace = 0;
    QString strCableMAC;
    QString strWifiMAC;
    QString strSoftVer;
    QString strHardVer;
    QString strDeviceName;
    QString strDeviceType;
    QString aszSystemSoftVersion;
    QString aszSystemName;
    QString aszSystemModel;
    QString aszStartDate;
    QString aszWebVersion;

    // The 376-byte layout (both replies). A negative size gives the bare
    // record; a reply too short for the fields read gives nothing.
    static std::shared_ptr<DeviceInfo> initWithNewData(const uint8_t *data, int size);
    // The older 168-byte layout, kept for old cameras; nothing calls it.
    static std::shared_ptr<DeviceInfo> initWithData(const uint8_t *data, int size);

    // The localised "WLAN" for a wireless device, else "LAN".
    QString netType() const;
};

// Network setting (reply to 0x4101), 336 bytes. The client only reads it;
// model() serves the simulated camera.
class NetParam {
public:
    static constexpr size_t kSize = 336;
    static constexpr size_t kTextWidth = 64;

    uint32_t u32Channel = 0;
    QString strIPAddr;
    QString strNetMask;
    QString strGateWay;
    QString strFDNSIP;
    QString strSDNSIP;
    uint32_t u32Port = 0;
    uint32_t u32DhcpFlag = 0;
    uint32_t u32DnsDynFlag = 0;

    // A negative size gives the bare record; a short reply gives nothing.
    static std::shared_ptr<NetParam> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
};
