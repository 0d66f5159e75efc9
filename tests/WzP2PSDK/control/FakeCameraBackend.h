#pragma once
// A back-end with a small camera behind it: it answers the login in the form
// it is set to speak, the first queries, and 0x413C with the UID it shows;
// refuses the codes it is told to; echoes any other command's payload; and
// can drop a session. Payloads are enciphered and checked as a camera would,
// so a wrong key or form on the client's side shows up as a refusal.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "WzP2PSDK/AES_Code/Base64.h"
#include "WzP2PSDK/AES_Code/CipherDeployment.h"
#include "WzP2PSDK/AES_Code/wz_p2p_aes_ende.h"
#include "WzP2PSDK/control/RecordsDevice.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "WzP2PSDK/p2p/P2PBackend.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "base/ByteStream.h"
#include "platform/foundation/UserDefaults.h"

#include <QVariantMap>

class FakeCameraBackend : public P2PBackend {
public:
    enum class Login { Plain, Older, Newer };  // Newer also accepts the older form
    static constexpr int kClosed = -12;
    static constexpr int kBroken = -13;  // what an open that was broken returns

    struct Received {
        int handle;
        uint32_t code;
        std::vector<uint8_t> payload;  // as the camera read it, deciphered
        uint8_t extFlag;
    };

    // --- camera set-up (before connecting)
    std::string user = "admin";
    std::string password = "pw";
    Login speaks = Login::Plain;
    std::string shownUid;  // empty: the UID asked for
    std::set<uint32_t> refused;      // answered with a failure (-1)
    std::set<uint32_t> refusedHard;  // answered with the refusal result (-2)
    std::string model = "S9Sn100";  // chip 1, device class 3
    std::vector<int> openResults;  // taken in order; success once empty
    bool answersLogin = true;
    std::set<uint32_t> badCheckOnce;  // codes whose next reply carries a wrong check value
    std::set<std::string> hangingUids;  // their opens wait until broken (set under no open)
    std::map<uint32_t, std::vector<uint8_t>> replies;  // payloads answered in place of the usual ones
    int mode = 2;  // the connect mode sessions report (0 P2P, 1 relay, 2 LAN)
    bool notifies = false;  // tells readers of arriving data, as our own stack does

    // --- what happened
    std::vector<Received> received() const
    {
        std::lock_guard<std::mutex> lk(lock_);
        return received_;
    }
    std::vector<uint32_t> codes() const
    {
        std::vector<uint32_t> c;
        for (const Received &r : received())
            c.push_back(r.code);
        return c;
    }
    int opens() const
    {
        std::lock_guard<std::mutex> lk(lock_);
        return opens_;
    }
    std::vector<std::string> servers() const
    {
        std::lock_guard<std::mutex> lk(lock_);
        return servers_;
    }
    // Opens now waiting in a hanging UID.
    int hanging() const
    {
        std::lock_guard<std::mutex> lk(lock_);
        return hanging_;
    }
    std::vector<std::string> breaks() const
    {
        std::lock_guard<std::mutex> lk(lock_);
        return breaks_;
    }
    int lastHandle() const
    {
        std::lock_guard<std::mutex> lk(lock_);
        return nextHandle_ - 1;
    }
    bool isOpen(int handle) const
    {
        std::lock_guard<std::mutex> lk(lock_);
        return sessions_.count(handle) && !sessions_.at(handle).closed;
    }
    // Makes every read of the session fail, as a lost session does.
    void drop(int handle)
    {
        std::lock_guard<std::mutex> lk(lock_);
        if (sessions_.count(handle))
            sessions_[handle].closed = true;
        cond_.notify_all();
    }
    // Bytes the camera sends on a channel as they are (media frames).
    void feed(int handle, int channel, const std::vector<uint8_t> &bytes)
    {
        std::lock_guard<std::mutex> lk(lock_);
        auto &q = sessions_[handle].out[channel];
        q.insert(q.end(), bytes.begin(), bytes.end());
        cond_.notify_all();
    }
    // Reads asked for on a channel so far (all sessions).
    int readsOn(int channel) const
    {
        std::lock_guard<std::mutex> lk(lock_);
        auto it = reads_.find(channel);
        return it == reads_.end() ? 0 : it->second;
    }
    // A reply the camera sends on its own (enciphered as the session is).
    void push(int handle, int channel, uint32_t code, std::vector<uint8_t> payload, int32_t result = 0)
    {
        std::lock_guard<std::mutex> lk(lock_);
        reply(sessions_[handle], channel, code, std::move(payload), result);
    }

