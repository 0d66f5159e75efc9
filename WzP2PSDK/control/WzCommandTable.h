#pragma once
// Command codes carried in CommandHeader::u32Cmd, and the capability tables:
// the position of a code in a table is its bit in the camera's capability
// bitmap (the reply to WZ_P2P_GET_FUNCTION), bit k being bit k mod 8 of byte
// k div 8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum WzP2PCommand : uint32_t {
    // session, live video, audio and transparent data
    WZ_P2P_LOGIN = 0x1000,
    WZ_P2P_LOGIN_EXT = 0x481B,
    WZ_P2P_GET_UUID_CRCKEY = 0x413C,
    WZ_P2P_GET_FUNCTION = 0xF005,
    WZ_P2P_GET_VIDEO_PARAM_EXT = 0xF001,
    WZ_P2P_SET_VIDEO_PARAM_EXT = 0xF002,
    WZ_P2P_GET_VIDEO_PARAM = 0x3101,
    WZ_P2P_SET_VIDEO_PARAM = 0x3102,
    WZ_P2P_START_LIVE = 0x1001,
    WZ_P2P_STOP_LIVE = 0x1002,
    WZ_P2P_START_LISTEN = 0x3103,
    WZ_P2P_STOP_LISTEN = 0x3104,
    WZ_P2P_START_TALK = 0x1011,
    WZ_P2P_STOP_TALK = 0x1012,
    WZ_P2P_START_SEND_RECORD_AUDIO = 0x418C,
    WZ_P2P_TRANSPARENT = 0x4160,
    WZ_P2P_GET_ALARM_LOG = 0x4174,
    WZ_P2P_GET_DEVICE_MOLD_PARAM = 0x4178,
    WZ_P2P_GET_DEVICE_FISH_PARAM = 0x4179,
    WZ_P2P_GET_RESOLUTION = 0x411C,
    WZ_P2P_FUNC_QOS_EXT = 0x419F,
    WZ_P2P_FUNC_QOS_EXT2 = 0x41A3,
    // SD-card playback and download
    WZ_P2P_PB_QUERY_START = 0x2001,
    WZ_P2P_PB_QUERY_START_EXT = 0x412D,
    WZ_P2P_PB_QUERY_START_NEW = 0x413D,
    WZ_P2P_PB_QUERY_START_NODST = 0x4159,
    WZ_P2P_PB_PLAY_CONTROL = 0x2003,
    WZ_P2P_PB_PLAY_CONTROL_EXT = 0x415D,
    WZ_P2P_PB_PLAY_CONTROL_ONLINE = 0x4180,
    WZ_P2P_PB_PLAY_CONTROL_NEW = 0x418A,
    WZ_P2P_PB_POS_SET = 0x4125,
    WZ_P2P_PB_POS_SET_ONLINE = 0x4181,
    WZ_P2P_PB_DOWNLOAD_START = 0x4131,
    WZ_P2P_PB_DOWNLOAD_STOP = 0x4123,
    // device control, time, network and storage
    WZ_P2P_SET_PTZ_CTRL = 0x8101,
    WZ_P2P_SET_PTZ_PRESET = 0x8103,
    WZ_P2P_SET_REBOOT = 0x9101,
    WZ_P2P_SET_RESET = 0x9102,
    WZ_P2P_GET_DEVICE_INFO_EXT = 0x4117,
    WZ_P2P_GET_DEVICE_INFO = 0x7111,
    WZ_P2P_GET_NET_INFO = 0x7114,
    WZ_P2P_GET_NET_PARAM = 0x4101,
    WZ_P2P_GET_TIME_PARAM = 0x7107,
    WZ_P2P_SET_TIME_PARAM = 0x7108,
    WZ_P2P_GET_NTP_INFO = 0x7109,
    WZ_P2P_SET_NTP_INFO = 0x7110,
    WZ_P2P_GET_TIME_ZONE = 0x7117,
    WZ_P2P_SET_TIME_ZONE = 0x7116,
    WZ_P2P_GET_TIME_ZONE_EXT = 0x4164,
    WZ_P2P_SET_TIME_ZONE_EXT = 0x4165,
    WZ_P2P_SET_USER_PARAM = 0x7106,
    WZ_P2P_SET_USER_PARAM_EXT = 0x4166,
    WZ_P2P_GET_WIFI_PARAM = 0x4103,
    WZ_P2P_SET_WIFI_PARAM = 0x4104,
    WZ_P2P_SET_WIFI_CHECK = 0x410C,
    WZ_P2P_GET_WIFI_LIST = 0x4105,
    WZ_P2P_GET_WIFI_PARAM_EXT = 0x417A,
    WZ_P2P_SET_WIFI_PARAM_EXT = 0x417B,
    WZ_P2P_GET_WIFI_LIST_EXT = 0x417C,
    WZ_P2P_FUNC_EXT256 = 0x417D,
    WZ_P2P_GET_SD_INFO = 0x7112,
    WZ_P2P_GET_SD_INFO_EXT = 0x4187,
    WZ_P2P_SET_FORMAT_SD = 0x7113,
    WZ_P2P_GET_REC_AUTO_PARAM = 0x6105,
    WZ_P2P_SET_REC_AUTO_PARAM = 0x6106,
    WZ_P2P_GET_QUANTUM_TIME = 0x6107,
    WZ_P2P_SET_QUANTUM_TIME = 0x6108,
    // alarms and detection
    WZ_P2P_GET_MD_PARAM = 0x5101,
    WZ_P2P_SET_MD_PARAM = 0x5102,
    WZ_P2P_SET_MD_PARAM_NEW = 0x4182,
    WZ_P2P_GET_EXTERNAL_ALARM = 0x5103,
    WZ_P2P_SET_EXTERNAL_ALARM = 0x5104,
    WZ_P2P_GET_AUDIO_ALARM = 0x5105,
    WZ_P2P_SET_AUDIO_ALARM = 0x5106,
    WZ_P2P_GET_ALARM_LINKAGE = 0x5107,
    WZ_P2P_SET_ALARM_LINKAGE = 0x5108,
    WZ_P2P_GET_ALARM_SOUND = 0x4185,
    WZ_P2P_SET_ALARM_SOUND = 0x4186,
    WZ_P2P_GET_HUMAN_RECOGNITION = 0x419B,
    WZ_P2P_SET_HUMAN_RECOGNITION = 0x419C,
    WZ_P2P_GET_CAR_HUMAN_SWITCH = 0x41BB,
    WZ_P2P_SET_CAR_HUMAN_SWITCH = 0x41BC,
    WZ_P2P_GET_CAR_HUMAN_PARAM = 0x41BD,
    WZ_P2P_SET_CAR_HUMAN_PARAM = 0x41BE,
    WZ_P2P_GET_CAR_HUMAN_LINK = 0x41BF,
    WZ_P2P_SET_CAR_HUMAN_LINK = 0x41C0,
};

