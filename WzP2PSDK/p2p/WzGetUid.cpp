/*
 * Keeps the UID-prefix directory in the user defaults under "user", a map from prefix to a
 * six-field entry map whose values are all strings. Start-up seeding runs CheckUserDefData,
 * FirstW2Defaults, Add2def and the start-up list merges in that order, so a malformed directory is
 * cleared before the built-in table refills it. Each writer reads the whole map, edits a copy and
 * stores it back with synchronize while holding one recursive lock. A separate file form writes
 * and reads the same lines through UidList_FormatLine and parReadData and does not touch the
 * defaults.
 */
#include "WzP2PSDK/p2p/WzGetUid.h"

#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <mutex>

namespace {

// Serialises every read-modify-write of "user" in the process, so that no
// whole-value store loses another writer's change.
std::recursive_mutex &directoryLock()
{
    static std::recursive_mutex m;
    return m;
}

QStringList toList(const std::vector<std::string> &v)
{
    QStringList l;
    for (const std::string &s : v)
        l << QString::fromStdString(s);
    return l;
}

// An entry must be a map of exactly six keys. Only uid (at least 4 characters), p2p (at least 16)
// and push/push2 (at least 8) have length checks, so a six-key map with a 2-character uid fails.
bool entryValid(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap e = value.toMap();
    if (e.size() != 6)
        return false;
    for (auto it = e.cbegin(); it != e.cend(); ++it) {
        const qsizetype len = it.value().toString().size();
        if ((it.key() == QLatin1String("uid") && len < 4) || (it.key() == QLatin1String("p2p") && len < 16) ||
            ((it.key() == QLatin1String("push") || it.key() == QLatin1String("push2")) && len < 8))
            return false;
    }
    return true;
}

}  // namespace

const QString WzGetUid::kUserKey = QStringLiteral("user");

WzGetUid::WzGetUid() : defaults_(&wz::UserDefaults::standardUserDefaults()) {}

WzGetUid::WzGetUid(wz::UserDefaults &defaults) : defaults_(&defaults) {}

std::optional<QVariantMap> WzGetUid::Read4UserDef() const
{
    const QVariant v = defaults_->objectForKey(kUserKey);
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}

int WzGetUid::CheckUserDefData()
{
    std::lock_guard<std::recursive_mutex> lock(directoryLock());
    const QVariant v = defaults_->objectForKey(kUserKey);
    // A missing key (an invalid QVariant) counts as well formed and yields an empty map; a value
    // of any other type fails.
    bool ok = !v.isValid() || v.typeId() == QMetaType::QVariantMap;
    if (ok) {
        const QVariantMap user = v.toMap();
        for (auto it = user.cbegin(); ok && it != user.cend(); ++it)
            ok = entryValid(it.value());
    }
    if (!ok) {
        // The whole key is removed, not just the bad entry, so FirstW2Defaults afterwards finds it
        // empty and writes a fresh table.
        defaults_->removeObjectForKey(kUserKey);
        defaults_->synchronize();
        WZ_NSLOG(Wz_NSLogE, QStringLiteral("removeObjectForKey     userdef "), 1, 1);
        return -1;
    }
    WZ_NSLOG(Wz_NSLogE, QStringLiteral("     userdef  data  ok   "), 1, 0);
    return 1;
}

void WzGetUid::doWrite2Def(const QString &prefix, const QString &p2p, const QString &push, int sdkv,
                           const QString &push2, int pwd, QVariantMap &dic)
{
    QVariantMap e;
    e.insert(QStringLiteral("uid"), prefix);
    e.insert(QStringLiteral("p2p"), p2p);
    e.insert(QStringLiteral("push"), push);
    e.insert(QStringLiteral("push2"), push2);
    // sdkv and pwd are stored as decimal strings, which Find4UserDef turns back into numbers with
    // toInt.
    e.insert(QStringLiteral("sdkv"), QString::number(sdkv));
    e.insert(QStringLiteral("pwd"), QString::number(pwd));
    // insert replaces any entry already under the prefix.
    dic.insert(prefix, e);
}

void WzGetUid::FirstIntDict(const QStringList &prefixes, const QString &p2p, const QString &push, int sdkv,
                            const QString &push2, int pwd, QVariantMap &dic)
{
    for (const QString &p : prefixes)
        doWrite2Def(p, p2p, push, sdkv, push2, pwd, dic);
}

