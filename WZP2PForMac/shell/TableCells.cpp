/*
 * Two list cells whose parts are placed from static frame functions in bottom-left points,
 * converted to pixels on every resize. The device cell shows an icon at its top left with the name
 * beside it. The tab cell is either a full-size text label or a centred checkable button; the
 * button's face follows its checked flag, and clickSelectButtonBlock hears of each flip.
 */
#include "WZP2PForMac/shell/TableCells.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QPainter>
#include <QPainterPath>

namespace wz::shell {

QPixmap tickImage(bool ticked) {
    // Until the artwork carries these faces: a white ring, filled and
    // ticked when selected.
    if (!ticked) {
        // The ring sits 3 in from each edge of the 32-unit square, so its 2-wide pen stays inside.
        return imageNamedOrDrawn(QStringLiteral("menu_Not_Select"), 32, [](QPainter &painter) {
            painter.setPen(QPen(Qt::white, 2));
            painter.drawEllipse(QRectF(3, 3, 26, 26));
        });
    }
    return imageNamedOrDrawn(QStringLiteral("menu_Select"), 32, [](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(58, 160, 255));
        painter.drawEllipse(QRectF(3, 3, 26, 26));
        QPainterPath tick;
        tick.moveTo(9, 16);
        tick.lineTo(14, 21);
        tick.lineTo(23, 11);
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    });
}

}  // namespace wz::shell

DevListItemCellView::DevListItemCellView(QWidget *parent)
    : QWidget(parent), imgV_(new QLabel(this)), label_(new QLabel(this)) {
    // Scaled contents make any icon image fill its 20-point square.
    imgV_->setScaledContents(true);
    QFont font = wz::shell::systemFont(kLabelPoints);
    font.setWeight(QFont::Light);
    label_->setFont(font);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
}

QRectF DevListItemCellView::iconFrame(const QSizeF &size) {
    // A cell 200 wide and 30 high gives (5, 10, 20, 20), so in bottom-left points the icon's top
    // edge meets the cell's top.
    return QRectF(kIconInset, size.height() - kIconSide, kIconSide, kIconSide);
}

QRectF DevListItemCellView::labelFrame(const QSizeF &size) {
    // x is 5 + 20 + 10 = 35, so a 200-wide cell leaves 165 for the name, and a cell narrower than
    // 35 gives a zero width.
    const double x = kIconInset + kIconSide + kLabelGap;
    return QRectF(x, size.height() - kLabelHeight, qMax(0.0, size.width() - x), kLabelHeight);
}

void DevListItemCellView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // The frames depend on the size, so every resize places both parts again, flipped by the
    // cell's height.
    imgV_->setGeometry(wz::geo::toPixels(wz::geo::toQt(iconFrame(size()), height())));
    label_->setGeometry(wz::geo::toPixels(wz::geo::toQt(labelFrame(size()), height())));
}

DevListTabVCellView::DevListTabVCellView(QWidget *parent) : QWidget(parent) {
    // Both parts are made at once so that the first layout has them.
    selectBtn();
    label();
}

QLabel *DevListTabVCellView::label() {
    // QPointer turns null if the label is deleted elsewhere, and a new label is then made.
    if (!label_) {
        label_ = new QLabel(this);
        label_->setGeometry(0, 0, 0, 0);
        label_->setTextInteractionFlags(Qt::NoTextInteraction);
        label_->setAutoFillBackground(false);
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label_->setPalette(palette);
    }
    return label_;
}

QPushButton *DevListTabVCellView::selectBtn() {
    if (!selectBtn_) {
        selectBtn_ = new QPushButton(this);
        selectBtn_->setFlat(true);
        selectBtn_->setCheckable(true);
        selectBtn_->setChecked(false);
        selectBtn_->setIcon(wz::shell::tickImage(false));
        // A user's click has already flipped the checked flag.
        connect(selectBtn_, &QPushButton::clicked, this, [this] { buttonFlipped(); });
    }
    return selectBtn_;
}

QRectF DevListTabVCellView::labelFrame(const QSizeF &size) { return QRectF(QPointF(0, 0), size); }

QRectF DevListTabVCellView::buttonFrame(const QSizeF &size) {
    const double side = size.height();
    // A 100×30 cell gives a 30-point square at x 35.
    return QRectF((size.width() - side) / 2, 0, side, side);
}

void DevListTabVCellView::layoutParts() {
    label()->setGeometry(wz::geo::toPixels(wz::geo::toQt(labelFrame(size()), height())));
    const QRect button = wz::geo::toPixels(wz::geo::toQt(buttonFrame(size()), height()));
    selectBtn()->setGeometry(button);
    // The icon size follows the button so that the face fills it.
    selectBtn()->setIconSize(button.size());
}

void DevListTabVCellView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    layoutParts();
}

void DevListTabVCellView::setString(const QString &string) {
    string_ = string;
    selectBtn()->hide();
    label()->show();
    label()->setText(string);
    layoutParts();
}

void DevListTabVCellView::setCellToCountButton() {
    // string() answers an empty text for a button cell.
    string_ = QString();
    selectBtn()->show();
    label()->hide();
    layoutParts();
}

void DevListTabVCellView::showTick(bool ticked) {
    // setChecked does not emit clicked, so setting the tick from code never calls the block.
    selectBtn()->setChecked(ticked);
    selectBtn()->setIcon(wz::shell::tickImage(ticked));
}

void DevListTabVCellView::setIsSelected(bool selected) {
    isSelected_ = selected;
    showTick(selected);
}

void DevListTabVCellView::setNotSeleted() { showTick(false); }

void DevListTabVCellView::clickSelectBoutton() {
    // toggle() emits no clicked signal either, so the flip is handled here directly.
    selectBtn()->toggle();
    buttonFlipped();
}

void DevListTabVCellView::buttonFlipped() {
    showTick(selectBtn()->isChecked());
    if (clickSelectButtonBlock) clickSelectButtonBlock(this);
}
