#pragma once
// A client home with many stored devices, every one connected at start, and
// the camsim program serving some of them: for the fault test and the
// start-up bench of a large device list.
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "p2pstack/ServerString.h"
#include "tests/WZP2PForMac/app/ClientHome.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace wztest {

// How many devices of each kind: `served` that camsim serves (the first,
// "WZPA-000001-ABCDE", plays in the live page's saved window), `unknown` that
// it does not know, and `silent` whose server, a loopback address where
// nothing answers, never answers, so that their opens are still going on
// when the user quits.
struct ManyDevices {
    int served = 1;
    int unknown = 0;
    int silent = 0;
    int total() const { return served + unknown + silent; }
};

constexpr const char *kManyDevicesPassword = "Secret123";

// "WZPA-000001-ABCDE" and the like: served devices are "WZPA", unknown ones
// "WZPB", silent ones "WZQS".
inline QString manyDevicesUid(const char *prefix, int n)
{
    return QStringLiteral("%1-%2-ABCDE").arg(QLatin1String(prefix)).arg(n, 6, 10, QLatin1Char('0'));
}

// Writes the home `h`: the user, the devices of `n` connected at start, the
// first served one in the saved window, and the silent devices' server.
inline void writeHomeWithManyDevices(const QString &h, const ManyDevices &n)
{
    const QString first = manyDevicesUid("WZPA", 1);
    ASSERT_NO_FATAL_FAILURE(writeHomeWithOneCamera(h, first.toUtf8().constData(), [&](DataBase &store) {
        ASSERT_TRUE(store.insertIntoInLiveShowViewDevicesListWithAnDeviceUID(first, 0));
        const auto add = [&store](const QString &u) {
            return store.insertIntoDevicesListWithAnDevice(*DevItem::initWithdev_uid(
                u, "", u, kManyDevicesPassword, "admin", kManyDevicesPassword, "0", 0, "", 0, "", 1));
        };
        for (int i = 2; i <= n.served; ++i)
            ASSERT_TRUE(add(manyDevicesUid("WZPA", i)));
        for (int i = 1; i <= n.unknown; ++i)
            ASSERT_TRUE(add(manyDevicesUid("WZPB", i)));
        for (int i = 1; i <= n.silent; ++i)
            ASSERT_TRUE(add(manyDevicesUid("WZQS", i)));
    }));
    if (n.silent == 0)
        return;
    wz::UserDefaults saved(h + "/config/WZP2PForMac/UserDefaults.ini");
    WzGetUid directory(saved);
    directory.SeedAtStart();
    WZ_CodeTableInit();
    const std::string silent = WZ_MakeServerString({"127.0.0.99"}).value_or("");
    ASSERT_FALSE(silent.empty());
    directory.Add2def2({"WZQS"}, silent.c_str(), "127.0.0.1", 1, "127.0.0.1", 0);
    ASSERT_TRUE(directory.Find4UserDef("WZQS"));
    ASSERT_TRUE(saved.synchronize());
}

// camsim's arguments for the served devices of `n`, each sending `stream`.
inline QStringList camsimArgsForManyDevices(const ManyDevices &n, const QString &stream)
{
    QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1")};
    for (int i = 1; i <= n.served; ++i)
        args << QStringLiteral("--camera")
             << manyDevicesUid("WZPA", i) + "," + kManyDevicesPassword + ",h264," + stream;
    return args;
}

// The threads of a running process (-1 when it cannot be read).
inline int threadsOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}

// The last served device's UID: camsim prints it once it serves them all.
inline QString lastServedUid(const ManyDevices &n)
{
    return manyDevicesUid("WZPA", n.served);
}

}  // namespace wztest
