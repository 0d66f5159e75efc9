// The page's pure parts: the UID check over the cases of its rule, the
// region-name cleaning set and the length cuts, the dialogs' frames at their
// widths, and the tree build with its ticks.
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/devicemanage/DeviceManageRules.h"
#include "WZP2PForMac/devicemanage/DeviceManageTree.h"
#include "WZP2PForMac/devicemanage/DeviceManageTreeView.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/database/DbSchema.h"

#include <gtest/gtest.h>

namespace dm = wz::devmanage;

namespace {

// One input with its expected judgeType code and its expected tureUid value.
struct UidCase {
    const char *input;
    int code;
    const char *tureUid;
};

// Makes gtest show a failing parameter by its input text instead of raw bytes.
void PrintTo(const UidCase &c, std::ostream *os) { *os << c.input; }

class UidCheck : public ::testing::TestWithParam<UidCase> {};

TEST_P(UidCheck, CodeAndCanonicalForm) {
    const UidCase &c = GetParam();
    // The result map carries the code as a string under "judgeType" and the form to store under
    // "tureUid".
    const QVariantMap r = DeviceManageViewController::JudgeInputUidMidlle(6, 5, QString::fromUtf8(c.input));
    EXPECT_EQ(r.value("judgeType").toString(), QString::number(c.code));
    EXPECT_EQ(r.value("tureUid").toString(), QString::fromUtf8(c.tureUid));
}

// Code 99 means valid, and the UID is stored uppercased with dashes after the prefix and the
// middle group. For example, "abc123456789012" has 15 characters and no dashes; it is split 4-6-5
// into "ABC1-234567-89012" and passes because only the lengths and one letter in the prefix are
// checked. With codes 0 and 1 the input comes back unchanged. With codes 2 to 5 it comes back
// uppercased, with its dashes as typed.
INSTANTIATE_TEST_SUITE_P(
    TheRule, UidCheck,
    ::testing::Values(
        // valid in every dash form and letter case, always stored with both dashes
        UidCase{"abcd-123456-abcde", 99, "ABCD-123456-ABCDE"}, UidCase{"ABCD123456ABCDE", 99, "ABCD-123456-ABCDE"},
        UidCase{"ABCD123456-ABCDE", 99, "ABCD-123456-ABCDE"}, UidCase{"ABCD-123456ABCDE", 99, "ABCD-123456-ABCDE"},
        UidCase{"ABCDE123456ABCDE", 99, "ABCDE-123456-ABCDE"}, UidCase{"abcde123456-abcde", 99, "ABCDE-123456-ABCDE"},
        UidCase{"ABCDE-123456-ABCDE", 99, "ABCDE-123456-ABCDE"},  // 18, the longest
        // only lengths and one letter in the prefix are tested
        UidCase{"abc123456789012", 99, "ABC1-234567-89012"}, UidCase{"WZPA-ABCDEF-12345", 99, "WZPA-ABCDEF-12345"},
        // 0: total length, group lengths, number of parts
        UidCase{"ABCD-12345-ABCDEF", 0, "ABCD-12345-ABCDEF"}, UidCase{"ABCD12345ABCDE", 0, "ABCD12345ABCDE"},
        UidCase{"ABCDE-123456-ABCDEF", 0, "ABCDE-123456-ABCDEF"}, UidCase{"ABCD-123456ABCD", 0, "ABCD-123456ABCD"},
        UidCase{"AB-CD-123456-ABC", 0, "AB-CD-123456-ABC"}, UidCase{"ABCD-1234567-ABCD", 0, "ABCD-1234567-ABCD"},
        UidCase{"", 0, ""},
        // 1: a character outside A-Z, a-z, 0-9 and "-" (the input kept as given)
        UidCase{"abcd 123456 abcde", 1, "abcd 123456 abcde"}, UidCase{"ABCD_123456_ABCDE", 1, "ABCD_123456_ABCDE"},
        UidCase{"ABCD-123456-ABCDÉ", 1, "ABCD-123456-ABCDÉ"},
        // 2 to 5: a prefix without a letter, or of the wrong length, by where the dashes stand
        UidCase{"1234123456ABCDE", 2, "1234123456ABCDE"}, UidCase{"1234123456-abcde", 3, "1234123456-ABCDE"},
        UidCase{"1234-123456abcde", 4, "1234-123456ABCDE"}, UidCase{"1234-123456-ABCDE", 5, "1234-123456-ABCDE"},
        UidCase{"ABCDEF-12345-ABCDE", 5, "ABCDEF-12345-ABCDE"}));

// A prefix passes with four or five characters of which at least one is a letter, so "1234a"
// passes and "1234" fails. In these cases isABC accepts "12z", which holds a letter, and rejects
// "12-".
TEST(UidCheckHelpers, PrefixNeedsFourOrFiveCharactersWithALetter) {
    EXPECT_TRUE(DeviceManageViewController::isConrectTop("WZPA"));
    EXPECT_TRUE(DeviceManageViewController::isConrectTop("1234a"));
    EXPECT_FALSE(DeviceManageViewController::isConrectTop("1234"));
    EXPECT_FALSE(DeviceManageViewController::isConrectTop("ABC"));
    EXPECT_FALSE(DeviceManageViewController::isConrectTop("ABCDEF"));
    EXPECT_TRUE(DeviceManageViewController::isABC("12z"));
    EXPECT_FALSE(DeviceManageViewController::isABC("12-"));
}

// Every code unit of the Basic Multilingual Plane is tested in ascending order, so the expected
// string is the whole set in that order. Any character added to or dropped from the set fails both
// the string check and the count.
TEST(RegionNameRules, TheCleaningSetIsExactlyItsFiftyOneCharacters) {
    QString forbidden;
    for (char32_t u = 0; u <= 0xFFFF; ++u)
        if (dm::isForbiddenInRegionName(QChar(char16_t(u)))) forbidden.append(QChar(char16_t(u)));
    EXPECT_EQ(forbidden,
              QString::fromUtf8("\t\n\r!#$%&'()*+,./:;<=>?@[\\]^_`{|}~—‘’“”…、。【】！（），：；？￥"));
    EXPECT_EQ(forbidden.size(), 51);
    // what stays: letters, digits, space, hyphen, the double quote, Chinese
    EXPECT_EQ(dm::removeForbiddenCharacters(QString::fromUtf8("a/b#c，大门 -\"x\"\t\n")),
              QString::fromUtf8("abc大门 -\"x\""));
}

// Region and device names are cut to 15 UTF-16 units and the UID to 20, after cleaning. For
// example, "abcdefgh#ijklmnopq" loses its "#", which leaves 17 characters, and keeps the first 15.
// The 25-character UID is uppercased and cut to "WZPA-000001-ABCDEABC".
TEST(RegionNameRules, LengthCutsCountUtf16UnitsAfterCleaning) {
    struct Case {
        QString (*rule)(const QString &);
        QString input, shown;
    };
    const QString pair = QString::fromUtf8("😀");  // two UTF-16 units
    const Case cases[] = {
        // an 18-character name with one "#": the first 15 of the other 17
        {dm::regionNameAsTyped, "abcdefgh#ijklmnopq", "abcdefghijklmno"},
        {dm::regionNameAsTyped, "abcdefghijklmno", "abcdefghijklmno"},
        {dm::deviceNameAsTyped, "abcdefghijklmnop", "abcdefghijklmno"},
        {dm::deviceNameAsTyped, "abcdefghijklmno", "abcdefghijklmno"},
        {dm::uidAsTyped, "wzpa-000001-abcdeabcdefgh", "WZPA-000001-ABCDEABC"},
        {dm::uidAsTyped, "wzpa-000001-abcde", "WZPA-000001-ABCDE"},
        // a cut never leaves half of a surrogate pair
        {dm::deviceNameAsTyped, "abcdefghijklmn" + pair, "abcdefghijklmn"},
        {dm::deviceNameAsTyped, "abcdefghijklm" + pair, "abcdefghijklm" + pair},
    };
    // With 14 letters plus the pair there are 16 units; a cut at 15 would split the pair, so the
    // pair goes whole and 14 remain. With 13 letters the pair ends exactly at 15 and stays.
    for (const Case &c : cases) EXPECT_EQ(c.rule(c.input), c.shown) << c.input.toStdString();
    // Spaces, tabs and the underscore are dropped; letters, digits and dashes stay, and the case
    // is left as typed.
    EXPECT_EQ(dm::keepUidCharacters(" wzpa - 00 0001\t-abc_de"), QString("wzpa-000001-abcde"));
}

// Checks each of the four values within 1e-3 and names the frame in any failure.
void expectRect(const QRectF &got, double x, double y, double w, double h, const char *what) {
    EXPECT_NEAR(got.x(), x, 1e-3) << what;
    EXPECT_NEAR(got.y(), y, 1e-3) << what;
    EXPECT_NEAR(got.width(), w, 1e-3) << what;
    EXPECT_NEAR(got.height(), h, 1e-3) << what;
}

TEST(DialogFrames, DeviceFormInThreeHundredEightiethsAndThreeHundredFiftieths) {
    for (double W : {380.0, 570.0}) {
        const double u = W / 380, v = W / 350;
        const DeviceDialogLayout l = deviceDialogLayout(W);
        expectRect(l.cancelBtn, W - 92 * u, 20 * u, 72 * u, 20 * u, "cancel");
        expectRect(l.sureBtn, W - 174 * u, 20 * u, 72 * u, 20 * u, "OK");
        // region, password, user, name, UID from the bottom, 27/380 W apart
        for (int row = 0; row < 5; ++row) {
            const double y = (53 + 27 * row) * u;
            expectRect(l.labels[row], 0, y, 135 * u, 17 * u, "label");
            expectRect(l.fields[row], 135 * u, y, (row == 4 ? 170 : 130) * v, 18 * v, "field");
        }
        const ChangePasswordLayout p = changePasswordLayout(W);
        expectRect(p.surePassWordField, 135 * u, 53 * u, 170 * v, 18 * v, "confirm");
        expectRect(p.newPassWordField, 135 * u, 80 * u, 170 * v, 22.222223, "new");
        expectRect(p.oldPassWordLabel, 0, 107 * u, 135 * u, 17 * u, "old label");
        expectRect(p.uidField, 135 * u, 134 * u, 170 * v, 18 * v, "UID");
    }
    // the 380-point window holds the form under its 27-point strip
    const DeviceDialogLayout l = deviceDialogLayout(deviceDialogSize().width());
    // At the dialog's real size, the top field must end below the title bar's strip.
    EXPECT_LE(l.fields[4].bottom(), deviceDialogSize().height() - TitledDialog::kTitleBarHeight);
}

TEST(DialogFrames, RegionFormInThreeHundredSixtieths) {
    for (double W : {360.0, 720.0}) {
        const double u = W / 360;
        const RegionDialogLayout l = regionDialogLayout(W);
        // The two buttons sit 11u on either side of the centre line.
        expectRect(l.sureBtn, W / 2 - 106 * u, 15 * u, 95 * u, 26 * u, "OK");
        expectRect(l.cancelBtn, W / 2 + 11 * u, 15 * u, 95 * u, 26 * u, "cancel");
        expectRect(l.belongRegionLabel, 0, 67 * u, 130 * u, 23 * u, "belong label");
        // the fields centred on their labels' rows
        expectRect(l.belongRegionTF, 130 * u, 64 * u, 140 * u, 29 * u, "belong field");
        expectRect(l.regionNameLabel, 0, 106 * u, 130 * u, 23 * u, "name label");
        expectRect(l.regionNameTF, 130 * u, 103 * u, 140 * u, 29 * u, "name field");
    }
    EXPECT_LE(regionDialogLayout(360).regionNameTF.bottom(),
              regionDialogSize().height() - TitledDialog::kTitleBarHeight);
}

// Here m is about 13.89. The right area is about 277.78 wide and starts about 708.33 from the
// left. The left area fills what is left, about 569.44 wide. The nine buttons come in three groups
// of three, spaced 36.11 apart within a group, with 83.33 between groups, and every button ends m
// left of the right area.
TEST(PageFrames, ButtonsAndAreasKeepTheirWidthsAndTheLeftTakesTheRest) {
    const DeviceManageLayout l = deviceManageLayout(QSizeF(1000, 600));
    const float m = 25 / 1.8f;
    expectRect(l.leftV, m, m, 1000 - 750 / 1.8f - m, 600 - 2 * m, "left");
    expectRect(l.rightV, 1000 - 525 / 1.8f, m, 500 / 1.8f, 600 - 2 * m, "right");
    const double tops[9] = {13.89, 50.00, 86.11, 169.44, 205.56, 241.67, 325.00, 361.11, 397.22};
    for (int tag = 0; tag < 9; ++tag) {
        EXPECT_NEAR(600 - l.buttons[tag].bottom(), tops[tag], 0.01) << tag;
        EXPECT_NEAR(l.buttons[tag].right(), l.rightV.left() - m, 1e-3);
        EXPECT_NEAR(l.buttons[tag].width(), 97.22, 0.01);
        EXPECT_NEAR(l.buttons[tag].height(), 27.78, 0.01);
    }
}

// ---- the tree

QVariantMap row(const QString &uid, const QString &region, bool isRegion, const QString &father,
                const QString &name = {}) {
    // Builds the same map a stored row yields: the region flag is 1 or 0, and the name is empty
    // unless given.
    return DevItem::initWithdev_uid(uid, {}, name, {}, {}, {}, {}, 1, region, isRegion ? 1 : 0, father, 0)
        ->rowValues();
}
QVariantMap regionRow(const QString &name, const QString &father) { return row({}, name, true, father); }
QVariantMap deviceRow(const QString &uid, const QString &father) { return row(uid, {}, false, father); }

// Lists region nodes by name and device nodes by UID, in the order given.
QStringList names(const QList<dm::Node> &nodes) {
    QStringList out;
    for (const dm::Node &n : nodes) out.append(n->isNodeAsRegion() ? n->regionName : n->dev_uid);
    return out;
}

// With no rows the root is the only node, and the model shows one row with no children, so no
// disclosure triangle appears.
TEST(Tree, EmptyStoreShowsTheRootAlone) {
    dm::DeviceManageTree tree;
    dm::TickSet ticks;
    tree.getDatasFirstTime({}, ticks);
    EXPECT_EQ(names(tree.totalItemArr()), QStringList{"区域"});
    EXPECT_EQ(names(tree.regionsArr()), QStringList{"区域"});
    EXPECT_EQ(tree.root()->getBelowSonArrayNumbers(), 0);
    dm::DevManageTreeModel model;
    model.setRoot(tree.root());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.hasChildren(model.index(0, 0)));  // no disclosure triangle
}