// The session's table (227 codes), the client camera's (247: the session's
// and 0x41AE-0x41C1) and the LC devices' (279).
std::span<const uint32_t> WzCommandTable();
std::span<const uint32_t> CommandTable();
std::span<const uint32_t> CommandTableLC();

// Position of the code in the table, or -1 when the table does not hold it.
int WzCommandTablePosition(std::span<const uint32_t> table, uint32_t code);

// Whether bit k is set in a bitmap of `size` bytes; false beyond its end.
bool WzCapabilityBit(const uint8_t *bitmap, size_t size, int k);

// Bytes as upper-case hexadecimal pairs, each followed by a blank ("%02X ");
// empty for a count of 0 or less.
std::string WzHexString(const uint8_t *bytes, int count);

// The session's capability record: the whole 256-byte bitmap, looked up
// through WzCommandTable.
class WzCommandFunction {
public:
    static constexpr size_t kSize = 256;

    WzCommandFunction(const uint8_t *bitmap, size_t size) { setFunction(bitmap, size); }
    // Zero-fills, then copies up to 256 bytes.
    void setFunction(const uint8_t *bitmap, size_t size);
    bool getCmdFunction(uint32_t code) const;
    const uint8_t *function() const { return s32Function; }
    static std::string _getHexString(const uint8_t *bytes, int count) { return WzHexString(bytes, count); }

private:
    uint8_t s32Function[kSize] = {};
};

// The client camera's capability record: the first 32 bytes of the bitmap,
// looked up through CommandTable (or CommandTableLC for an LC device).
// Positions beyond the 32 bytes answer NO.
class CommandFunction {
public:
    static constexpr size_t kSize = 32;

    CommandFunction(const uint8_t *bitmap, size_t size, bool isLCDev) : isLCDev_(isLCDev)
    {
        setFunction(bitmap, size);
    }
    // Zero-fills, then copies up to 32 bytes: a shorter reply leaves the rest 0.
    void setFunction(const uint8_t *bitmap, size_t size);
    bool getCmdFunction(uint32_t code) const;
    bool isLCDev() const { return isLCDev_; }
    static std::string _getHexString(const uint8_t *bytes, int count) { return WzHexString(bytes, count); }

private:
    uint8_t s32Function[kSize] = {};
    bool isLCDev_ = false;
};
