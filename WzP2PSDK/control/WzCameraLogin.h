#pragma once
// The login of one camera session: the user name and password, the plain and
// the two encrypted logins, the reply handler that follows a login with the
// session's queries and reads their answers, the wrong-password handling, and
// the cipher the login sets up for commands, replies and key frames. It owns
// the credentials, the login's kind and flags, what the answers tell of the
// device, and the cipher state; the connect side (its thread, the session's
// close and endings, the UID it opened) and the capability records are
// reached through the calls it is given, everything else through the
// camera's public operations.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "WzP2PSDK/AES_Code/wz_p2p_aes_ende.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/control/WzDeviceInfo.h"

class WzCamera;

// What the login asks of the session around it.
struct WzCameraLoginSession {
    // Whether the connect thread runs (one more attempt can follow).
    std::function<bool()> connectRunning;
    // Closes the session; false when none was open.
    std::function<bool()> closeSession;
    // Whether the session has logged in since it was last connected.
    std::function<bool()> loggedInBefore;
    std::function<void()> setLoggedIn;
    // Stops the session's workers and closes it (a wrong password after a login).
    std::function<void()> stopForWrongPassword;
    // The UID the open session was opened for.
    std::function<QString()> askedUid;
    // The capability records the login's queries bring.
    std::function<void(std::shared_ptr<const WzCommandFunction>)> setCommandFunction;
    std::function<void(std::shared_ptr<const WzDeviceInfo>)> setDeviceInfo;
};

class WzCameraLogin {
public:
    using Session = WzCameraLoginSession;

    WzCameraLogin(WzCamera &camera, const QString &username, const QString &password, Session session);
    WzCameraLogin(const WzCameraLogin &) = delete;
    WzCameraLogin &operator=(const WzCameraLogin &) = delete;

    // The operations of WzCamera's login block; any thread.
    void login();
    void login_EXT(int variant);
    void login_NewEXT(int variant);
    QString username() const;
    void setUsername(const QString &username);
    QString password() const;
    void setPassword(const QString &password);
    // Receive thread: the login's and its queries' replies; true consumes it.
    bool chechCommandLogin(int type, const uint8_t *data, int size, int result);

    // The cipher, on the command and stream workers.
    void decipherReply(uint32_t type, uint8_t *buffer, int length, uint16_t crc, bool checkCrc);
    void encipherCommand(uint32_t type, uint8_t *data, int size, uint32_t &crc, uint32_t &keyStamp);
    bool readCommandReply(uint32_t type, int ext, uint8_t *data, int result, uint16_t crc);

    // The login's kind (1 encrypted, 0 plain), set by the connect side from
    // the directory; the older-form flag; what the answers told.
    std::atomic<int> loginEXT{0};
    std::atomic<int> login_flag{0};
    std::atomic<int> mpwdflag{0};
    std::atomic<int> fishmode{0};
    std::atomic<int> Devtype3_5m{0};
    std::atomic<int> CMD_SET_VIDEO_PARAM{WZ_P2P_SET_VIDEO_PARAM};
    std::atomic<bool> isQos{true};

private:
    void encryptedLogin(bool newer, int variant);
    void PwdError();
    bool usesPlainLoginPrefix() const;
    // Copies of the login's UTF-8 texts for one login; the caller wipes the
    // password's.
    std::string userUtf8() const;
    std::string passwordUtf8() const;

    WzCamera &camera_;
    const Session session_;
    const std::string uidUtf8_;

    mutable std::mutex loginLock_;
    QString username_, password_;

    std::atomic<int> loginNewEXT{0};  // login_NewEXT: the newer cipher is in force
    std::atomic<int> PwdError_flag{0};
    AesInfo sAesInfo;
};
