// The UID-prefix directory over user defaults in a temporary folder: start-up
// check and seeding, the merge rules, list parsing and merging.
#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/UidList.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "p2pstack/ServerString.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Sixteen characters is the shortest server string accepted: the cases below refuse 15 and pass
// 16.
const QString kServer16 = QStringLiteral("ABCDEFGHIJKLMNOP");

// The defaults sit inside every parse limit (18-character server, 9-character push addresses). sdk
// becomes transport and pwd becomes loginKind.
UidListRecord record(std::string prefix, std::string server = "ABCDEFGHIJKLMNOPQR", std::string push = "127.0.0.1",
                     std::string push2 = "127.0.0.9", int sdk = 1, int pwd = 1)
{
    UidListRecord r;
    r.prefix = std::move(prefix);
    r.serverString = std::move(server);
    r.push = std::move(push);
    r.push2 = std::move(push2);
    r.transport = sdk;
    r.loginKind = pwd;
    return r;
}

// Each test gets its own temporary folder and settings file, so no test sees another's directory.
class Directory : public ::testing::Test {
public:
    wztest::TempDir dir;
    std::unique_ptr<wz::UserDefaults> defaults =
        std::make_unique<wz::UserDefaults>(QString::fromStdString(dir.str() + "/UserDefaults.ini"));
    // Declared after defaults so it binds to an already-built object, since members initialise in
    // declaration order.
    WzGetUid uid{*defaults};

    // An absent or refused directory reads as an empty map, so size checks give 0 rather than
    // failing.
    QVariantMap user() const { return uid.Read4UserDef().value_or(QVariantMap()); }
    QVariantMap entry(const QString &prefix) const { return user().value(prefix).toMap(); }
    // Rewrites the whole stored map under kUserKey directly, bypassing WzGetUid's checks, so tests
    // can plant malformed values.
    void setEntry(const QString &prefix, const QString &key, const QString &value)
    {
        QVariantMap u = user();
        QVariantMap e = u.value(prefix).toMap();
        e.insert(key, value);
        u.insert(prefix, e);
        defaults->setObject(u, WzGetUid::kUserKey);
    }
    // A fresh process reading the same file.
    void reopen()
    {
        // The path is taken before reset destroys the object. uid is rebuilt because it still
        // refers to the destroyed one.
        const QString path = defaults->fileName();
        defaults.reset();
        defaults = std::make_unique<wz::UserDefaults>(path);
        uid = WzGetUid(*defaults);
    }
};

// First-table and further-group prefixes expect pwd 0 and start-up-list prefixes pwd 1. Every
// entry has exactly six keys, with push2 equal to push.
TEST_F(Directory, EmptyStartWritesEveryBuiltinPrefixWithItsBatchValues)
{
    uid.SeedAtStart();
    reopen();
    const DirectoryDeployment d = DirectoryDeployment_Get();
    std::vector<std::pair<DirectoryGroup, int>> groups;  // group, expected "pwd"
    for (const DirectoryGroup &g : d.firstTable)
        groups.push_back({g, 0});
    groups.push_back({d.furtherGroup, 0});
    for (const DirectoryGroup &g : d.startupList)
        groups.push_back({g, 1});

    int prefixes = 0;
    for (const auto &[g, pwd] : groups) {
        for (const std::string &p : g.prefixes) {
            SCOPED_TRACE(p);
            ++prefixes;
            const QVariantMap e = entry(QString::fromStdString(p));
            ASSERT_EQ(e.size(), 6);
            EXPECT_EQ(e.value("uid").toString().toStdString(), p);
            EXPECT_EQ(e.value("pwd").toString(), QString::number(pwd));
            EXPECT_EQ(e.value("sdkv").toString(), QString::number(g.transport));
            EXPECT_EQ(e.value("push2"), e.value("push"));
            const std::string p2p = e.value("p2p").toString().toStdString();
            // Own-stack strings carry the "-$$" tail, the PPCS stand-in's none.
            EXPECT_EQ(p2p.find('-') == std::string::npos, g.transport == 0);
            sockaddr_in servers[SERVER_MAX];
            // Each stored server string must parse to at least one server address.
            EXPECT_GE(WZ_ParseServerString(p2p.c_str(), servers, nullptr), 1);
        }
    }
    EXPECT_EQ(prefixes, 33);
    EXPECT_EQ(user().size(), 33);
    // The default string for transport 0 comes from the first group of the first table, and for
    // transport 1 from the third.
    EXPECT_EQ(Directory_DefaultServerString(0), DirectoryGroup_ServerString(d.firstTable[0]));
    EXPECT_EQ(Directory_DefaultServerString(1), DirectoryGroup_ServerString(d.firstTable[2]));
}

