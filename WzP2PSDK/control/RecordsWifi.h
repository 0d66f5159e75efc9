#pragma once
// Wi-Fi payloads: the camera's Wi-Fi setting in its four wire forms, one
// scanned network, and the scan replies.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The camera's Wi-Fi setting.
//   short       108 bytes: reply to 0x4103, request of 0x4104 (model)
//   short test  112 bytes: request of 0x410C (modelCheck)
//   long        332 bytes: reply to 0x417A
//   long check  336 bytes: request of 0x417B (modelTrans)
class WifiParam {
public:
    static constexpr size_t kShortSize = 108;
    static constexpr size_t kShortCheckSize = 112;
    static constexpr size_t kLongSize = 332;
    static constexpr size_t kLongCheckSize = 336;

    uint32_t u32Channel = 0;
    uint32_t u32Enable = 0;
    uint32_t u32Check = 0;  // 1 to test the setting, 0 to set it
    int8_t Mode = 0;
    int8_t EncType = 0;
    QString strSSID;
    QString strKey;

    // The long form (`type` true) must be exactly 332 bytes, the short form
    // exactly 108; any other size gives nothing.
    static std::shared_ptr<WifiParam> initWithData(const uint8_t *data, int size, bool type);
    // Texts are cut so each field keeps a terminating NUL.
    std::vector<uint8_t> model() const;
    std::vector<uint8_t> modelCheck() const;
    std::vector<uint8_t> modelTrans() const;
    // The 332-byte long reply form (for the simulated camera).
    std::vector<uint8_t> modelLong() const;
};

// One scanned network: a 36-byte short entry (0x4105) or a 68-byte long
// entry (0x417C).
class WifiAp {
public:
    static constexpr size_t kShortSize = 36;
    static constexpr size_t kLongSize = 68;
    using SWifiAp = std::array<uint8_t, kShortSize>;
    using SWifiApNew = std::array<uint8_t, kLongSize>;

    int8_t Mode = 0;
    int8_t EncType = 0;
    int8_t Signal = 0;
    int8_t Status = 0;
    QString strSSID;  // empty, never null, when missing or not UTF-8

    // A short entry from bytes; nothing when fewer than 36 bytes are given.
    static std::shared_ptr<WifiAp> initWithData(const uint8_t *data, int size);
    static std::shared_ptr<WifiAp> initWithSWifiAp(const SWifiAp &entry);
    static std::shared_ptr<WifiAp> initWithSWifiApNew(const SWifiApNew &entry);

    SWifiAp sWifiAp() const;
    SWifiApNew sWifiApNew() const;

    // The name of the encryption byte, or the empty text.
    QString strEncType() const;
    QString description() const;
};

// Short scan reply (0x4105): u32 count, then 36-byte entries.
class WifiList {
public:
    static constexpr size_t kMaxEntries = 26;

    uint32_t u32Num = 0;  // the count as received
    std::vector<std::shared_ptr<WifiAp>> wifis;

    // At most 26 entries, never more than announced, only whole entries.
    static std::shared_ptr<WifiList> initWithData(const uint8_t *data, int size);
    // The reply for these entries (for the simulated camera), at most 26.
    std::vector<uint8_t> model() const;
};

// One packet of the long scan reply (0x417C): u32 count, u32 last-packet
// flag, then 68-byte entries.
class WifiScanPacket {
public:
    uint32_t count = 0;       // as received
    uint32_t lastPacket = 0;  // 1 on the scan's last packet
    std::vector<std::shared_ptr<WifiAp>> wifis;

    // Only whole entries inside the reply, never more than announced.
    static std::shared_ptr<WifiScanPacket> initWithData(const uint8_t *data, int size);
    std::vector<uint8_t> model() const;
};
