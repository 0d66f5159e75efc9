// App-wide state, the user-defaults keys and the shell's utility helpers,
// without a display.
#include "WZP2PForMac/shell/CheckNetConnect.h"
#include "WZP2PForMac/shell/DefineSettings.h"
#include "WZP2PForMac/shell/FileDeal.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/RegExObject.h"
#include "WZP2PForMac/shell/SystemOrDeviceInfo.h"
#include "WZP2PForMac/shell/TextChecks.h"
#include "WZP2PForMac/shell/TodayDates.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <fstream>

#include <unistd.h>

namespace {

using wz::UserDefaults;
namespace keys = wz::keys;

// Converts the std::string paths built from the temporary directory into the QString the helpers
// under test take.
QString q(const std::string &s) { return QString::fromStdString(s); }

// Creates or truncates the file and writes exactly n 'x' bytes, so its size on disk is n. The
// temporary stream is flushed and closed at the end of the statement, before any size is read.
void writeBytes(const std::string &path, size_t n) {
    std::ofstream(path, std::ios::binary) << std::string(n, 'x');
}

// Resets the singleton's run state for tests that change it.
void resetRunState(GeneralSetsSingleClass &s) {
    // The flag and the style live in the process-wide singleton. Leaving them set would change
    // what a later layout test in the same run sees.
    s.setHasSettedTotalPicNumStyle(false);
    s.setTotalPicNumStyle(0);
}

// Runs first in this executable, while the singleton is untouched.
TEST(GeneralSets, StartsWithItsInitialValuesAndKeepsTheMainViewsRenderObjects) {
    GeneralSetsSingleClass &s = GeneralSetsSingleClass::shareGeneralSetsSingleClass();
    // Both calls return the same object, so any state set here is seen by every later test in the
    // process. That is why these initial values are checked before any other test touches it.
    EXPECT_EQ(&s, &GeneralSetsSingleClass::shareGeneralSetsSingleClass());
    EXPECT_FALSE(s.needStopLiveShowWhenDoubleClick());
    EXPECT_FALSE(s.hasSettedTotalPicNumStyle());
    EXPECT_FALSE(s.hasLocalVideoPlayBack());
    EXPECT_FALSE(s.hasOnlineVideoPlayBack());
    EXPECT_FALSE(s.isInMiniaturizeState());
    EXPECT_TRUE(s.isInTheFrontGround());
    EXPECT_EQ(s.totalPicNumStyle(), 0);
    // The view pointer and the render object stay null, and the vertex count stays zero, until a
    // main view reports through CallBack.
    EXPECT_EQ(s.mwzmainmtkview(), nullptr);
    EXPECT_EQ(s.renderShared(), nullptr);
    EXPECT_EQ(s.numVertices(), 0u);

    // The main view reports through its result interface; what it hands over
    // is what every page then draws with.
    const auto shared = WzRenderShared::create();
    // The singleton is reached through its OnWzMainMTKViewResult base, so CallBack runs the same
    // way a main view would call it.
    OnWzMainMTKViewResult &result = s;
    result.CallBack(shared);
    EXPECT_EQ(s.renderShared(), shared);
    // The vertex count is taken from the object handed over: it equals
    // WzRenderShared::kVertexCount once that object is stored.
    EXPECT_EQ(s.numVertices(), WzRenderShared::kVertexCount);
}

// Each test gets a fresh temporary directory, and `ini` is a path inside it, so a UserDefaults
// built on it starts with no stored keys.
class Defaults : public ::testing::Test {
protected:
    wztest::TempDir dir;
    // Members are initialised in declaration order, so `dir` must stay above `ini`, which calls
    // dir.str().
    QString ini = q(dir.str()) + QStringLiteral("/UserDefaults.ini");
};

TEST_F(Defaults, EveryKeyReadsItsAbsentValueAndEveryTypeRoundTripsThroughTheFile) {
    {
        // The inner scope destroys this instance before a second one opens the same path. The
        // checks after it therefore rest on what synchronize wrote.
        UserDefaults d(ini);
        // Every declared key must read as absent on a fresh file. Each typed getter then gives its
        // zero value: false, 0, 0.0f, or an empty string or map.
        for (const keys::KeyInfo &k : keys::allKeys()) {
            SCOPED_TRACE(k.key.toStdString());
            EXPECT_FALSE(d.objectForKey(k.key).isValid());
            switch (k.type) {
            case keys::KeyType::Bool: EXPECT_FALSE(d.boolForKey(k.key)); break;
            case keys::KeyType::Float: EXPECT_EQ(d.floatForKey(k.key), 0.0f); break;
            case keys::KeyType::Integer:
            // Integer and Number keys are both read through integerForKey.
            case keys::KeyType::Number: EXPECT_EQ(d.integerForKey(k.key), 0); break;
            case keys::KeyType::String: EXPECT_TRUE(d.stringForKey(k.key).isEmpty()); break;
            case keys::KeyType::Dictionary: EXPECT_TRUE(d.dictionaryForKey(k.key).isEmpty()); break;
            }
        }
        // One value of each stored type is written: bool, string, float, integer, a false bool and
        // a map of string lists.
        d.setBool(true, keys::kUserHasLogined);
        d.setObject(QStringLiteral("管理员"), keys::kDefaultUserInformation);
        d.setFloat(0.625f, keys::kLiveShowVoiceNumber);
        d.setInteger(7, keys::kTotal_Picture_Number_Mode);
        d.setBool(false, keys::kShowStatusBar);
        d.setObject(QVariantMap{{QStringLiteral("ABCD"), QStringList{QStringLiteral("127.0.0.1")}}}, keys::kUser);
        // The return value tells whether the uid could form a key. It is asserted here because the
        // uid is a valid one.
        ASSERT_TRUE(keys::setIsFishDevice(d, QStringLiteral("ABCD-123456-EFGHI"), true));
        // Asserted because the reopened instance below depends on the values having reached the
        // file.
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults again(ini);
    EXPECT_TRUE(again.boolForKey(keys::kUserHasLogined));
    EXPECT_EQ(again.stringForKey(keys::kDefaultUserInformation), QStringLiteral("管理员"));
    EXPECT_FLOAT_EQ(again.floatForKey(keys::kLiveShowVoiceNumber), 0.625f);
    EXPECT_EQ(again.integerForKey(keys::kTotal_Picture_Number_Mode), 7);
    // Written NO is present, unlike absent.
    EXPECT_TRUE(again.objectForKey(keys::kShowStatusBar).isValid());
    EXPECT_FALSE(again.boolForKey(keys::kShowStatusBar));
    EXPECT_EQ(again.dictionaryForKey(keys::kUser).value(QStringLiteral("ABCD")).toStringList(),
              QStringList{QStringLiteral("127.0.0.1")});
    // isFishDevice returns an integer: 1 for a uid written as true, and 0 for a uid that was never
    // stored.
    EXPECT_EQ(keys::isFishDevice(again, QStringLiteral("ABCD-123456-EFGHI")), 1);
    EXPECT_EQ(keys::isFishDevice(again, QStringLiteral("ABCD-123456-OTHER")), 0);
    // The file holds the keys under their own spellings.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Checks the raw text: booleans are written as `true`, and the per-uid key is `isFishDevice_`
    // followed by the uid, with the value 1.
    EXPECT_TRUE(text.contains("UserHasLogined=true"));
    EXPECT_TRUE(text.contains("isFishDevice_ABCD-123456-EFGHI=1"));
}

TEST_F(Defaults, ApplicationDefaultsLiveUnderTheConfigFolder) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // When XDG_CONFIG_HOME is set, the generic config location must resolve to it. canonicalPath
    // compares the two after following any links.
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg) {
        EXPECT_EQ(QDir(config).canonicalPath(), QDir(QString::fromLocal8Bit(xdg)).canonicalPath());
    }
    // This is the shared instance on the user's real config file, so the key written below is
    // removed again at the end.
    UserDefaults &d = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(d.fileName().startsWith(config));
    d.setBool(true, keys::kNotFirstTime_SnapShot_LocalPlay);
    ASSERT_TRUE(d.synchronize());
    // A separate instance opened on the same file name sees the value, which shows that
    // synchronize wrote it to disk.
    EXPECT_TRUE(UserDefaults(d.fileName()).boolForKey(keys::kNotFirstTime_SnapShot_LocalPlay));
    d.removeObjectForKey(keys::kNotFirstTime_SnapShot_LocalPlay);
    d.synchronize();
}

