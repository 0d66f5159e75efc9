#pragma once
// What the remote playback page's tests share: a client camera whose queued
// commands a test reads back (it has no session, so nothing leaves), notice
// windows that record their text and close at once, and a page over a data
// store and user defaults of the test's own, shown in an offscreen window.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/SessionlessCamera.h"
#include "tests/support/QtWait.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// A client camera without a session that starts no stream work.
class PageCamera : public SessionlessCamera {
public:
    static std::shared_ptr<PageCamera> make(const QString &uid, const QString &password = QStringLiteral("pw"))
    {
        auto c = SessionlessCamera::make<PageCamera>(uid, password);
        // The camera's own handling of states starts no stream work here.
        c->setStreamActions({[](MyDefCamera &) {}, [](MyDefCamera &) {}, [](MyDefCamera &) {},
                             [](MyDefCamera &) {}, [](MyDefCamera &) {}});
        return c;
    }
    ~PageCamera() override { stopWorkersAndJoin(); }

    struct Sent {
        int code;
        std::vector<uint8_t> payload;
    };
    // The commands queued since the last call, in order.
    std::vector<Sent> sent()
    {
        std::vector<Sent> out;
        for (Queued &q : takeQueued())
            out.push_back({int(q.code), std::move(q.payload)});
        return out;
    }
    // Logs in as far as the page can tell, and waits out the camera's own
    // first query (the NTP setting) so that later commands are the page's.
    void becomeLoggedIn()
    {
        setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        EXPECT_TRUE(wztest::waitUntil([&] {
            for (const Sent &s : sent())
                if (uint32_t(s.code) == WZ_P2P_GET_NTP_INFO)
                    return true;
            return false;
        })) << "the camera's own first query never came";
    }
    std::vector<int> sentCodes()
    {
        std::vector<int> codes;
        for (const Sent &s : sent())
            codes.push_back(s.code);
        return codes;
    }

private:
    friend class SessionlessCamera;
    using SessionlessCamera::SessionlessCamera;
};

// Notice windows record their kind and text and close at once; a long
// warning's OK is pressed when `pressSure` is set.
class NoticeLog : public ModalSession {
public:
    struct Notice {
        MessageWindowKind kind;
        QString text;
    };
    void runModalForWindow(QDialog *window) override
    {
        auto *w = qobject_cast<MessageWindowController *>(window);
        if (!w) {
            // The page's own windows stay up, as a modal run shows them.
            window->show();
            others.push_back(window);
            return;
        }
        notices.push_back({w->kind(), w->tipContentLabel()->text()});
        if (pressSure && w->kind() == MessageWindowKind::LongWarning)
            w->sureBtn()->click();
        else
            w->close();
    }
    void stopModal() override {}
    QStringList texts() const
    {
        QStringList t;
        for (const Notice &n : notices)
            t << n.text;
        return t;
    }
    std::vector<Notice> notices;
    std::vector<QDialog *> others;
    bool pressSure = false;
};

// The user's folders (Movies, Pictures) of one test: HOME and the XDG
// configuration point into `dir` until the object goes.
class OwnUserFolders {
public:
    explicit OwnUserFolders(const std::string &dir)
        : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QByteArray::fromStdString(dir + "/home"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir + "/home/.config"));
    }
    ~OwnUserFolders()
    {
        qputenv("HOME", home_);
        qputenv("XDG_CONFIG_HOME", config_);
    }

private:
    QByteArray home_, config_;
};

// Runs the main loop until `done` or 20 s (longer in the slow builds).
inline bool spinUntil(const std::function<bool()> &done, int seconds = 20)
{
    return wztest::spinUntil(done, std::chrono::seconds(seconds));
}

// A page over a store and defaults of the test's own, shown.
class OnlinePageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModalSession::setShared(&notices);
        store = DataBase::openAtPath(QString::fromStdString(dir.str() + "/quendal.sqlite"));
        ASSERT_TRUE(store);
        defaults = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir.str() + "/defaults.ini"));
        defaults->setBool(true, wz::keys::kIsSupportMetal);
        window.resize(1200, 800);
        page = std::make_unique<OnlinePlayBackViewController>(&window, *defaults, store.get());
        page->pageView()->resize(1200, 800);
    }
    void TearDown() override
    {
        page.reset();
        cameras.clear();
        ModalSession::setShared(nullptr);
    }

    // A stored device with its camera object.
    std::shared_ptr<PageCamera> addCamera(const QString &uid, const QString &password = QStringLiteral("pw"),
                                          const QString &name = QString())
    {
        auto item = DevItem::initWithdev_uid(uid, QString(), name, password, QStringLiteral("admin"), password,
                                             QStringLiteral("0"), 0, QStringLiteral("区域"), 0, QString(), 1);
        EXPECT_TRUE(store->insertIntoDevicesListWithAnDevice(*item));
        auto camera = PageCamera::make(uid, password);
        cameras.push_back(camera);
        QList<std::shared_ptr<MyDefCamera>> all;
        for (const auto &c : cameras)
            all << c;
        store->setCameras_QmrSet(all);
        return camera;
    }
    void show()
    {
        window.show();
        page->pageView()->show();
        QApplication::processEvents();
    }

    wztest::TempDir dir;
    NoticeLog notices;
    std::unique_ptr<DataBase> store;
    std::unique_ptr<wz::UserDefaults> defaults;
    QWidget window;
    std::unique_ptr<OnlinePlayBackViewController> page;
    std::vector<std::shared_ptr<PageCamera>> cameras;
};
