/*
 * Tests the path helpers against a throwaway home. The PathsTest fixture points HOME,
 * XDG_DATA_HOME and XDG_CONFIG_HOME into a temporary folder and sets a display name, which the
 * folder functions append to their base folders. Further tests cover path-component checks, atomic
 * file replacement and moving a file without overwriting, each in its own TempDir.
 */
#include "platform/foundation/Paths.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Points HOME and the XDG folders at a fresh temporary tree for one test.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = QString::fromStdString(dir_.str());
        // saved_ keeps the three values in the same order as names in TearDown, which restores
        // them by index.
        for (const char *v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) saved_.append(qgetenv(v));
        qputenv("HOME", root_.toUtf8());
        qputenv("XDG_DATA_HOME", (root_ + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        wz::setDisplayName("Quendal Client");
    }
    void TearDown() override {
        const char *names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
        for (int i = 0; i < 3; ++i) qputenv(names[i], saved_[i]);
        // Clearing the display name keeps it from leaking into later tests.
        wz::setDisplayName(QString());
    }
    wztest::TempDir dir_;
    QString root_;
    QList<QByteArray> saved_;
};

TEST_F(PathsTest, FoldersCarryTheDisplayName) {
    EXPECT_EQ(wz::displayName(), "Quendal Client");
    EXPECT_EQ(wz::libraryFolder(), root_ + "/data/Quendal Client");
    EXPECT_EQ(wz::picturesFolder(), wz::userFolder(wz::UserFolder::Pictures) + "/Quendal Client");
    EXPECT_EQ(wz::downloadsFolder(), wz::userFolder(wz::UserFolder::Downloads) + "/Quendal Client");
    // Only checked to lie under the temporary home, since no user-dirs file exists in this test.
    EXPECT_TRUE(wz::moviesFolder().startsWith(root_ + "/")) << wz::moviesFolder().toStdString();
}

TEST_F(PathsTest, MoviesIsTheXdgVideosFolder) {
    QDir().mkpath(root_ + "/config");
    QFile dirs(root_ + "/config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // $HOME in the user-dirs file resolves to root_, so the videos entry gives root_/Filme and the
    // display name is appended to it.
    dirs.write("XDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    dirs.close();
    EXPECT_EQ(wz::moviesFolder(), root_ + "/Filme/Quendal Client");
    EXPECT_EQ(wz::picturesFolder(), root_ + "/Bilder/Quendal Client");
}

TEST_F(PathsTest, CreateFolderMakesParentsSetsModeAndReportsFailure) {
    const QString deep = wz::libraryFolder() + "/a/b";
    QString error;
    // Neither a nor b exists yet, so success shows parents are created too.
    ASSERT_TRUE(wz::createFolder(deep, {}, &error)) << error.toStdString();
    EXPECT_TRUE(QDir(deep).exists());
    // An existing folder gets the mode it is asked for.
    ASSERT_TRUE(wz::createFolder(wz::libraryFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    struct stat st {};
    ASSERT_EQ(::stat(wz::libraryFolder().toUtf8().constData(), &st), 0);
    // 0700 is read, write and execute for the owner only, matching the three owner flags asked
    // for.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QFile file(root_ + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    error.clear();
    // The path names a regular file, so creation fails and fills error.
    EXPECT_FALSE(wz::createFolder(root_ + "/plain", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // A folder below a regular file cannot be made.
    EXPECT_FALSE(wz::createFolder(root_ + "/plain/below", {}, &error));
    EXPECT_FALSE(wz::createFolder(QString(), {}, &error));
}

}  // namespace

namespace {

TEST(PathComponent, RefusesWhatCouldLeaveTheFolder) {
    // Only exactly "." and ".." are refused among dot names, so "..." and "a.b" pass.
    for (const char *ok : {"ABCD-123456-EFGHI", "cam one", "a.b", "..."}) EXPECT_TRUE(wz::isSafePathComponent(ok)) << ok;
    // The last case carries an embedded NUL character in the middle.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("/"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")})
        EXPECT_FALSE(wz::isSafePathComponent(bad)) << bad.toStdString();
}

TEST(AtomicFile, ReplacesTheFileWholeAndNeverWritesThroughALink) {
    wztest::TempDir dir;
    const QString root = QString::fromStdString(dir.str());
    const QString path = root + "/shot.png";
    ASSERT_TRUE(wz::writeFileAtomically(path, QByteArray("first")));
    ASSERT_TRUE(wz::writeFileAtomically(path, QByteArray("second")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    // The data goes through a ".part" file beside the target, which must be gone after success.
    EXPECT_FALSE(QFile::exists(path + ".part"));

    // A link planted at the ".part" name or at the final name is replaced,
    // and its target keeps its content.
    const QString victim = root + "/victim";
    ASSERT_TRUE(wz::writeFileAtomically(victim, QByteArray("keep")));
    ASSERT_TRUE(QFile::link(victim, root + "/other.png.part"));
    ASSERT_TRUE(QFile::link(victim, root + "/other.png"));
    ASSERT_TRUE(wz::writeFileAtomically(root + "/other.png", QByteArray("new")));
    // The final name now holds a regular file, not the planted link.
    EXPECT_FALSE(QFileInfo(root + "/other.png").isSymLink());
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep"));

    // A folder that does not exist: a clear failure and nothing left behind.
    QString error;
    // The parent folder is missing, so the write fails and reports why.
    EXPECT_FALSE(wz::writeFileAtomically(root + "/missing/x.png", QByteArray("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AtomicFile, AMoveNeverReplacesAFile) {
    wztest::TempDir dir;
    const QString a = QString::fromStdString(dir.str() + "/a.part"), b = QString::fromStdString(dir.str() + "/b.h264");
    const auto write = [](const QString &path, const char *text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(a, "1");
    EXPECT_EQ(wz::moveFileWithoutReplacing(a, b), wz::MoveResult::Moved);
    EXPECT_FALSE(QFile::exists(a));
    write(a, "2");
    // b already exists, so the move is refused and b keeps "1".
    EXPECT_EQ(wz::moveFileWithoutReplacing(a, b), wz::MoveResult::TargetExists);
    QFile kept(b);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("1"));
    // Neither file exists, which gives Failed rather than TargetExists.
    EXPECT_EQ(wz::moveFileWithoutReplacing(a + "x", b + "x"), wz::MoveResult::Failed);
}

}  // namespace
