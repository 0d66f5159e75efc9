#pragma once
// What the live page's tests share: the camera calls recorded instead of
// made, a clock the test moves by hand, and a page over a temporary store
// and settings, shown in a window of its own.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace livetest {

// Every camera call the page makes, as text: "start UID 1", "decode UID 0" ...
struct CallLog {
    std::mutex lock;
    std::vector<std::string> calls;
    void add(std::string s) {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(std::move(s));
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> g(lock);
        return std::exchange(calls, {});
    }
    bool has(const std::string &s) {
        std::lock_guard<std::mutex> g(lock);
        return std::find(calls.begin(), calls.end(), s) != calls.end();
    }
    int count(const std::string &prefix) {
        std::lock_guard<std::mutex> g(lock);
        return int(std::count_if(calls.begin(), calls.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; }));
    }
};

inline LiveCameraCalls recordingCalls(const std::shared_ptr<CallLog> &log) {
    const auto uid = [](const std::shared_ptr<MyDefCamera> &c) { return c ? c->uid().toStdString() : std::string("-"); };
    const auto plain = [log, uid](const char *name) {
        return [log, uid, name](const std::shared_ptr<MyDefCamera> &c) { log->add(std::string(name) + " " + uid(c)); };
    };
    const auto flag = [log, uid](const char *name) {
        return [log, uid, name](const std::shared_ptr<MyDefCamera> &c, int v) {
            log->add(std::string(name) + " " + uid(c) + " " + std::to_string(v));
        };
    };
    LiveCameraCalls calls;
    calls.connect = plain("connect");
    calls.disconnect = plain("disconnect");
    calls.startLiveShow = flag("start");
    calls.stopLiveShow = plain("stop");
    calls.setDecode = flag("decode");
    calls.enableFrames = plain("frames-on");
    calls.disableFrames = plain("frames-off");
    calls.startTalk = plain("talk-on");
    calls.stopTalk = plain("talk-off");
    calls.startListening = plain("listen-on");
    calls.stopListening = plain("listen-off");
    calls.pauseAudio = plain("audio-pause");
    calls.resumeAudio = plain("audio-resume");
    calls.stopRecording = plain("record-off");
    const auto pair = [log, uid](const char *name) {
        return [log, uid, name](const std::shared_ptr<MyDefCamera> &c, int a, int b) {
            log->add(std::string(name) + " " + uid(c) + " " + std::to_string(a) + " " + std::to_string(b));
        };
    };
    calls.moveDirection = pair("move");
    calls.presetWithNumber = pair("preset");
    calls.reconnect = plain("reconnect");
    calls.startRecording = [log, uid](const std::shared_ptr<MyDefCamera> &c, const QString &) { log->add("record-on " + uid(c)); };
    calls.changePassword = [log, uid](const std::shared_ptr<MyDefCamera> &c, const QString &user, const QString &password) {
        log->add("password " + uid(c) + " " + user.toStdString() + " " + password.toStdString());
    };
    return calls;
}