TEST(Tree, NodesGoAfterTheirParentAndOrphansAreNotShown) {
    dm::DeviceManageTree tree;
    dm::TickSet ticks;
    tree.getDatasFirstTime({regionRow("A", "区域"), regionRow("B", "A"), deviceRow("d1", "A"), deviceRow("d2", "B"),
                            deviceRow("d3", "区域"), deviceRow("lost", "gone")},
                           ticks);
    // The order is depth-first: B's subtree (B, d2) comes before A's device d1, and d3 follows A's
    // whole subtree. "lost" names a parent that does not exist, so it is left out.
    EXPECT_EQ(names(tree.totalItemArr()), (QStringList{"区域", "A", "B", "d2", "d1", "d3"}));
    EXPECT_EQ(names(tree.regionsArr()), (QStringList{"区域", "A", "B"}));
    EXPECT_EQ(names(tree.root()->getBelowSonArray()), (QStringList{"A", "d3"}));
    // Everything below the given node, at any depth, without the node itself.
    EXPECT_EQ(names(dm::DeviceManageTree::getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(tree.root())),
              (QStringList{"A", "B", "d2", "d1", "d3"}));
    EXPECT_FALSE(tree.holdsDevice("lost"));
    EXPECT_TRUE(tree.holdsDevice("d2"));
}

