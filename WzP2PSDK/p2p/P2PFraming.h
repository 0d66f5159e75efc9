#pragma once
// What a camera session carries on its numbered channels: the command header
// of channels 0, 1 and 4, the media frame headers of channels 2 and 3, the
// download block header of channel 5, and the P2P API's own result codes.
// All multi-byte fields are little-endian; headers are read and written field
// by field, never as memory images. Plain C++, no Qt.
#include <cstddef>
#include <cstdint>

// Channel numbers as the camera session uses them (a back-end offers 0 to 7).
enum P2PChannel : int {
    P2P_CHANNEL_COMMAND = 0,    // command requests and their responses
    P2P_CHANNEL_TALK = 1,       // talk audio and audio upload out, long responses in
    P2P_CHANNEL_LIVE = 2,       // live media frames
    P2P_CHANNEL_PLAYBACK = 3,   // SD-card playback media frames
    P2P_CHANNEL_RESPONSE2 = 4,  // a second response channel
    P2P_CHANNEL_DOWNLOAD = 5,   // recording download blocks
};

// Failure codes of the WZ_P2P_ functions; every other negative value is a
// back-end code passed through unchanged.
enum P2PResult : int {
    P2P_ERR_PARAM = -1,              // oversized command, wrong command channel, talk frame without room
    P2P_ERR_BAD_RESPONSE = -1000,    // data length out of range or a negative result other than -2
    P2P_ERR_BAD_MAGIC = -1001,       // response magic is not 0x99999999
    P2P_ERR_BAD_FRAME = -1002,       // unknown frame type, payload larger than the buffer, bad download magic
    P2P_ERR_NOTHING_TO_READ = -1003, // no readable bytes on the response channel
    P2P_ERR_BAD_CHANNEL = -1004,     // response read on a channel other than 0, 1 or 4
    P2P_ERR_REFUSED = -1005,         // the camera refused the command (s32Result -2)
    P2P_ERR_STOPPED = -11111,        // a frame or download read ended by WZ_P2P_StopRead
};

constexpr uint32_t P2P_COMMAND_MAGIC = 0x99999999u;
constexpr uint32_t P2P_DOWNLOAD_MAGIC = 0x88888888u;
constexpr int P2P_COMMAND_HEADER_SIZE = 24;
constexpr int P2P_MAX_COMMAND_PAYLOAD = 10240;
constexpr uint8_t P2P_EXT_FLAG_VALID = 10;  // u8ExtFlag when crc and key stamp are valid
constexpr int32_t P2P_RESULT_REFUSED = -2;  // s32Result of a refused command
constexpr int P2P_FRAME_HEADER_SIZE = 16;
constexpr int P2P_FRAME_HEADER_NEW_SIZE = 36;
constexpr int P2P_DOWNLOAD_HEADER_SIZE = 12;

// Frame types (u32FrameFlag).
constexpr uint32_t WZ_P2P_VIDEO_FRAME_FLAG = 0x4656514Bu;   // "KQVF"
constexpr uint32_t WZ_P2P_AUDIO_FRAME_FLAG = 0x4641514Bu;   // "KQAF"
constexpr uint32_t WZ_P2P_AUDIO_FRAME_FLAG2 = 0x43215678u;  // queued with the audio frames
constexpr uint32_t WZ_P2P_DEV_PLAYBACK_START_FLAG = 0x46000003u;
constexpr uint32_t WZ_P2P_DEV_PLAYBACK_END_FLAG = 0x46000000u;
constexpr uint32_t WZ_P2P_DEV_UPLOAD_END_FLAG = 0x46000001u;
constexpr uint32_t WZ_P2P_DEV_UPLOAD_END_FLAG2 = 0x46000002u;

// Download block kinds (low byte of u32BlockType).
constexpr uint8_t P2P_DOWNLOAD_BLOCK_DATA = 1;
constexpr uint8_t P2P_DOWNLOAD_BLOCK_LAST = 2;
constexpr uint8_t P2P_DOWNLOAD_BLOCK_STREAM_INFO = 115;

struct CommandHeader {
    uint32_t u32Magic = P2P_COMMAND_MAGIC;
    uint32_t u32DataLen = 0;
    uint32_t u32Cmd = 0;
    int32_t s32Result = 0;
    uint8_t u8ExtFlag = 0;
    uint16_t u16Crc = 0;  // 16-bit sum of the plain payload bytes
    uint8_t u8Reserved = 0;
    uint32_t u32KeyStamp = 0;
};

struct FrameHeader {
    uint32_t u32FrameFlag = 0;
    uint32_t u32FrameLen = 0;
    uint32_t u32TimeStamp = 0;  // milliseconds
    uint32_t u32KeyFrame = 0;
};

// FrameHeader followed by five words the transport carries unchanged.
struct FrameHeaderNew {
    FrameHeader base;
    uint32_t u32Ext[5] = {};
};

struct DownloadHeader {
    uint32_t u32Magic = P2P_DOWNLOAD_MAGIC;
    uint32_t u32DataLen = 0;
    uint32_t u32BlockType = 0;
};

// Each reader returns the header size, or -1 when fewer bytes are given; each
// writer returns the header size, or -1 when the room is too small.
int CommandHeader_Read(CommandHeader *h, const uint8_t *data, size_t size);
int CommandHeader_Write(const CommandHeader &h, uint8_t *out, size_t size);
int FrameHeader_Read(FrameHeader *h, const uint8_t *data, size_t size);
int FrameHeader_Write(const FrameHeader &h, uint8_t *out, size_t size);
int FrameHeaderNew_Read(FrameHeaderNew *h, const uint8_t *data, size_t size);
int FrameHeaderNew_Write(const FrameHeaderNew &h, uint8_t *out, size_t size);
int DownloadHeader_Read(DownloadHeader *h, const uint8_t *data, size_t size);
int DownloadHeader_Write(const DownloadHeader &h, uint8_t *out, size_t size);

// The check value of a command payload: the sum of its bytes kept to 16 bits.
uint16_t P2P_PayloadCrc(const uint8_t *data, size_t size);

// Frame types that carry a payload behind their header.
bool P2P_IsPayloadFrame(uint32_t frameFlag);
// Header-only markers: the end of a playback stream and the upload ends.
bool P2P_IsMarkerFrame(uint32_t frameFlag);
