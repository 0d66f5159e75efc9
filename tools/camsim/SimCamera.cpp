/*
 * Serves one simulated camera: the constructor reads the video file and settles the picture size
 * and frame rate, and start() builds a one-second audio tone and a SimDevice whose serve callback
 * runs a CameraSession for each connection. A CameraSession reads command headers and payloads
 * from the command channel on the calling thread and answers them itself, through its extensions,
 * or through the camera's CameraState, in that order. A second thread per session sends the video
 * units and audio frames on the live channel once live view starts. Replies and frames share one
 * write lock, and the login's cipher sits in an atomic shared pointer that both threads load.
 * Sessions end when the device stops, the peer closes, or dropSessions() moves the camera's drop
 * epoch past the one the session captured.
 */
#include "tools/camsim/SimCamera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "WzP2PSDK/AES_Code/Base64.h"
#include "WzP2PSDK/AES_Code/CipherDeployment.h"
#include "WzP2PSDK/AES_Code/LoginBlocks.h"
#include "WzP2PSDK/AES_Code/wz_p2p_aes_ende.h"
#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/control/RecordsAlarm.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/video/NalUnits.h"
#include "base/ByteStream.h"
#include "tools/camsim/SessionExtension.h"

namespace camsim {

namespace {

using Clock = std::chrono::steady_clock;

// Prints one line "sent <uid> <unit number> <microseconds>" for each video unit sent, with the
// time taken on the steady clock from before the write began.
void printSend(const std::string &uid, uint64_t number, Clock::time_point at)
{
    const long long us =
        std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    // One call per line (stdio locks the stream), flushed so a reader sees it soon.
    std::printf("sent %s %llu %lld\n", uid.c_str(), static_cast<unsigned long long>(number), us);
    std::fflush(stdout);
}

constexpr int32_t kRefused = -2;  // wire result of a refused command
constexpr int32_t kFailed = -1;   // wire result of a command the camera cannot serve
// An encrypted login payload is exactly this many bytes; any other size is read as the plain
// login.
constexpr int kEncryptedLoginSize = 688;
// Byte offsets of the user block and the password block inside a deciphered 688-byte login.
constexpr int kUserBlockAt = 4;
constexpr int kPasswordBlockAt = 346;
constexpr int kKeyBlockSize = WZ_LOGIN_KEY_BLOCK_SIZE;
constexpr int kUidReplySize = 32;
constexpr int kVideoParamSize = 28;
constexpr int kLiveReplySize = 16;
// Only the first 96 bytes of a key frame's payload are enciphered; shorter frames are enciphered
// whole.
constexpr int kKeyFrameCipherBytes = 96;  // of each key frame under the encrypted login
// G.711 carries one byte per sample, so at 8000 samples a second a frame of N bytes lasts N/8 ms.
constexpr int kAudioRate = 8000;
constexpr int kWriteBudgetMs = 5000;
// What a camera announces when its file does not say.
constexpr int kDefaultWidth = 320, kDefaultHeight = 240, kDefaultFps = 10, kMaxFps = 120;
// The read timeout used by readExact, so a stopped device or a dropped session is noticed within
// this many milliseconds.
constexpr int kPollMs = 100;

// A unit counts as a key unit as soon as any of its NAL units matches: type 5 when the video type
// is 4, and types 16 to 21 for every other video type.
bool isKeyUnit(const uint8_t *data, size_t size, int videoType)
{
    for (const wz::NalUnit &n : wz::splitNalUnits(data, size, videoType)) {
        if (videoType == 4 && n.type == 5)
            return true;
        if (videoType != 4 && n.type >= 16 && n.type <= 21)
            return true;
    }
    return false;
}

// The reply to the fish-eye query: the 24 bytes of the fish-eye record. A
// fish-eye camera's lens circle fills the middle of its picture.
std::vector<uint8_t> fishDevInfoReply(const CameraConfig &cfg)
{
    FishDevInfo info;
    info.fish = cfg.fishMode;
    if (cfg.fishMode == 1) {
        // For a 640x480 picture the circle's centre is (320, 240) and its radius is 240, half the
        // shorter side; other fish modes leave the circle fields at their defaults.
        info.xcircle = float(cfg.width) / 2;
        info.ycircle = float(cfg.height) / 2;
        info.rcircle = float(std::min(cfg.width, cfg.height)) / 2;
    }
    std::vector<uint8_t> bytes = info.model();
    // The modelled record is cut or zero-padded to the fixed read size, so the reply always has
    // that length.
    bytes.resize(FishDevInfo::kReadSize);
    return bytes;
}

}  // namespace

// Reads the whole file into memory, splits it into access units for the given video type, and
// marks each unit with isKeyUnit. It returns -1 both when the file cannot be opened and when it
// holds no units, which start() later reports as unreadable media.
int LoadVideoUnits(const std::string &path, int videoType, std::vector<SimCamera::Unit> *units)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    units->clear();
    for (const wz::ByteRange &r : wz::splitAccessUnits(data.data(), data.size(), videoType)) {
        SimCamera::Unit u;
        u.bytes.assign(data.begin() + long(r.offset), data.begin() + long(r.offset + r.size));
        u.key = isKeyUnit(u.bytes.data(), u.bytes.size(), videoType);
        units->push_back(std::move(u));
    }
    return units->empty() ? -1 : 0;
}

