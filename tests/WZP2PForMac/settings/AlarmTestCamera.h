#pragma once
// The client camera without a session for the alarm page's tests: it takes
// its capabilities from the test and hands back the alarm page's commands.
#include "WzP2PSDK/control/WzCommandTable.h"
#include "base/ByteStream.h"
#include "tests/WzP2PSDK/control/SessionlessCamera.h"

#include <algorithm>
#include <initializer_list>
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

class AlarmTestCamera : public SessionlessCamera {
public:
    static std::shared_ptr<AlarmTestCamera> make(const QString &password = QStringLiteral("pw"),
                                                 const QString &uid = QStringLiteral("WZSIM-100500-ALARM")) {
        return SessionlessCamera::make<AlarmTestCamera>(uid, password);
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

    // The alarm commands queued since the last call, in order.
    std::vector<Sent> sentAlarm() {
        std::vector<Sent> out;
        for (Queued &q : takeQueued())
            if (isAlarmCode(q.code)) out.push_back({q.code, std::move(q.payload)});
        return out;
    }
    std::vector<uint32_t> sentCodes() {
        std::vector<uint32_t> out;
        for (const Sent &s : sentAlarm()) out.push_back(s.code);
        return out;
    }

private:
    friend class SessionlessCamera;
    AlarmTestCamera(const QString &uid, const QString &password) : SessionlessCamera(uid, password) {}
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
