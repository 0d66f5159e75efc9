#pragma once
// What the settings tests share: a camera behind the settings interface that
// records what the pages send and lets the test answer, a record of every
// notice the pages show, a modal session that returns at once, and a wait
// that runs the main queue.
#include "WZP2PForMac/settings/PageNotices.h"
#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "tests/support/QtWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace settingstest {

class FakeCamera : public SettingsCamera {
public:
    struct Sent {
        uint32_t code;
        std::vector<uint8_t> payload;
    };

    QString uidText = QStringLiteral("WZSIM-100300-ABCDE");
    int state = 4;
    std::set<uint32_t> capabilities;
    bool factoryPassword = false;
    int alertState = 0;
    int reconnectTimes = 10;
    bool fishEye = false;

    QString uid() const override { return uidText; }
    QString username() const override { return QStringLiteral("admin"); }
    int getConnectState() const override { return state; }
    bool getCommandFunction(uint32_t code) const override { return capabilities.count(code) != 0; }
    void sendIOCtrl(uint32_t code, const uint8_t *data, int size) override {
        std::lock_guard<std::mutex> g(lock_);
        sent_.push_back({code, data && size > 0 ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>()});
    }
    int addReplyObserver(ReplyObserver o) override {
        std::lock_guard<std::mutex> g(lock_);
        replies_[next_] = std::move(o);
        return next_++;
    }
    int addSessionStateObserver(StateObserver o) override {
        std::lock_guard<std::mutex> g(lock_);
        states_[next_] = std::move(o);
        return next_++;
    }
    void removeObserver(int token) override {
        std::lock_guard<std::mutex> g(lock_);
        replies_.erase(token);
        states_.erase(token);
    }
    bool getIfNowUserIsAdminNeedStateLogin(bool onlyWhileLoggedIn) const override {
        return factoryPassword && (!onlyWhileLoggedIn || state == 4);
    }
    void setIsAlertState(int s) override { alertState = s; }
    void setReconnectTimes(int seconds) override { reconnectTimes = seconds; }
    bool isFishDevice() const override { return fishEye; }

    // ---- test side
    // Answers as the camera's receive thread would (here, on the caller's).
    void reply(uint32_t code, const std::vector<uint8_t> &payload, int status = 0) {
        for (auto &o : snapshot(replies_)) o(int(code), payload.data(), int(payload.size()), status);
    }
    // A refused command: size -1000, status -1.
    void refuse(uint32_t code) {
        for (auto &o : snapshot(replies_)) o(int(code), nullptr, -1000, -1);
    }
    void changeState(int s) {
        state = s;
        for (auto &o : snapshot(states_)) o(s);
    }
    std::vector<Sent> sent() const {
        std::lock_guard<std::mutex> g(lock_);
        return sent_;
    }
    std::vector<uint32_t> codes() const {
        std::vector<uint32_t> out;
        for (const Sent &s : sent()) out.push_back(s.code);
        return out;
    }
    // The payload of the last command with this code (empty when none).
    std::vector<uint8_t> last(uint32_t code) const {
        std::vector<uint8_t> out;
        for (const Sent &s : sent())
            if (s.code == code) out = s.payload;
        return out;
    }
    void clearSent() {
        std::lock_guard<std::mutex> g(lock_);
        sent_.clear();
    }
    size_t observers() const {
        std::lock_guard<std::mutex> g(lock_);
        return replies_.size() + states_.size();
    }

private:
    template <class M>
    std::vector<typename M::mapped_type> snapshot(const M &m) const {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<typename M::mapped_type> out;
        for (const auto &kv : m) out.push_back(kv.second);
        return out;
    }
    mutable std::mutex lock_;
    std::vector<Sent> sent_;
    std::map<int, ReplyObserver> replies_;
    std::map<int, StateObserver> states_;
    int next_ = 1;
};

// Every notice in order: "toast:<text>", "wait:<text>", "endwait".
class NoticeLog : public PageNotices {
public:
    void toast(QWidget *, const QString &text, double seconds) override {
        notices.push_back(QStringLiteral("toast:") + text);
        lastSeconds = seconds;
    }
    void showWait(QWidget *, const QString &text) override { notices.push_back(QStringLiteral("wait:") + text); }
    void endWait(QWidget *) override { notices.push_back(QStringLiteral("endwait")); }
    std::vector<QString> toasts() const {
        std::vector<QString> out;
        for (const QString &n : notices)
            if (n.startsWith(QStringLiteral("toast:"))) out.push_back(n.mid(6));
        return out;
    }
    std::vector<QString> notices;
    double lastSeconds = 0;
};

// Shows the window and returns at once: the test clicks it.
class InstantModalSession : public ModalSession {
public:
    void runModalForWindow(QDialog *window) override {
        window->show();
        ++runs;
    }
    void stopModal() override { ++stops; }
    int runs = 0, stops = 0;
};

// Runs the main queue until `done` or a generous bound.
inline bool spinUntil(const std::function<bool()> &done, int ms = 20000) {
    return wztest::spinUntil(done, std::chrono::milliseconds(ms));
}

// Runs the main queue for a while (posted steps and short delays run).
inline void spinFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace settingstest
