// The login of a camera session (see WzCameraLogin.h): the three forms
// (plain, older and newer encrypted), the answers to a refusal, and the first
// queries after an accepted login, whose last reply proves the camera's
// identity.
#include <algorithm>
#include <cstring>
#include <vector>

#include "WzP2PSDK/AES_Code/Base64.h"
#include "WzP2PSDK/AES_Code/CipherDeployment.h"
#include "WzP2PSDK/AES_Code/LoginBlocks.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraLogin.h"
#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "base/ByteStream.h"

namespace {

constexpr int kLogType = 1;
constexpr int kError = 1;
// The encrypted login is one fixed 688-byte payload: the user block is copied in at offset 4 and
// the password block at offset 346, and every other byte stays zero.
constexpr int kEncryptedLoginSize = 688;
constexpr int kUserBlockAt = 4;
constexpr int kPasswordBlockAt = 346;
constexpr int kKeyBlock = WZ_LOGIN_KEY_BLOCK_SIZE;
// A UUID reply with fewer characters than this is not compared with the asked uid and is taken as
// a match.
constexpr size_t kUidCheckMinLength = 11;

}  // namespace

// The uid is converted to UTF-8 once here and reused by every login form, the prefix check and the
// key derivation.
WzCameraLogin::WzCameraLogin(WzCamera &camera, const QString &username, const QString &password, Session session)
    : camera_(camera),
      session_(std::move(session)),
      uidUtf8_(camera.uid().toStdString()),
      username_(username),
      password_(password)
{
}

QString WzCameraLogin::username() const
{
    // Each credential accessor holds loginLock_, so a name or password set on another thread is
    // read either before or after the change, never partly.
    std::lock_guard<std::mutex> g(loginLock_);
    return username_;
}

void WzCameraLogin::setUsername(const QString &username)
{
    std::lock_guard<std::mutex> g(loginLock_);
    username_ = username;
}

QString WzCameraLogin::password() const
{
    std::lock_guard<std::mutex> g(loginLock_);
    return password_;
}

void WzCameraLogin::setPassword(const QString &password)
{
    std::lock_guard<std::mutex> g(loginLock_);
    password_ = password;
}

std::string WzCameraLogin::userUtf8() const
{
    std::lock_guard<std::mutex> g(loginLock_);
    return username_.toStdString();
}

std::string WzCameraLogin::passwordUtf8() const
{
    std::lock_guard<std::mutex> g(loginLock_);
    return password_.toStdString();
}

// Plain login sends user:password as Base64 behind four zero bytes. For example, "admin:x" is 7
// bytes, which encode to 12 characters, giving a 16-byte payload.
void WzCameraLogin::login()
{
    const std::string user = userUtf8();
    std::string pass = passwordUtf8();
    // An over-long name or password is never encoded; the login goes out with no payload instead.
    if (user.size() > size_t(WzCamera::kMaxLoginText) || pass.size() > size_t(WzCamera::kMaxLoginText)) {
        std::fill(pass.begin(), pass.end(), 0);
        camera_.sendIOCtrl(WZ_P2P_LOGIN, nullptr, 0);
        return;
    }
    std::string text;
    // With an empty user name the text stays empty, so the password is not sent at all.
    if (!user.empty())
        text = user + ":" + pass;
    std::fill(pass.begin(), pass.end(), 0);
    std::vector<char> encoded(Base64EncodedSize(text.size()));
    Base64Encode(text.c_str(), encoded.data());
    const size_t n = std::strlen(encoded.data());
    std::vector<uint8_t> payload(4 + n, 0);
    std::memcpy(payload.data() + 4, encoded.data(), n);
    // A login_flag of 1 keeps readCommandReply from falling back to the older encrypted login when
    // the reply lacks the valid ext flag.
    login_flag = 1;
    camera_.sendIOCtrl(WZ_P2P_LOGIN, payload.data(), int(payload.size()));
    // The payload carries the password: wipe our copies.
    std::fill(payload.begin(), payload.end(), 0);
    std::fill(encoded.begin(), encoded.end(), 0);
    std::fill(text.begin(), text.end(), 0);
}

void WzCameraLogin::login_EXT(int variant)
{
    encryptedLogin(false, variant);
}

void WzCameraLogin::login_NewEXT(int variant)
{
    encryptedLogin(true, variant);
}

