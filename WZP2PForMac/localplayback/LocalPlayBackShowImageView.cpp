/*
 * Gives each grid tile a mouse-transparent picture host, which pins its child views to its
 * bottom-left corner, and a border widget painted above that host. The tile resizes both to its
 * own rect and recolours the border when its selection changes. It reports left double clicks
 * through leftMouseDoubleClickBlock and lets single clicks pass on to the grid.
 */
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QMouseEvent>
#include <QPainter>

LocalPictureHost::LocalPictureHost(QWidget *parent) : QWidget(parent) {
    // Clicks on a picture belong to the tile and the grid.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LocalPictureHost::adopt(QWidget *view) {
    // Reparents only when needed; the view then gets its frame at the origin.
    if (view->parentWidget() != this) view->setParent(this);
    anchor(view);
}

// setFrame takes bottom-left points, so (0, 0) here is the host's bottom-left corner; the view
// keeps its size.
void LocalPictureHost::anchor(QWidget *view) { wz::geo::setFrame(view, QRectF(QPointF(0, 0), QSizeF(view->size()))); }

void LocalPictureHost::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // Every widget child is re-anchored, since a change of height would otherwise move it away
    // from the bottom edge.
    for (QObject *child : children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) anchor(w);
    }
}

namespace {

// The tile's border, drawn over its picture.
class TileBorder : public QWidget {
public:
    explicit TileBorder(LocalPlayBackShowImageView *tile) : QWidget(tile), tile_(tile) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(QPen(tile_->isSelected() ? QColor(Qt::magenta) : wz::shell::listBackgroundColor(), 1.0));
        p.setBrush(Qt::NoBrush);
        // Inset by half a pixel so the 1-pixel line falls on whole pixels inside the widget.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    LocalPlayBackShowImageView *tile_;
};

}  // namespace

LocalPlayBackShowImageView::LocalPlayBackShowImageView(int tag, int idexNum, int rowNum, int columnNum,
                                                       double voicePerc, QWidget *parent)
    : QWidget(parent), voicePerc(voicePerc), tag_(tag), idexNum_(idexNum), rowNum_(rowNum), columnNum_(columnNum),
      showImgV_(new LocalPictureHost(this)), border_(new TileBorder(this)) {
    showImgV_->setGeometry(rect());
    // Starts hidden, so a new tile shows only its border.
    showImgV_->hide();
    border_->setGeometry(rect());
    // Raised so the border paints over the picture host.
    border_->raise();
}

void LocalPlayBackShowImageView::setIsSelected(bool v) {
    isSelected_ = v;
    border_->update();
}

void LocalPlayBackShowImageView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    showImgV_->setGeometry(rect());
    border_->setGeometry(rect());
}

void LocalPlayBackShowImageView::mouseDoubleClickEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // Marks the double click so that the release which follows it is swallowed.
    inDoubleClick_ = true;
    if (leftMouseDoubleClickBlock) leftMouseDoubleClickBlock(this);
    e->accept();
}

void LocalPlayBackShowImageView::mouseReleaseEvent(QMouseEvent *e) {
    // The release that ends a double click is no single click of the grid.
    if (inDoubleClick_) {
        inDoubleClick_ = false;
        e->accept();
        return;
    }
    // Ignored, a plain release passes on to the parent grid.
    e->ignore();
}