// One served session: the login, the command loop and the media sender.
class CameraSession : public SessionLink {
public:
    // Captures the drop epoch at construction, so only a later dropSessions() ends this session.
    // Extensions are created here, and a factory that returns null is simply left out.
    CameraSession(SimCamera &cam, Stack &st, int handle, const std::atomic<bool> &running)
        : cam_(cam), st_(st), h_(handle), running_(running), epoch_(cam.dropEpoch_.load())
    {
        for (auto make : {MakeTalkExtension, MakeSdCardExtension})
            if (auto e = make(*this))
                extensions_.push_back(std::move(e));
    }
    // Extensions go first because their threads call back into this session. Clearing live_ and
    // sending_ then stops the sender loop, which is joined before the members it reads are
    // destroyed.
    ~CameraSession() override
    {
        extensions_.clear();
        live_ = false;
        sending_ = false;
        if (sender_.joinable())
            sender_.join();
    }

    // Runs on the device's serving thread until the session ends. The media thread starts first
    // and idles until START_LIVE. Each command is read as a fixed header followed by exactly
    // u32DataLen payload bytes, so a header that fails the magic or length check leaves no way
    // back into step with the stream.
    void run()
    {
        sender_ = std::thread([this] { sendMedia(); });
        std::vector<uint8_t> payload;
        while (serving()) {
            uint8_t raw[P2P_COMMAND_HEADER_SIZE];
            if (!readExact(P2P_CHANNEL_COMMAND, raw, sizeof raw, nullptr))
                return;
            CommandHeader hdr;
            CommandHeader_Read(&hdr, raw, sizeof raw);
            // The length limit also keeps a corrupted header from allocating an oversized payload.
            if (hdr.u32Magic != P2P_COMMAND_MAGIC || hdr.u32DataLen > uint32_t(P2P_MAX_COMMAND_PAYLOAD))
                return;  // the stream is out of step: nothing after it can be trusted
            payload.assign(hdr.u32DataLen, 0);
            if (!readExact(P2P_CHANNEL_COMMAND, payload.data(), payload.size(), nullptr))
                return;
            // A camera acts on every command that reached it, also on those
            // still unread when the client closed: only their replies are
            // lost. The stream of them ends the loop once it is read.
            if (!handle(hdr, payload) && !peerClosed())
                return;
        }
    }

    SimCamera &camera() override { return cam_; }
    Stack &stack() override { return st_; }
    int handle() const override { return h_; }
    // Extensions see the session as running only while it serves and the destructor has not begun;
    // sending_ is cleared after extensions are destroyed.
    bool running() const override { return serving() && sending_; }
    bool reply(uint32_t cmd, int32_t result, std::vector<uint8_t> payload) override
    {
        return reply(cmd, result, std::move(payload), false);
    }
    void encipherKeyFrame(uint8_t *payload, int size) override
    {
        encipher(cipher_.load().get(), payload, std::min(size, kKeyFrameCipherBytes));
    }

