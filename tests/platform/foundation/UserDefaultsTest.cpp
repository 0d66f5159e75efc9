/*
 * Tests UserDefaults, a key-value store backed by the ini file passed to its constructor. Values
 * go in through typed setters or setObject and are read by a second instance on the same file
 * through typed getters that convert between types or fall back to zero values. Changes reach the
 * file without an explicit synchronize, since one test rereads while the writer is still alive.
 * Other tests cover concurrent writes, the absence of deferred QSettings work on the main loop,
 * and where standardUserDefaults keeps its file.
 */
#include "platform/foundation/UserDefaults.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

#include <thread>
#include <vector>

namespace {

QString iniIn(const wztest::TempDir &dir) { return QString::fromStdString(dir.str()) + "/UserDefaults.ini"; }

TEST(UserDefaults, ValuesSurviveAReloadFromTheFile) {
    wztest::TempDir dir;
    // A nested map with lists and comma-bearing strings, compared whole after the reload.
    const QVariantMap directory{
        {"ABCD", QVariantMap{{"p2pstr", "EFGHIJ"}, {"transport", 1}, {"pushs", QVariantList{"a"}}}},
        {"WXYZ", QVariantMap{{"p2pstr", "KLM, NOP"}, {"transport", 0}}}};
    {
        wz::UserDefaults d(iniIn(dir));
        d.setBool(true, "UserHasLogined");
        d.setInteger(7, "Total_Picture_Number_Mode");
        d.setFloat(0.25f, "SystemVoiceNumber");
        d.setObject(QString("admin"), "DefaultUserInformation");
        d.setObject(QString("@odd, text"), "odd");
        // Bytes including a NUL and 0xff must round-trip as data.
        d.setObject(QByteArray("\x00\x01\xff", 3), "blob");
        // A one-item list must read back as a list, not as its single string.
        d.setObject(QVariantList{QString("only")}, "oneItem");
        d.setObject(QVariantList{1, QString("two"), 3.5}, "mixed");
        d.setObject(directory, "user");
        d.setObject(1, "isFishDevice_ABCD-123456-EFGHI");
        // QSettings treats "/" as a group separator, so this checks the key still reads back under
        // its exact spelling.
        d.setObject(QString("slash"), "a/b");
        // Keys are taken exactly as spelled, whatever their characters.
        for (const char *key : {"a b", "k=v;x", "100%", "[General]", "userhaslogined", "\xe5\x8c\xba\xe5\x9f\x9f"})
            d.setObject(QString::fromUtf8(key) + "!", QString::fromUtf8(key));
        ASSERT_TRUE(d.synchronize());
    }
    // A fresh instance on the same file, so every value below comes from disk.
    wz::UserDefaults d(iniIn(dir));
    EXPECT_TRUE(d.boolForKey("UserHasLogined"));
    EXPECT_EQ(d.integerForKey("Total_Picture_Number_Mode"), 7);
    EXPECT_FLOAT_EQ(d.floatForKey("SystemVoiceNumber"), 0.25f);
    EXPECT_EQ(d.stringForKey("DefaultUserInformation"), "admin");
    EXPECT_EQ(d.stringForKey("odd"), "@odd, text");
    EXPECT_EQ(d.dataForKey("blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.arrayForKey("oneItem"), (QVariantList{QString("only")}));
    const QVariantList mixed = d.arrayForKey("mixed");
    ASSERT_EQ(mixed.size(), 3);
    EXPECT_EQ(mixed[0].toInt(), 1);
    EXPECT_EQ(mixed[1].toString(), "two");
    EXPECT_DOUBLE_EQ(mixed[2].toDouble(), 3.5);
    EXPECT_EQ(d.dictionaryForKey("user"), directory);
    EXPECT_EQ(d.integerForKey("isFishDevice_ABCD-123456-EFGHI"), 1);
    EXPECT_EQ(d.stringForKey("a/b"), "slash");
    for (const char *key : {"a b", "k=v;x", "100%", "[General]", "userhaslogined", "\xe5\x8c\xba\xe5\x9f\x9f"})
        EXPECT_EQ(d.stringForKey(QString::fromUtf8(key)), QString::fromUtf8(key) + "!") << key;
}

TEST(UserDefaults, AbsentOrMistypedKeysReadAsZeroValues) {
    wztest::TempDir dir;
    wz::UserDefaults d(iniIn(dir));
    d.setObject(QString("not a number"), "text");
    d.setObject(QVariantMap{{"k", 1}}, "dict");
    // Each getter must give its zero value for an absent key, a non-numeric string and a map
    // alike.
    for (const char *key : {"missing", "text", "dict"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(d.boolForKey(key));
        EXPECT_EQ(d.integerForKey(key), 0);
        EXPECT_EQ(d.floatForKey(key), 0.0f);
        EXPECT_TRUE(d.dataForKey(key).isEmpty());
        EXPECT_TRUE(d.arrayForKey(key).isEmpty());
    }
    EXPECT_FALSE(d.objectForKey("missing").isValid());
    // A map does not convert to a string, and a string does not convert to a map.
    EXPECT_TRUE(d.stringForKey("dict").isEmpty());
    EXPECT_TRUE(d.dictionaryForKey("text").isEmpty());
}

TEST(UserDefaults, BooleansAndNumbersConvertAcrossGetters) {
    wztest::TempDir dir;
    {
        wz::UserDefaults d(iniIn(dir));
        d.setBool(true, "on");
        d.setBool(false, "off");
        d.setDouble(2.75, "real");
        d.setObject(QString("YES"), "yesText");
    }
    wz::UserDefaults d(iniIn(dir));
    EXPECT_EQ(d.integerForKey("on"), 1);
    EXPECT_EQ(d.integerForKey("off"), 0);
    EXPECT_FALSE(d.boolForKey("off"));
    // 2.75 reads as true and truncates to 2 as an integer.
    EXPECT_TRUE(d.boolForKey("real"));
    EXPECT_EQ(d.integerForKey("real"), 2);
    // The string "YES" reads as true.
    EXPECT_TRUE(d.boolForKey("yesText"));
}

TEST(UserDefaults, RemoveAndNullValueDeleteTheKey) {
    wztest::TempDir dir;
    wz::UserDefaults d(iniIn(dir));
    d.setBool(true, "NotFirstTime_Record_LiveShow");
    d.setInteger(3, "Saved_Picture_Number_Mode");
    d.removeObjectForKey("NotFirstTime_Record_LiveShow");
    // Setting a null QVariant removes the key like removeObjectForKey.
    d.setObject(QVariant(), "Saved_Picture_Number_Mode");
    // The first instance is still alive here, so its removals must already be on disk.
    wz::UserDefaults reread(iniIn(dir));
    EXPECT_FALSE(reread.objectForKey("NotFirstTime_Record_LiveShow").isValid());
    EXPECT_FALSE(reread.objectForKey("Saved_Picture_Number_Mode").isValid());
}

TEST(UserDefaults, WritesFromManyThreadsAllLand) {
    wztest::TempDir dir;
    {
        wz::UserDefaults d(iniIn(dir));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&d, t] {
                for (int i = 0; i < 25; ++i) {
                    d.setInteger(i, QString("isFishDevice_T%1-%2").arg(t).arg(i));
                    (void)d.integerForKey(QString("isFishDevice_T%1-%2").arg((t + 1) % 4).arg(i));
                }
            });
        for (auto &th : threads) th.join();
    }
    wz::UserDefaults d(iniIn(dir));
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i) EXPECT_EQ(d.integerForKey(QString("isFishDevice_T%1-%2").arg(t).arg(i)), i);
}

// QSettings would write the file again later from an event on the main
// thread, outside the lock the writers on other threads hold.
TEST(UserDefaults, WritesLeaveNoDeferredWorkForTheMainLoop) {
    struct UpdateCounter : QObject {
        std::atomic<int> updates{0};
        // An application-wide filter sees every UpdateRequest delivered on the main thread, which
        // is the event QSettings posts to schedule a later sync.
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::UpdateRequest) ++updates;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    wztest::TempDir dir;
    {
        wz::UserDefaults d(iniIn(dir));
        d.setBool(true, "isFirstRun");
        // The write from another thread is the case the existing comment warns about.
        std::thread([&d] { d.setInteger(7, "isFishDevice"); }).join();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.integerForKey("isFishDevice"), 7);
    }
    // Delivers anything posted by the destructor before the filter is removed and the count is
    // read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::instance()->removeEventFilter(&counter);
    EXPECT_EQ(counter.updates.load(), 0);
}

TEST(UserDefaults, StandardDefaultsLiveUnderTheConfigFolder) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) GTEST_SKIP() << "XDG_CONFIG_HOME not set by the test runner";
    wz::UserDefaults &d = wz::UserDefaults::standardUserDefaults();
    // standardUserDefaults returns the same object on every call.
    EXPECT_EQ(&d, &wz::UserDefaults::standardUserDefaults());
    EXPECT_TRUE(d.fileName().startsWith(QDir(config).absolutePath() + "/")) << d.fileName().toStdString();
    d.setBool(false, "UserHasLogined");
    // The file exists right after one setter, with no synchronize call.
    EXPECT_TRUE(QFile::exists(d.fileName()));
}

}  // namespace
