// The settings pages' tables without widgets: zones by offset and by name,
// NTP items, the clock record, the device tree, the setting items and the
// NTP deployment override.
#include "WZP2PForMac/database/DbSchema.h"
#include "WZP2PForMac/settings/DevicePageSlots.h"
#include "WZP2PForMac/settings/NtpServerDeployment.h"
#include "WZP2PForMac/settings/ParametersTree.h"
#include "WZP2PForMac/settings/SystemTimeZones.h"
#include "WzP2PSDK/control/RecordsTime.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace wz::settings;

// The built-in table has 24 zones, GMT-11 to GMT+12, at index offset + 11. For example, 8 gives
// 19. Offsets outside -11..12 (-12, 13, 100) give index 0.
TEST(SettingsTables, BuiltInZonesRunFromMinusElevenToPlusTwelve) {
    const QList<TimeZoneInfo> &t = userChoseAllTimeZoneArr();
    ASSERT_EQ(t.size(), 24);
    EXPECT_EQ(t.first().showTextStr, "GMT-11 Midway Islands;Samoa;");
    EXPECT_EQ(t[11].abbreviation, "GMT 0");
    EXPECT_EQ(t[22].showTextStr, "GMT+11 Magadan;New Caledonia;Solomon Islands;  ");
    // Entries 7 and 8 share the same detail text.
    EXPECT_EQ(t[7].detail, t[8].detail);
    struct Case {
        int32_t offset;
        int index;
    } cases[] = {{-11, 0}, {0, 11}, {8, 19}, {12, 23}, {-12, 0}, {13, 0}, {100, 0}};
    for (const Case &c : cases) EXPECT_EQ(builtInZoneIndex(c.offset), c.index) << c.offset;
    // daylight saving is offered where the table says so
    EXPECT_EQ(t[builtInZoneIndex(-9)].dstMode, 1);
    EXPECT_EQ(t[builtInZoneIndex(3)].dstMode, 0);
}

TEST(SettingsTables, ZonesByNameFollowTheCamerasTable) {
    // Titles and city names are parallel lists of 74 entries, starting with "Etc/GMT-12". An
    // unknown name falls back to index 0.
    const ZoneNameLists lists = zoneListsByName(TimeZoneTable::allTimeZoneDictionary());
    ASSERT_EQ(lists.titles.size(), 74);
    ASSERT_EQ(lists.cityNames.size(), 74);
    const int tokyo = int(lists.cityNames.indexOf("Asia/Tokyo"));
    ASSERT_GE(tokyo, 0);
    EXPECT_EQ(lists.titles[tokyo], "GMT+9:00 Asia/Tokyo");
    EXPECT_EQ(zoneNameIndex("Asia/Tokyo", lists.cityNames), tokyo);
    EXPECT_EQ(zoneNameIndex("Nowhere/Else", lists.cityNames), 0);
    EXPECT_EQ(lists.cityNames.first(), "Etc/GMT-12");
    EXPECT_EQ(zoneTitlesByOffset().size(), 24);
}

TEST(SettingsTables, NtpIntervalAndServerItems) {
    const QStringList titles = synchronizeIntervalTitles();
    // There are 24 hourly items, and the index is hours - 1. Zero and anything above 24, including
    // 0xFFFFFFFF, give the last item, 23.
    ASSERT_EQ(titles.size(), 24);
    EXPECT_EQ(titles.first(), QString("1") + QString::fromUtf8("小时"));
    struct Case {
        uint32_t hours;
        int item;
    } cases[] = {{1, 0}, {2, 1}, {24, 23}, {0, 23}, {25, 23}, {0xFFFFFFFFu, 23}};
    for (const Case &c : cases) EXPECT_EQ(ntpIntervalIndex(c.hours), c.item) << c.hours;

    const QStringList servers = builtInNtpServers();
    ASSERT_EQ(servers.size(), 4);
    // A listed server is its own title; an unlisted one shows as the first server.
    EXPECT_EQ(ntpServerTitle(servers[2], servers), servers[2]);
    EXPECT_EQ(ntpServerTitle("time.elsewhere", servers), servers[0]);

    TimeNTPInfo rec;
    rec.u32Channel = 7;
    // The sixth title (index 5) gives an interval of 6 hours, and the channel already in the
    // record is kept. An unknown title gives 1 hour.
    fillNtpRecord(rec, true, servers[1], titles[5], titles);
    EXPECT_EQ(rec.u32Enable, 1u);
    EXPECT_EQ(rec.strSvr, servers[1]);
    EXPECT_EQ(rec.u32Interval, 6u);
    EXPECT_EQ(rec.u32Channel, 7u);
    fillNtpRecord(rec, false, servers[0], "not an item", titles);
    EXPECT_EQ(rec.u32Enable, 0u);
    EXPECT_EQ(rec.u32Interval, 1u);
}