    // The lock serialises whole messages from the command thread, the media thread and extension
    // threads, so a header is never split from its payload on the wire.
    bool write(int channel, const std::vector<uint8_t> &bytes) override
    {
        std::lock_guard<std::mutex> g(writeLock_);
        return P2P_Write(st_, h_, uint32_t(channel), bytes.data(), int(bytes.size()), kWriteBudgetMs) >= 0;
    }

private:
    // False once the device stops or the camera drops its sessions.
    bool serving() const { return running_ && cam_.dropEpoch_.load() == epoch_; }
    // A negative session status from the stack means the peer has closed or the session is gone.
    bool peerClosed() const { return _SessionStatusGet(st_, h_) < 0; }

    // The cipher an encrypted login set up: the older form, or the newer one.
    struct SessionCipher {
        bool newer = false;
        AesInfo aes;
    };

    // Accumulates partial reads. A timeout is not an error: each 100 ms poll re-checks serving()
    // and `cancel`, so a stop or drop ends the wait even when no bytes arrive. Bytes returned
    // together with a non-timeout error are counted before the read fails.
    bool readExact(int channel, uint8_t *buf, size_t n, const std::atomic<bool> *cancel) override
    {
        size_t got = 0;
        while (got < n) {
            if (!serving() || (cancel && *cancel))
                return false;
            int len = int(n - got);
            const int r = P2P_Read(st_, h_, uint32_t(channel), buf + got, &len, kPollMs);
            got += size_t(std::max(len, 0));
            if (r < 0 && r != ERROR_PPPP_TIME_OUT)
                return false;
        }
        return true;
    }

    // Replies carry the check value of the plain payload; under the
    // encrypted login the payload goes enciphered, and the newer cipher is
    // announced with the marker.
    bool reply(uint32_t cmd, int32_t result, std::vector<uint8_t> payload, bool newerMarker)
    {
        CommandHeader h;
        h.u32Cmd = cmd;
        h.s32Result = result;
        h.u32DataLen = uint32_t(payload.size());
        // The check value is computed before encipher runs in place on the payload, so the client
        // checks it after deciphering.
        h.u16Crc = P2P_PayloadCrc(payload.data(), payload.size());
        const std::shared_ptr<SessionCipher> c = cipher_.load();
        h.u8ExtFlag = newerMarker || (c && c->newer) ? P2P_EXT_FLAG_VALID : 0;
        encipher(c.get(), payload.data(), int(payload.size()));
        std::vector<uint8_t> out(P2P_COMMAND_HEADER_SIZE + payload.size());
        CommandHeader_Write(h, out.data(), out.size());
        std::copy(payload.begin(), payload.end(), out.begin() + P2P_COMMAND_HEADER_SIZE);
        return write(P2P_CHANNEL_COMMAND, out);
    }

    // No cipher (plain login) or an empty payload leaves the bytes as they are; the same shared
    // record picks between the older and newer algorithm.
    static void encipher(SessionCipher *c, uint8_t *data, int len)
    {
        if (!c || len <= 0)
            return;
        if (c->newer)
            WZ_P2P_V22_Encrypt(&c->aes, data, len);
        else
            WZ_P2P_Aes_Encrypt(&c->aes, data, len);
    }

    static void decipher(SessionCipher *c, uint8_t *data, int len)
    {
        if (!c || len <= 0)
            return;
        if (c->newer)
            WZ_P2P_V22_Decrypt(&c->aes, data, len);
        else
            WZ_P2P_Aes_Decrypt(&c->aes, data, len);
    }

