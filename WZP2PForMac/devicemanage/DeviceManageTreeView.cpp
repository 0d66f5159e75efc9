#include "WZP2PForMac/devicemanage/DeviceManageTreeView.h"

#include "WZP2PForMac/devicemanage/DeviceManageRules.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TableCells.h"
#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSize>

namespace wz::devmanage {

namespace {

// The tree's icons; our own drawings until the artwork carries them.
QPixmap nodeIcon(bool region) {
    if (region) {
        return wz::shell::imageNamedOrDrawn(QStringLiteral("zone"), 40, [](QPainter &painter) {  // a folder
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(240, 196, 90));
            painter.drawRoundedRect(QRectF(3, 8, 16, 8), 2, 2);
            painter.drawRoundedRect(QRectF(3, 12, 34, 22), 3, 3);
        });
    }
    return wz::shell::imageNamedOrDrawn(QStringLiteral("dev_ForDevMange"), 40, [](QPainter &painter) {  // a camera
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 236, 240));
        painter.drawRoundedRect(QRectF(4, 12, 24, 18), 3, 3);
        painter.drawPolygon(QPolygonF({QPointF(28, 17), QPointF(37, 12), QPointF(37, 30), QPointF(28, 25)}));
        painter.setBrush(QColor(58, 160, 255));
        painter.drawEllipse(QRectF(10, 15, 12, 12));
    });
}

}  // namespace

QString treeCellText(const DevItem &node) {
    if (node.isNodeAsRegion()) {
        QString text = localizedRegionName(node.regionName);
        return node.regionName == kRootRegion ? localizedRegionName(text) : text;
    }
    return node.dev_name.isEmpty() ? node.dev_uid : QStringLiteral("%1 (%2)").arg(node.dev_uid, node.dev_name);
}

void DevManageTreeModel::setRoot(const Node &root) {
    beginResetModel();
    top_.reset();
    if (root) {
        top_ = std::make_unique<Slot>();
        top_->node = root;
        // Walk down with the path's nodes at hand: a child that is already
        // on its own path would make the tree endless.
        struct Step {
            Slot *slot;
            QSet<const DevItem *> path;
        };
        QList<Step> pending{{top_.get(), {root.get()}}};
        while (!pending.isEmpty()) {
            Step step = pending.takeLast();
            for (const Node &child : step.slot->node->getBelowSonArray()) {
                if (!child || step.path.contains(child.get())) continue;
                auto slot = std::make_unique<Slot>();
                slot->node = child;
                slot->parent = step.slot;
                slot->row = int(step.slot->children.size());
                QSet<const DevItem *> path = step.path;
                path.insert(child.get());
                pending.append({slot.get(), std::move(path)});
                step.slot->children.push_back(std::move(slot));
            }
        }
    }
    endResetModel();
}

DevManageTreeModel::Slot *DevManageTreeModel::slotAt(const QModelIndex &index) const {
    return index.isValid() ? static_cast<Slot *>(index.internalPointer()) : nullptr;
}

Node DevManageTreeModel::nodeAt(const QModelIndex &index) const {
    const Slot *s = slotAt(index);
    return s ? s->node : nullptr;
}

QModelIndex DevManageTreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (column != 0 || row < 0 || !top_) return {};
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, top_.get()) : QModelIndex();
    const Slot *p = slotAt(parent);
    if (!p || row >= int(p->children.size())) return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex DevManageTreeModel::parent(const QModelIndex &child) const {
    const Slot *s = slotAt(child);
    if (!s || !s->parent) return {};
    return createIndex(s->parent->row, 0, s->parent);
}

int DevManageTreeModel::rowCount(const QModelIndex &parent) const {
    if (!top_) return 0;
    if (!parent.isValid()) return 1;
    if (parent.column() != 0) return 0;
    const Slot *s = slotAt(parent);
    return s ? int(s->children.size()) : 0;
}

int DevManageTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant DevManageTreeModel::data(const QModelIndex &index, int role) const {
    const Slot *s = slotAt(index);
    if (!s) return {};
    switch (role) {
    // the row's cell widget shows the text; the model offers it to readers
    case Qt::AccessibleTextRole: return treeCellText(*s->node);
    case Qt::SizeHintRole: return QSize(-1, kTreeRowHeight);
    default: return {};
    }
}

QVariant DevManageTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return wz::shell::localizedString("列表");
}

}  // namespace wz::devmanage

namespace {

// The cell's text starts after the tick and the icon.
constexpr int kTextLeft = 40;

}  // namespace

DevMangeListItemCellView::DevMangeListItemCellView(QWidget *parent)
    : QWidget(parent), imgV_(new QLabel(this)), label_(new ElidingLabel(this)), selectBtn_(new QPushButton(this)) {
    // the tree's viewport draws with its base colour: the cell keeps its own
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setHighlighted(false);
    // tick at 5 from the leading edge, 20 × 20; the icon overlaps it by 5;
    // the text after the icon; all on the cell's top edge
    selectBtn_->setObjectName(QStringLiteral("selectBtn"));
    selectBtn_->setFlat(true);
    selectBtn_->setFocusPolicy(Qt::NoFocus);
    selectBtn_->setGeometry(5, 0, 20, 20);
    selectBtn_->setIconSize(QSize(20, 20));
    selectBtn_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    selectBtn_->setIcon(wz::shell::tickImage(false));
    connect(selectBtn_, &QPushButton::clicked, this, [this] { clickSelectBoutton(); });
    imgV_->setGeometry(20, 0, 20, 20);
    imgV_->setScaledContents(true);
    // added after the tick, the icon lies over its last 5 points, and tells
    // whoever checks for widgets covering others that it does so on purpose
    imgV_->raise();
    imgV_->setProperty("wzLaidOver", QVariant::fromValue<QObject *>(selectBtn_));
    label_->setTextFormat(Qt::PlainText);
    QFont f = wz::shell::inOneFaceForBothScripts(wz::shell::systemFont(15));
    f.setWeight(QFont::Light);
    label_->setFont(f);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(pal);
    // clicks on the icon or text select the row: they go on to the tree
    imgV_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DevMangeListItemCellView::setDevItem(wz::devmanage::Node node) {
    devItem_ = std::move(node);
    if (!devItem_) return;
    label_->setText(wz::devmanage::treeCellText(*devItem_));
    imgV_->setPixmap(wz::devmanage::nodeIcon(devItem_->isNodeAsRegion()));
    setToolTip(label_->toolTip());
}

void DevMangeListItemCellView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    label_->setGeometry(kTextLeft, 0, std::max(0, width() - kTextLeft), 20);
    // the label lets the mouse through: the cell shows the whole name
    setToolTip(label_->toolTip());
}

void DevMangeListItemCellView::setIsSelected(bool selected) {
    selected_ = selected;
    selectBtn_->setIcon(wz::shell::tickImage(selected));
}

void DevMangeListItemCellView::setHighlighted(bool on) {
    highlighted_ = on;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, on ? wz::devmanage::highlightColor() : QColor(Qt::transparent));
    setPalette(pal);
}

void DevMangeListItemCellView::clickSelectBoutton() {
    setIsSelected(!selected_);
    if (clickSelectButtonBlock) clickSelectButtonBlock(this);
}
