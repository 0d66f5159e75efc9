#pragma once
// For tests that run the client program against the camsim program: a home
// with a user and one stored camera, and camsim serving that camera.
#include "WZP2PForMac/database/DataBase.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/app/XWindows.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <sys/prctl.h>

namespace wztest {

// The home `h` of a client whose user "admin" has the password "Secret123"
// and whose one stored camera `uid` ("gate", the same password) it connects
// at launch; `more` adds to the store. With `region` the camera sits under
// that region of the live page's tree, as the device page's add puts it.
inline void writeHomeWithOneCamera(const QString &h, const char *uid, const std::function<void(DataBase &)> &more = {},
                                   const QString &region = QString())
{
    ASSERT_TRUE(QDir().mkpath(h + "/data/WZP2PForMac"));
    {
        auto store = DataBase::openAtPath(h + "/data/WZP2PForMac/quendal.sqlite");
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "Secret123", "admin")));
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(
            *DevItem::initWithdev_uid(uid, "", "gate", "Secret123", "admin", "Secret123", "0", 0, region, 0, region, 1)));
        if (more)
            more(*store);
    }
    wz::UserDefaults saved(h + "/config/WZP2PForMac/UserDefaults.ini");
    saved.setBool(true, "IsSupportMetal");
    saved.setBool(true, "IsNeed_AutoConnectAllDevices_WhenLuanch");
    ASSERT_TRUE(saved.synchronize());
}

// A child that is killed when this process ends, also when the test is
// killed on a time-out: a camsim left behind would hold its ports and fail
// the tests after it.
inline void endWithThisProcess(QProcess &p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Starts `program` as the client of the home `h`, with no sound device,
// quitting by itself after `quitAfterSeconds`: for the benches, whose rows
// go to standard output, the client's own lines only on standard error. It
// is killed when this process ends.
inline void startClientQuietly(QProcess &client, const QString &program, const QString &h, int quitAfterSeconds)
{
    QProcessEnvironment env = clientEnvironment(h);
    env.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("null"));
    env.insert(QStringLiteral("WZP2PFORMAC_QUIT_AFTER"), QString::number(quitAfterSeconds));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.setStandardOutputFile(QProcess::nullDevice());
    endWithThisProcess(client);
    client.start(program, {});
}

// The camsim program, ended (terminated, then killed) when the object goes.
class CamsimProgram {
public:
    CamsimProgram() = default;
    CamsimProgram(const CamsimProgram &) = delete;
    CamsimProgram &operator=(const CamsimProgram &) = delete;
    ~CamsimProgram()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    // Starts `program` with `args` in the environment of a client whose
    // home is `h`; returns once it has printed the camera `uid`.
    void start(const QString &program, const QString &h, const QStringList &args, const char *uid)
    {
        process_.setProcessEnvironment(clientEnvironment(h));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithThisProcess(process_);
        process_.start(program, args);
        ASSERT_TRUE(process_.waitForStarted(10000));
        QByteArray printed;
        ASSERT_TRUE(waitUntil([&] { return (printed += process_.readAllStandardOutput()).contains(uid); }, 20000))
            << printed.toStdString();
    }

private:
    QProcess process_;
};

}  // namespace wztest