    // Returns whether the session should go on. Login commands are taken at any time and reset the
    // session's login. Every other command is refused with -2 until a login succeeds, then logged
    // and deciphered in place before dispatch. Commands not answered here go to the extensions in
    // creation order, and then to CameraState.
    bool handle(const CommandHeader &hdr, std::vector<uint8_t> &payload)
    {
        const uint32_t cmd = hdr.u32Cmd;
        if (cmd == WZ_P2P_LOGIN || cmd == WZ_P2P_LOGIN_EXT)
            return login(hdr, payload);
        if (!loggedIn_)
            return reply(cmd, kRefused, {});
        cam_.commandLog_.add(cmd);
        decipher(cipher_.load().get(), payload.data(), int(payload.size()));
        const CameraConfig &cfg = cam_.config();
        switch (cmd) {
        case WZ_P2P_GET_DEVICE_FISH_PARAM:
            return reply(cmd, 0, fishDevInfoReply(cfg));
        case WZ_P2P_GET_DEVICE_MOLD_PARAM: {
            std::vector<uint8_t> word(4);
            wz::wl32(word.data(), cfg.fishMode);
            return reply(cmd, 0, word);
        }
        case WZ_P2P_GET_FUNCTION:
            // An empty capability list in the configuration falls back to the default
            // capabilities.
            return reply(cmd, 0, CapabilityBitmap(cfg.capabilities.empty() ? DefaultCapabilities() : cfg.capabilities));
        case WZ_P2P_GET_VIDEO_PARAM_EXT:
            if (!cfg.videoParamExt)
                return reply(cmd, kFailed, {});
            // Before any SET_VIDEO_PARAM, the reply is 28 zero bytes.
            return reply(cmd, 0, videoParam_.empty() ? std::vector<uint8_t>(kVideoParamSize, 0) : videoParam_);
        case WZ_P2P_GET_UUID_CRCKEY:
            return answerUidCheck(cfg);
        case WZ_P2P_SET_VIDEO_PARAM:
        case WZ_P2P_SET_VIDEO_PARAM_EXT:
            if (payload.size() != size_t(kVideoParamSize))
                return reply(cmd, kFailed, {});
            videoParam_ = payload;
            return reply(cmd, 0, {});
        case WZ_P2P_START_LIVE: {
            std::vector<uint8_t> r(kLiveReplySize, 0);
            // The reply reports video type 5 only when the configuration says 5; every other type
            // is announced as 4.
            r[0] = uint8_t(cfg.videoType == 5 ? 5 : 4);
            wz::wl32(r.data() + 4, uint32_t(cfg.width));
            wz::wl32(r.data() + 8, uint32_t(cfg.height));
            wz::wl32(r.data() + 12, 0);  // G.711
            // The reply is written before live starts, so it precedes the first frame; startLive
            // runs even when the reply fails.
            const bool ok = reply(cmd, 0, r);
            startLive();
            return ok;
        }
        case WZ_P2P_STOP_LIVE:
            // Stopping live also stops audio; START_LISTEN alone sends audio only while live_ is
            // set.
            live_ = false;
            listening_ = false;
            return reply(cmd, 0, {});
        case WZ_P2P_START_LISTEN:
            listening_ = true;
            return reply(cmd, 0, {});
        case WZ_P2P_STOP_LISTEN:
            listening_ = false;
            return reply(cmd, 0, {});
        default:
            break;
        }
        for (const auto &e : extensions_) {
            bool keep = true;
            // The first extension that claims the command decides whether the session continues; a
            // failed write there ends the session.
            if (e->handle(cmd, payload, &keep))
                return keep;
        }
        CommandReply r;
        if (!cam_.state().handle(cmd, payload.data(), payload.size(), &r))
            return reply(cmd, kFailed, {});
        // The state handler's reply flags combine four ways: no reply and drop ends the session at
        // once; no reply alone keeps it silently; otherwise the reply is sent, and with
        // dropSession it is flushed before the session ends.
        if (r.noReply && r.dropSession)
            return false;
        if (r.noReply)
            return true;
        if (!reply(cmd, r.result, std::move(r.payload)))
            return false;
        if (r.dropSession) {
            flush();
            return false;
        }
        return true;
    }

    // The UID check: the camera's UID (or the one it is set to show), or a
    // failure from a camera that does not know the query.
    bool answerUidCheck(const CameraConfig &cfg)
    {
        // A camera set to refuse the query answers -1, as a camera without the query would.
        if (cfg.refusesUidCheck)
            return reply(WZ_P2P_GET_UUID_CRCKEY, kFailed, {});
        const std::string &shown = cfg.answeredUid.empty() ? cfg.uid : cfg.answeredUid;
        // The UID text is zero-padded to at least 32 bytes and always ends in a zero byte: a
        // 20-character UID gives 32 bytes, a 40-character one 41.
        std::vector<uint8_t> text(std::max(shown.size() + 1, size_t(kUidReplySize)), 0);
        std::memcpy(text.data(), shown.data(), shown.size());
        return reply(WZ_P2P_GET_UUID_CRCKEY, 0, text);
    }

