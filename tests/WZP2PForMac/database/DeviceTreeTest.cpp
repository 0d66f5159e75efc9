#include "WZP2PForMac/database/DeviceTreeModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

// The model tester reports a broken model as Qt warnings; collect them.
QStringList modelWarnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type != QtDebugMsg && type != QtInfoMsg) modelWarnings << text;
}
struct WarningsCollected {
    WarningsCollected() {
        modelWarnings.clear();
        previous = qInstallMessageHandler(collectWarnings);
    }
    ~WarningsCollected() {
        qInstallMessageHandler(previous);
        EXPECT_TRUE(modelWarnings.isEmpty()) << modelWarnings.join("\n").toStdString();
    }
    QtMessageHandler previous;
};

// A row as the store reads it back: texts, and numbers for the typed columns.
QVariantMap regionRow(const QString &name, const QString &father) {
    return {{"regionName", name}, {"isTheRegion", true}, {"fatherRegion", father}, {"video_quality", 1},
            {"isAutoSize", false}, {"dev_uid", ""},      {"dev_name", ""}};
}
QVariantMap deviceRow(const QString &name, const QString &father) {
    return {{"dev_uid", "ABCD-123456-" + name}, {"dev_name", name}, {"isTheRegion", false}, {"fatherRegion", father},
            {"video_quality", 0},               {"isAutoSize", true}, {"regionName", ""}};
}

// The tree as text: a node's label, its children in brackets.
QString shape(const DevItem &node) {
    QString text = node.isDevConctStateItem ? QStringLiteral("*") : node.isNodeAsRegion() ? node.regionName : node.dev_name;
    const auto children = node.getBelowSonArray();
    if (children.isEmpty()) return text;
    QStringList parts;
    for (const auto &c : children) parts << shape(*c);
    return text + "(" + parts.join(",") + ")";
}

// The same read back through the item model, as a view would walk it.
QString shape(const QAbstractItemModel &m, const QModelIndex &index) {
    QString text = index.data(DeviceTreeModel::ConnectStateRole).isValid() ? "*" : index.data().toString();
    QStringList parts;
    for (int r = 0; r < m.rowCount(index); ++r) parts << shape(m, m.index(r, 0, index));
    return parts.isEmpty() ? text : text + "(" + parts.join(",") + ")";
}

TEST(DeviceTree, BuildsFromRowsForEveryShapeOfTable) {
    const struct {
        const char *what;
        SqlRows rows;
        const char *tree;
    } cases[] = {
        {"empty", {}, "区域"},
        {"nesting",
         {regionRow("R1", "区域"), regionRow("S1", "R1"), regionRow("T1", "S1"), regionRow("R2", "区域"),
          deviceRow("D1", "T1"), deviceRow("D2", "R1"), deviceRow("D3", "区域")},
         "区域(R1(S1(T1(D1)),D2),R2,D3)"},
        // A child listed before its parent still finds it.
        {"order", {regionRow("S1", "R1"), regionRow("R1", "区域"), deviceRow("D1", "S1")}, "区域(R1(S1(D1)))"},
        // Orphans stay visible under the root: a missing parent, a region
        // naming itself, and two regions naming each other.
        {"orphans",
         {regionRow("R1", "区域"), deviceRow("D1", "gone"), regionRow("S", "S"), deviceRow("D2", "S"),
          regionRow("A", "B"), regionRow("B", "A"), deviceRow("D3", "")},
         "区域(R1,D1,S(D2),A(B),D3)"},
        // The first region of a name takes the children; devices may share names.
        {"duplicate names",
         {regionRow("R1", "区域"), regionRow("R1", "区域"), deviceRow("D1", "R1"), deviceRow("D1", "R1")},
         "区域(R1(D1,D1),R1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto root = DeviceTree::buildTree(c.rows);
        EXPECT_EQ(shape(*root), QString::fromUtf8(c.tree));

        WarningsCollected warnings;
        DeviceTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setRoot(root);
        EXPECT_EQ(shape(model, model.index(0, 0)), QString::fromUtf8(c.tree));
        EXPECT_EQ(model.rowCount(), 1);
    }
}

TEST(DeviceTree, StateLinesAndModelLookups) {
    const SqlRows rows{regionRow("R1", "区域"), deviceRow("D1", "R1"), deviceRow("D2", "区域")};
    auto root = DeviceTree::buildTree(rows, true);
    EXPECT_EQ(shape(*root), "区域(R1(D1(*)),D2(*))");
    EXPECT_EQ(root->regionName, "区域");
    EXPECT_EQ(root->video_quality, "1");
    EXPECT_EQ(root->isAutoSize, "0");

    WarningsCollected warnings;
    DeviceTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setRoot(root);
    const QModelIndex r1 = model.index(0, 0, model.index(0, 0));
    const QModelIndex d1 = model.index(0, 0, r1);
    const QModelIndex line = model.index(0, 0, d1);
    ASSERT_TRUE(line.isValid());
    DevItem *lineItem = model.itemAt(line);
    EXPECT_TRUE(lineItem->isDevConctStateItem);
    EXPECT_EQ(model.parent(line), d1);
    EXPECT_EQ(model.parent(d1), r1);
    EXPECT_EQ(model.indexOf(model.itemAt(d1)), d1);
    EXPECT_TRUE(r1.data(DeviceTreeModel::IsRegionRole).toBool());
    EXPECT_EQ(d1.data().toString(), "D1");

    // A connection-state change reaches the views as a change of that row.
    int changes = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &a, const QModelIndex &b) {
        EXPECT_EQ(a, line);
        EXPECT_EQ(b, line);
        ++changes;
    });
    lineItem->devConctState = 4;
    model.itemChanged(lineItem);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(line.data(DeviceTreeModel::ConnectStateRole).toInt(), 4);

    model.setRoot(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0, 0).isValid());
}

}  // namespace
