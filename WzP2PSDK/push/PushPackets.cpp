/*
 * Serialises push request heads and payloads into fixed-size buffers with `wz::ByteWriter`, and
 * parses reply heads with `wz::ByteReader`. The payload builders fill the 184-, 292- and 264-byte
 * bodies whose sizes `PushCombinedPacket` checks before appending one after a login.
 */
#include "WzP2PSDK/push/PushPackets.h"

#include "WzP2PSDK/AES_Code/Base64.h"
#include "base/ByteStream.h"

// Layout: command (4 bytes via `wl32`), payload length (2 bytes big-endian), 2 zero bytes, magic
// (4), second command (4), which totals 16 bytes.
void PushHeader_Write(uint8_t out[PUSH_REQUEST_HEAD], uint32_t command, uint16_t length, uint32_t second)
{
    wz::ByteWriter w(out, PUSH_REQUEST_HEAD);
    w.wl32(command);
    w.wb16(length);
    w.zeros(2);
    w.wl32(PUSH_MAGIC);
    w.wl32(second);
}

// Mirrors the request head except that the 4 bytes at offset 12 are skipped and the signed result
// sits at offset 16, giving 20 bytes.
PushReplyHead PushReplyHead_Read(const uint8_t in[PUSH_REPLY_HEAD])
{
    wz::ByteReader r(in, PUSH_REPLY_HEAD);
    PushReplyHead h;
    h.command = r.rl32();
    h.length = r.rb16();
    r.skip(2);
    h.magic = r.rl32();
    r.skip(4);
    h.result = r.sl32();
    return h;
}

// Fields are user (32 bytes), company (24) and the Base64 of "password:company" (128), which
// totals 184. The 93-character limit keeps the encoded secret within the sized `encoded` buffer.
int PushLoginPayload(uint8_t out[PUSH_LOGIN_SIZE], std::string_view user, std::string_view password,
                     std::string_view company)
{
    std::string secret(password);
    secret += ':';
    secret += company;
    if (secret.size() > size_t(PUSH_LOGIN_SECRET_MAX))
        return -1;
    char encoded[Base64EncodedSize(PUSH_LOGIN_SECRET_MAX)];
    Base64Encode(secret.c_str(), encoded);
    wz::ByteWriter w(out, PUSH_LOGIN_SIZE);
    w.text(user, 32);
    w.text(company, 24);
    w.text(encoded, 128);
    return 0;
}

// Fields are a zero id (4), uid (32) and text (256), which totals 292. The text is cut to 255
// characters so at least one field byte follows it.
void PushRegisterPayload(uint8_t out[PUSH_REGISTER_SIZE], std::string_view uid, std::string_view text)
{
    wz::ByteWriter w(out, PUSH_REGISTER_SIZE);
    w.wl32(0);
    w.text(uid, 32);
    w.text(text.substr(0, PUSH_TEXT_FIELD - 1), PUSH_TEXT_FIELD);
}

// Fields are the subscription id (4), text (256) and 4 zero bytes, which totals 264.
void PushBindPayload(uint8_t out[PUSH_BIND_SIZE], uint32_t subscriptionId, std::string_view text)
{
    wz::ByteWriter w(out, PUSH_BIND_SIZE);
    w.wl32(subscriptionId);
    w.text(text.substr(0, PUSH_TEXT_FIELD - 1), PUSH_TEXT_FIELD);
    w.zeros(4);
}

std::vector<uint8_t> PushCombinedPacket(uint32_t second, const uint8_t login[PUSH_LOGIN_SIZE],
                                        const uint8_t *secondPayload, int secondLength)
{
    // Only a register-sized register payload or a bind-sized unbind payload is appended. For
    // example, `PUSH_CMD_BIND` with 264 bytes, or a null payload, yields the bare 200-byte login
    // packet.
    const bool carries = (second == PUSH_CMD_REGISTER && secondLength == PUSH_REGISTER_SIZE) ||
                         (second == PUSH_CMD_UNBIND && secondLength == PUSH_BIND_SIZE);
    const int extra = carries && secondPayload ? secondLength : 0;
    std::vector<uint8_t> packet(size_t(PUSH_REQUEST_HEAD + PUSH_LOGIN_SIZE + extra));
    // The head names the login command, carries the second command in its last field, and has a
    // length that covers the login plus the appended payload.
    PushHeader_Write(packet.data(), PUSH_CMD_LOGIN, uint16_t(PUSH_LOGIN_SIZE + extra), second);
    std::copy(login, login + PUSH_LOGIN_SIZE, packet.begin() + PUSH_REQUEST_HEAD);
    if (extra)
        std::copy(secondPayload, secondPayload + extra, packet.begin() + PUSH_REQUEST_HEAD + PUSH_LOGIN_SIZE);
    return packet;
}
