// The simulated camera over real sockets, reached through the P2P API on our
// own stack: the three login forms and their refusals, the identity check,
// settings that a set changes, a login change, a Wi-Fi set that ends the
// session, and live frames checked against ffprobe's reading of the file.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/camsim/SimCamera.h"
#include "WzP2PSDK/AES_Code/Base64.h"
#include "WzP2PSDK/AES_Code/CipherDeployment.h"
#include "WzP2PSDK/AES_Code/wz_p2p_aes_ende.h"
#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/control/RecordsAlarm.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "base/ByteStream.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/P2PServer.h"

using namespace camsim;
using wztest::fixture;
using wztest::run;

namespace {

// Every call in this file goes to the P2P library's own-stack backend, which SetUp installs and
// TearDown removes.
constexpr int kBackend = P2P_BACKEND_OWN;
// The UID the simulated camera registers under unless a test gives another, and the one each
// Client opens and expects back in the identity reply; at 18 characters it leaves 14 bytes of the
// 32-byte login key for the password.
constexpr const char *kUid = "WZSIM-100200-ABCDE";

// Plain sends Base64 text with no cipher; Older and Newer both encipher the login and the session,
// and they differ in how the key is derived and how the login blocks are mixed.
enum class Form { Plain, Older, Newer };

// Builds a fixed-width, zero-filled field holding the Base64 form of the text, cut at width - 1
// bytes so the field always ends in at least one zero byte.
std::vector<uint8_t> b64Field(const std::string &text, size_t width)
{
    std::vector<char> enc(Base64EncodedSize(text.size()));
    Base64Encode(text.c_str(), enc.data());
    std::vector<uint8_t> out(width, 0);
    std::memcpy(out.data(), enc.data(), std::min(std::strlen(enc.data()), width - 1));
    return out;
}

// The client end of one session, with the session cipher the login sets up.
class Client {
public:
    // The session is opened here, but the constructor never logs in; opened keeps the open call's
    // result for the caller to check.
    Client(const std::string &server, const std::string &uid, std::string user, std::string password)
        : uid_(uid), user_(std::move(user)), password_(std::move(password))
    {
        opened = WZ_P2P_SessionOpenByServer(kBackend, &h_, uid.c_str(), server.c_str());
    }
    ~Client()
    {
        // h_ stays -1 unless the open call wrote a handle, so a session that failed to open is not
        // closed.
        if (h_ >= 0)
            WZ_P2P_SessionClose(kBackend, h_);
    }

    int opened = -1;

    struct Reply {
        // Starts at "nothing to read" so read()'s polling loop runs at least once.
        int result = P2P_ERR_NOTHING_TO_READ;
        uint32_t cmd = 0;
        int ext = 0;
        uint16_t crc = 0;
        std::vector<uint8_t> payload;
    };

    int send(uint32_t cmd, std::vector<uint8_t> payload = {})
    {
        // Enciphers in place under whichever session cipher the last login set up; empty payloads
        // and plain sessions are sent as they are.
        encipher(payload);
        return WZ_P2P_Cmd_Request(kBackend, h_, 0, cmd, payload.data(), int(payload.size()));
    }