TEST_F(Defaults, UidsThatCannotNameAKeyAreRefused) {
    UserDefaults d(ini);
    // An empty uid, a slash, a backslash with dots, a space and an equals sign each make
    // isFishDeviceKey return an empty key.
    for (const char *uid : {"", "a/b", "..\\x", "ABCD 123", "A=B"}) {
        SCOPED_TRACE(uid);
        EXPECT_TRUE(keys::isFishDeviceKey(QString::fromUtf8(uid)).isEmpty());
        EXPECT_FALSE(keys::setIsFishDevice(d, QString::fromUtf8(uid), true));
        EXPECT_EQ(keys::isFishDevice(d, QString::fromUtf8(uid)), 0);
    }
    d.synchronize();
    // After synchronize the file is either absent or empty, so none of the refused writes reached
    // it.
    EXPECT_FALSE(QFile(ini).exists() && QFile(ini).size() > 0);
}

TEST_F(Defaults, LayoutMaximumFollowsTheFreshStartOptionsAndHandEditRules) {
    GeneralSetsSingleClass &s = GeneralSetsSingleClass::shareGeneralSetsSingleClass();
    // The singleton may carry run state from earlier tests, so it is cleared before the layout
    // rules are checked.
    resetRunState(s);
    UserDefaults d(ini);

    // A fresh installation: the maximum 0 is stored as 4, the status bar on.
    keys::loadLiveViewLayoutDefaults(d, s);
    EXPECT_EQ(d.integerForKey(keys::kTotal_Picture_Number_Mode), 4);
    EXPECT_EQ(s.totalPicNumStyle(), 4);
    EXPECT_TRUE(d.objectForKey(keys::kShowStatusBar).isValid());
    EXPECT_TRUE(d.boolForKey(keys::kShowStatusBar));
    // A user's NO survives the next load.
    d.setBool(false, keys::kShowStatusBar);
    // A second load leaves an explicit false in place; the status bar key is only filled in when
    // it is absent.
    keys::loadLiveViewLayoutDefaults(d, s);
    EXPECT_FALSE(d.boolForKey(keys::kShowStatusBar));

    // 36 windows chosen: stored as 7, the run keeps offering up to 4.
    d.setInteger(3, keys::kSaved_Local_Picture_Number_Mode);
    keys::setTotalPictureNumberMode(d, s, 7);
    EXPECT_EQ(d.integerForKey(keys::kTotal_Picture_Number_Mode), 7);
    EXPECT_EQ(s.totalPicNumStyle(), 4);
    EXPECT_FALSE(s.hasSettedTotalPicNumStyle());
    // Layout mode 7 maps to 36 windows.
    EXPECT_EQ(keys::windowsOfLayoutMode(7), 36);

    // A value set by hand outside the modes reads as 4.
    for (qint64 stored : {0, 8, 9, -1}) {
        d.setInteger(stored, keys::kTotal_Picture_Number_Mode);
        EXPECT_EQ(keys::totalPictureNumberMode(d), 4) << stored;
    }

    // Lowering the maximum below the saved layout lowers it at once, and the
    // live view's later save in the same run stays at or below it.
    d.setInteger(7, keys::kTotal_Picture_Number_Mode);
    d.setInteger(6, keys::kSaved_Local_Picture_Number_Mode);
    // The saved layout is 6 and the new maximum is 5, so the saved value is pulled down to 5 and
    // the run flag is set.
    keys::setTotalPictureNumberMode(d, s, 5);
    EXPECT_EQ(d.integerForKey(keys::kSaved_Local_Picture_Number_Mode), 5);
    EXPECT_TRUE(s.hasSettedTotalPicNumStyle());
    // With the maximum at 5 for this run, a save of 6 is held at 5, while the save of 2 below it
    // is stored unchanged.
    keys::saveLocalPictureNumberMode(d, s, 6);
    EXPECT_EQ(d.integerForKey(keys::kSaved_Local_Picture_Number_Mode), 5);
    keys::saveLocalPictureNumberMode(d, s, 2);
    EXPECT_EQ(d.integerForKey(keys::kSaved_Local_Picture_Number_Mode), 2);
    // Clears the flag that this test set, so later tests start from the initial run state.
    resetRunState(s);
}

