#pragma once
// A client camera without a session for the alarm page's tests: it keeps
// every record and rule of the client camera, takes its capabilities and
// connect state from the test, lets the test answer as the camera's receive
// thread would (the camera parses first, then every observer), and hands
// back the commands queued for the wire.
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/control/WzCommandQueue.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "base/ByteStream.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <set>
#include <vector>

namespace alarmtest {

struct Sent {
    uint32_t code;
    std::vector<uint8_t> payload;
};

// The commands of the alarm page; the camera's own queries are left out.
inline bool isAlarmCode(uint32_t code) {
    return (code >= 0x5101 && code <= 0x5108) || code == 0x4182 || code == 0x4185 || code == 0x4186 ||
           code == 0x419B || code == 0x419C || (code >= 0x41BB && code <= 0x41C0);
}

class AlarmTestCamera : public MyDefCamera {
public:
    static std::shared_ptr<AlarmTestCamera> make(const QString &password = QStringLiteral("pw"),
                                                 const QString &uid = QStringLiteral("WZSIM-100500-ALARM")) {
        std::shared_ptr<AlarmTestCamera> c(new AlarmTestCamera(uid, password));
        c->registerIOSessionDelegate(std::shared_ptr<CameraIOSessionProtocol>(c, c.get()));
        return c;
    }

    // Both capability records, as the 0xF005 reply sets them: the client's
    // (which holds the newer recognition codes) and the session's.
    void capabilities(std::initializer_list<uint32_t> codes) {
        std::vector<uint8_t> client(CommandFunction::kSize, 0), session(WzCommandFunction::kSize, 0);
        for (uint32_t code : codes) {
            if (int k = WzCommandTablePosition(CommandTable(), code); k >= 0)
                client[size_t(k / 8)] |= uint8_t(1u << (k % 8));
            if (int k = WzCommandTablePosition(WzCommandTable(), code); k >= 0)
                session[size_t(k / 8)] |= uint8_t(1u << (k % 8));
        }
        commandFunction.set(std::make_shared<const CommandFunction>(client.data(), client.size(), false));
        setCommandFunction(std::make_shared<const WzCommandFunction>(session.data(), session.size()));
    }

    // The reply as the receive thread hands it on (here on the caller's).
    void reply(uint32_t code, const std::vector<uint8_t> &payload, int status = 0) {
        callbackIOCtrl(int(code), payload.data(), int(payload.size()), status);
    }
    // A reply that could not be read: a negative length.
    void fail(uint32_t code) { callbackIOCtrl(int(code), nullptr, -1000, -1); }

    // The alarm commands queued since the last call, in order.
    std::vector<Sent> sentAlarm() {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<uint8_t> buffer(WzCommandQueue::kSize);
        int code = 0, length = 0;
        while (queueSendIOCtrl->getLast(&code, buffer.data(), int(buffer.size()), &length) == 0)
            if (isAlarmCode(uint32_t(code)))
                sent_.push_back({uint32_t(code), std::vector<uint8_t>(buffer.begin(), buffer.begin() + length)});
        std::vector<Sent> out;
        out.swap(sent_);
        return out;
    }
    std::vector<uint32_t> sentCodes() {
        std::vector<uint32_t> out;
        for (const Sent &s : sentAlarm()) out.push_back(s.code);
        return out;
    }

private:
    AlarmTestCamera(const QString &uid, const QString &password) : MyDefCamera(uid, QStringLiteral("admin"), password) {}
    std::mutex lock_;
    std::vector<Sent> sent_;
};

inline std::vector<uint8_t> words(std::initializer_list<uint32_t> w) {
    std::vector<uint8_t> out(w.size() * 4);
    size_t i = 0;
    for (uint32_t v : w) wz::wl32(out.data() + 4 * i++, v);
    return out;
}

// An area record as the camera answers it.
inline std::vector<uint8_t> area(uint32_t n, uint32_t enable, uint32_t sensi) {
    return words({0, n, enable, 10, 20, 300, 200, sensi});
}

}  // namespace alarmtest
