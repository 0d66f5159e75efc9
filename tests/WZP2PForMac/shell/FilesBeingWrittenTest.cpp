// Files written where the user keeps them: names from outside checked
// before they form a path, ".part" files made exclusively (never through a
// link) and renamed into place, and moves that never replace a file.
#include "WZP2PForMac/shell/FilesBeingWritten.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace FilesBeingWritten;

TEST(FilesBeingWritten, OutsideNamesFormOnePathComponentOrNone)
{
    for (const QString &ok : {QStringLiteral("WZPA-000001-ABCDE"), QStringLiteral("..."), QStringLiteral("a b")})
        EXPECT_EQ(checkedPathComponent(ok), ok);
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("../x"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")})
        EXPECT_FALSE(checkedPathComponent(bad)) << bad.toStdString();
}

TEST(FilesBeingWritten, WritesThroughAPartFileAndNeverThroughALink)
{
    wztest::TempDir dir;
    const QString target = QString::fromStdString(dir.str() + "/PIC_20240520_080000.png");
    ASSERT_TRUE(writeFileAtomically(target, QByteArray("first")));
    ASSERT_TRUE(writeFileAtomically(target, QByteArray("second")));
    EXPECT_EQ(wztest::readFile(target.toStdString()), std::vector<uint8_t>({'s', 'e', 'c', 'o', 'n', 'd'}));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    const QString part = partPathFor(target);
    EXPECT_TRUE(QFileInfo(part).fileName().startsWith(QStringLiteral(".PIC_20240520_080000.")));
    EXPECT_TRUE(part.endsWith(QStringLiteral(".part")));
    EXPECT_NE(part, partPathFor(target));
    // A part name someone planted as a link is refused, its target untouched.
    const std::string victim = dir.str() + "/victim";
    wztest::writeFile(victim, {'v'});
    ASSERT_EQ(::symlink(victim.c_str(), QFile::encodeName(part).constData()), 0);
    EXPECT_LT(createExclusively(part), 0);
    EXPECT_EQ(wztest::readFile(victim), std::vector<uint8_t>({'v'}));
    // A folder that cannot be written: a clear failure, nothing made.
    QString why;
    EXPECT_FALSE(writeFileAtomically(QString::fromStdString(dir.str() + "/missing/x.png"), "x", &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(FilesBeingWritten, AMoveNeverReplacesAFile)
{
    wztest::TempDir dir;
    const std::string a = dir.str() + "/a.part", b = dir.str() + "/b.h264";
    wztest::writeFile(a, {'1'});
    EXPECT_EQ(moveWithoutReplacing(QString::fromStdString(a), QString::fromStdString(b)), MoveResult::Moved);
    EXPECT_FALSE(fs::exists(a));
    wztest::writeFile(a, {'2'});
    EXPECT_EQ(moveWithoutReplacing(QString::fromStdString(a), QString::fromStdString(b)), MoveResult::TargetExists);
    EXPECT_EQ(wztest::readFile(b), std::vector<uint8_t>({'1'}));
    EXPECT_EQ(moveWithoutReplacing(QString::fromStdString(dir.str() + "/none"), QString::fromStdString(b + "x")),
              MoveResult::Failed);
}