// From the cases: 8 characters with an upper-case letter, a lower-case letter and a digit pass,
// and 7 fail ("Abcdef1"). Punctuation is allowed ("Ab1!@#$%"), while a newline or a non-ASCII
// letter fails. Both checkers must agree on every case.
TEST(TextRules, CameraPasswordRule) {
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"Abcdefg1", true},   {"abcdefg1", false},  {"ABCDEFG1", false}, {"Abcdefgh", false},
        {"Abcde1", false},    {"Abcdef1", false},   {"Ab1!@#$%", true},  {"!!Ab1..,", true},
        {"", false},          {"Ab1defgh\n", false}, {"Ä1bcdefgh", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextChecks::isRightDevPwdForEditPassword(QString::fromUtf8(c.text)), c.valid) << c.text;
        EXPECT_EQ(RegExObject::regExJudgePasswordIsNumberAndUpLowCharacter(QString::fromUtf8(c.text)), c.valid)
            << c.text;
    }
}

TEST(TextRules, WholeTextPatterns) {
    using Fn = bool (*)(const QString &);
    // Each row pairs a checker with a short name that is printed on failure. Every checker matches
    // the whole text: an empty string fails the number and letter checks, and a MAC address needs
    // exactly six pairs with no trailing colon.
    const struct {
        Fn fn;
        const char *name;
        const char *text;
        bool expected;
    } cases[] = {
        {RegExObject::regExJudgeIsAllNumber, "number", "", false},
        {RegExObject::regExJudgeIsAllNumber, "number", "0123", true},
        {RegExObject::regExJudgeIsAllNumber, "number", "12a", false},
        {RegExObject::regExJudgeIsAllCharacter, "letters", "abcXYZ", true},
        {RegExObject::regExJudgeIsAllCharacter, "letters", "", false},
        {RegExObject::regExJudgeIsAllCharacter, "letters", "ab c", false},
        {RegExObject::regExJudgeIsMacAddrWithStr, "mac", "00:1A:2b:3C:4d:5E", true},
        {RegExObject::regExJudgeIsMacAddrWithStr, "mac", "00:1A:2b:3C:4d", false},
        {RegExObject::regExJudgeIsMacAddrWithStr, "mac", "00:1A:2b:3C:4d:5E:", false},
        {RegExObject::regExJudgeIsPhoneNum, "phone", "13912345678", true},
        {RegExObject::regExJudgeIsPhoneNum, "phone", "+8613912345678", true},
        {RegExObject::regExJudgeIsPhoneNum, "phone", "12912345678", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "192.168.1.255", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "0.0.0.0", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "256.1.1.1", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "01.1.1.1", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "1.2.3", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "2001:0db8:85a3:0000:0000:8a2e:0370:7334", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "2001:db8::8a2e:370:7334", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "::1", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "::", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "fe80::", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "1:2:3:4:5:6:7::", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "::ffff:192.168.1.1", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "1:2:3:4:5:6:10.0.0.1", true},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "1:2:3:4:5:6:7:8:9", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "1:2:3:4::5:6:7:8", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "1::2::3", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "12345::", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "1:2:3:4:5:6:7:1.2.3.4", false},
        {RegExObject::regExJudgeIsIPAddrWithStr, "ip", "::ffff:256.1.1.1", false},
    };
    // The IP cases show these rules. An IPv4 part with a leading zero or a value over 255 fails.
    // IPv6 allows one `::`, at most eight groups and groups of at most four hex digits, and an
    // embedded IPv4 address only after six groups or after `::ffff:`.
    for (const auto &c : cases)
        EXPECT_EQ(c.fn(QString::fromUtf8(c.text)), c.expected) << c.name << " \"" << c.text << "\"";

    // JudgeTheSepcialCharacter returns true when the text does not fully match the pattern: "ab#"
    // has a character outside [a-z], and "ab" does not.
    EXPECT_TRUE(TextChecks::JudgeTheSepcialCharacter(QStringLiteral("ab#"), QStringLiteral("[a-z]*")));
    EXPECT_FALSE(TextChecks::JudgeTheSepcialCharacter(QStringLiteral("ab"), QStringLiteral("[a-z]*")));
    // containString is case-sensitive: "Book" is found, but "book" is not.
    EXPECT_TRUE(TextChecks::containString(QStringLiteral("MacBookPro18,1"), QStringLiteral("Book")));
    EXPECT_FALSE(TextChecks::containString(QStringLiteral("MacBookPro18,1"), QStringLiteral("book")));
}