    // Waits for the next reply (nothing to read only means "not yet") and
    // deciphers it as the camera's session client does.
    Reply read()
    {
        Reply r;
        std::vector<uint8_t> buf(P2P_MAX_COMMAND_PAYLOAD);
        // At most 500 tries, each waiting up to 200 in the library's timeout plus a 10 ms pause;
        // if every try finds nothing, the reply keeps the "nothing to read" result.
        for (int i = 0; i < 500 && r.result == P2P_ERR_NOTHING_TO_READ; ++i) {
            r.result = WZ_P2P_Cmd_ReadResponse(kBackend, h_, 0, &r.cmd, buf.data(), &r.ext, &r.crc,
                                               int(buf.size()), 200);
            if (r.result == P2P_ERR_NOTHING_TO_READ)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A negative result has no payload to copy.
        if (r.result < 0)
            return r;
        // The first reply with the valid extension flag under an encrypted login means the camera
        // accepted the newer form, so the key is derived again from UID, user and password and
        // kept for the rest of the session; a camera that lacks the newer form never sets the
        // flag, and the older key stays in use.
        if (encrypted_ && r.ext == P2P_EXT_FLAG_VALID && !newer_) {
            newer_ = true;
            P2PPublicKey(&aes_, uid_.c_str(), user_.c_str(), password_.c_str());
        }
        // A non-negative result is the payload length, so only those bytes of the buffer are kept.
        r.payload.assign(buf.begin(), buf.begin() + r.result);
        if (encrypted_ && !r.payload.empty()) {
            if (newer_)
                WZ_P2P_V22_Decrypt(&aes_, r.payload.data(), int(r.payload.size()));
            else
                WZ_P2P_Aes_Decrypt(&aes_, r.payload.data(), int(r.payload.size()));
        }
        return r;
    }

    Reply call(uint32_t cmd, std::vector<uint8_t> payload = {})
    {
        EXPECT_EQ(send(cmd, std::move(payload)), 0);
        return read();
    }

    // Sends the login of the given form (0, or the send's failure); the reply
    // is read by the caller.
    int login(Form form)
    {
        // The plain form is four zero bytes followed by the Base64 text of "user:password", with
        // no terminator and no cipher.
        if (form == Form::Plain) {
            encrypted_ = false;
            const std::string text = user_ + ":" + password_;
            std::vector<char> enc(Base64EncodedSize(text.size()));
            Base64Encode(text.c_str(), enc.data());
            const size_t n = std::strlen(enc.data());
            std::vector<uint8_t> payload(4 + n, 0);
            std::memcpy(payload.data() + 4, enc.data(), n);
            return WZ_P2P_Cmd_Request(kBackend, h_, 0, WZ_P2P_LOGIN, payload.data(), int(payload.size()));
        }
        // Each encrypted attempt drops back to the older cipher until read() sees the camera
        // accept the newer form.
        const bool newer = form == Form::Newer;
        encrypted_ = true;
        newer_ = false;
        // The 32-byte key is the UID, then the password, with any bytes left over set to '0'; with
        // kUid (18 bytes) and "s3cret" that is 18 UID bytes, 6 password bytes and 8 '0' bytes. The
        // code assumes the UID is at most 32 bytes, since 32 - size would otherwise wrap.
        uint8_t key[32] = {};
        std::memcpy(key, uid_.data(), uid_.size());
        std::memset(key + uid_.size(), '0', 32 - uid_.size());
        std::memcpy(key + uid_.size(), password_.data(), std::min(password_.size(), 32 - uid_.size()));
        uint8_t blocks[2][WZ_LOGIN_BLOCK_SIZE] = {};
        const std::string *texts[2] = {&user_, &password_};
        // Each block holds its text at the start and the UID at offset 256, with '0' filling the
        // rest of the first 288 bytes; texts of 256 bytes or more would reach the UID.
        for (int i = 0; i < 2; ++i) {
            std::memset(blocks[i], '0', 288);
            std::memcpy(blocks[i], texts[i]->data(), texts[i]->size());
            std::memcpy(blocks[i] + 256, uid_.data(), uid_.size());
        }
        // The fixed key text starts the cipher, and the login key is enciphered under it; only
        // after that does the enciphered key become the session key, so the order of these calls
        // matters.
        const char *fixed = WZ_CipherDeployment().fixedKeyText.data();
        WZ_P2P_Aes_Init(&aes_, fixed, int(std::strlen(fixed)));
        if (newer) {
            WZ_P2P_V22_GetNewKey(&aes_, uid_.c_str(), user_.c_str(), password_.c_str());
            WZ_P2P_Aes_Encrypt(&aes_, key, 32);
            WZ_P2P_Aes_SetKey(&aes_, key, 32);
        } else {
            WZ_P2P_Aes_Encrypt(&aes_, key, 32);
            WZ_P2P_Aes_Init(&aes_, key, 32);
        }
        // Block 0 starts at offset 4 and block 1 at offset 346; the first four bytes and any gaps
        // stay zero.
        std::vector<uint8_t> payload(688, 0);
        for (int i = 0; i < 2; ++i) {
            WZ_P2P_Aes_Encrypt(&aes_, blocks[i], 288);
            (newer ? WZ_P2P_V22_LoginBlock_Mix : WZ_P2P_LoginBlock_Mix)(&aes_, blocks[i], i);
            std::memcpy(payload.data() + (i == 0 ? 4 : 346), blocks[i], WZ_LOGIN_BLOCK_SIZE);
        }
        // The check value covers the plain payload, so it must be taken before the whole payload
        // is enciphered below.
        const uint16_t crc = P2P_PayloadCrc(payload.data(), payload.size());
        WZ_P2P_Aes_Encrypt(&aes_, payload.data(), int(payload.size()));
        return WZ_P2P_Cmd_RequestNewExt(kBackend, h_, 0, WZ_P2P_LOGIN, payload.data(), int(payload.size()), crc,
                                        aes_.keyStamp);
    }

    // A key frame's first 96 bytes travel enciphered under the encrypted login.
    void decipherKeyFrame(uint8_t *payload, int size)
    {
        if (!encrypted_)
            return;
        // Sizes below 96 only decipher the bytes that exist.
        const int n = std::min(size, 96);
        if (newer_)
            WZ_P2P_V22_Decrypt(&aes_, payload, n);
        else
            WZ_P2P_Aes_Decrypt(&aes_, payload, n);
    }

    // The next media frame on the live channel, or an empty vector.
    std::vector<uint8_t> frame()
    {
        std::vector<uint8_t> buf(512 * 1024);
        int r = 0;
        // Zero means no frame yet; up to 500 tries each wait up to 500 in the library's timeout,
        // and a negative result ends the loop at once.
        for (int i = 0; i < 500 && r == 0; ++i) {
            r = WZ_P2P_ReadFrame(kBackend, h_, P2P_CHANNEL_LIVE, buf.data(), int(buf.size()), 500);
            if (r == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A failure or a run of 500 empty reads counts as a test failure, and the empty vector
        // lets callers assert on it.
        if (r <= 0) {
            ADD_FAILURE() << "frame read " << r;
            return {};
        }
        buf.resize(size_t(r));
        return buf;
    }

    int handle() const { return h_; }

private:
    void encipher(std::vector<uint8_t> &p)
    {
        if (!encrypted_ || p.empty())
            return;
        if (newer_)
            WZ_P2P_V22_Encrypt(&aes_, p.data(), int(p.size()));
        else
            WZ_P2P_Aes_Encrypt(&aes_, p.data(), int(p.size()));
    }

    std::string uid_, user_, password_;
    int h_ = -1;
    bool encrypted_ = false;
    // Set only by read(), once a reply under the encrypted login carries the valid extension flag;
    // from then on send and read both use the newer cipher.
    bool newer_ = false;
    AesInfo aes_;
};

class SimCameraE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server must be listening before the library is initialised with its address string.
        ASSERT_EQ(server.start(), 0);
        WZ_P2P_SetBackend(kBackend, std::make_shared<WzRdP2P>());
        ASSERT_EQ(WZ_P2P_Init(kBackend, server.serverString().c_str()), 0);
    }
    void TearDown() override
    {
        // The camera is stopped before the library is shut down; tests that never call startCamera
        // leave it null.
        if (camera)
            camera->stop();
        WZ_P2P_DeInit(kBackend);
        WZ_P2P_SetBackend(kBackend, nullptr);
    }

    void startCamera(CameraConfig c)
    {
        // An empty UID or password in the config falls back to kUid and "s3cret", the values
        // connect() and the login helpers use by default.
        if (c.uid.empty())
            c.uid = kUid;
        if (c.password.empty())
            c.password = "s3cret";
        c.serverString = server.serverString();
        camera = std::make_unique<SimCamera>(c);
        ASSERT_EQ(camera->start(), 0);
        // Waits for the camera to register with the server, so a client opened right after this
        // can find it.
        ASSERT_TRUE(server.waitDeviceLogin(c.uid, 5000));
    }

    std::unique_ptr<Client> connect(const std::string &password = "s3cret", const std::string &user = "admin")
    {
        auto c = std::make_unique<Client>(server.serverString(), kUid, user, password);
        EXPECT_EQ(c->opened, 0);
        return c;
    }

    // Opens a session and logs in; the login reply's result.
    int openAndLogin(std::unique_ptr<Client> &c, Form form, const std::string &password = "s3cret",
                     const std::string &user = "admin", int *ext = nullptr)
    {
        // A failed open or a failed send returns that error without reading; otherwise the result
        // is whatever the camera put in the login reply.
        c = std::make_unique<Client>(server.serverString(), kUid, user, password);
        int r = c->opened;
        if (r == 0)
            r = c->login(form);
        if (r != 0)
            return r;
        const Client::Reply login = c->read();
        EXPECT_EQ(login.cmd, WZ_P2P_LOGIN);
        if (ext)
            *ext = login.ext;
        return login.result;
    }

    // Logs in and checks the identity reply.
    std::unique_ptr<Client> loginAndCheck(Form form, const std::string &expectUid = kUid,
                                          const std::string &password = "s3cret")
    {
        std::unique_ptr<Client> c;
        int ext = -1;
        EXPECT_EQ(openAndLogin(c, form, password, "admin", &ext), 0);
        // Only an accepted newer login carries the valid flag; plain and older logins come back
        // with 0.
        EXPECT_EQ(ext, form == Form::Newer ? P2P_EXT_FLAG_VALID : 0);
        const Client::Reply id = c->call(WZ_P2P_GET_UUID_CRCKEY);
        EXPECT_GT(id.result, 0);
        if (id.result > 0) {
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(id.payload.data())), expectUid);
        }
        if (form == Form::Newer) {  // the check value covers the plain payload
            EXPECT_EQ(id.crc, P2P_PayloadCrc(id.payload.data(), id.payload.size()));
        }
        return c;
    }