// The user's folders (Pictures, Videos) in a folder of the test's own, for
// as long as it lives: tests running beside each other share no media.
class ScopedHome {
public:
    explicit ScopedHome(const std::string &home)
        : savedHome_(qgetenv("HOME")), savedConfig_(qgetenv("XDG_CONFIG_HOME")) {
        QDir().mkpath(QString::fromStdString(home));
        qputenv("HOME", QByteArray::fromStdString(home));
        qunsetenv("XDG_CONFIG_HOME");  // no user-dirs file: the folders under HOME
    }
    ~ScopedHome() {
        qputenv("HOME", savedHome_);
        if (savedConfig_.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

private:
    QByteArray savedHome_, savedConfig_;
};

// Timed steps wait for the test to move this clock.
class ManualTimers : public LiveTimers {
public:
    struct Step : Handle {
        std::chrono::milliseconds due;
        std::function<void()> run;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };
    std::shared_ptr<Handle> after(std::chrono::milliseconds delay, std::function<void()> step) override {
        auto s = std::make_shared<Step>();
        s->due = now + delay;
        s->run = std::move(step);
        steps.push_back(s);
        return s;
    }
    // Runs every step due up to now + d in time order, with the main queue
    // drained around each.
    // The main queue, until what its steps queue has run as well.
    static void drain() {
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    }
    void advance(std::chrono::milliseconds d) {
        const auto end = now + d;
        for (;;) {
            drain();
            std::shared_ptr<Step> next;
            for (const auto &s : steps)
                if (!s->cancelled && s->due <= end && (!next || s->due < next->due)) next = s;
            if (!next) break;
            now = next->due;
            steps.erase(std::find(steps.begin(), steps.end(), next));
            next->run();
        }
        now = end;
        drain();
    }
    std::chrono::milliseconds now{0};
    std::vector<std::shared_ptr<Step>> steps;
};

struct Device {
    QString uid, name, password = QStringLiteral("s3cret");
    int quality = 1;  // 0 high definition
    bool needConnect = true;
    QString region = QStringLiteral("区域");
};

// A page over a temporary store and settings in a window of its own.
class PageHarness {
public:
    PageHarness() : defaults_(QString::fromStdString(dir_.str()) + QStringLiteral("/ud.ini")) {
        store_ = DataBase::openAtPath(QString::fromStdString(dir_.str()) + QStringLiteral("/quendal.sqlite"));
        defaults_.setInteger(4, wz::keys::kSaved_Local_Picture_Number_Mode);
        defaults_.setBool(true, wz::keys::kUserHasLogined);
    }
    ~PageHarness() {
        page.reset();
        window_.reset();
    }

    void addDevice(const Device &d) {
        auto item = DevItem::initWithdev_uid(d.uid, d.name, d.name, d.password, QStringLiteral("admin"), QString(),
                                             QStringLiteral("1"), d.quality, QStringLiteral("区域"), 0, d.region, 1);
        store_->insertIntoDevicesListWithAnDevice(*item);
        if (d.needConnect) store_->insertIntoNeedConnectedDevicesListWithAnDevice(*item);
    }
    void assign(const QString &uid, int window) { store_->insertIntoInLiveShowViewDevicesListWithAnDeviceUID(uid, window); }

    // Makes the page (loaded and shown at `size`) without entering it.
    void make(QSize size = QSize(1200, 800)) {
        LiveShowServices s;
        s.store = store_.get();
        s.defaults = &defaults_;
        s.calls = recordingCalls(log);
        s.timers = timers;
        s.supportsVideo = [this] { return supportsVideo; };
        s.retinaScreen = [] { return false; };
        s.prensentToWindowForUserLogin = [this] { ++loginWindows; };
        s.showLongNotice = [this](const QString &t) { notices.push_back(t); };
        s.showNotice = [this](const QString &t) { notices.push_back(t); };
        s.showLongWarning = [this](const QString &t, std::function<void()>) { notices.push_back(t); };
        s.draw = [this](MyDefCamera &c, const CVPixelBufferRef &) {
            if (draw) draw(c);
            ++drawn[c.uid()];
        };
        window_ = std::make_unique<QWidget>();
        // Shown beside the screen, so that tests reading the screen meanwhile see none of it.
        window_->move(4000, 0);
        window_->resize(size);
        page = std::make_unique<LiveShowViewController>(std::move(s), window_.get());
        page->pageView()->setGeometry(0, 0, size.width(), size.height());
    }
    // Makes the page if needed and enters it.
    void enter(QSize size = QSize(1200, 800)) {
        if (!page) make(size);
        window_->show();
        page->viewWillAppear();
        page->viewDidAppear();
        page->layoutPageAreas();
        settle();
    }
    void settle(int ms = 0) { timers->advance(std::chrono::milliseconds(ms)); }

    std::shared_ptr<MyDefCamera> camera(const QString &uid) {
        for (const auto &c : store_->allCameras_QmrSet().snapshot())
            if (c->uid() == uid) return c;
        return nullptr;
    }
    LiveTotalView *grid() { return page->liveTotal_V(); }
    LiveShowSingleView *window(int number) { return grid()->windowWithNumber(number); }

    DataBase &store() { return *store_; }
    wz::UserDefaults &defaults() { return defaults_; }
    std::string dbPath() const { return dir_.str() + "/quendal.sqlite"; }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    bool supportsVideo = true;
    int loginWindows = 0;
    std::vector<QString> notices;
    std::function<void(MyDefCamera &)> draw;
    std::map<QString, int> drawn;
    std::unique_ptr<LiveShowViewController> page;

private:
    wztest::TempDir dir_;
    wz::UserDefaults defaults_;
    std::unique_ptr<DataBase> store_;
    std::unique_ptr<QWidget> window_;
};

// A good live-start reply: codec, then width and height at 4 and 8.
inline QByteArray startReply(uint32_t width, uint32_t height, uint8_t codec = 4) {
    QByteArray b(16, '\0');
    b[0] = char(codec);
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = char((width >> (8 * i)) & 0xff);
        b[8 + i] = char((height >> (8 * i)) & 0xff);
    }
    return b;
}

inline void reply(const std::shared_ptr<MyDefCamera> &c, int command, const QByteArray &payload, int status = 0) {
    c->callbackIOCtrl(command, reinterpret_cast<const uint8_t *>(payload.constData()), int(payload.size()), status);
}

// The sqlite3 tool's answer to a query on the page's store.
inline std::string sql(PageHarness &h, const std::string &query) {
    std::string out;
    EXPECT_EQ(wztest::run("sqlite3 '" + h.dbPath() + "' \"" + query + "\"", &out), 0);
    return out;
}

// A camera of the page, logged in, started in window 0 and drawing.
inline void playInWindowZero(PageHarness &h, const QString &uid) {
    auto c = h.camera(uid);
    c->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    reply(c, WZ_P2P_START_LIVE, startReply(640, 360));
    c->callbackPlayState(WZ_PLAY_STATE_PLAYING, 640, 360);
    h.settle();
    ASSERT_TRUE(c->isNowLiveShow);
    ASSERT_EQ(h.window(0)->camera(), c);
}

}  // namespace livetest