    // --- P2PBackend
    const char *name() const override { return "FAKECAM"; }
    int init(const char *) override { return 0; }
    int deInit() override { return 0; }
    uint32_t apiVersion() override { return 0x01000000; }
    int networkDetect(NetInfo *) override { return 0; }
    int connect(const char *uid) override { return connectByServer(uid, ""); }
    int connectByServer(const char *uid, const char *server) override
    {
        std::unique_lock<std::mutex> lk(lock_);
        ++opens_;
        servers_.push_back(server ? server : "");
        if (hangingUids.count(uid)) {
            const size_t seen = breaks_.size();
            ++hanging_;
            // Only a break naming this UID ends the wait.
            cond_.wait(lk, [&] { return std::find(breaks_.begin() + long(seen), breaks_.end(), uid) != breaks_.end(); });
            --hanging_;
            return kBroken;
        }
        if (!openResults.empty()) {
            int r = openResults.front();
            openResults.erase(openResults.begin());
            if (r < 0)
                return r;
        }
        Session &s = sessions_[nextHandle_];
        s.uid = uid;
        return nextHandle_++;
    }
    void connectBreak(const char *uid) override
    {
        std::lock_guard<std::mutex> lk(lock_);
        breaks_.push_back(uid);
        cond_.notify_all();
    }
    int forceClose(int handle) override
    {
        drop(handle);
        return 0;
    }
    int sessionMode(int, int *m) override
    {
        *m = mode;
        return 0;
    }
    int read(int handle, int channel, uint8_t *buffer, int *count, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lk(lock_);
        ++reads_[channel];
        Session &s = sessions_[handle];
        cond_.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                       [&] { return s.closed || s.out[channel].size() >= size_t(*count); });
        if (s.closed) {
            *count = 0;
            return kClosed;
        }
        auto &q = s.out[channel];
        const size_t n = std::min(q.size(), size_t(*count));
        std::copy(q.begin(), q.begin() + long(n), buffer);
        q.erase(q.begin(), q.begin() + long(n));
        const bool all = int(n) == *count;
        *count = int(n);
        return all ? 0 : -3;
    }
    int write(int handle, int channel, const uint8_t *data, int length) override
    {
        std::lock_guard<std::mutex> lk(lock_);
        Session &s = sessions_[handle];
        if (s.closed)
            return kClosed;
        CommandHeader h;
        if (channel != 0 || CommandHeader_Read(&h, data, size_t(length)) < 0)
            return length;
        std::vector<uint8_t> payload(data + P2P_COMMAND_HEADER_SIZE, data + length);
        answer(handle, s, h, std::move(payload));
        return length;
    }
    int checkBuffer(int handle, int channel, uint32_t *waiting, uint32_t *readable) override
    {
        std::lock_guard<std::mutex> lk(lock_);
        Session &s = sessions_[handle];
        if (s.closed)
            return kClosed;
        if (waiting)
            *waiting = 0;
        if (readable)
            *readable = uint32_t(s.out[channel].size());
        return 0;
    }
    bool setReadNotify(int handle, uint32_t channelMask, std::function<void()> notify) override
    {
        if (!notifies)
            return false;
        std::lock_guard<std::mutex> lk(lock_);
        Session &s = sessions_[handle];
        s.notifyMask = notify ? channelMask : 0;
        s.notify = std::move(notify);
        return true;
    }
    bool sendsExtensionFields() const override { return true; }
    P2PPayloadPieceRule framePayloadRule() const override { return {}; }
    P2PDrainRule drainRule() const override { return {}; }