TEST(Tree, TwoRegionsOfOneNameBothReceiveItsNodes) {
    dm::DeviceManageTree tree;
    dm::TickSet ticks;
    tree.getDatasFirstTime({regionRow("A", "区域"), regionRow("B", "区域"), regionRow("X", "A"), regionRow("X", "B"),
                            deviceRow("d", "X")},
                           ticks);
    dm::DevManageTreeModel model;
    model.setRoot(tree.root());
    const QModelIndex root = model.index(0, 0);
    for (int r = 0; r < 2; ++r) {
        // Region X is looked up under A (row 0) and under B (row 1).
        const QModelIndex x = model.index(0, 0, model.index(r, 0, root));
        ASSERT_EQ(model.rowCount(x), 1);
        EXPECT_EQ(model.nodeAt(model.index(0, 0, x))->dev_uid, "d");
        // The parent of d's index is the X it was reached through, so the two places stay distinct
        // in the model.
        EXPECT_EQ(model.parent(model.index(0, 0, x)), x);
    }
}

// The rows hold a region that is its own parent, a two-region cycle (P and Q) and a "top" filed
// under itself. The build still ends, and the walk below counts each shown index through a stack.
TEST(Tree, LoopsOfRegionsInTheStoreEndAndAreNotShown) {
    dm::DeviceManageTree tree;
    dm::TickSet ticks;
    tree.getDatasFirstTime({regionRow("self", "self"), regionRow("P", "Q"), regionRow("Q", "P"),
                            regionRow("top", "区域"), regionRow("top", "top"), deviceRow("d", "P")},
                           ticks);
    EXPECT_EQ(dm::DeviceManageTree::getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(tree.regionNamed("P")).size(),
              1);  // d alone: Q, which P is under, is not put under P again
    dm::DevManageTreeModel model;
    model.setRoot(tree.root());
    int shown = 0;
    QList<QModelIndex> pending{model.index(0, 0)};
    while (!pending.isEmpty()) {
        const QModelIndex i = pending.takeLast();
        ++shown;
        for (int r = 0; r < model.rowCount(i); ++r) pending.append(model.index(r, 0, i));
    }
    EXPECT_EQ(shown, 3);  // the root, the top region and the "top" under it
}