    P2PServer server;
    std::unique_ptr<SimCamera> camera;
};

TEST_F(SimCameraE2e, AcceptsEachLoginFormAndProvesItsUid)
{
    startCamera({});
    // Each pass opens a fresh session, and the one before it closes when c is replaced at the next
    // pass; three accepted logins in all.
    for (Form form : {Form::Plain, Form::Older, Form::Newer}) {
        SCOPED_TRACE(int(form));
        auto c = loginAndCheck(form);
        // A query under the session cipher comes back readable.
        const Client::Reply f = c->call(WZ_P2P_GET_FUNCTION);
        // The reply must be the whole capability record before it can be decoded.
        ASSERT_EQ(f.result, int(WzCommandFunction::kSize));
        WzCommandFunction caps(f.payload.data(), f.payload.size());
        EXPECT_TRUE(caps.getCmdFunction(WZ_P2P_START_LIVE));
        EXPECT_FALSE(caps.getCmdFunction(WZ_P2P_SET_PTZ_CTRL));
    }
    EXPECT_EQ(camera->loginsAccepted(), 3);
}

TEST_F(SimCameraE2e, CameraWithoutTheNewerFormMakesTheClientFallBack)
{
    CameraConfig cfg;
    cfg.newerLogin = false;
    // The identity reply must carry the answered UID, not the one the client opened, which shows
    // the check reads the camera's answer.
    cfg.answeredUid = "WZSIM-999999-ZZZZZ";  // the wrong camera behind the UID
    cfg.capabilities = {WZ_P2P_SET_PTZ_CTRL};
    startCamera(cfg);
    auto c = connect();
    ASSERT_EQ(c->login(Form::Newer), 0);
    const Client::Reply r = c->read();
    EXPECT_EQ(r.cmd, WZ_P2P_LOGIN);
    EXPECT_NE(r.ext, P2P_EXT_FLAG_VALID);  // the client's cue to send the older form
    // The older form goes out on the same session right after the refused newer one.
    ASSERT_EQ(c->login(Form::Older), 0);
    EXPECT_EQ(c->read().result, 0);
    const Client::Reply id = c->call(WZ_P2P_GET_UUID_CRCKEY);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(id.payload.data())), cfg.answeredUid);
    const Client::Reply f = c->call(WZ_P2P_GET_FUNCTION);
    WzCommandFunction caps(f.payload.data(), f.payload.size());
    EXPECT_TRUE(caps.getCmdFunction(WZ_P2P_SET_PTZ_CTRL));
    // The configured list replaces the default one, where live view is present and pan-tilt is
    // absent.
    EXPECT_FALSE(caps.getCmdFunction(WZ_P2P_START_LIVE));
}