void WzCameraLogin::encryptedLogin(bool newer, int variant)
{
    // The older cipher stays in use for replies until readCommandReply sees the valid ext flag and
    // switches to the newer one.
    loginNewEXT = 0;
    uint8_t keyBlock[kKeyBlock];
    // the 32 bytes behind the plain part start zero
    uint8_t userBlock[WZ_LOGIN_BLOCK_SIZE] = {}, passBlock[WZ_LOGIN_BLOCK_SIZE] = {};
    const std::string user = userUtf8();
    std::string pass = passwordUtf8();
    WZ_LoginKeyBlock(keyBlock, uidUtf8_, pass);
    WZ_LoginPlainBlock(userBlock, user, uidUtf8_);
    WZ_LoginPlainBlock(passBlock, pass, uidUtf8_);
    // Only the newer form clears login_flag, so only its reply can trigger the fallback to the
    // older form.
    login_flag = newer ? 0 : 1;

    // Both forms start from the deployment's fixed key. The newer form derives a key from uid,
    // user and password, then encrypts the key block and sets it as the key. The older form
    // encrypts the key block and re-initialises with it.
    const char *fixedKey = WZ_CipherDeployment().fixedKeyText.data();
    const int fixedKeyLen = int(std::strlen(fixedKey));
    WZ_P2P_Aes_Init(&sAesInfo, fixedKey, fixedKeyLen);
    if (newer) {
        WZ_P2P_V22_GetNewKey(&sAesInfo, uidUtf8_.c_str(), user.c_str(), pass.c_str());
        WZ_P2P_Aes_Encrypt(&sAesInfo, keyBlock, kKeyBlock);
        WZ_P2P_Aes_SetKey(&sAesInfo, keyBlock, kKeyBlock);
    } else {
        WZ_P2P_Aes_Encrypt(&sAesInfo, keyBlock, kKeyBlock);
        WZ_P2P_Aes_Init(&sAesInfo, keyBlock, kKeyBlock);
    }
    auto mix = newer ? WZ_P2P_V22_LoginBlock_Mix : WZ_P2P_LoginBlock_Mix;
    // Only the first WZ_LOGIN_CIPHER_SIZE bytes of each block are encrypted, then mixed with index
    // 0 for the user and 1 for the password.
    WZ_P2P_Aes_Encrypt(&sAesInfo, userBlock, WZ_LOGIN_CIPHER_SIZE);
    mix(&sAesInfo, userBlock, 0);
    WZ_P2P_Aes_Encrypt(&sAesInfo, passBlock, WZ_LOGIN_CIPHER_SIZE);
    mix(&sAesInfo, passBlock, 1);

    uint8_t payload[kEncryptedLoginSize] = {};
    std::memcpy(payload + kUserBlockAt, userBlock, WZ_LOGIN_BLOCK_SIZE);
    std::memcpy(payload + kPasswordBlockAt, passBlock, WZ_LOGIN_BLOCK_SIZE);
    // Only the older form with variant 1 uses WZ_P2P_LOGIN_EXT; the newer form ignores variant.
    const uint32_t code = !newer && variant == 1 ? WZ_P2P_LOGIN_EXT : WZ_P2P_LOGIN;
    camera_.sendIOCtrl(int(code), payload, kEncryptedLoginSize);
    std::memset(keyBlock, 0, sizeof keyBlock);
    std::memset(passBlock, 0, sizeof passBlock);
    std::fill(pass.begin(), pass.end(), 0);
}

// True when the uid contains a prefix of any group whose loginKind is 0, anywhere in the uid and
// not only at its start. The first table is searched before the further group.
bool WzCameraLogin::usesPlainLoginPrefix() const
{
    const DirectoryDeployment d = DirectoryDeployment_Get();
    std::vector<const DirectoryGroup *> groups;
    for (const DirectoryGroup &g : d.firstTable)
        groups.push_back(&g);
    groups.push_back(&d.furtherGroup);
    for (const DirectoryGroup *g : groups)
        if (g->loginKind == 0)
            for (const std::string &p : g->prefixes)
                if (uidUtf8_.find(p) != std::string::npos)
                    return true;
    return false;
}

