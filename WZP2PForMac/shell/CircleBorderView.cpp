/*
 * Builds the titled box from three layers. The outer widget fills a rounded rectangle with the
 * background. A BorderInnerView below the title line draws the same fill and the blue rounded
 * border. A label straddles the border's top edge. The inner view reads the border width through a
 * pointer into this object, so setBorderWidth only needs to repaint it. The colour setters push
 * one colour to every layer: setTotalBgColor gives the title an opaque background that hides the
 * border line under it, and setJustBgColor hides the title.
 */
#include "WZP2PForMac/shell/CircleBorderView.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextMeasure.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// One radius is shared by the outer fill, the inner fill and the border.
constexpr double kRadius = 10;

class BorderInnerView : public QWidget {
public:
    // width points at the owning CircleBorderView's borderWidth_. That owner is the parent, so it
    // outlives this view.
    BorderInnerView(QWidget *parent, const double *width) : QWidget(parent), width_(width) {}
    QColor background = Qt::transparent;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        p.fillPath(clip, background);
        // the border lies inside the bounds, as a layer's border does
        const double w = *width_;
        // A width of zero or less leaves only the fill.
        if (w <= 0) return;
        p.setPen(QPen(QColor(58, 130, 205), w));
        // The stroke is centred on a rect inset by half the width, so all of it stays inside the
        // view. For w = 3 the inset is 1.5 and the radius 8.5, so the outer edge follows the
        // 10-point corner.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), kRadius - w / 2, kRadius - w / 2);
    }

private:
    const double *width_;
};

}  // namespace

QRectF CircleBorderView::borderFrame(const QSizeF &size) {
    // In bottom-left points the border stops 9.72 below the top. That is half of the title's 19.44
    // height, so the border's top edge runs through the middle of the title.
    return QRectF(0, 0, size.width(), size.height() - 9.72);
}

QRectF CircleBorderView::initialTitleFrame(const QSizeF &size) {
    // The title starts 16.67 in from the left and occupies the top 19.44 of the box.
    return QRectF(16.67, size.height() - 19.44, 36.11, 19.44);
}

CircleBorderView::CircleBorderView(const QRectF &frame, QWidget *parent) : QWidget(parent) {
    const QSizeF size = frame.size();
    wz::geo::setFrame(this, frame);
    auto *inner = new BorderInnerView(this, &borderWidth_);
    borderV_ = inner;
    wz::geo::setFrame(borderV_, borderFrame(size));

    titleLabel_ = new QLabel(this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(wz::shell::systemFont(15));
    wz::geo::setFrame(titleLabel_, initialTitleFrame(size));
    // Kept above the border view, so its filled background can cover the border line.
    titleLabel_->raise();
}

void CircleBorderView::setTitle(const QString &title) {
    title_ = title;
    // The label width is the measured text plus 10, leaving 5 on either side of the centred text.
    // The frame's origin is kept.
    const QSizeF s = wz::shell::sizeForLblContent(title, width(), titleLabel_->font());
    const QRectF old = wz::geo::frameOf(titleLabel_);
    wz::geo::setFrame(titleLabel_, QRectF(old.topLeft(), QSizeF(s.width() + 10, s.height())));
    titleLabel_->setText(title);
}

void CircleBorderView::setLightTitle(const QString &title) {
    // Font and colour are set before setTitle, so the label is measured with the bold font.
    titleLabel_->setFont(wz::shell::systemFont(15, true));
    QPalette p = titleLabel_->palette();
    p.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
    titleLabel_->setPalette(p);
    setTitle(title);
}

void CircleBorderView::setTotalBgColor(const QColor &color) {
    totalBgColor_ = color;
    background_ = color;
    // borderV_ is only ever set to the BorderInnerView made in the constructor.
    static_cast<BorderInnerView *>(borderV_)->background = color;
    // Without auto-fill the Window colour would not be painted, and the border line would show
    // through the title.
    titleLabel_->setAutoFillBackground(true);
    QPalette p = titleLabel_->palette();
    p.setColor(QPalette::Window, color);
    titleLabel_->setPalette(p);
    titleLabel_->show();
    borderV_->update();
    update();
}

void CircleBorderView::setJustBgColor(const QColor &color) {
    justBgColor_ = color;
    background_ = color;
    static_cast<BorderInnerView *>(borderV_)->background = color;
    titleLabel_->hide();
    borderV_->update();
    update();
}

void CircleBorderView::setBorderWidth(double width) {
    borderWidth_ = width;
    borderV_->update();
}

void CircleBorderView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // This fill shows where the inner view does not reach, such as the strip above the border.
    p.fillPath(path, background_);
}