// The fish-eye query gets the whole 24-byte record the client reads (the
// mount-mode query keeps its one word); and a camera bound to the server's
// loopback address alone is reached through the server all the same.
TEST_F(SimCameraE2e, FishEyeRecordFromACameraBoundToOneLoopbackAddress)
{
    CameraConfig cfg;
    // For a 640 by 480 image the circle is centred at 320, 240 with a radius of 240, half the
    // height, which the checks below expect.
    cfg.fishMode = 1;
    cfg.width = 640;
    cfg.height = 480;
    cfg.bindHost = server.host();
    startCamera(cfg);
    in_addr bound{};
    // inet_pton writes the address in network byte order, the form the camera's stack is expected
    // to hold.
    inet_pton(AF_INET, server.host().c_str(), &bound);
    EXPECT_EQ(camera->device()->stack().bindAddress.load(), bound.s_addr);

    auto c = loginAndCheck(Form::Older);
    const Client::Reply fish = c->call(WZ_P2P_GET_DEVICE_FISH_PARAM);
    ASSERT_EQ(fish.result, int(FishDevInfo::kReadSize));
    std::shared_ptr<FishDevInfo> info = FishDevInfo::initWithData(fish.payload.data(), fish.result);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fish, 1u);
    EXPECT_EQ(info->xcircle, 320.0f);
    EXPECT_EQ(info->ycircle, 240.0f);
    EXPECT_EQ(info->rcircle, 240.0f);
    const Client::Reply mold = c->call(WZ_P2P_GET_DEVICE_MOLD_PARAM);
    // The mount-mode reply is a single 4-byte word that reads back as the configured mode 1.
    ASSERT_EQ(mold.result, 4);
    EXPECT_EQ(wz::rl32(mold.payload.data()), 1u);
}