// Ticking region A ticks it and all three nodes below it, and makes A the highlight. The rebuild
// creates new node objects, and the ticks move over to them by name or UID.
TEST(Tree, TicksGoDownwardsAndSurviveARebuild) {
    const SqlRows rows{regionRow("A", "区域"), regionRow("B", "A"), deviceRow("d1", "A"), deviceRow("d2", "B")};
    dm::DeviceManageTree tree;
    dm::TickSet ticks;
    dm::Node highlight;
    tree.getDatasFirstTime(rows, ticks);
    tree.tickClicked(tree.regionNamed("A"), true, highlight, ticks);
    EXPECT_EQ(highlight, tree.regionNamed("A"));
    EXPECT_EQ(ticks.count(), 4);  // A and everything below it, at any depth

    tree.getDatasFirstTime(rows, ticks);  // new objects: the ticks move over
    for (const dm::Node &n : tree.totalItemArr())
        EXPECT_EQ(ticks.snapshot().contains(n), n != tree.root()) << n->regionName.toStdString();

    // unticking one device below a ticked region leaves the region ticked
    dm::Node d2;
    for (const dm::Node &n : tree.totalItemArr())
        if (n->dev_uid == "d2") d2 = n;
    // Unticking d2 removes d2 alone, so B, which holds it, stays ticked.
    tree.tickClicked(d2, false, highlight, ticks);
    EXPECT_EQ(highlight, d2);
    EXPECT_EQ(names(ticks.snapshot()), (QStringList{"B", "d1", "A"}));
    // the region again: everything below goes too, nothing above it changes
    tree.tickClicked(tree.regionNamed("B"), false, highlight, ticks);
    EXPECT_EQ(names(ticks.snapshot()), (QStringList{"d1", "A"}));
    tree.tickClicked(tree.regionNamed("A"), false, highlight, ticks);
    EXPECT_EQ(ticks.count(), 0);
}

// A device with a name shows as its UID followed by the name in brackets; one with no name shows
// its UID alone.
TEST(Tree, CellTextsAndTheRootsTickCarriedOver) {
    EXPECT_EQ(dm::treeCellText(*DevItem::initWithNSDictionary(row("WZPA-000001-AAAAA", {}, false, "区域", "gate"))),
              "WZPA-000001-AAAAA (gate)");
    EXPECT_EQ(dm::treeCellText(*DevItem::initWithNSDictionary(deviceRow("WZPA-000001-AAAAA", "区域"))),
              "WZPA-000001-AAAAA");
    dm::DeviceManageTree tree;
    dm::TickSet ticks;
    tree.getDatasFirstTime({}, ticks);
    // A tick on the root also moves over to the root that the rebuild creates.
    ticks.addObjectForItemArrayObject(tree.root());
    tree.getDatasFirstTime({}, ticks);
    EXPECT_EQ(ticks.snapshot(), QList<dm::Node>{tree.root()});
}

}  // namespace
