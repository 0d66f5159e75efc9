/*
 * Push-server client built on the TCP helpers. `Wz_Push_SendCMD` frames one request, checks the
 * reply head and optionally reads its payload. Login, register, bind and unbind either run as
 * separate exchanges on one connection via `loggedIn`, or as a single combined packet via
 * `Wz_PushServer_LoginExt`. The port comes from the current `PushService` settings at each
 * connect.
 */
#include "WzP2PSDK/push/WzPush.h"

#include "WzP2PSDK/p2p/WzTcpHelpers.h"
#include "WzP2PSDK/push/PushDeployment.h"
#include "WzP2PSDK/push/PushPackets.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "base/ByteStream.h"

#include <unistd.h>

#include <new>

namespace {

// Returns the connected socket, or -1 after logging the server text.
int connectPush(const char *server, int timeoutMs)
{
    int fd = -1;
    if (!server || Wz_Push_Connect(server, PushService_Get().port, timeoutMs, &fd) != 0) {
        WZ_LOG(Wz_LogEstr, "push server not reachable", server ? server : "", 1, 1);
        return -1;
    }
    return fd;
}

const char *orEmpty(const char *s) { return s ? s : ""; }

// The subscription id in the first four payload bytes; missing bytes are 0.
int leadingId(const std::vector<uint8_t> &payload)
{
    // For example, a 2-byte payload fills `b[0..1]` and leaves `b[2..3]` zero before `wz::rl32`
    // decodes it.
    uint8_t b[4] = {};
    std::copy_n(payload.begin(), std::min<size_t>(4, payload.size()), b);
    return int32_t(wz::rl32(b));
}

}  // namespace

int Wz_Push_SendCMD(int fd, const uint8_t *payload, uint32_t command, int length, PushReply *holder,
                    int timeoutMs)
{
    // The 0xFFFF cap follows from the 16-bit length field in the request head.
    if (length < 0 || length > 0xFFFF || (length > 0 && !payload))
        return 8;
    std::vector<uint8_t> request(size_t(PUSH_REQUEST_HEAD + length));
    PushHeader_Write(request.data(), command, uint16_t(length));
    std::copy(payload, payload + length, request.begin() + PUSH_REQUEST_HEAD);
    if (WZ_Push_Socket_Send(fd, request.data(), int(request.size()), timeoutMs) != 0)
        return 8;
    uint8_t head[PUSH_REPLY_HEAD];
    if (WZ_Push_Socket_Read(fd, head, PUSH_REPLY_HEAD, timeoutMs) != PUSH_REPLY_HEAD)
        return 7;
    const PushReplyHead h = PushReplyHead_Read(head);
    // A wrong magic and a non-zero server result are both reported as 5; the head's own result
    // value is only logged.
    if (h.magic != PUSH_MAGIC || h.result != 0) {
        WZ_LOG(Wz_LogE2, "push reply refused", int(h.magic), h.result, 1, 1, 1);
        return 5;
    }
    // With no holder, or an empty payload, success is returned straight after the head.
    if (h.length == 0 || !holder)
        return 0;
    try {
        // `h.length` is at most 65535, but the allocation is still guarded and reported as 11.
        holder->payload.assign(h.length, 0);
    } catch (const std::bad_alloc &) {
        return 11;
    }
    if (WZ_Push_Socket_Read(fd, holder->payload.data(), h.length, timeoutMs) != h.length)
        return 7;
    holder->length = h.length;
    return 0;
}

// Any failure of the exchange, including a login secret over 93 characters, becomes 1. A reply
// without payload becomes 2, since the value is taken from the payload.
int WZPUSH_Login(int fd, const char *user, const char *password, const char *company, int *value)
{
    uint8_t login[PUSH_LOGIN_SIZE];
    if (PushLoginPayload(login, orEmpty(user), orEmpty(password), orEmpty(company)) != 0)
        return 1;
    PushReply reply;
    if (Wz_Push_SendCMD(fd, login, PUSH_CMD_LOGIN, PUSH_LOGIN_SIZE, &reply) != 0)
        return 1;
    if (reply.length == 0)
        return 2;
    if (value)
        *value = leadingId(reply.payload);
    return 0;
}

namespace {

// Connects and logs in, runs the step on the logged-in socket and closes it.
// 1 when the connection fails, the login's code when it fails, else the step's.
template <class Step>
int loggedIn(const char *server, const char *user, const char *password, const char *company, Step step)
{
    int fd = connectPush(server, PUSH_CONNECT_TIMEOUT_MS);
    if (fd < 0)
        return 1;
    int value = 0;
    // The login's id is read but not used; only its result code gates the step.
    int rc = WZPUSH_Login(fd, user, password, company, &value);
    if (rc == 0)
        rc = step(fd);
    close(fd);
    return rc;
}

int bindOrUnbind(uint32_t command, int id, const char *user, const char *password, const char *company,
                 const char *text, const char *server)
{
    return loggedIn(server, user, password, company, [&](int fd) {
        uint8_t body[PUSH_BIND_SIZE];
        PushBindPayload(body, uint32_t(id), orEmpty(text));
        // Any non-zero code from the exchange collapses to -1, which the header lists for both
        // bind and unbind.
        return Wz_Push_SendCMD(fd, body, command, PUSH_BIND_SIZE, nullptr) != 0 ? -1 : 0;
    });
}

}  // namespace

