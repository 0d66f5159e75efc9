#pragma once
// Byte layouts of the push protocol. Requests: a 16-byte head (command, the
// payload length big-endian, 0x8888, a second command) and a payload; replies:
// a 20-byte head (command, length big-endian, 0x8888, result) and a payload.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t PUSH_MAGIC = 0x8888;
constexpr uint32_t PUSH_CMD_LOGIN = 0x10000;
constexpr uint32_t PUSH_CMD_REGISTER = 0x10002;
constexpr uint32_t PUSH_CMD_BIND = 0x10004;
constexpr uint32_t PUSH_CMD_UNBIND = 0x10006;
constexpr int PUSH_REQUEST_HEAD = 16;
constexpr int PUSH_REPLY_HEAD = 20;
constexpr int PUSH_LOGIN_SIZE = 184;
constexpr int PUSH_REGISTER_SIZE = 292;
constexpr int PUSH_BIND_SIZE = 264;
constexpr int PUSH_TEXT_FIELD = 256;    // subscription text, at most 255 characters kept
constexpr int PUSH_LOGIN_SECRET_MAX = 93;  // "password:company" before Base64

struct PushReplyHead {
    uint32_t command = 0;
    uint16_t length = 0;
    uint32_t magic = 0;
    int32_t result = 0;
};

void PushHeader_Write(uint8_t out[PUSH_REQUEST_HEAD], uint32_t command, uint16_t length, uint32_t second = 0);
PushReplyHead PushReplyHead_Read(const uint8_t in[PUSH_REPLY_HEAD]);

// 0, or -1 when "password:company" is longer than 93 characters.
int PushLoginPayload(uint8_t out[PUSH_LOGIN_SIZE], std::string_view user, std::string_view password,
                     std::string_view company);
void PushRegisterPayload(uint8_t out[PUSH_REGISTER_SIZE], std::string_view uid, std::string_view text);
void PushBindPayload(uint8_t out[PUSH_BIND_SIZE], uint32_t subscriptionId, std::string_view text);

// Login and a second command in one packet: 492 bytes with a register
// payload, 464 with an unbind payload; for any other command only the head
// and the login payload (200 bytes).
std::vector<uint8_t> PushCombinedPacket(uint32_t second, const uint8_t login[PUSH_LOGIN_SIZE],
                                        const uint8_t *secondPayload, int secondLength);