TEST_F(SimCameraE2e, RefusesAWrongPasswordInEveryFormAndCommandsBeforeLogin)
{
    startCamera({});
    auto c = connect("wrong");
    // A command sent before any login is refused outright.
    EXPECT_EQ(c->call(WZ_P2P_GET_UUID_CRCKEY).result, P2P_ERR_REFUSED);
    for (Form form : {Form::Plain, Form::Older, Form::Newer}) {
        SCOPED_TRACE(int(form));
        // The same session tries all three forms in turn; each is refused, and the session can
        // still send the next attempt.
        ASSERT_EQ(c->login(form), 0);
        EXPECT_EQ(c->read().result, P2P_ERR_REFUSED);
    }
    // A known password under an unknown user name is refused too, which makes four refusals in all
    // and no acceptance.
    auto other = connect("s3cret", "guest");
    ASSERT_EQ(other->login(Form::Plain), 0);
    EXPECT_EQ(other->read().result, P2P_ERR_REFUSED);
    EXPECT_EQ(camera->loginsAccepted(), 0);
    EXPECT_EQ(camera->loginsRefused(), 4);
}

TEST_F(SimCameraE2e, ASetChangesTheNextGetAndABadSetChangesNothing)
{
    startCamera({});
    auto c = loginAndCheck(Form::Newer);
    TimeParam t;
    t.u32Year = 2031;
    t.u32Month = 7;
    t.u32Day = 14;
    t.u32Hour = 9;
    // The time record sent is the one the next get returns byte for byte.
    EXPECT_EQ(c->call(WZ_P2P_SET_TIME_PARAM, t.model()).result, 0);
    EXPECT_EQ(c->call(WZ_P2P_GET_TIME_PARAM).payload, t.model());

    TimeNTPInfo ntp;
    ntp.u32Enable = 1;
    ntp.u32Interval = 6;
    ntp.strSvr = "127.0.0.9";
    EXPECT_EQ(c->call(WZ_P2P_SET_NTP_INFO, ntp.model()).result, 0);
    std::vector<uint8_t> shortNtp = ntp.model();
    // One byte short of the full record is refused, and the get below still returns the server
    // from the earlier, complete set.
    shortNtp.pop_back();
    EXPECT_EQ(c->call(WZ_P2P_SET_NTP_INFO, shortNtp).result, P2P_ERR_BAD_RESPONSE);
    const Client::Reply got = c->call(WZ_P2P_GET_NTP_INFO);
    auto back = TimeNTPInfo::initWithData(got.payload.data(), got.result);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->strSvr, QString("127.0.0.9"));

    const Client::Reply info = c->call(WZ_P2P_GET_DEVICE_INFO_EXT);
    DeviceInfoRecord rec;
    // The extended device record is read in full, and its system name is the camera's UID.
    EXPECT_EQ(rec.read(info.payload.data(), info.result), int(DeviceInfoRecord::kSize));
    EXPECT_EQ(rec.aszSystemName, kUid);
    EXPECT_EQ(c->call(0x9999).result, P2P_ERR_BAD_RESPONSE);  // a code the camera does not serve
}