TEST(TextRules, PatternTestsFromSeveralThreadsAtOnce) {
    // Each thread brings patterns of its own, so the shared compiled-pattern
    // store grows while the others read from it.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Pattern lengths are t*1000+i+1: thread 0 uses 1–200 and thread 1 uses 1001–1200, so no two
    // threads share a pattern.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                const QString pattern = QStringLiteral("[a-z]{%1}").arg(t * 1000 + i + 1);
                // The text is exactly that many 'q' characters, so it fully matches its own
                // pattern. The checker must therefore return false, and any true is counted as
                // wrong.
                if (TextChecks::JudgeTheSepcialCharacter(QString(t * 1000 + i + 1, u'q'), pattern)) ++wrong;
                // "fe80::" followed by a decimal number from 0 to 199 gives a final group of at
                // most three hex digits, so every one of these addresses must be accepted.
                if (!RegExObject::regExJudgeIsIPAddrWithStr(QStringLiteral("fe80::%1").arg(i))) ++wrong;
            }
        });
    }
    // All threads are joined before the counter is read.
    for (auto &th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(TextRules, ByteLengthsAndEmptyInput) {
    // `bytes` is the UTF-8 length. `counted` doubles everything outside printable ASCII in these
    // cases: "a\tbcdef" is 7 bytes but counts 8, and "监控" is 6 bytes but counts 12.
    const struct {
        QString text;
        int bytes;
        int counted;
    } cases[] = {
        {QStringLiteral("abc"), 3, 3},
        {QStringLiteral("a\tbcdef"), 7, 8},
        {QStringLiteral("监控"), 6, 12},
        {QString(), 0, 0},
        {QStringLiteral("a\x7f"), 2, 3},
        {QStringLiteral("é"), 2, 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextChecks::calenderTheStringByteLen(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(TextChecks::calendarTheStringAcallOrNoLength(c.text, 63), c.counted) << c.text.toStdString();
    }
    EXPECT_TRUE(DefineSettings::isEmpty(QString()));
    EXPECT_TRUE(DefineSettings::isEmpty(QStringLiteral("")));
    // Text made only of whitespace (spaces, tabs, CR, LF) counts as empty, the same as a null or
    // zero-length string.
    EXPECT_TRUE(DefineSettings::isEmpty(QStringLiteral("  \n")));
    EXPECT_TRUE(DefineSettings::isEmpty(QStringLiteral("\t\r\n ")));
    EXPECT_FALSE(DefineSettings::isEmpty(QStringLiteral(" a ")));
}

TEST(FileHelpers, SizesExistenceCreationAndRemoval) {
    wztest::TempDir dir;
    const std::string root = dir.str();
    // 999 and 1000 bytes read as 0.999 and 1.0 KB, so the KB size divides by 1000, not 1024.
    writeBytes(root + "/999.bin", 999);
    writeBytes(root + "/1000.bin", 1000);
    EXPECT_DOUBLE_EQ(FileDeal::folderGetKBSizeAtPath(q(root + "/999.bin")), 0.999);
    EXPECT_DOUBLE_EQ(FileDeal::folderGetKBSizeAtPath(q(root + "/1000.bin")), 1.0);
    // A missing path gives 0 from both size helpers rather than an error.
    EXPECT_EQ(FileDeal::folderGetKBSizeAtPath(q(root + "/missing")), 0.0);
    EXPECT_EQ(FileDeal::getFileSizeAtPath(q(root + "/missing")), 0);

    // An ordinary file where a folder is asked for: YES, nothing created.
    EXPECT_TRUE(FileDeal::creatDirectoryWithPath(q(root + "/999.bin")));
    EXPECT_TRUE(QFileInfo(q(root + "/999.bin")).isFile());
    // A folder below a file cannot be made.
    EXPECT_FALSE(FileDeal::creatDirectoryWithPath(q(root + "/999.bin/sub")));
    // Every missing intermediate folder is created.
    EXPECT_TRUE(FileDeal::creatDirectoryWithPath(q(root + "/a/b/c")));
    EXPECT_TRUE(QFileInfo(q(root + "/a/b/c")).isDir());
    // fileIsExistOfPath is also true for a folder.
    EXPECT_TRUE(FileDeal::fileIsExistOfPath(q(root + "/a/b")));
    EXPECT_FALSE(FileDeal::fileIsExistOfPath(q(root + "/a/x")));

    // The folder size counts every entry below the path, folders included;
    // `find` is the outside count of the same sizes. A link back up the tree
    // is counted as itself, not followed.
    writeBytes(root + "/a/b/c/big.bin", 3 * 1048576 + 17);
    writeBytes(root + "/a/b/small.bin", 5);
    // The link points back to `a`. Following it would loop, so both the helper and `find` must
    // count the link entry itself.
    ASSERT_EQ(::symlink("../..", (root + "/a/b/c/up").c_str()), 0);
    std::string out;
    // find does not follow links by default. `-printf %s` prints each entry's own size, folders
    // included, and awk sums those sizes into a single integer.
    ASSERT_EQ(wztest::run("find '" + root + "/a' -mindepth 1 -printf '%s\\n' | awk '{s+=$1} END {printf \"%d\", s}'",
                          &out),
              0);
    // The folder size is given in MB of 1048576 bytes, unlike the KB of 1000 bytes used above.
    EXPECT_DOUBLE_EQ(FileDeal::folderSizeAtPath(q(root + "/a")), std::stod(out) / 1048576.0);
    // Above 3.0 because big.bin alone is 3 MB plus 17 bytes.
    EXPECT_GT(FileDeal::folderSizeAtPath(q(root + "/a")), 3.0);
    EXPECT_EQ(FileDeal::folderSizeAtPath(q(root + "/missing")), 0.0);

    // Removal: nothing there counts as removed; a folder goes with its contents.
    EXPECT_TRUE(FileDeal::removeFileOfURL(QUrl::fromLocalFile(q(root + "/missing"))));
    // The folder is removed together with its subfolders, files and link.
    EXPECT_TRUE(FileDeal::removeFileOfURL(QUrl::fromLocalFile(q(root + "/a"))));
    EXPECT_FALSE(QFileInfo::exists(q(root + "/a")));
    // A URL that is not a local file is refused. The local file with the same name under root is
    // checked afterwards to show it was not removed.
    EXPECT_FALSE(FileDeal::removeFileOfURL(QUrl(QStringLiteral("http://127.0.0.1/999.bin"))));
    EXPECT_TRUE(QFileInfo::exists(q(root + "/999.bin")));
}

TEST(Dates, TodayRunsFromMidnightFor86399Seconds) {
    const QDateTime first = TodayDates::getTodayFirstDate();
    const QDateTime last = TodayDates::getTodayLastDate();
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.date(), QDate::currentDate());
    // The first moment of today is midnight, and the last is 86399 seconds later, at 23:59:59.
    EXPECT_EQ(first.time(), QTime(0, 0, 0));
    EXPECT_EQ(first.secsTo(last), 86399);
    EXPECT_LE(first, QDateTime::currentDateTime());
    // The current time must fall between the first moment and one second past the last one.
    EXPECT_GE(last.addSecs(1), QDateTime::currentDateTime());
}

TEST(SystemInfo, ModelFallsBackAndVersionIsTheSystemsOwn) {
    // The device type is never empty, even where no model can be read.
    EXPECT_FALSE(SystemOrDeviceInfo::getTheDeviceType().isEmpty());
    const QString version = SystemOrDeviceInfo::getTheSystemVersion();
    // The version may be null. When it is not, it must equal the system's own product version.
    if (!version.isNull()) {
        EXPECT_EQ(version, QSysInfo::productVersion());
    }
}

// Builds an Interface from its fields in the order name, up, loopback.
CheckNetConnect::Interface lanIf(const char *name, bool up, bool loopback) {
    return {name, up, loopback};
}

TEST(Reachability, NeedsAnUpNonLoopbackInterfaceWithARoute) {
    // Header line of the route table text. It is tab-separated, as in the kernel's route table
    // format.
    const std::string head = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const std::string ethDefault = "eth0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    // Identical to ethDefault except for the flags field; the cases below label this row as a
    // route that is not up.
    const std::string ethDown = "eth0\t00000000\t0100000A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string loRoute = "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n";
    const std::vector<CheckNetConnect::Interface> loOnly = {lanIf("lo", true, true)};
    const std::vector<CheckNetConnect::Interface> withEth = {lanIf("lo", true, true), lanIf("eth0", true, false)};
    const std::vector<CheckNetConnect::Interface> ethIsDown = {lanIf("lo", true, true), lanIf("eth0", false, false)};
    const struct {
        const char *what;
        // Held by reference to the vectors declared above, which outlive the case table.
        const std::vector<CheckNetConnect::Interface> &ifs;
        std::string routes;
        bool reachable;
    } cases[] = {
        {"up interface with a default route", withEth, head + ethDefault, true},
        {"loopback only", loOnly, head + loRoute, false},
        {"interface down", ethIsDown, head + ethDefault, false},
        {"route not up", withEth, head + ethDown, false},
        {"no routes", withEth, head, false},
        {"route over an unknown interface", loOnly, head + ethDefault, false},
        {"garbled table", withEth, head + "eth0 x\n\n\t\t\neth0 0 0 zz\n", false},
        {"empty text", withEth, "", false},
    };
    for (const auto &c : cases) EXPECT_EQ(CheckNetConnect::isReachableWith(c.ifs, c.routes), c.reachable) << c.what;
}

TEST(Reachability, TheHostsOwnTables) {
    // Under the test namespace the veth pair is up and carries routes; on a
    // machine without any other interface the answer must be NO.
    std::vector<CheckNetConnect::Interface> ifs;
    // Fills the list from the host itself; the call must succeed even when only loopback exists.
    ASSERT_TRUE(CheckNetConnect::listInterfaces(&ifs));
    bool anyUp = false;
    // Mirrors the rule checked in the table: only an interface that is up and not loopback can
    // make the network reachable.
    for (const auto &i : ifs) anyUp = anyUp || (i.up && !i.loopback);
    if (!anyUp) {
        EXPECT_FALSE(CheckNetConnect::isNetworkReachable());
    } else if (QFile::exists(QStringLiteral("/sys/class/net/nsv0"))) {
        // True is required only where the nsv0 interface exists; on any other host the answer is
        // not checked.
        EXPECT_TRUE(CheckNetConnect::isNetworkReachable());
    }
}

}  // namespace