    // A reply must leave before the session closes under it.
    void flush()
    {
        // Waits up to 200 × 10 ms, about two seconds, for the stack's pending bytes on the command
        // channel to drain, and stops early when the device stops or the buffer check fails. The
        // extra 100 ms gives the last bytes time to reach the peer.
        for (int i = 0; i < 200 && running_; ++i) {
            uint32_t pending = 0, readable = 0;
            if (P2P_ChannelBufferCheck(st_, h_, P2P_CHANNEL_COMMAND, &pending, &readable) < 0 || pending == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // Decides the login form from the payload: 688 bytes are one of the
    // encrypted forms (older tried first, then newer), anything else the
    // plain form.
    bool login(const CommandHeader &hdr, std::vector<uint8_t> &payload)
    {
        const std::string user = cam_.state().user();
        const std::string password = cam_.state().password();
        const CameraConfig &cfg = cam_.config();
        // The previous login is cleared first, so a refused re-login leaves the session logged out
        // and unenciphered.
        loggedIn_ = false;
        cipher_.store(nullptr);
        const bool encrypted = payload.size() == size_t(kEncryptedLoginSize);
        // Each try builds its key in a record of its own: the media sender may
        // still hold the previous one.
        auto older = std::make_shared<SessionCipher>();
        auto newer = std::make_shared<SessionCipher>();
        newer->newer = true;
        std::shared_ptr<SessionCipher> accepted;
        bool ok = false;
        if (encrypted) {
            // Both keys are derived from the camera's UID and its current password. Only a camera
            // configured for the newer login tries the newer form after the older one fails.
            if (checkOlder(&older->aes, payload, user, password))
                accepted = older;
            else if (cfg.newerLogin && checkNewer(&newer->aes, hdr, payload, user, password))
                accepted = newer;
            ok = accepted != nullptr;
        } else {
            ok = checkPlain(payload, user, password);
        }
        // The login payload holds credential material, so it is zeroed on every path before the
        // reply.
        std::fill(payload.begin(), payload.end(), 0);
        if (!ok) {
            ++cam_.refused_;
            // A camera that knows the newer form marks its refusals, so that
            // the client does not take them for "try the older form".
            return reply(hdr.u32Cmd, kRefused, {}, cfg.newerLogin && encrypted);
        }
        ++cam_.accepted_;
        loggedIn_ = true;
        // The reply to a newer login announces its cipher and is the first
        // payload under it.
        cipher_.store(accepted);
        return reply(hdr.u32Cmd, 0, {});
    }

    // The plain form is a 32-bit zero word followed by base64 of "user:password". The buffer
    // allows 3 bytes per 4 characters plus one: 12 characters give 10 bytes. An empty user is
    // always refused.
    static bool checkPlain(const std::vector<uint8_t> &payload, const std::string &user, const std::string &password)
    {
        if (payload.size() < 4 || wz::rl32(payload.data()) != 0)
            return false;
        const std::string text(payload.begin() + 4, payload.end());
        std::vector<uint8_t> plain(3 * ((text.size() + 3) / 4) + 1, 0);
        const int n = Base64DecodeBytes(text.c_str(), plain.data());
        const std::string got(reinterpret_cast<const char *>(plain.data()), size_t(std::max(n, 0)));
        std::fill(plain.begin(), plain.end(), 0);
        return !user.empty() && got == user + ":" + password;
    }

    // Deciphers and checks both blocks of an encrypted login with `info`'s
    // key; `unmix` gives the 288 enciphered bytes and the 32 spread bytes.
    template <typename Unmix>
    static bool checkBlocks(AesInfo *info, std::vector<uint8_t> payload, const std::string &uid,
                            const std::string &user, const std::string &password, Unmix unmix,
                            uint8_t *spreadUser, uint8_t *spreadPassword)
    {
        // The payload is a copy, so this whole-payload decipher leaves the caller's bytes
        // untouched; each block is then unmixed and deciphered a second time.
        WZ_P2P_Aes_Decrypt(info, payload.data(), int(payload.size()));
        bool ok = true;
        const struct {
            int at;
            int layout;
            const std::string &text;
            uint8_t *spread;
        } blocks[] = {{kUserBlockAt, 0, user, spreadUser}, {kPasswordBlockAt, 1, password, spreadPassword}};
        for (const auto &b : blocks) {
            uint8_t out[WZ_LOGIN_BLOCK_SIZE];
            uint8_t want[WZ_LOGIN_CIPHER_SIZE];
            if (unmix(info, payload.data() + b.at, b.layout, out) != 0)
                return false;
            WZ_P2P_Aes_Decrypt(info, out, WZ_LOGIN_CIPHER_SIZE);
            WZ_LoginPlainBlock(want, b.text, uid);
            // `ok` accumulates, so the password block is still processed, and its spread bytes
            // copied, after a failed user block; only a failed unmix returns at once.
            ok = ok && std::memcmp(out, want, sizeof want) == 0;
            if (b.spread)
                std::memcpy(b.spread, out + WZ_LOGIN_CIPHER_SIZE, WZ_LOGIN_BLOCK_SIZE - WZ_LOGIN_CIPHER_SIZE);
            std::memset(out, 0, sizeof out);
            std::memset(want, 0, sizeof want);
        }
        std::fill(payload.begin(), payload.end(), 0);
        return ok;
    }

    // The key block built from UID and password is enciphered under the fixed deployment key and
    // then becomes the session key that checkBlocks uses. `aes` belongs to the caller's fresh
    // record and keeps that key when the login is accepted.
    bool checkOlder(AesInfo *aes, const std::vector<uint8_t> &payload, const std::string &user, const std::string &password)
    {
        const std::string &uid = cam_.config().uid;
        const char *fixed = WZ_CipherDeployment().fixedKeyText.data();
        uint8_t key[kKeyBlockSize];
        WZ_LoginKeyBlock(key, uid, password);
        WZ_P2P_Aes_Init(aes, fixed, int(std::strlen(fixed)));
        WZ_P2P_Aes_Encrypt(aes, key, kKeyBlockSize);
        WZ_P2P_Aes_Init(aes, key, kKeyBlockSize);
        std::memset(key, 0, sizeof key);
        return checkBlocks(aes, payload, uid, user, password, WZ_P2P_LoginBlock_Unmix, nullptr, nullptr);
    }

    // The newer key mixes in the client's key time stamp (sent in the login's
    // header) and, once accepted, the random blocks the client spread into
    // its login blocks.
    bool checkNewer(AesInfo *aes, const CommandHeader &hdr, const std::vector<uint8_t> &payload, const std::string &user,
                    const std::string &password)
    {
        const std::string &uid = cam_.config().uid;
        const char *fixed = WZ_CipherDeployment().fixedKeyText.data();
        uint8_t key[kKeyBlockSize];
        WZ_LoginKeyBlock(key, uid, password);
        WZ_P2P_Aes_Init(aes, fixed, int(std::strlen(fixed)));
        // The key stamp has to be set before GetNewKey, which derives the newer key from it
        // together with UID, user and password.
        aes->keyStamp = hdr.u32KeyStamp;
        if (WZ_P2P_V22_GetNewKey(aes, uid.c_str(), user.c_str(), password.c_str()) != 0)
            return false;
        WZ_P2P_Aes_Encrypt(aes, key, kKeyBlockSize);
        WZ_P2P_Aes_SetKey(aes, key, kKeyBlockSize);
        std::memset(key, 0, sizeof key);
        uint8_t randA[32], randB[32];
        if (!checkBlocks(aes, payload, uid, user, password, WZ_P2P_V22_LoginBlock_Unmix, randA, randB))
            return false;
        // The spread random blocks are stored only after both blocks match, and the public-key
        // step must then return 0 for the newer login to be accepted.
        std::memcpy(aes->randA, randA, sizeof randA);
        std::memcpy(aes->randB, randB, sizeof randB);
        return P2PPublicKey(aes, uid.c_str(), user.c_str(), password.c_str()) == 0;
    }

    // Resets the schedule under the media lock so the sender restarts from unit 0 and audio frame
    // 0, timed from now. live_ is set last, so the sender never sees live with stale counters.
    void startLive()
    {
        std::lock_guard<std::mutex> g(mediaLock_);
        nextUnit_ = 0;
        liveStart_ = Clock::now();
        audioCount_ = 0;
        live_ = true;
    }

    // The frame header stays plain; only a video key frame's payload is enciphered, after it has
    // been copied behind the header.
    bool sendFrame(uint32_t flag, const uint8_t *data, size_t size, uint32_t stamp, bool key)
    {
        FrameHeader fh;
        fh.u32FrameFlag = flag;
        fh.u32FrameLen = uint32_t(size);
        fh.u32TimeStamp = stamp;
        fh.u32KeyFrame = key ? 1 : 0;
        std::vector<uint8_t> out(P2P_FRAME_HEADER_SIZE + size);
        FrameHeader_Write(fh, out.data(), out.size());
        std::copy(data, data + size, out.begin() + P2P_FRAME_HEADER_SIZE);
        if (key && flag == WZ_P2P_VIDEO_FRAME_FLAG)
            encipherKeyFrame(out.data() + P2P_FRAME_HEADER_SIZE, int(size));
        return write(P2P_CHANNEL_LIVE, out);
    }

    // Sends the video units at the camera's frame rate and, while listening,
    // audio frames at their own pace, both timed from the live start.
    void sendMedia()
    {
        const CameraConfig &cfg = cam_.config();
        const auto &units = cam_.units();
        // For example, 25 fps gives 40 ms per unit, and a 320-byte audio frame gives 320 × 1000 /
        // 8000 = 40 ms. Integer division rounds down, so 30 fps gives 33 ms.
        const int frameMs = 1000 / std::max(cfg.fps, 1);
        const int audioMs = std::max(cfg.audioFrameBytes, 1) * 1000 / kAudioRate;
        // Ticks every 5 ms and sends at most one video unit and one audio frame per tick, so a
        // sender that falls behind catches up at that rate.
        while (sending_ && serving()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!live_)
                continue;
            std::unique_lock<std::mutex> g(mediaLock_);
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - liveStart_).count();
            // Unit n is due at n × frameMs after the live start. The file repeats: with 100 units,
            // unit number 250 sends units[50], stamped 250 × frameMs.
            if (!units.empty() && elapsed >= int64_t(nextUnit_) * frameMs) {
                const SimCamera::Unit &u = units[nextUnit_ % units.size()];
                const uint32_t stamp = uint32_t(nextUnit_ * uint64_t(frameMs));
                const uint64_t number = nextUnit_++;
                // The media lock is released during the write, so a START_LIVE on the command
                // thread is not held up by a slow channel. The counters were already advanced
                // under the lock.
                g.unlock();
                const auto sentAt = Clock::now();
                if (!sendFrame(WZ_P2P_VIDEO_FRAME_FLAG, u.bytes.data(), u.bytes.size(), stamp, u.key))
                    return;
                if (cfg.printSends)
                    printSend(cfg.uid, number, sentAt);
                g.lock();
            }
            // Audio uses the same `elapsed` taken before the video write, and frame k is due at k
            // × audioMs.
            if (listening_ && elapsed >= int64_t(audioCount_) * audioMs) {
                const std::vector<uint8_t> a = cam_.audioFrame(audioCount_);
                const uint32_t stamp = uint32_t(audioCount_ * uint64_t(audioMs));
                ++audioCount_;
                g.unlock();
                if (!sendFrame(WZ_P2P_AUDIO_FRAME_FLAG, a.data(), a.size(), stamp, false))
                    return;
            }
        }
    }

    SimCamera &cam_;
    Stack &st_;
    const int h_;
    const std::atomic<bool> &running_;
    const uint64_t epoch_;
    std::mutex writeLock_;  // one writer per channel write, replies and frames alike
    bool loggedIn_ = false;
    std::atomic<std::shared_ptr<SessionCipher>> cipher_;  // none: plain login
    std::vector<uint8_t> videoParam_;
    std::mutex mediaLock_;
    uint64_t nextUnit_ = 0;
    uint64_t audioCount_ = 0;
    Clock::time_point liveStart_;
    std::atomic<bool> live_{false};
    std::atomic<bool> listening_{false};
    std::atomic<bool> sending_{true};
    std::thread sender_;
    std::vector<std::unique_ptr<SessionExtension>> extensions_;  // destroyed first
};

// Settles the configuration before the camera exists. Width and height are replaced together when
// either is not positive: by the first SPS found in the units, or by 320×240. A missing frame rate
// comes from the SPS, rounded and capped at 120 (29.97 gives 30, 240 gives 120), or else 10. With
// no video file the media stays readable and the unit list empty.
SimCamera::Media SimCamera::loadMedia(CameraConfig config)
{
    Media m;
    if (!config.videoFile.empty())
        m.readable = LoadVideoUnits(config.videoFile, config.videoType, &m.units) == 0;
    // The file's first SPS tells what a real camera would announce.
    wzrec::SpsPictureInfo sps;
    bool known = false;
    for (size_t i = 0; i < m.units.size() && !known; ++i)
        known = wzrec::findSpsPicture(m.units[i].bytes.data(), m.units[i].bytes.size(), config.videoType, sps);
    if (config.width <= 0 || config.height <= 0) {
        config.width = known ? sps.width : kDefaultWidth;
        config.height = known ? sps.height : kDefaultHeight;
    }
    if (config.fps <= 0)
        config.fps = known && sps.frameRate >= 1 ? std::min(int(std::lround(sps.frameRate)), kMaxFps) : kDefaultFps;
    m.config = std::move(config);
    return m;
}

// Delegates through loadMedia so that the settled configuration and units initialise the members.
SimCamera::SimCamera(CameraConfig config) : SimCamera(loadMedia(std::move(config))) {}

SimCamera::SimCamera(Media media)
    : state_(std::move(media.config)), units_(std::move(media.units)), mediaReadable_(media.readable)
{
}

SimCamera::~SimCamera() { stop(); }

// Refuses to start when the video file could not be read. A 1 kHz tone sampled at 8 kHz repeats
// every 8 samples; 8000 samples at amplitude 8000 are converted to G.711 bytes once, and
// audioFrame then cycles through them.
int SimCamera::start()
{
    const CameraConfig &cfg = state_.config();
    if (!mediaReadable_)
        return -1;
    // One second of a 1 kHz tone, the audio the camera hears.
    std::vector<int16_t> pcm(kAudioRate);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(8000 * std::sin(2 * M_PI * 1000.0 * double(i) / kAudioRate));
    tone_.assign(pcm.size(), 0);
    PCMToG711(pcm.data(), tone_.data(), int(pcm.size()), 0);

    SimDevice::Options o;
    o.uid = cfg.uid;
    o.serverString = cfg.serverString;
    // A LAN-only camera does not log in to the server.
    o.login = !cfg.lanOnly;
    o.bindHost = cfg.bindHost;
    device_ = std::make_unique<SimDevice>(o);
    // Each connection the device accepts runs serve on the device's thread for that session.
    device_->serve = [this](Stack &st, int handle, const std::atomic<bool> &running) { serve(st, handle, running); };
    return device_->start();
}

void SimCamera::stop()
{
    if (device_)
        device_->stop();
}

// Takes audioFrameBytes bytes from the tone starting at index × n, wrapping at the tone's length:
// with n = 320, frame 30 starts at byte 9600 mod 8000 = 1600. Before start() the tone is empty and
// frames are all zero.
std::vector<uint8_t> SimCamera::audioFrame(uint64_t index) const
{
    const size_t n = size_t(std::max(state_.config().audioFrameBytes, 0));
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n && !tone_.empty(); ++i)
        out[i] = tone_[(index * n + i) % tone_.size()];
    return out;
}

// The session lives on this thread's stack: run() returns when it ends, and the destructor then
// stops its extensions and media thread.
void SimCamera::serve(Stack &st, int handle, const std::atomic<bool> &running)
{
    CameraSession(*this, st, handle, running).run();
}

}  // namespace camsim
