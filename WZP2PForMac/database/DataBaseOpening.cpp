// Opening the store's file: checked before anything is written into it; a
// damaged one is kept aside, untouched, and a fresh file takes its place.
#include "WZP2PForMac/database/DataBase.h"

#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cstdio>

namespace {

void runLog(const QString &line) {
    std::fprintf(stderr, "data store: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool canWrite(const QString &path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; }

// The files SQLite keeps beside a database; a hot journal belongs to its file.
const char *const kCompanions[] = {"-journal", "-wal", "-shm"};

// Renames the file and its companions to "<file>.damaged-<time>" (with "-2"
// and on when taken), never replacing anything. The new path, or empty when
// the file, or a companion, could not be moved.
QString keepAside(const QString &path) {
    const QString stem = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString aside = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        const wz::MoveResult moved = wz::moveFileWithoutReplacing(path, aside);
        if (moved == wz::MoveResult::TargetExists) continue;
        if (moved != wz::MoveResult::Moved) return {};
        for (const char *c : kCompanions) {
            const QString from = path + QLatin1String(c);
            // A journal left beside the fresh file would be played into it.
            if (QFileInfo::exists(from) &&
                wz::moveFileWithoutReplacing(from, aside + QLatin1String(c)) != wz::MoveResult::Moved)
                return {};
        }
        return aside;
    }
    return {};
}

}  // namespace

std::unique_ptr<DataBase> DataBase::openAtPath(const QString &path, StoreOpening *opening) {
    StoreOpening o;
    o.file = path;
    const auto done = [&](std::unique_ptr<DataBase> store) {
        if (o.state != StoreOpening::State::Ready) {
            runLog(QStringLiteral("%1: %2 (%3)")
                       .arg(path,
                            o.state == StoreOpening::State::ReadOnly   ? QStringLiteral("opened read-only")
                            : o.state == StoreOpening::State::Replaced ? QStringLiteral("damaged, kept as ") + o.keptAt
                                                                       : QStringLiteral("cannot be used"),
                            o.problem));
        }
        if (opening) *opening = o;
        return store;
    };
    const QFileInfo info(path);
    if (info.isDir()) {
        o.state = StoreOpening::State::Unusable;
        o.problem = QStringLiteral("a folder is where the file should be");
        return done(nullptr);
    }
    const bool folderWritable = canWrite(info.absolutePath());
    SqliteDB db;
    if (info.exists()) {
        // Read first, through a connection that cannot write.
        QString problem;
        SqliteDB checked = SqliteTool::openAtPath(path, SqliteTool::Mode::ReadOnly, &problem);
        // A journal a crash left must be played back before the file reads.
        if (!checked && folderWritable && QFileInfo::exists(path + QLatin1String(kCompanions[0])))
            checked = SqliteTool::openAtPath(path, SqliteTool::Mode::ReadWrite, &problem);
        if (checked) problem = SqliteTool::integrityProblem(checked);
        if (problem.isEmpty()) {
            if (folderWritable && canWrite(path)) db = SqliteTool::openAtPath(path, SqliteTool::Mode::ReadWrite, &problem);
            if (db && SqliteTool::isReadOnly(db)) db.reset();
            if (!db) {
                db = std::move(checked);
                o.state = StoreOpening::State::ReadOnly;
                o.problem = problem.isEmpty() ? QStringLiteral("its folder or the file cannot be written") : problem;
            }
        } else {
            checked.reset();
            o.problem = problem;
            o.keptAt = folderWritable ? keepAside(path) : QString();
            if (o.keptAt.isEmpty()) {
                o.state = StoreOpening::State::Unusable;
                return done(nullptr);
            }
            o.state = StoreOpening::State::Replaced;
        }
    }
    if (!db) {
        QString problem;
        if (!wz::createFolder(info.absolutePath(), {}, &problem) ||
            !(db = SqliteTool::openAtPath(path, SqliteTool::Mode::ReadWrite, &problem))) {
            o.state = StoreOpening::State::Unusable;
            o.problem = problem;
            return done(nullptr);
        }
    }
    std::unique_ptr<DataBase> s(new DataBase(std::move(db)));
    // A read-only file lacking a table still serves the others.
    if (!s->createTables() && o.state != StoreOpening::State::ReadOnly) {
        o.state = StoreOpening::State::Unusable;
        o.problem = QStringLiteral("its tables cannot be made");
        return done(nullptr);
    }
    return done(std::move(s));
}

QString DataBase::noticeFor(const StoreOpening &o) {
    const auto tr = [](const char *text) { return QCoreApplication::translate("Localizable", text); };
    switch (o.state) {
    case StoreOpening::State::Ready: return {};
    case StoreOpening::State::ReadOnly:
        return tr("数据文件夹不可写，数据库以只读方式打开，所做的更改不会被保存。");
    case StoreOpening::State::Replaced:
        return tr("数据库文件已损坏，已另存为“%1”，并新建了空数据库。").arg(QFileInfo(o.keptAt).fileName());
    case StoreOpening::State::Unusable:
        return tr("数据库文件无法使用，设备和用户信息无法读取或保存：%1").arg(o.file);
    }
    return {};
}