void WzGetUid::FirstW2Defaults()
{
    QVariantMap table;
    // The table is built before the lock is taken, and each group's push fills both push and
    // push2.
    for (const DirectoryGroup &g : DirectoryDeployment_Get().firstTable) {
        const QString push = QString::fromStdString(g.push);
        FirstIntDict(toList(g.prefixes), QString::fromStdString(DirectoryGroup_ServerString(g)), push,
                     g.transport, push, g.loginKind, table);
    }
    std::lock_guard<std::recursive_mutex> lock(directoryLock());
    std::optional<QVariantMap> user = Read4UserDef();
    // An existing non-empty directory is left as it is, even when it lacks groups from the table;
    // the later merges add those.
    if (!user || user->isEmpty()) {
        defaults_->setObject(table, kUserKey);
        defaults_->synchronize();
    }
}

void WzGetUid::mergeGroup(const DirectoryGroup &g)
{
    const QString push = QString::fromStdString(g.push);
    AddNewP2p2def(toList(g.prefixes), QString::fromStdString(DirectoryGroup_ServerString(g)), push, g.transport,
                  push, g.loginKind);
}

void WzGetUid::Add2def() { mergeGroup(DirectoryDeployment_Get().furtherGroup); }

void WzGetUid::Add2def2(const QStringList &prefixes, const char *p2pstr, const char *push, int sdkv,
                        const char *push2, int pwd)
{
    if (!p2pstr || !push || !push2)
        return;
    AddNewP2p2def(prefixes, QString::fromUtf8(p2pstr), QString::fromUtf8(push), sdkv, QString::fromUtf8(push2),
                  pwd);
}

void WzGetUid::AddNewP2p2def(const QStringList &prefixes, const QString &p2p, const QString &push, int sdkv,
                             const QString &push2, int pwd)
{
    std::lock_guard<std::recursive_mutex> lock(directoryLock());
    for (const QString &prefix : prefixes) {
        // The map is re-read for each prefix because the previous iteration stored its change.
        // When "user" is absent, nothing is created and the loop ends.
        std::optional<QVariantMap> user = Read4UserDef();
        if (!user)
            return;
        const QVariantMap e = user->value(prefix).toMap();
        // Only uid and p2p are compared, so an entry that matches on both is kept even when push,
        // sdkv or pwd differ.
        if (!e.isEmpty() && e.value(QStringLiteral("uid")).toString() == prefix &&
            e.contains(QStringLiteral("p2p")) && e.value(QStringLiteral("p2p")).toString() == p2p)
            continue;
        user->remove(prefix);
        doWrite2Def(prefix, p2p, push, sdkv, push2, pwd, *user);
        defaults_->setObject(*user, kUserKey);
        defaults_->synchronize();
    }
}

int WzGetUid::WriteUid2UserDef(std::string text)
{
    if (text.empty())
        return -1;
    std::optional<std::vector<UidListRecord>> records = parReadData(text);
    if (!records)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(directoryLock());
    // A missing directory starts here from an empty map.
    QVariantMap user = Read4UserDef().value_or(QVariantMap());
    // The list arrives over plain, unauthenticated TCP: it may add prefixes the
    // directory lacks, but never replaces a stored entry, so it can neither
    // move a camera to other servers nor turn an encrypted login into a plain one.
    const QVariantMap stored = user;
    // stored is a snapshot, so two list records for the same new prefix both pass the check, and
    // the later one replaces the earlier in user.
    bool added = false;
    for (const UidListRecord &r : *records) {
        const QString prefix = QString::fromStdString(r.prefix);
        if (stored.contains(prefix))
            continue;
        doWrite2Def(prefix, QString::fromStdString(r.serverString), QString::fromStdString(r.push), r.transport,
                    QString::fromStdString(r.push2), r.loginKind, user);
        added = true;
    }
    // The method returns 1 even when every prefix was already known and nothing was stored.
    if (added) {
        defaults_->setObject(user, kUserKey);
        defaults_->synchronize();
    }
    return 1;
}

std::optional<UserDefEntry> WzGetUid::Find4UserDef(const QString &prefix) const
{
    std::optional<QVariantMap> user = Read4UserDef();
    if (!user)
        return std::nullopt;
    // Matching is on the entry's "uid" value, not on the map key. QVariantMap iterates in key
    // order, so with several matches the entry under the smallest key wins.
    for (auto it = user->cbegin(); it != user->cend(); ++it) {
        const QVariantMap e = it.value().toMap();
        if (e.value(QStringLiteral("uid")).toString() != prefix)
            continue;
        UserDefEntry out;
        out.uid = prefix;
        out.p2p = e.value(QStringLiteral("p2p")).toString();
        out.push = e.value(QStringLiteral("push")).toString();
        out.push2 = e.value(QStringLiteral("push2")).toString();
        // A non-numeric string reads as 0.
        out.sdkv = e.value(QStringLiteral("sdkv")).toString().toInt();
        out.pwd = e.value(QStringLiteral("pwd")).toString().toInt();
        return out;
    }
    return std::nullopt;
}