// The "NTPServerHosts" override is used only when it holds four non-empty names. Two names, an
// empty entry or a 64-character name each fall back to the built-in four.
TEST(SettingsTables, NtpServersComeFromTheOverrideOnlyWhenItIsWhole) {
    wztest::TempDir dir;
    wz::UserDefaults defaults(QString::fromStdString(dir.str() + "/d.ini"));
    EXPECT_EQ(ntpServers(defaults), builtInNtpServers());
    // Public NTP names in a fixed order, the first the fall-back; never resolved here.
    EXPECT_EQ(builtInNtpServers(), (QStringList{"pool.ntp.org", "time.windows.com", "time.nist.gov", "time.google.com"}));
    defaults.setObject(QVariantList{"a.test", "b.test", "c.test", "d.test"}, "NTPServerHosts");
    EXPECT_EQ(ntpServers(defaults), (QStringList{"a.test", "b.test", "c.test", "d.test"}));
    defaults.setObject(QVariantList{"a.test", "b.test"}, "NTPServerHosts");
    EXPECT_EQ(ntpServers(defaults), builtInNtpServers());
    defaults.setObject(QVariantList{"a.test", "", "c.test", "d.test"}, "NTPServerHosts");
    EXPECT_EQ(ntpServers(defaults), builtInNtpServers());
    defaults.setObject(QVariantList{QString(64, 'x'), "b", "c", "d"}, "NTPServerHosts");
    EXPECT_EQ(ntpServers(defaults), builtInNtpServers());
}

TEST(SettingsTables, ClockRecordTakesTheLocalTimeGiven) {
    TimeParam rec;
    fillTimeParam(rec, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
    // The record holds six little-endian 32-bit fields: year 0x7e8 = 2024, month 0x0c = 12, day
    // 0x1f = 31, then 0x17 = 23, 0x3b = 59 and 0x3a = 58.
    EXPECT_EQ(wztest::hex(rec.model().data(), rec.model().size()),
              "e8070000" "0c000000" "1f000000" "17000000" "3b000000" "3a000000");
}

QVariantMap row(const QString &uid, const QString &name, const QString &region, bool isRegion, const QString &father) {
    // This builds one stored row. "isTheRegion" marks a region, "fatherRegion" names the parent,
    // and "区域" is the root's name.
    return QVariantMap{{"dev_uid", uid},       {"dev_nickname", ""}, {"dev_name", name},
                       {"dev_pwd", "pw"},      {"view_acc", ""},     {"view_pwd", ""},
                       {"channel", "0"},       {"video_quality", "1"}, {"regionName", region},
                       {"isTheRegion", isRegion ? "1" : "0"}, {"fatherRegion", father}, {"isAutoSize", "0"}};
}

// Texts of the tree, depth first, indented by level.
QStringList outline(const QStandardItemModel &m) {
    QStringList out;
    // The walk is a std::function so that the lambda can call itself, adding one space per level.
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int r = 0; r < m.rowCount(parent); ++r) {
            const QModelIndex i = m.index(r, 0, parent);
            out << QString(depth, ' ') + i.data().toString();
            walk(i, depth + 1);
        }
    };
    walk({}, 0);
    return out;
}