int WZPUSH_Regist(const char *user, const char *password, const char *company, const char *uid,
                  const char *text, int *id, const char *server)
{
    // Returns 1 on a failed exchange and 3 when the reply has no payload to take the id from.
    return loggedIn(server, user, password, company, [&](int fd) {
        uint8_t reg[PUSH_REGISTER_SIZE];
        PushRegisterPayload(reg, orEmpty(uid), orEmpty(text));
        PushReply reply;
        if (Wz_Push_SendCMD(fd, reg, PUSH_CMD_REGISTER, PUSH_REGISTER_SIZE, &reply) != 0)
            return 1;
        if (reply.length == 0)
            return 3;
        if (id)
            *id = leadingId(reply.payload);
        return 0;
    });
}

int WZPUSH_Bind(int id, const char *user, const char *password, const char *company, const char *text,
                const char *server)
{
    return bindOrUnbind(PUSH_CMD_BIND, id, user, password, company, text, server);
}

int WZPUSH_unBind(int id, const char *user, const char *password, const char *company, const char *text,
                  const char *server)
{
    return bindOrUnbind(PUSH_CMD_UNBIND, id, user, password, company, text, server);
}

int Wz_PushServer_LoginExt(const char *user, const char *password, const char *company, uint32_t second,
                           const uint8_t *secondPayload, int secondLength, int *id, const char *server, int *code)
{
    int rc = 0;
    int fd = -1;
    uint8_t login[PUSH_LOGIN_SIZE];
    // The login payload is built before connecting, so a too-long secret gives code 8 without
    // opening a socket. A connect failure sets `rc`, and so `*code`, to -1.
    if (PushLoginPayload(login, orEmpty(user), orEmpty(password), orEmpty(company)) != 0)
        rc = 8;
    else if ((fd = connectPush(server, PUSH_EXT_TIMEOUT_MS)) < 0)
        rc = -1;
    if (rc == 0) {
        const std::vector<uint8_t> packet = PushCombinedPacket(second, login, secondPayload, secondLength);
        uint8_t head[PUSH_REPLY_HEAD];
        if (WZ_Push_Socket_Send(fd, packet.data(), int(packet.size()), PUSH_EXT_TIMEOUT_MS) != 0) {
            rc = 8;
        } else if (WZ_Push_Socket_Read(fd, head, PUSH_REPLY_HEAD, PUSH_EXT_TIMEOUT_MS) != PUSH_REPLY_HEAD) {
            rc = 7;
        } else {
            const PushReplyHead h = PushReplyHead_Read(head);
            // Replies longer than `PUSH_EXT_MAX_REPLY` (5120) bytes are refused as 5 before their
            // payload is read. A non-zero server result is passed through as the code.
            if (h.magic != PUSH_MAGIC || h.length > PUSH_EXT_MAX_REPLY) {
                rc = 5;
            } else if (h.result != 0) {
                rc = h.result;
            } else if (h.length > 0) {
                std::vector<uint8_t> payload(h.length);
                if (WZ_Push_Socket_Read(fd, payload.data(), h.length, PUSH_EXT_TIMEOUT_MS) != h.length)
                    rc = 7;
                else if (id)
                    *id = leadingId(payload);
            }
        }
    }
    if (code)
        *code = rc;
    // On any failure the socket is closed here; on success ownership of the open socket passes to
    // the caller.
    if (rc != 0) {
        WZ_LOG(Wz_LogE1, "push request failed", rc, 0, 1, 1);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

int WZPUSH_BindExt(const char *user, const char *password, const char *company, const char *uid,
                   const char *text, int *id, const char *server)
{
    uint8_t reg[PUSH_REGISTER_SIZE];
    PushRegisterPayload(reg, orEmpty(uid), orEmpty(text));
    // The id comes from the first four bytes of the combined reply's payload and is left untouched
    // when that payload is empty.
    int fd = Wz_PushServer_LoginExt(user, password, company, PUSH_CMD_REGISTER, reg, PUSH_REGISTER_SIZE, id, server);
    if (fd < 0)
        return -1;
    close(fd);
    return 0;
}

int WZPUSH_unBindExt(const char *user, const char *password, const char *company, const char *text, int id,
                     const char *server)
{
    uint8_t body[PUSH_BIND_SIZE];
    PushBindPayload(body, uint32_t(id), orEmpty(text));
    // The combined unbind reply's id is read into a local and discarded; only success matters.
    int ignored = 0;
    int fd = Wz_PushServer_LoginExt(user, password, company, PUSH_CMD_UNBIND, body, PUSH_BIND_SIZE, &ignored,
                                    server);
    if (fd < 0)
        return -1;
    close(fd);
    return 0;
}