void WzGetUid::SeedAtStart()
{
    CheckUserDefData();
    FirstW2Defaults();
    Add2def();
    for (const DirectoryGroup &g : DirectoryDeployment_Get().startupList)
        mergeGroup(g);
}

// ---- file form ----------------------------------------------------------

QString WzGetUid::CreateFilename()
{
    // The file is uidlist.uid in the documents folder.
    return QStringLiteral("%1/%2.uid")
        .arg(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QStringLiteral("uidlist"));
}

bool WzGetUid::isFileExist(const QString &path)
{
    const bool exists = QFile::exists(path);
    if (exists)
        WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("这个文件已经存在："), path, 1, 0);
    return exists;
}

int WzGetUid::DelFile(const QString &path)
{
    QFile::remove(path);
    return 1;
}

namespace {

// Appends one line, trying once more after a failed write.
bool appendLine(const QString &path, const std::string &line)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile f(path);
        if (f.open(QIODevice::Append) && f.write(line.data(), qint64(line.size())) == qint64(line.size()))
            return true;
    }
    return false;
}

}  // namespace

int WzGetUid::WriteUid2File(const QString &path, std::string_view list)
{
    std::optional<std::vector<UidListRecord>> records = parReadData(list);
    if (!records)
        return -1;
    // This is nullopt when the file is missing or does not parse; in that case every record is
    // appended without checking against the file.
    std::optional<std::vector<UidListRecord>> existing = ReadUID(path);
    int written = 0;
    for (const UidListRecord &r : *records) {
        bool known = false;
        // Records appended earlier in this call are added to existing too, so with a readable file
        // a prefix repeated in the list is written once.
        for (const UidListRecord &e : existing.value_or(std::vector<UidListRecord>()))
            known = known || e.prefix == r.prefix;
        if (known)
            continue;
        if (!appendLine(path, UidList_FormatLine(r)))
            return -1;
        ++written;
        if (existing)
            existing->push_back(r);
    }
    // Example: a readable file that already holds all three prefixes of a three-record list gives
    // -1, while an empty list gives 1.
    return (existing && written == 0 && !records->empty()) ? -1 : 1;
}

std::optional<std::vector<UidListRecord>> WzGetUid::ReadUID(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most four times the download limit (81920 bytes) is read; parReadData then applies its
    // own line and record caps.
    const QByteArray bytes = f.read(qint64(UIDLIST_MAX_TEXT) * 4);
    return parReadData(std::string_view(bytes.constData(), size_t(bytes.size())));
}

int WzGetUid::FirstWrite(const QString &path)
{
    const std::vector<DirectoryGroup> table = DirectoryDeployment_Get().firstTable;
    // Group 1 is skipped. For example, a four-group table writes groups 0, 2 and 3 and stops at
    // index 4.
    for (size_t gi : {0, 2, 3, 4, 5, 6}) {
        if (gi >= table.size())
            break;
        const DirectoryGroup &g = table[gi];
        for (const std::string &prefix : g.prefixes) {
            UidListRecord r;
            r.prefix = prefix;
            r.serverString = DirectoryGroup_ServerString(g);
            r.push = r.push2 = g.push;
            r.transport = g.transport;
            r.loginKind = g.loginKind;
            // A failed append returns -1 with the earlier lines already in the file.
            if (!appendLine(path, UidList_FormatLine(r)))
                return -1;
        }
    }
    return 1;
}

int WzGetUid::WUIDListFile()
{
    // This only seeds the defaults from the built-in table; no file is written.
    FirstW2Defaults();
    return 1;
}

int WzGetUid::Changep2paddstr(const QString &path, const QString &uids, const QString &p2pStr)
{
    return (path.isEmpty() || uids.isEmpty() || p2pStr.isEmpty() || uids.size() > 640) ? -1 : 1;
}

int WzGetUid::Changepushaddstr(const QString &path, const QString &uids, const QString &pushStr)
{
    return (path.isEmpty() || uids.isEmpty() || pushStr.isEmpty() || uids.size() > 640) ? -1 : 1;
}

void WzGetUid::Del4def(const QStringList &prefixes)
{
    std::lock_guard<std::recursive_mutex> lock(directoryLock());
    std::optional<QVariantMap> user = Read4UserDef();
    if (!user)
        return;
    for (const QString &p : prefixes) {
        // A prefix with no entry yields an empty map, which never matches; the first match ends
        // the loop.
        const QVariantMap e = user->value(p).toMap();
        if (e.value(QStringLiteral("uid")).toString() == p && !e.contains(QStringLiteral("push2"))) {
            defaults_->setObject(QVariantMap(), kUserKey);
            defaults_->synchronize();
            return;
        }
    }
}
