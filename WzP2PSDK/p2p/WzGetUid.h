#pragma once
// The UID-prefix directory: one entry per UID prefix under the user-defaults
// key "user", telling which transport, server string, push servers and login
// kind a camera of that prefix needs. WzGetUid holds no state of its own;
// every operation reads or writes the user defaults, and every writer of
// "user" replaces the whole value in one store under one process-wide lock.
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <vector>

#include "WzP2PSDK/p2p/UidList.h"

namespace wz {
class UserDefaults;
}
struct DirectoryGroup;

// One directory entry ("uid", "p2p", "push", "push2", "sdkv", "pwd").
struct UserDefEntry {
    QString uid;
    QString p2p;
    QString push;
    QString push2;
    int sdkv = 0;
    int pwd = 0;
};

class WzGetUid {
public:
    static const QString kUserKey;  // "user"

    // Works on the application's user defaults, or on the given ones.
    WzGetUid();
    explicit WzGetUid(wz::UserDefaults &defaults);
    static WzGetUid initWi() { return WzGetUid(); }
    static WzGetUid initWith() { return WzGetUid(); }

    // 1 when every entry is well formed (or there is none); -1 after the
    // whole "user" key was removed because one entry was not.
    int CheckUserDefData();
    // Writes the first built-in table as the whole directory when "user" is
    // missing or empty.
    void FirstW2Defaults();
    // Merges the one further built-in group.
    void Add2def();
    // Merges a prefix list with these values (AddNewP2p2def).
    void Add2def2(const QStringList &prefixes, const char *p2pstr, const char *push, int sdkv, const char *push2,
                  int pwd);
    // Per prefix: an entry of that "uid" with the same "p2p" is kept as it is;
    // anything else under the prefix is replaced by the new entry. Nothing
    // happens when "user" is missing.
    void AddNewP2p2def(const QStringList &prefixes, const QString &p2p, const QString &push, int sdkv,
                       const QString &push2, int pwd);
    // Stores one whole entry under its prefix in dic.
    static void doWrite2Def(const QString &prefix, const QString &p2p, const QString &push, int sdkv,
                            const QString &push2, int pwd, QVariantMap &dic);
    static void FirstIntDict(const QStringList &prefixes, const QString &p2p, const QString &push, int sdkv,
                             const QString &push2, int pwd, QVariantMap &dic);
    // "user" as stored, or nullopt when absent.
    std::optional<QVariantMap> Read4UserDef() const;
    // Merges a downloaded list: 1 (also for a list without lines), -1 for an
    // empty text or a list that does not parse (nothing merged then).
    int WriteUid2UserDef(std::string text);

    // The first entry whose "uid" equals the prefix exactly.
    std::optional<UserDefEntry> Find4UserDef(const QString &prefix) const;

    // The start-up sequence: check, first table, further group, start-up list.
    void SeedAtStart();

    // File form of the list (offered, not used by the client). Lines are
    // written in the full list form, so ReadUID reads them back.
    static QString CreateFilename();
    static bool isFileExist(const QString &path);
    static int DelFile(const QString &path);
    // Appends every line whose prefix is not yet in the file: 1, or -1 when
    // the list does not parse, an append failed or nothing new was written
    // to a readable file.
    static int WriteUid2File(const QString &path, std::string_view list);
    // The file's records, or nullopt when it cannot be read or parsed.
    static std::optional<std::vector<UidListRecord>> ReadUID(const QString &path);
    // Appends the first table's groups 1, 3, 4, 5, 6 and 7: 1, or -1.
    static int FirstWrite(const QString &path);
    int WUIDListFile();
    static int Changep2paddstr(const QString &path, const QString &uids, const QString &p2pStr);
    static int Changepushaddstr(const QString &path, const QString &uids, const QString &pushStr);
    // Empties the whole directory when a listed prefix has an entry without "push2".
    void Del4def(const QStringList &prefixes);

private:
    void mergeGroup(const DirectoryGroup &group);
    wz::UserDefaults *defaults_;
};
