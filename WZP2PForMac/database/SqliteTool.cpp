/*
 * Wraps the SQLite C API in shared connections and table-level helpers that build SQL from checked
 * identifiers and bind every value. Each operation follows one path. It checks table and column
 * names with isPlainIdentifier and assembles the text. It prepares that text in a scoped
 * Statement, which binds a QVariantList by position and finalises on exit, then steps it. Queries
 * turn each row into a map through readRow, typed by the caller's SqlKeyTypes. Connections come
 * from openAtPath, which creates the file with owner-only permissions before SQLite opens it and
 * proves the file is a database. Nothing here takes a lock, so calls on one connection must not
 * overlap.
 */
#include "WZP2PForMac/database/SqliteTool.h"

#include "platform/foundation/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A prepared statement, finalised on every path out.
class Statement {
public:
    // With a null db nothing is prepared, and a prepare error also leaves stmt_ null. Either way
    // ok() is false, so exec() and the callers' ok() checks fail instead of reaching SQLite with
    // no statement.
    Statement(sqlite3 *db, const QString &sql) {
        const QByteArray text = sql.toUtf8();
        if (db) sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, nullptr);
    }
    // Finalising a null statement is a no-op in SQLite, so the destructor needs no check.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt *get() const { return stmt_; }

    // SQLite numbers parameters from 1, so list entry i fills placeholder i + 1. Binding stops at
    // the first failure; for example, more values than '?' marks gives SQLITE_RANGE and false.
    bool bindAll(const QVariantList &values) {
        for (int i = 0; i < values.size(); ++i) {
            if (!bind(i + 1, values.at(i))) return false;
        }
        return true;
    }

    // Runs a statement that returns no rows.
    bool exec() { return ok() && sqlite3_step(stmt_) == SQLITE_DONE; }

private:
    // Chooses the storage class from the QVariant's type. Null stays null. Booleans become 0 or 1,
    // and every integer width is widened to 64 bits. Floats become reals and byte arrays blobs.
    // Anything else is stored as its string form in UTF-8. SQLITE_TRANSIENT makes SQLite copy the
    // bytes, which is needed because b and t are locals destroyed at break.
    bool bind(int index, const QVariant &v) {
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr: rc = sqlite3_bind_null(stmt_, index); break;
        case QMetaType::Bool: rc = sqlite3_bind_int(stmt_, index, v.toBool() ? 1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar: rc = sqlite3_bind_int64(stmt_, index, v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(stmt_, index, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            // Dates are stored as seconds since 1970, as the date reader expects.
            rc = sqlite3_bind_double(stmt_, index, double(v.toDateTime().toMSecsSinceEpoch()) / 1000.0);
            break;
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
        return rc == SQLITE_OK;
    }

    // Owned by this object; null when preparing failed or there was no connection.
    sqlite3_stmt *stmt_ = nullptr;
};

// A null SqliteDB maps to a null handle, which Statement and every caller treat as failure.
sqlite3 *raw(const SqliteDB &db) { return db ? db->handle() : nullptr; }

// An empty list fails as well, so a call with no columns, no changes or no condition is refused
// before any SQL is built.
bool allPlain(const QStringList &names) {
    for (const QString &n : names) {
        if (!SqliteTool::isPlainIdentifier(n)) return false;
    }
    return !names.isEmpty();
}

// "a = ? AND b = ?" for the condition's columns, values appended to `binds`.
QString equalities(const SqlKeyValues &condition, QVariantList *binds) {
    QStringList tests;
    // Keys are not checked here, so callers run allPlain first. Text and binds come from the same
    // loop in the map's key order, so they line up. Example: {cam: "A", start: 5} gives "cam = ?
    // AND start = ?" with binds "A", 5.
    for (auto it = condition.cbegin(); it != condition.cend(); ++it) {
        tests << it.key() + QStringLiteral(" = ?");
        binds->append(it.value());
    }
    return tests.join(QStringLiteral(" AND "));
}

// One result row as a dictionary, by each column's declared type.
QVariantMap readRow(sqlite3_stmt *stmt, const SqlKeyTypes &keyTypes) {
    QVariantMap row;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        auto type = keyTypes.constFind(name);
        if (type == keyTypes.cend()) continue;  // not asked for (the id column among them)
        const QString t = type.value();
        const bool isNull = sqlite3_column_type(stmt, i) == SQLITE_NULL;
        // NULL text, blob and date columns are left out of the row, while integer and boolean
        // columns are always inserted, a NULL reading as 0 or false. Type names match only in the
        // spellings tested here; any other declared type leaves the column out.
        if (t == QLatin1String("text") || t == QLatin1String("TEXT")) {
            if (isNull) continue;
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            // Passing the byte count keeps text with embedded NULs whole. The length is read after
            // sqlite3_column_text, the order SQLite needs for the count to describe the converted
            // text.
            row.insert(name, QString::fromUtf8(p, sqlite3_column_bytes(stmt, i)));
        } else if (t == QLatin1String("blob") || t == QLatin1String("BLOB")) {
            if (isNull) continue;
            const void *p = sqlite3_column_blob(stmt, i);
            row.insert(name, QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt, i)));
        } else if (t == QLatin1String("integer") || t == QLatin1String("INTEGER")) {
            row.insert(name, sqlite3_column_int(stmt, i));
        } else if (t == QLatin1String("boolean") || t == QLatin1String("BOOLEAN")) {
            row.insert(name, sqlite3_column_int(stmt, i) != 0);
        } else if (t == QLatin1String("date") || t == QLatin1String("DATA")) {
            if (isNull) continue;
            row.insert(name, QDateTime::fromMSecsSinceEpoch(qint64(sqlite3_column_double(stmt, i) * 1000.0)));
        }
    }
    return row;
}