private:
    enum class Cipher { None, Older, Newer };
    struct Session {
        std::string uid;
        bool closed = false;
        Cipher cipher = Cipher::None;
        AesInfo aes;
        std::map<int, std::deque<uint8_t>> out;
        std::function<void()> notify;
        uint32_t notifyMask = 0;
    };

    void reply(Session &s, int channel, uint32_t code, std::vector<uint8_t> payload, int32_t result)
    {
        CommandHeader h;
        h.u32Cmd = code;
        h.s32Result = result;
        h.u32DataLen = uint32_t(payload.size());
        if (s.cipher == Cipher::Newer) {
            h.u8ExtFlag = P2P_EXT_FLAG_VALID;
            h.u16Crc = P2P_PayloadCrc(payload.data(), payload.size());
            if (badCheckOnce.erase(code))
                h.u16Crc = uint16_t(h.u16Crc ^ 0x5555);
            WZ_P2P_V22_Encrypt(&s.aes, payload.data(), int(payload.size()));
        } else if (s.cipher == Cipher::Older) {
            WZ_P2P_Aes_Encrypt(&s.aes, payload.data(), int(payload.size()));
        }
        uint8_t raw[P2P_COMMAND_HEADER_SIZE];
        CommandHeader_Write(h, raw, sizeof raw);
        auto &q = s.out[channel];
        q.insert(q.end(), raw, raw + sizeof raw);
        q.insert(q.end(), payload.begin(), payload.end());
        cond_.notify_all();
        if (s.notify && (s.notifyMask >> channel & 1u))
            s.notify();
    }

    // The plain block a login block must decipher to.
    std::vector<uint8_t> expectedBlock(const std::string &text, const std::string &uid) const
    {
        std::vector<uint8_t> b(WZ_LOGIN_CIPHER_SIZE, 0);
        if (text.empty())
            return b;
        std::fill(b.begin(), b.end(), '0');
        std::memcpy(b.data(), text.data(), std::min<size_t>(text.size(), 256));
        std::memcpy(b.data() + 256, uid.data(), std::min<size_t>(uid.size(), 32));
        return b;
    }

    // Tries one encrypted form on the 688-byte payload as it came off the wire.
    bool acceptEncrypted(Session &s, bool newer, uint32_t keyStamp, const std::vector<uint8_t> &wire)
    {
        if (wire.size() != 688)
            return false;
        const char *fixed = WZ_CipherDeployment().fixedKeyText.data();
        uint8_t keyBlock[32] = {};
        const size_t u = std::min<size_t>(s.uid.size(), 32);
        std::memcpy(keyBlock, s.uid.data(), u);
        if (!password.empty()) {
            std::memset(keyBlock + u, '0', 32 - u);
            std::memcpy(keyBlock + u, password.data(), std::min(password.size(), 32 - u));
        }
        AesInfo &a = s.aes;
        WZ_P2P_Aes_Init(&a, fixed, int(std::strlen(fixed)));
        if (newer) {
            a.keyStamp = keyStamp;
            WZ_P2P_V22_GetNewKey(&a, s.uid.c_str(), user.c_str(), password.c_str());
        }
        WZ_P2P_Aes_Encrypt(&a, keyBlock, 32);
        WZ_P2P_Aes_SetKey(&a, keyBlock, 32);
        std::vector<uint8_t> p = wire;
        WZ_P2P_Aes_Decrypt(&a, p.data(), int(p.size()));
        auto unmix = newer ? WZ_P2P_V22_LoginBlock_Unmix : WZ_P2P_LoginBlock_Unmix;
        uint8_t userOut[WZ_LOGIN_BLOCK_SIZE], passOut[WZ_LOGIN_BLOCK_SIZE];
        unmix(&a, p.data() + 4, 0, userOut);
        unmix(&a, p.data() + 346, 1, passOut);
        WZ_P2P_Aes_Decrypt(&a, userOut, WZ_LOGIN_CIPHER_SIZE);
        WZ_P2P_Aes_Decrypt(&a, passOut, WZ_LOGIN_CIPHER_SIZE);
        if (std::memcmp(userOut, expectedBlock(user, s.uid).data(), WZ_LOGIN_CIPHER_SIZE) != 0 ||
            std::memcmp(passOut, expectedBlock(password, s.uid).data(), WZ_LOGIN_CIPHER_SIZE) != 0)
            return false;
        if (newer) {
            std::memcpy(a.randA, userOut + WZ_LOGIN_CIPHER_SIZE, 32);
            std::memcpy(a.randB, passOut + WZ_LOGIN_CIPHER_SIZE, 32);
            P2PPublicKey(&a, s.uid.c_str(), user.c_str(), password.c_str());
        }
        s.cipher = newer ? Cipher::Newer : Cipher::Older;
        return true;
    }

    void answerLogin(int handle, Session &s, const CommandHeader &h, std::vector<uint8_t> payload)
    {
        bool ok = false;
        if (speaks == Login::Plain) {
            const std::string text = user + ":" + password;
            std::vector<char> b64(Base64EncodedSize(text.size()));
            Base64Encode(text.c_str(), b64.data());
            ok = payload.size() >= 4 && std::string(payload.begin() + 4, payload.end()) == b64.data();
        } else {
            ok = (speaks == Login::Newer && acceptEncrypted(s, true, h.u32KeyStamp, payload)) ||
                 acceptEncrypted(s, false, 0, payload);
        }
        received_.push_back({handle, h.u32Cmd, payload, h.u8ExtFlag});
        if (!answersLogin)
            return;
        if (ok) {
            reply(s, 0, h.u32Cmd, {}, 0);
            return;
        }
        s.cipher = Cipher::None;
        CommandHeader r;  // a refusal; a camera of the newer form marks it as its own
        r.u32Cmd = h.u32Cmd;
        r.s32Result = P2P_RESULT_REFUSED;
        r.u8ExtFlag = speaks == Login::Newer ? P2P_EXT_FLAG_VALID : 0;
        uint8_t raw[P2P_COMMAND_HEADER_SIZE];
        CommandHeader_Write(r, raw, sizeof raw);
        s.out[0].insert(s.out[0].end(), raw, raw + sizeof raw);
        cond_.notify_all();
    }

    void answer(int handle, Session &s, const CommandHeader &h, std::vector<uint8_t> payload)
    {
        if (h.u32Cmd == WZ_P2P_LOGIN) {
            answerLogin(handle, s, h, std::move(payload));
            return;
        }
        if (s.cipher == Cipher::Newer)
            WZ_P2P_V22_Decrypt(&s.aes, payload.data(), int(payload.size()));
        else if (s.cipher == Cipher::Older)
            WZ_P2P_Aes_Decrypt(&s.aes, payload.data(), int(payload.size()));
        received_.push_back({handle, h.u32Cmd, payload, h.u8ExtFlag});
        if (refused.count(h.u32Cmd) || refusedHard.count(h.u32Cmd)) {
            reply(s, 0, h.u32Cmd, {}, refused.count(h.u32Cmd) ? -1 : P2P_RESULT_REFUSED);
            return;
        }
        if (h.u32Cmd == WZ_P2P_GET_ALARM_LOG) {  // the log comes on channel 1
            std::vector<uint8_t> log(3000);
            for (size_t i = 0; i < log.size(); ++i)
                log[i] = uint8_t(i % 251);
            reply(s, 1, h.u32Cmd, std::move(log), 0);
            return;
        }
        std::vector<uint8_t> out;
        if (auto it = replies.find(h.u32Cmd); it != replies.end()) {
            reply(s, 0, h.u32Cmd, it->second, 0);
            return;
        }
        switch (h.u32Cmd) {
        case WZ_P2P_GET_DEVICE_FISH_PARAM:
            out.resize(8);
            wz::wl32(out.data(), 2);
            break;
        case WZ_P2P_GET_FUNCTION:
            out.assign(256, 0);
            out[0] = 0x05;  // positions 0 and 2
            break;
        case WZ_P2P_GET_DEVICE_INFO_EXT: {
            DeviceInfoRecord d;
            d.aszSystemModel = model;
            d.aszSystemSoftVersion = "fw-20160101";
            out = d.model();
            break;
        }
        case WZ_P2P_GET_VIDEO_PARAM_EXT:
            out.assign(16, 1);
            break;
        case WZ_P2P_GET_UUID_CRCKEY: {
            const std::string shown = shownUid.empty() ? s.uid : shownUid;
            out.assign(64, 0);
            std::memcpy(out.data(), shown.data(), std::min<size_t>(shown.size(), 63));
            break;
        }
        default:
            out = payload;  // echo
        }
        reply(s, 0, h.u32Cmd, std::move(out), 0);
    }

    mutable std::mutex lock_;
    std::condition_variable cond_;
    std::map<int, Session> sessions_;
    std::vector<Received> received_;
    std::vector<std::string> servers_;
    std::vector<std::string> breaks_;
    std::map<int, int> reads_;
    int hanging_ = 0;
    int opens_ = 0;
    int nextHandle_ = 0;
};

// Puts `fake` behind both back-ends (transport 0 and our own), or takes it
// away with nullptr; every camera must have gone before it is taken away.
inline void useFakeBackend(const std::shared_ptr<P2PBackend> &fake)
{
    WZ_P2P_SetBackend(P2P_BACKEND_PPCS, fake);
    WZ_P2P_SetBackend(P2P_BACKEND_OWN, fake);
}

// A directory in place of the user's that lists "TSTP" UIDs as plain-login
// cameras of transport 1.
inline void listPlainLoginPrefix()
{
    QVariantMap dic;
    WzGetUid::doWrite2Def("TSTP", "server-plain", "127.0.0.1", 1, "127.0.0.1", 0, dic);
    wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);
}