// The first refusal while the connect thread runs closes the session, sets PwdError_flag and
// returns without reporting. The next refusal finds the flag set, clears it and reports a wrong
// password. When the connect thread is not running, the session ends without that state.
void WzCameraLogin::PwdError()
{
    const bool wrong = PwdError_flag.load() != 0;
    if (PwdError_flag) {
        PwdError_flag = 0;
    } else if (session_.connectRunning()) {
        // One more try on a new session before the password is called wrong.
        login_flag = 0;
        session_.closeSession();
        PwdError_flag = 1;
        return;
    } else {
        PwdError_flag = 0;
    }
    // A session that logged in before is stopped as a wrong password; one that never did is only
    // disconnected.
    if (session_.loggedInBefore())
        session_.stopForWrongPassword();
    else
        camera_.disconnect_inner(0);
    // Told once the session is down: the connect thread may have begun a new
    // attempt while it closed, and that attempt's "connecting" must not be
    // the last word.
    if (wrong)
        camera_.setConnectState(WZ_CONNECT_STATE_WRONG_PASSWORD);
}

// Returns true when the reply is consumed here rather than passed on to the delegates.
bool WzCameraLogin::chechCommandLogin(int type, const uint8_t *data, int size, int result)
{
    switch (uint32_t(type)) {
    case WZ_P2P_LOGIN:
        if (result >= 0) {
            session_.setLoggedIn();
            // The queries go out in this order, with the UUID check last. Its reply is what sets
            // the logged-in connect state.
            for (uint32_t query : {WZ_P2P_GET_DEVICE_FISH_PARAM, WZ_P2P_GET_FUNCTION, WZ_P2P_GET_DEVICE_INFO_EXT,
                                   WZ_P2P_GET_VIDEO_PARAM_EXT, WZ_P2P_GET_UUID_CRCKEY})
                camera_.sendIOCtrl(int(query), nullptr, 0);
        } else if (result == P2P_ERR_BAD_RESPONSE || result == P2P_ERR_REFUSED) {
            WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("login refused for user"), username(), kLogType, kError);
            if (loginEXT != 1) {
                PwdError();
            } else if (usesPlainLoginPrefix()) {
                loginEXT = 0;
                login();
            } else {
                PwdError();
            }
        }
        return true;
    case WZ_P2P_GET_DEVICE_FISH_PARAM:
    case WZ_P2P_GET_DEVICE_MOLD_PARAM:
        // At most four reply bytes go into a zeroed word, so a two-byte reply yields a value built
        // from those two bytes alone. Only the mold reply is consumed.
        if (result > 0) {
            uint8_t word[4] = {};
            std::memcpy(word, data, size_t(std::min(result, 4)));
            fishmode = int(wz::rl32(word));
        } else {
            fishmode = 0;
        }
        return uint32_t(type) == WZ_P2P_GET_DEVICE_MOLD_PARAM;
    case WZ_P2P_GET_FUNCTION:
        if (result >= 0) {
            // Another size than the whole bitmap gives its first 32 bytes, as
            // many as the reply holds (the rest reads as 0).
            const size_t n = result == int(WzCommandFunction::kSize) ? WzCommandFunction::kSize
                                                                     : std::min<size_t>(size_t(result), 32);
            session_.setCommandFunction(std::make_shared<const WzCommandFunction>(data, n));
        }
        return false;
    case WZ_P2P_GET_DEVICE_INFO_EXT:
        // The device info is taken only when the reply has the exact record size. "Sn" is tested
        // before "So", so a model name holding both gives 3.
        if (size == int(DeviceInfoRecord::kSize) && result >= 0) {
            auto info = std::make_shared<const WzDeviceInfo>(data);
            const std::string &model = info->getDeviceInfo()->aszSystemModel;
            Devtype3_5m = model.find("Sn") != std::string::npos   ? 3
                          : model.find("So") != std::string::npos ? 5
                                                                  : 0;
            session_.setDeviceInfo(std::move(info));
        }
        return false;
    case WZ_P2P_GET_VIDEO_PARAM_EXT:
        // Without the extended video parameters, the older set command is used and quality of
        // service is turned off.
        if (result >= 0) {
            CMD_SET_VIDEO_PARAM = WZ_P2P_SET_VIDEO_PARAM_EXT;
        } else {
            CMD_SET_VIDEO_PARAM = WZ_P2P_SET_VIDEO_PARAM;
            isQos = false;
        }
        return true;
    case WZ_P2P_GET_UUID_CRCKEY: {
        // A camera that names another device is not the one asked for: the
        // session starts over. A failed, empty or short answer names no
        // device and is taken, or a camera that does not know the query
        // would never log in.
        const size_t n = result > 0 ? strnlen(reinterpret_cast<const char *>(data), size_t(result)) : 0;
        const QString shown = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(n));
        const QString asked = session_.askedUid();
        if (n >= kUidCheckMinLength && shown.compare(asked, Qt::CaseInsensitive) != 0) {
            WZ_CLIENT_NSLOG(Wz_NSLogEstr2, QStringLiteral("camera names another device"), camera_.uid(), shown,
                            kLogType, kError);
            camera_.disconnect_inner(0);
            camera_.setConnectState(WZ_CONNECT_STATE_OFFLINE);
            camera_.connect();
        } else {
            camera_.setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        }
        return false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- the login's cipher on the command channel

void WzCameraLogin::decipherReply(uint32_t type, uint8_t *buffer, int length, uint16_t crc, bool checkCrc)
{
    // Before the switch to the newer cipher, replies are decrypted with the older one and never
    // checked.
    if (loginNewEXT != 1) {
        WZ_P2P_Aes_Decrypt(&sAesInfo, buffer, length);
        return;
    }
    WZ_P2P_V22_Decrypt(&sAesInfo, buffer, length);
    // The check value is compared only for login, function and UUID replies, and only when the
    // caller asks for it.
    if (!checkCrc || (type != WZ_P2P_LOGIN && type != WZ_P2P_GET_FUNCTION && type != WZ_P2P_GET_UUID_CRCKEY))
        return;
    const uint16_t sum = P2P_PayloadCrc(buffer, size_t(length));
    if (sum == crc)
        return;
    WZ_CLIENT_NSLOG(Wz_NSLogE3, QStringLiteral("reply check value mismatch"), int(type), sum, crc, 1, kLogType, kError);
    // A reply that does not add up under the session key: start over.
    if (session_.connectRunning()) {
        camera_.disconnect_inner(0);
        camera_.connect();
    }
}

void WzCameraLogin::encipherCommand(uint32_t type, uint8_t *data, int size, uint32_t &crc, uint32_t &keyStamp)
{
    const bool loginCode = type == WZ_P2P_LOGIN || type == WZ_P2P_LOGIN_EXT;
    // Commands are encrypted only after an encrypted login. For a login code, the check value is
    // computed over the plain bytes before encryption.
    if (loginEXT == 1) {
        if (loginCode)
            crc = P2P_PayloadCrc(data, size_t(size));
        if (loginNewEXT == 1)
            WZ_P2P_V22_Encrypt(&sAesInfo, data, size);
        else
            WZ_P2P_Aes_Encrypt(&sAesInfo, data, size);
    }
    // The key stamp is read under the cipher's lock for every login code, the plain login
    // included.
    if (loginCode) {
        std::lock_guard<std::mutex> lk(sAesInfo.lock);
        keyStamp = sAesInfo.keyStamp;
    }
}

bool WzCameraLogin::readCommandReply(uint32_t type, int ext, uint8_t *data, int result, uint16_t crc)
{
    // The reply to a newer login without the valid ext flag is dropped, and the older encrypted
    // login is sent in its place.
    if ((type == WZ_P2P_LOGIN || type == WZ_P2P_LOGIN_EXT) && login_flag == 0 && ext != P2P_EXT_FLAG_VALID) {
        // The camera does not know the newer login: send the older one.
        login_EXT(0);
        return false;
    }
    if (result >= 0 && loginEXT == 1) {
        mpwdflag = ext;
        // The first valid ext flag after an encrypted login switches to the newer cipher and
        // derives its key before this reply is deciphered. encryptedLogin resets the switch, so
        // the derivation runs once per login attempt.
        if (ext == P2P_EXT_FLAG_VALID && loginNewEXT != 1) {
            loginNewEXT = 1;
            std::string pass = passwordUtf8();
            P2PPublicKey(&sAesInfo, uidUtf8_.c_str(), userUtf8().c_str(), pass.c_str());
            std::fill(pass.begin(), pass.end(), 0);
        }
        decipherReply(type, data, result, crc, true);
    }
    return true;
}