// One malformed entry makes the check return -1 and Read4UserDef empty. The next SeedAtStart then
// rebuilds only the 33 built-in prefixes, losing DLAA. A non-numeric sdkv and a 16-character p2p
// still pass.
TEST_F(Directory, StartupCheckDropsTheWholeDirectoryForOneMalformedEntry)
{
    struct Case {
        const char *what;
        std::function<void(Directory &)> spoil;
        int expected;
    } cases[] = {
        {"five keys", [](Directory &t) {
             QVariantMap u = t.user();
             QVariantMap e = u.value("WZPA").toMap();
             e.remove("pwd");
             u.insert("WZPA", e);
             t.defaults->setObject(u, WzGetUid::kUserKey);
         }, -1},
        {"p2p of 15", [](Directory &t) { t.setEntry("WZPA", "p2p", kServer16.left(15)); }, -1},
        {"push of 7", [](Directory &t) { t.setEntry("VNTA", "push2", "1.2.3.4"); }, -1},
        {"uid of 3", [](Directory &t) { t.setEntry("VNTA", "uid", "VNT"); }, -1},
        {"not a dictionary", [](Directory &t) {
             QVariantMap u = t.user();
             u.insert("WZPA", QStringLiteral("text"));
             t.defaults->setObject(u, WzGetUid::kUserKey);
         }, -1},
        {"sdkv x passes", [](Directory &t) { t.setEntry("WZPA", "sdkv", "x"); }, 1},
        {"p2p of 16 passes", [](Directory &t) { t.setEntry("WZPA", "p2p", kServer16); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly seeded directory, so earlier spoils do not pile up.
        defaults->removeObjectForKey(WzGetUid::kUserKey);
        uid.SeedAtStart();
        // A downloaded entry that a removal takes with it.
        ASSERT_EQ(uid.WriteUid2UserDef(UidList_FormatLine(record("DLAA"))), 1);
        c.spoil(*this);
        // Reopening makes the check read what the file holds.
        reopen();
        EXPECT_EQ(uid.CheckUserDefData(), c.expected);
        EXPECT_EQ(uid.Read4UserDef().has_value(), c.expected == 1);
        uid.SeedAtStart();
        // A valid store keeps the 33 built-ins plus DLAA, giving 34; a refused one is reseeded to
        // 33.
        EXPECT_EQ(user().size(), c.expected == 1 ? 34 : 33);
        EXPECT_EQ(user().contains("DLAA"), c.expected == 1);
    }
    defaults->removeObjectForKey(WzGetUid::kUserKey);
    EXPECT_EQ(uid.CheckUserDefData(), 1);  // absent is valid
}

// Start-up-list entries with an unchanged p2p keep local edits, while one with a changed p2p is
// rewritten whole from its group, push included. First-table entries are never rewritten, even
// with a changed p2p.
TEST_F(Directory, LaterStartsKeepStoredEntriesUnlessTheirServerStringChanged)
{
    uid.SeedAtStart();
    setEntry("WZEA", "push", "10.77.0.99");   // start-up list, same p2p
    setEntry("WZEB", "p2p", kServer16);       // start-up list, other p2p
    setEntry("WZEB", "push", "10.77.0.98");
    setEntry("WZPA", "p2p", kServer16);       // first table: never revisited
    setEntry("WZPG", "pwd", "1");             // further group, same p2p
    reopen();
    uid.SeedAtStart();

    EXPECT_EQ(entry("WZEA").value("push").toString(), "10.77.0.99");
    const DirectoryDeployment d = DirectoryDeployment_Get();
    EXPECT_EQ(entry("WZEB").value("p2p").toString().toStdString(), DirectoryGroup_ServerString(d.startupList[2]));
    EXPECT_EQ(entry("WZEB").value("push").toString().toStdString(), d.startupList[2].push);
    EXPECT_EQ(entry("WZPA").value("p2p").toString(), kServer16);
    EXPECT_EQ(entry("WZPG").value("pwd").toString(), "1");
}

// AddNewP2p2def leaves matching entries alone, adds missing prefixes, and replaces an entry whose
// "uid" differs from its key.
TEST_F(Directory, MergeAddsMissingPrefixesAndReplacesForeignEntries)
{
    QVariantMap u;
    WzGetUid::doWrite2Def("AAAA", kServer16, "127.0.0.5", 1, "127.0.0.5", 0, u);
    // An entry stored under CCCC whose "uid" names another prefix is foreign.
    WzGetUid::doWrite2Def("CCCC", kServer16, "127.0.0.5", 1, "127.0.0.5", 0, u);
    QVariantMap foreign = u.value("CCCC").toMap();
    foreign.insert("uid", "XXXX");
    u.insert("CCCC", foreign);
    defaults->setObject(u, WzGetUid::kUserKey);

    uid.AddNewP2p2def({"AAAA", "BBBB", "CCCC"}, kServer16, "127.0.0.7", 0, "127.0.0.8", 1);
    EXPECT_EQ(entry("AAAA").value("push").toString(), "127.0.0.5");  // kept as it was
    EXPECT_EQ(entry("BBBB").value("push2").toString(), "127.0.0.8");
    // BBBB takes sdkv from the argument after push, here 0.
    EXPECT_EQ(entry("BBBB").value("sdkv").toString(), "0");
    EXPECT_EQ(entry("CCCC").value("uid").toString(), "CCCC");

    // Without a stored directory nothing is written.
    defaults->removeObjectForKey(WzGetUid::kUserKey);
    uid.AddNewP2p2def({"DDDD"}, kServer16, "127.0.0.7", 0, "127.0.0.8", 1);
    // With no stored map, the merge does not create one.
    EXPECT_FALSE(uid.Read4UserDef().has_value());
}

// Limits checked at each bound and one past: prefix 4 to 8, server string 16 to 128, and push and
// push2 8 to 32 characters.
TEST(UidListParse, FieldLengthLimits)
{
    struct Case {
        UidListRecord r;
        bool parses;
    } cases[] = {
        {record("ABCD", std::string(16, 'S'), std::string(8, '1'), std::string(32, '2')), true},
        {record("ABCDEFGH", std::string(128, 'S'), std::string(32, '1'), std::string(8, '2')), true},
        {record("ABC"), false},
        {record("ABCDEFGHI"), false},
        {record("ABCD", std::string(15, 'S')), false},
        {record("ABCD", std::string(129, 'S')), false},
        {record("ABCD", std::string(16, 'S'), std::string(7, '1')), false},
        {record("ABCD", std::string(16, 'S'), std::string(33, '1')), false},
        {record("ABCD", std::string(16, 'S'), std::string(8, '1'), std::string(7, '2')), false},
        {record("ABCD", std::string(16, 'S'), std::string(8, '1'), std::string(33, '2')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(UidList_FormatLine(c.r));
        // Each record is formatted and parsed back, so accepted fields must come back unchanged.
        auto parsed = parReadData(UidList_FormatLine(c.r));
        ASSERT_EQ(parsed.has_value(), c.parses);
        if (c.parses) {
            ASSERT_EQ(parsed->size(), 1u);
            EXPECT_EQ((*parsed)[0].prefix, c.r.prefix);
            EXPECT_EQ((*parsed)[0].serverString, c.r.serverString);
            EXPECT_EQ((*parsed)[0].push, c.r.push);
            EXPECT_EQ((*parsed)[0].push2, c.r.push2);
        }
    }
}

TEST(UidListParse, LineStructure)
{
    const std::string a = UidList_FormatLine(record("AAAA"));
    const std::string b = UidList_FormatLine(record("BBBB", "ABCDEFGHIJKLMNOPQR", "127.0.0.1", "127.0.0.9", 7, 0));
    std::string noEnd = UidList_FormatLine(record("CCCC"));
    // A line not ending in ":end" spoils the whole list, so the two good lines before it are
    // refused too.
    noEnd.replace(noEnd.find(":end"), 4, ":xyz");

    EXPECT_FALSE(parReadData(a + b + noEnd).has_value());
    // The last line without "\n" ends the list without error, as does a short tail.
    std::string open = a + b.substr(0, b.size() - 2);
    EXPECT_EQ(parReadData(open)->size(), 1u);
    EXPECT_EQ(parReadData(a + "0123456789")->size(), 1u);
    // A non-digit transport reads as 0; the tag is any text without a colon.
    std::string odd = "x" + a.substr(3);
    // The offset 5 skips ":sdk:" and lands on the transport's first character. loginKind keeps the
    // record's default of 1.
    odd[odd.find(":sdk:") + 5] = 'z';
    auto r = parReadData(odd);
    ASSERT_TRUE(r && r->size() == 1);
    EXPECT_EQ((*r)[0].transport, 0);
    EXPECT_EQ((*r)[0].loginKind, 1);
    // A line longer than 1024 bytes is refused rather than cut.
    EXPECT_FALSE(parReadData(std::string(1100, 'T') + a).has_value());
    // Room for 57 records: the rest of a longer list is ignored.
    std::string many;
    // Prefixes P1000 to P1059 are written; only the first 57 come back, so the last index is 56,
    // counting from 0.
    for (int i = 0; i < 60; ++i)
        many += UidList_FormatLine(record("P" + std::to_string(1000 + i)));
    r = parReadData(many);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 57u);
    EXPECT_EQ(r->back().index, 56);
}

// WZPA is already stored, so its record changes nothing. NEWA appears twice, and its second line's
// p2p is the one kept.
TEST_F(Directory, DownloadedListOnlyAddsNewPrefixesAndLaterLinesWin)
{
    uid.SeedAtStart();
    const QVariantMap before = entry("WZPA");
    // A list that would move a stored prefix to other servers with a plain login.
    UidListRecord hijack = record("WZPA", "ZYXWVUTSRQPONMLKJIHG", "127.0.0.77", "127.0.0.78", 1, 0);
    std::string list = UidList_FormatLine(hijack) + UidList_FormatLine(record("NEWA")) +
                       UidList_FormatLine(record("NEWA", "ABCDEFGHIJKLMNOPQRST"));
    ASSERT_EQ(uid.WriteUid2UserDef(list), 1);
    reopen();
    EXPECT_EQ(entry("WZPA"), before);
    EXPECT_EQ(entry("NEWA").value("p2p").toString(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(entry("NEWA").value("push2").toString(), "127.0.0.9");
    std::optional<UserDefEntry> found = uid.Find4UserDef("NEWA");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sdkv, 1);
    EXPECT_EQ(found->pwd, 1);
    EXPECT_FALSE(uid.Find4UserDef("newa"));  // exact, case-sensitive

    // A bad list merges nothing.
    const QVariantMap all = user();
    // "BAD" is under four characters, so the whole list is refused and BADA is not merged either.
    std::string bad = UidList_FormatLine(record("BADA")) + UidList_FormatLine(record("BAD"));
    EXPECT_EQ(uid.WriteUid2UserDef(bad), -1);
    EXPECT_EQ(uid.WriteUid2UserDef(std::string()), -1);
    EXPECT_EQ(user(), all);
    // Text shorter than one record holds no lines, so the call succeeds and the map stays as it
    // was.
    EXPECT_EQ(uid.WriteUid2UserDef("short"), 1);  // no lines: nothing to merge
}

// FirstWrite stores 14 built-in prefixes. VNTA is among them, so the list adds only FILA for 15,
// and a repeat adds nothing and returns -1.
TEST(UidListFile, FileFormReadsBackAndSkipsKnownPrefixes)
{
    wztest::TempDir dir;
    const QString path = QString::fromStdString(dir.str() + "/uidlist.uid");
    ASSERT_EQ(WzGetUid::FirstWrite(path), 1);
    auto first = WzGetUid::ReadUID(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 14u);  // groups 1, 3, 4, 5, 6 and 7: 5 + 3 + 3 + 1 + 1 + 1
    const std::string list = UidList_FormatLine(record("VNTA")) + UidList_FormatLine(record("FILA"));
    EXPECT_EQ(WzGetUid::WriteUid2File(path, list), 1);
    EXPECT_EQ(WzGetUid::ReadUID(path)->size(), 15u);
    EXPECT_EQ(WzGetUid::WriteUid2File(path, list), -1);  // nothing new
    EXPECT_TRUE(WzGetUid::isFileExist(path));
    EXPECT_EQ(WzGetUid::DelFile(path), 1);
    EXPECT_FALSE(WzGetUid::isFileExist(path));
}

}  // namespace

namespace {

// Every bad text is refused whole, leaving the first table at its saved size. The saved tables are
// restored at the end so later tests see the built-in ones.
TEST(DirectoryDeploymentFile, ReplacesTablesOrRefusesWhole)
{
    const DirectoryDeployment saved = DirectoryDeployment_Get();
    wztest::TempDir dir;
    const std::string path = dir.str() + "/directory.conf";
    auto load = [&](const std::string &text) {
        wztest::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        return DirectoryDeployment_LoadFile(path.c_str());
    };
    const std::string good = "# ours\n"
                             "uid_list_servers = 127.0.0.3:4000, 127.0.0.4\n"
                             "first = AAAA BBBB ; 0 ; 0 ; 127.0.0.5\n"
                             "first = CCCC ; 1 ; 0 ; 127.0.0.6 ; ABCDEFGHIJKLMNOPQ\n"
                             "first = DDDDDDDD ; 1 ; 1 ; 127.0.0.7\n";
    // These cases cover an unknown key ("colour") and a port past 65535.
    const char *bad[] = {
        "first = AAA ; 0 ; 0 ; 127.0.0.5\n",         // prefix too short
        "first = AAAA ; 2 ; 0 ; 127.0.0.5\n",        // transport
        "first = AAAA ; 0 ; 0 ; localhost\n",        // not dotted IPv4
        "first = AAAA ; 0 ; 0 ; 127.0.0.5 ; SHORT\n",  // server string under 16
        "uid_list_servers = 127.0.0.1:70000\n",
        "colour = blue\n",
        "first = AAAA ; 0 ; 0 ; 127.0.0.5\n",        // fewer than three groups
    };
    for (const char *b : bad) {
        EXPECT_EQ(load(b), -1) << b;
        EXPECT_EQ(DirectoryDeployment_Get().firstTable.size(), saved.firstTable.size()) << b;
    }
    ASSERT_EQ(load(good), 0);
    const DirectoryDeployment d = DirectoryDeployment_Get();
    ASSERT_EQ(d.firstTable.size(), 3u);
    EXPECT_EQ(d.firstTable[0].prefixes, (std::vector<std::string>{"AAAA", "BBBB"}));
    EXPECT_EQ(DirectoryGroup_ServerString(d.firstTable[1]), "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(Directory_DefaultServerString(1), DirectoryGroup_ServerString(d.firstTable[2]));
    EXPECT_EQ(d.uidListServers[0].port, 4000);
    // A server given without a port gets 33001.
    EXPECT_EQ(d.uidListServers[1].port, 33001);
    EXPECT_EQ(d.startupList.size(), saved.startupList.size());
    ASSERT_EQ(DirectoryDeployment_Set(saved), 0);
}

// Four threads, each with its own WzGetUid over the shared defaults, alternate between the list
// and merge write paths. Any lost update would leave fewer than 33 built-ins plus 40 new entries.
TEST_F(Directory, ConcurrentWritersLoseNoEntry)
{
    uid.SeedAtStart();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this, t] {
            WzGetUid mine(*defaults);
            for (int i = 0; i < 10; ++i) {
                // For t = 1 and i = 2 this gives "TBCX". Every prefix is four characters, inside
                // the 4-to-8 limit.
                const std::string prefix = std::string("T") + char('A' + t) + char('A' + i) + "X";
                if (i % 2)
                    mine.WriteUid2UserDef(UidList_FormatLine(record(prefix)));
                else
                    mine.AddNewP2p2def({QString::fromStdString(prefix)}, kServer16, "127.0.0.1", 1, "127.0.0.1", 0);
            }
        });
    for (auto &w : writers)
        w.join();
    EXPECT_EQ(user().size(), 33 + 40);
}

}  // namespace