TEST(SettingsTables, TheTreeHangsNodesUnderEveryRegionOfTheirParentsName) {
    // Twin exists both under North and under the root, so UID-2 is listed under each. Loop names
    // itself as parent and UID-3 names a missing parent; neither appears. UID-2 shows its uid
    // because its name is empty.
    const SqlRows rows = {
        row("", "", "North", true, "区域"),       row("", "", "Twin", true, "North"),
        row("", "", "Twin", true, "区域"),        row("", "", "Loop", true, "Loop"),
        row("UID-1", "Door", "", false, "区域"),  row("UID-2", "", "", false, "Twin"),
        row("UID-3", "Lost", "", false, "Gone"),  row("UID-4", "Yard", "", false, "North"),
    };
    const ParametersTree tree = buildParametersTree(rows);
    EXPECT_EQ(tree.items.size(), 1);
    // The five regions are the root plus North, the two Twins and Loop.
    EXPECT_EQ(tree.regionsArr.size(), 5);  // the root and four regions
    ParametersTreeModel model;
    model.setTree(tree);
    EXPECT_EQ(outline(model), (QStringList{"区域", " North", "  Twin", "   UID-2", "  Yard", " Twin", "  UID-2",
                                           " Door"}));
    // every node comes after its parent in the expand list
    for (int i = 0; i < tree.totalItemArr.size(); ++i)
        for (const auto &child : tree.totalItemArr[i]->getBelowSonArray())
            EXPECT_GT(tree.totalItemArr.lastIndexOf(child), i);
}

TEST(SettingsTables, TheHighlightFollowsUidRegionParentAndKind) {
    const ParametersTree tree = buildParametersTree({row("", "", "North", true, "区域"), row("UID-1", "Door", "", false, "North")});
    ParametersTreeModel model;
    model.setTree(tree);
    // Door sits three levels down: root, then North, then Door.
    const QModelIndex door = model.index(0, 0, model.index(0, 0, model.index(0, 0)));
    ASSERT_EQ(door.data().toString(), "Door");
    auto same = DevItem::initWithNSDictionary(row("UID-1", "Other name", "", false, "North"));
    // Matching ignores the name, so a different name still highlights. A different parent region
    // (South) does not.
    model.setHighlighted(same);
    EXPECT_EQ(door.data(Qt::BackgroundRole).value<QColor>(), ParametersTreeModel::highlightColor());
    model.setHighlighted(DevItem::initWithNSDictionary(row("UID-1", "Door", "", false, "South")));
    EXPECT_FALSE(door.data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.nodeAt(door)->dev_uid, "UID-1");
}

// For each build, a tag is the item's position in the list. Out-of-range tags give "" and
// MoveDetetion. LoginInInfo is at n - 3, and Alert is -1 in the four-item list.
TEST(SettingsTables, TheSettingItemsOfEachBuildEachWithItsPage) {
    using Item = std::pair<const char *, DeviceSlot>;
    const struct {
        const WzClientVariant &variant;
        std::vector<Item> items;
    } builds[] = {
        {kNewerBuild,
         {{"报警设置", DeviceSlot::Alert}, {"SD卡", DeviceSlot::SDCard}, {"登录信息", DeviceSlot::LoginInInfo},
          {"系统", DeviceSlot::System}, {"无线连接", DeviceSlot::WireLess}}},
        // The OpenGL build's list has no alarm page.
        {kOpenGLBuild,
         {{"SD卡", DeviceSlot::SDCard}, {"登录信息", DeviceSlot::LoginInInfo}, {"系统", DeviceSlot::System},
          {"无线连接", DeviceSlot::WireLess}}},
    };
    // The guard puts the newer build back after the loop, or when an ASSERT leaves early.
    const auto restore = qScopeGuard([] { setClientVariant(kNewerBuild); });
    for (const auto &b : builds) {
        setClientVariant(b.variant);
        const int n = int(b.items.size());
        ASSERT_EQ(settingItemCount(), n);
        for (int tag = 0; tag < n; ++tag) {
            EXPECT_STREQ(settingItemTitle(tag), b.items[size_t(tag)].first) << n << " items, tag " << tag;
            EXPECT_EQ(slotOfSettingItem(tag), b.items[size_t(tag)].second) << n << " items, tag " << tag;
        }
        EXPECT_STREQ(settingItemTitle(n), "");
        EXPECT_STREQ(settingItemTitle(-1), "");
        EXPECT_EQ(slotOfSettingItem(n), DeviceSlot::MoveDetetion);
        EXPECT_EQ(settingItemTagOf(DeviceSlot::LoginInInfo), n - 3);
        EXPECT_EQ(settingItemTagOf(DeviceSlot::Alert), n == 5 ? 0 : -1);
    }
    // Every slot, including MoveDetetion, which has no item in these lists, must yield a page.
    for (int s = 0; s < kDeviceSlotCount; ++s) EXPECT_TRUE(makeDevicePage(DeviceSlot(s), {})) << s;
}

}  // namespace