TEST_F(SimCameraE2e, PasswordChangeNeedsTheOldLoginAndServesTheNextLogin)
{
    startCamera({});
    {
        auto c = loginAndCheck(Form::Plain);
        // The change record is user and new password in 64-byte fields, four zero bytes, then user
        // and old password in 64-byte fields and four more zero bytes, 264 bytes in all.
        auto change = [](const std::string &oldPassword, const std::string &newPassword) {
            std::vector<uint8_t> p;
            for (auto f : {b64Field("admin", 64), b64Field(newPassword, 64), std::vector<uint8_t>(4, 0),
                           b64Field("admin", 64), b64Field(oldPassword, 64), std::vector<uint8_t>(4, 0)})
                p.insert(p.end(), f.begin(), f.end());
            return p;
        };
        // A wrong old password is refused and changes nothing, so the right one is still needed by
        // the call after it.
        EXPECT_EQ(c->call(WZ_P2P_SET_USER_PARAM, change("guess", "n3w")).result, P2P_ERR_REFUSED);
        EXPECT_EQ(c->call(WZ_P2P_SET_USER_PARAM, change("s3cret", "n3w")).result, 0);
        // The session stays: the new password serves at the next login.
        EXPECT_GT(c->call(WZ_P2P_GET_UUID_CRCKEY).result, 0);
    }
    // The inner scope has closed the first session, so these logins run on new sessions; the old
    // password is refused and the new one works under the newer form.
    std::unique_ptr<Client> old;
    EXPECT_EQ(openAndLogin(old, Form::Older, "s3cret"), P2P_ERR_REFUSED);
    loginAndCheck(Form::Newer, kUid, "n3w");
}

TEST_F(SimCameraE2e, WifiSetEndsTheSessionAndIsKept)
{
    startCamera({});
    WifiParam w;
    w.u32Enable = 1;
    w.EncType = 4;
    w.strSSID = "upstairs";
    w.strKey = "k3y-k3y-k3y";
    {
        auto c = loginAndCheck(Form::Older);
        // The simulated scan lists three networks.
        const Client::Reply scan = c->call(WZ_P2P_GET_WIFI_LIST);
        auto list = WifiList::initWithData(scan.payload.data(), scan.result);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->wifis.size(), 3u);
        EXPECT_EQ(c->call(WZ_P2P_SET_WIFI_PARAM, w.model()).result, 0);
        // The camera leaves the network: the session ends on its side.
        const Client::Reply after = c->read();
        EXPECT_LT(after.result, 0);
        EXPECT_NE(after.result, P2P_ERR_NOTHING_TO_READ);
    }
    // A new session after the camera comes back reads the stored settings, byte for byte what was
    // set.
    auto c = loginAndCheck(Form::Plain);
    EXPECT_EQ(c->call(WZ_P2P_GET_WIFI_PARAM).payload, w.model());
}

// Packet sizes and key flags of the file as ffprobe reads it.
std::vector<std::pair<size_t, bool>> probePackets(const std::string &path)
{
    std::string out;
    // The path is put in single quotes for the shell, so it must not contain a single quote.
    EXPECT_EQ(run("ffprobe -v error -show_entries packet=size,flags -of csv=p=0 '" + path + "'", &out), 0);
    std::vector<std::pair<size_t, bool>> packets;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            packets.emplace_back(std::stoul(line), line.find(",K") != std::string::npos);
    return packets;
}

struct LiveCase {
    const char *file;
    int videoType;
    Form form;
};

