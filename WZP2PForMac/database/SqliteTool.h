#pragma once
// The one place that writes SQL text. Values are always bound as statement
// parameters; table and column names, the only words pasted into the text,
// must be plain identifiers (the schema's constants), else the call fails.
// Takes no lock: the caller keeps two calls on one connection from overlapping.
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

struct sqlite3;

// One open SQLite connection, closed when the last owner lets go.
class SqliteConnection {
public:
    explicit SqliteConnection(sqlite3 *db) : db_(db) {}
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_;
};

using SqliteDB = std::shared_ptr<SqliteConnection>;

// Column name -> declared type ("TEXT", "INTEGER", "boolean", "blob", "date").
using SqlKeyTypes = QMap<QString, QString>;
// Column name -> value; as a condition every pair must match.
using SqlKeyValues = QVariantMap;
// Result rows, column name -> value, in the order the rows come.
using SqlRows = QList<QVariantMap>;

class SqliteTool {
public:
    static SqliteTool &shareTool();

    // A new connection to `fileName` in the user's Library folder, opened,
    // or none. The folder is made private to the user (0700), the file 0600.
    SqliteDB getDBWithDBName(const QString &fileName) const;
    // The same for an explicit path (tests, other folders). ReadOnly opens
    // an existing file without ever writing into it; `error` gets SQLite's
    // reason on failure.
    enum class Mode { ReadWrite, ReadOnly };
    static SqliteDB openAtPath(const QString &path, Mode mode = Mode::ReadWrite, QString *error = nullptr);
    // SQLite's own check of the whole file: empty when it is sound, else what
    // the check found, or why it could not read the file.
    static QString integrityProblem(const SqliteDB &db);
    // Whether the connection can change the file.
    static bool isReadOnly(const SqliteDB &db);

    bool JNisExistTable(const QString &tableName, const SqliteDB &db) const;
    bool DataBaseCreateTableKeyTypes(const SqliteDB &db, const QString &tableName, const SqlKeyTypes &keyTypes) const;
    bool DataBaseInsertKeyValuesIntoTable(const SqliteDB &db, const SqlKeyValues &keyValues,
                                          const QString &tableName) const;
    // Changes the rows that match every condition pair; an empty change or
    // condition changes nothing and answers NO.
    bool DataBaseUpdateTableSetKeyValuesWhereCondition(const SqliteDB &db, const QString &tableName,
                                                      const SqlKeyValues &keyValues,
                                                      const SqlKeyValues &condition) const;
    // Every row, or those whose column (the condition's first pair) equals the value.
    SqlRows AllInformationDataBase(const SqliteDB &db, const SqlKeyTypes &keyTypes, const QString &tableName) const;
    SqlRows AllInformationDataBase(const SqliteDB &db, const SqlKeyTypes &keyTypes, const QString &tableName,
                                   const SqlKeyValues &condition) const;
    // Deletes the rows matching every condition pair (callers pass one or
    // more); an empty condition deletes nothing and answers NO; YES when the
    // statement ran.
    bool deleteOneDataFormDatabase(const SqliteDB &db, const QString &tableName, const SqlKeyValues &condition) const;
    // YES when at least one row matches every pair.
    bool JNisExistObjectInDataBase(const SqliteDB &db, const QString &tableName, const SqlKeyValues &condition) const;
    // Runs `work` inside one transaction: committed when it answers YES,
    // rolled back otherwise. Answers whether the commit happened.
    bool inTransaction(const SqliteDB &db, const std::function<bool()> &work) const;
    // Rows changed by the connection's last INSERT, UPDATE or DELETE.
    int changesOfLastStatement(const SqliteDB &db) const;
    // Our connections are open for their whole life.
    bool isOpenDatabese(const SqliteDB &) const { return true; }

    // A fixed statement of the caller's own (never built from outside
    // input) with its values bound in order; YES when it ran.
    static bool runStatement(const SqliteDB &db, const QString &sql, const QVariantList &binds = {});
    // The same for a query; rows read by `keyTypes`, empty on failure.
    static SqlRows runQuery(const SqliteDB &db, const QString &sql, const QVariantList &binds,
                            const SqlKeyTypes &keyTypes);

    // A table or column name that may be written into SQL text.
    static bool isPlainIdentifier(const QString &name);

private:
    SqliteTool() = default;
};
