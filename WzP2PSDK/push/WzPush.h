#pragma once
// The push-notification client (TCP, port from PushService settings, 16888)
// and the HTTP redirect query. Plain functions; results are ints as listed,
// 0 is success. Every exchange is bounded by a time-out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr int PUSH_CONNECT_TIMEOUT_MS = 15000;
constexpr int PUSH_EXT_TIMEOUT_MS = 25000;
constexpr int PUSH_EXT_MAX_REPLY = 5120;

struct PushReply {
    int length = 0;
    std::vector<uint8_t> payload;
};

// One request/reply on an open socket. 0; 5 wrong magic or non-zero result;
// 7 reply short; 8 send failed; 11 no memory. With a holder the reply payload
// is read into it.
int Wz_Push_SendCMD(int fd, const uint8_t *payload, uint32_t command, int length, PushReply *holder,
                    int timeoutMs = PUSH_CONNECT_TIMEOUT_MS);

// 0; 1 exchange failed (or the login text is too long); 2 no reply payload.
int WZPUSH_Login(int fd, const char *user, const char *password, const char *company, int *value);
// 0 and *id; 1 connect or send failure; the login's code; 3 no payload.
int WZPUSH_Regist(const char *user, const char *password, const char *company, const char *uid,
                  const char *text, int *id, const char *server);
// 0; 1 connect failure; the login's code; -1 exchange failed.
int WZPUSH_Bind(int id, const char *user, const char *password, const char *company, const char *text,
                const char *server);
int WZPUSH_unBind(int id, const char *user, const char *password, const char *company, const char *text,
                  const char *server);

// Login and a second command in one packet. The open socket (the caller
// closes it) or -1; *code gets 0, 5, 7, 8, 11 or the reply's result.
int Wz_PushServer_LoginExt(const char *user, const char *password, const char *company, uint32_t second,
                           const uint8_t *secondPayload, int secondLength, int *id, const char *server,
                           int *code = nullptr);
// 0 or -1.
int WZPUSH_BindExt(const char *user, const char *password, const char *company, const char *uid,
                   const char *text, int *id, const char *server);
int WZPUSH_unBindExt(const char *user, const char *password, const char *company, const char *text, int id,
                     const char *server);

// Asks host:port for path and gives the address of a 301 or 302 reply's
// "Location:" line, or nullopt. The time-out is seconds * 1000 ms but at
// least 10 s; WZUPGrade_GetRedirctUrl uses 10 s.
std::optional<std::string> WZUPGrade_GetRedirctUrl(const char *host, int port, const char *path);
std::optional<std::string> WZUPGrade_GetRedirctUrl_EXT(const char *host, int port, const char *path, int seconds);
// The time-out the query uses for the given seconds.
int WZUPGrade_TimeoutMs(int seconds);
// The redirect address in a reply head, or nullopt.
std::optional<std::string> WZUPGrade_ParseRedirect(const std::string &head);