// The live tests reuse the base fixture's server, camera and login helpers, adding a codec and
// login form per case.
class SimCameraLive : public SimCameraE2e, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(SimCameraLive, FramesAreTheFilesAccessUnitsInOrderAndAudioIsALawTone)
{
    const LiveCase lc = GetParam();
    CameraConfig cfg;
    cfg.videoType = lc.videoType;
    cfg.videoFile = fixture(std::string("video/") + lc.file);
    // The frame rate is set to 50 for these runs.
    cfg.fps = 50;
    startCamera(cfg);
    std::ifstream in(cfg.videoFile, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto packets = probePackets(cfg.videoFile);
    ASSERT_FALSE(packets.empty());

    auto c = loginAndCheck(lc.form);
    // Both requests send all-zero payloads of 28 and 20 bytes; the live reply is 16 bytes with the
    // video type in byte 0 and the width and height as 32-bit words at offsets 4 and 8.
    EXPECT_EQ(c->call(WZ_P2P_SET_VIDEO_PARAM_EXT, std::vector<uint8_t>(28, 0)).result, 0);
    const Client::Reply live = c->call(WZ_P2P_START_LIVE, std::vector<uint8_t>(20, 0));
    ASSERT_EQ(live.result, 16);
    // A configured type of 5 comes back as 5, and any other type comes back as 4.
    EXPECT_EQ(live.payload[0], lc.videoType == 5 ? 5 : 4);
    EXPECT_EQ(wz::rl32(live.payload.data() + 4), 320u);
    EXPECT_EQ(wz::rl32(live.payload.data() + 8), 240u);

    // One pass through the file, frame by frame, joins up to the file itself.
    std::vector<uint8_t> joined;
    // Exactly as many frames are read as ffprobe counted packets, so any extra or missing frame
    // shows up in the sizes or the joined bytes.
    for (size_t i = 0; i < packets.size(); ++i) {
        std::vector<uint8_t> f = c->frame();
        ASSERT_GT(f.size(), size_t(P2P_FRAME_HEADER_SIZE)) << i;
        FrameHeader h;
        FrameHeader_Read(&h, f.data(), f.size());
        ASSERT_EQ(h.u32FrameFlag, WZ_P2P_VIDEO_FRAME_FLAG) << i;
        // ffprobe may count the leading zero of a 4-byte start code with the
        // unit before it; the joined bytes below settle the exact split.
        EXPECT_NEAR(double(h.u32FrameLen), double(packets[i].first), 1.0) << i;
        EXPECT_EQ(h.u32KeyFrame == 1, packets[i].second) << i;
        if (h.u32KeyFrame == 1)
            c->decipherKeyFrame(f.data() + P2P_FRAME_HEADER_SIZE, int(h.u32FrameLen));
        joined.insert(joined.end(), f.begin() + P2P_FRAME_HEADER_SIZE, f.end());
    }
    // Equal bytes show that every frame came through, in file order and complete, apart from the
    // frame headers.
    EXPECT_TRUE(joined == file);

    ASSERT_EQ(c->call(WZ_P2P_START_LISTEN).result, 0);
    int audio = 0;
    // Video frames keep arriving after listening starts, so up to 200 frames are read to find two
    // audio frames.
    for (int i = 0; i < 200 && audio < 2; ++i) {
        std::vector<uint8_t> f = c->frame();
        ASSERT_FALSE(f.empty());
        FrameHeader h;
        FrameHeader_Read(&h, f.data(), f.size());
        if (h.u32FrameFlag != WZ_P2P_AUDIO_FRAME_FLAG)
            continue;
        ++audio;
        // One A-law byte decodes to one sample, so 800 bytes give the 800 samples filled below.
        ASSERT_EQ(h.u32FrameLen, 800u);  // five 20 ms blocks of A-law
        std::vector<int16_t> pcm(800);
        G711ToPCM(pcm.data(), f.data() + P2P_FRAME_HEADER_SIZE, 800, 0);
        int peak = 0;
        for (size_t k = 0; k + 8 < pcm.size(); ++k) {
            EXPECT_NEAR(pcm[k], pcm[k + 8], 300) << k;  // a 1 kHz tone repeats every 8 samples
            peak = std::max(peak, std::abs(int(pcm[k])));
        }
        // The tone must be loud, not silence that would pass the repeat check.
        EXPECT_GT(peak, 4000);
    }
    EXPECT_EQ(audio, 2);
    EXPECT_EQ(c->call(WZ_P2P_STOP_LIVE).result, 0);
}

// Each codec is run under the plain login, and each encrypted form is run once, so key-frame
// deciphering is checked under both ciphers.
INSTANTIATE_TEST_SUITE_P(Codecs, SimCameraLive,
                         ::testing::Values(LiveCase{"h264_main.h264", 4, Form::Plain},
                                           LiveCase{"h265_main.h265", 5, Form::Plain},
                                           LiveCase{"h264_main.h264", 4, Form::Newer},
                                           LiveCase{"h265_main.h265", 5, Form::Older}));

}  // namespace