// Steps until SQLite stops returning rows, and only SQLITE_DONE counts as success. A failed
// prepare or bind also yields no rows, so an empty result cannot tell a failure from an empty
// table.
SqlRows query(const SqliteDB &db, const QString &sql, const QVariantList &binds, const SqlKeyTypes &keyTypes) {
    SqlRows rows;
    Statement st(raw(db), sql);
    if (!st.ok() || !st.bindAll(binds)) return rows;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) rows.append(readRow(st.get(), keyTypes));
    if (rc != SQLITE_DONE) rows.clear();  // a failed read answers nothing rather than a part
    return rows;
}

}  // namespace

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

// A function-local static built on first use; the tool holds no state, so every caller shares the
// one instance.
SqliteTool &SqliteTool::shareTool() {
    static SqliteTool tool;
    return tool;
}

// Accepts ASCII letters and underscore anywhere and digits after the first character, in 1 to 64
// characters. 'tab_Users' and 'x2' pass, while '2x', 'a b' and 'a;b' fail. Non-ASCII letters are
// refused because only the ASCII ranges are tested.
bool SqliteTool::isPlainIdentifier(const QString &name) {
    if (name.isEmpty() || name.size() > 64) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

SqliteDB SqliteTool::getDBWithDBName(const QString &fileName) const {
    // The name is joined to a folder: a plain file name only.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName == QLatin1String(".") ||
        fileName == QLatin1String(".."))
        return nullptr;
    // The folder is created if absent with owner read, write and search only; if that fails, no
    // connection is returned.
    const QString folder = wz::libraryFolder();
    if (!wz::createFolder(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return nullptr;
    return openAtPath(folder + u'/' + fileName);
}

// Every failure goes through fail, which closes any half-open handle and fills error. It uses
// SQLite's message when a handle exists, otherwise the system reason passed in.
SqliteDB SqliteTool::openAtPath(const QString &path, Mode mode, QString *error) {
    const QByteArray p = QFile::encodeName(path);
    const auto fail = [&](sqlite3 *db, const QString &why) {
        if (error) *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : why;
        sqlite3_close_v2(db);
        return nullptr;
    };
    // Read-only mode creates nothing, so a missing file makes sqlite3_open_v2 fail.
    int flags = SQLITE_OPEN_READONLY;
    if (mode == Mode::ReadWrite) {
        // Made 0600 before SQLite sees it, so the file is never readable by
        // others; SQLite gives its journal files the same mode.
        const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // For example, a missing directory reports strerror's text for ENOENT.
        if (fd < 0) return fail(nullptr, QString::fromLocal8Bit(std::strerror(errno)));
        ::fchmod(fd, 0600);
        ::close(fd);
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so fail gets db both to close it
    // and to read its message.
    if (sqlite3_open_v2(p.constData(), &db, flags, nullptr) != SQLITE_OK) return fail(db, {});
    // A file that is not a database fails here rather than at the first statement.
    if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db, {});
    // Statements wait up to 2000 ms for another connection's lock before reporting busy.
    sqlite3_busy_timeout(db, 2000);
    return std::make_shared<SqliteConnection>(db);
}

// integrity_check(10) stops after ten problems. A sound file answers exactly one row 'ok', which
// maps to an empty string; any other rows are joined with '; '.
QString SqliteTool::integrityProblem(const SqliteDB &db) {
    sqlite3 *h = raw(db);
    if (!h) return QStringLiteral("no connection");
    Statement st(h, QStringLiteral("PRAGMA integrity_check(10)"));
    if (!st.ok()) return QString::fromUtf8(sqlite3_errmsg(h));
    QStringList found;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        found << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
    if (rc != SQLITE_DONE) return QString::fromUtf8(sqlite3_errmsg(h));
    return found == QStringList{QStringLiteral("ok")} ? QString() : found.join(QStringLiteral("; "));
}

// No connection counts as read-only, so callers never write through a null handle.
bool SqliteTool::isReadOnly(const SqliteDB &db) {
    sqlite3 *h = raw(db);
    return !h || sqlite3_db_readonly(h, "main") != 0;
}

// The table name is bound rather than pasted, so no identifier check is needed. A failed prepare,
// bind or step answers false.
bool SqliteTool::JNisExistTable(const QString &tableName, const SqliteDB &db) const {
    Statement st(raw(db),
                 QStringLiteral("select count(*) as 'count' from sqlite_master where type ='table' and name = ?"));
    if (!st.ok() || !st.bindAll({tableName})) return false;
    return sqlite3_step(st.get()) == SQLITE_ROW && sqlite3_column_int(st.get(), 0) != 0;
}

bool SqliteTool::DataBaseCreateTableKeyTypes(const SqliteDB &db, const QString &tableName,
                                             const SqlKeyTypes &keyTypes) const {
    // Types are pasted into the text too, so they must pass the identifier test: 'TEXT' passes,
    // 'VARCHAR(20)' fails.
    if (!isPlainIdentifier(tableName) || !allPlain(keyTypes.keys()) || !allPlain(keyTypes.values())) return false;
    QStringList columns;
    // Example: {name: TEXT, age: INTEGER} gives '(id integer primary key,age INTEGER, name TEXT)'.
    // Columns follow the map's sorted key order, and the id column always comes first.
    for (auto it = keyTypes.cbegin(); it != keyTypes.cend(); ++it) columns << it.key() + u' ' + it.value();
    Statement st(raw(db), QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id integer primary key,%2)")
                              .arg(tableName, columns.join(QStringLiteral(", "))));
    return st.exec();
}

bool SqliteTool::DataBaseInsertKeyValuesIntoTable(const SqliteDB &db, const SqlKeyValues &keyValues,
                                                  const QString &tableName) const {
    if (!isPlainIdentifier(tableName) || !allPlain(keyValues.keys())) return false;
    QStringList marks;
    for (qsizetype i = 0; i < keyValues.size(); ++i) marks << QStringLiteral("?");
    Statement st(raw(db), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(tableName, keyValues.keys().join(QStringLiteral(", ")), marks.join(u',')));
    return st.ok() && st.bindAll(keyValues.values()) && st.exec();
}

bool SqliteTool::DataBaseUpdateTableSetKeyValuesWhereCondition(const SqliteDB &db, const QString &tableName,
                                                               const SqlKeyValues &keyValues,
                                                               const SqlKeyValues &condition) const {
    // An empty change or condition fails allPlain; that is how such a call answers NO.
    if (!isPlainIdentifier(tableName) || !allPlain(keyValues.keys()) || !allPlain(condition.keys())) return false;
    // One statement: the rows are chosen before any column changes.
    QStringList sets;
    QVariantList binds;
    // SET values are appended before equalities adds the condition's, matching the order of the
    // marks. 'SET a = ?, b = ? WHERE c = ?' binds a, b, c.
    for (auto it = keyValues.cbegin(); it != keyValues.cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        binds.append(it.value());
    }
    const QString where = equalities(condition, &binds);
    Statement st(raw(db),
                 QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(tableName, sets.join(QStringLiteral(", ")), where));
    return st.ok() && st.bindAll(binds) && st.exec();
}

SqlRows SqliteTool::AllInformationDataBase(const SqliteDB &db, const SqlKeyTypes &keyTypes,
                                           const QString &tableName) const {
    if (!isPlainIdentifier(tableName)) return {};
    return query(db, QStringLiteral("SELECT * FROM %1").arg(tableName), {}, keyTypes);
}

SqlRows SqliteTool::AllInformationDataBase(const SqliteDB &db, const SqlKeyTypes &keyTypes, const QString &tableName,
                                           const SqlKeyValues &condition) const {
    // An empty condition returns no rows. Only the first pair in key order is used, and further
    // pairs are ignored.
    if (condition.isEmpty() || !isPlainIdentifier(tableName) || !isPlainIdentifier(condition.firstKey())) return {};
    return query(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(tableName, condition.firstKey()),
                 {condition.first()}, keyTypes);
}

bool SqliteTool::deleteOneDataFormDatabase(const SqliteDB &db, const QString &tableName,
                                           const SqlKeyValues &condition) const {
    // Every pair must match: a caller naming one recording by camera and
    // start time must not lose the other cameras' rows of that start time.
    if (condition.isEmpty() || !isPlainIdentifier(tableName) || !allPlain(condition.keys())) return false;
    QVariantList binds;
    const QString where = equalities(condition, &binds);
    Statement st(raw(db), QStringLiteral("DELETE FROM %1 WHERE %2").arg(tableName, where));
    // True means the statement ran, even if it deleted nothing; changesOfLastStatement tells how
    // many rows went.
    return st.ok() && st.bindAll(binds) && st.exec();
}

// sql is prepared exactly as given, so it must carry its own '?' marks for binds.
bool SqliteTool::runStatement(const SqliteDB &db, const QString &sql, const QVariantList &binds) {
    Statement st(raw(db), sql);
    return st.ok() && st.bindAll(binds) && st.exec();
}

SqlRows SqliteTool::runQuery(const SqliteDB &db, const QString &sql, const QVariantList &binds,
                             const SqlKeyTypes &keyTypes) {
    return query(db, sql, binds, keyTypes);
}

// BEGIN IMMEDIATE takes the write lock before work runs, so a busy database fails here, after the
// busy timeout, rather than midway. A call made while a transaction is already open fails at BEGIN
// and work never runs.
bool SqliteTool::inTransaction(const SqliteDB &db, const std::function<bool()> &work) const {
    sqlite3 *h = raw(db);
    if (!h || sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // A failed COMMIT also leads to ROLLBACK, so the caller sees false and none of work's changes
    // remain.
    if (work() && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// A null connection answers 0.
int SqliteTool::changesOfLastStatement(const SqliteDB &db) const {
    sqlite3 *h = raw(db);
    return h ? sqlite3_changes(h) : 0;
}

bool SqliteTool::JNisExistObjectInDataBase(const SqliteDB &db, const QString &tableName,
                                           const SqlKeyValues &condition) const {
    if (!isPlainIdentifier(tableName) || !allPlain(condition.keys())) return false;
    QVariantList binds;
    const QString where = equalities(condition, &binds);
    Statement st(raw(db), QStringLiteral("select count(1) from %1 where %2").arg(tableName, where));
    if (!st.ok() || !st.bindAll(binds)) return false;
    int count = 0;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) count = sqlite3_column_int(st.get(), 0);
    return rc == SQLITE_DONE && count > 0;
}
