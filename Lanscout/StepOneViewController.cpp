/*
 * Builds the welcome page: a bordered panel holding a centred picture, a tip label below it and a
 * version label in the bottom-right corner. layoutFor derives every frame from the page size
 * alone, and refreshFrame applies them, so the sizes given at construction are only placeholders.
 */
#include "Lanscout/StepOneViewController.h"

#include "Lanscout/LanscoutStrings.h"
#include "Lanscout/LanscoutStyle.h"
#include "Lanscout/PWCreatAndTools.h"
#include "uikit/Geometry.h"

#include <QCoreApplication>
#include <QPainter>

namespace lanscout::ui {
namespace {

// The picture, scaled down to fit with its proportions kept.
class ImageView : public QWidget {
public:
    ImageView(QPixmap image, QWidget *parent) : QWidget(parent), image_(std::move(image)) {}

protected:
    // Draws nothing for a null picture; otherwise the picture is shrunk to fit while keeping its
    // proportions, never enlarged beyond its own size, and centred.
    void paintEvent(QPaintEvent *) override
    {
        if (image_.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // boundedTo caps the target size at the picture's own size: a 50 × 40 picture in a 200 ×
        // 200 view stays 50 × 40.
        const QSize s = image_.size().scaled(size().boundedTo(image_.size()), Qt::KeepAspectRatio);
        p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), image_);
    }

private:
    QPixmap image_;
};

}  // namespace

StepOneViewController::StepOneViewController(QWidget *parent) : StepViewController(parent)
{
    centerView_ = new BorderedPanel(this);
    centerView_->resize(300, 300);
    imv_ = new ImageView(imageNamed(QStringLiteral("Show")), centerView_);
    imv_->resize(100, 100);
    bottomLab_ = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 100, 50), systemFont(16), 0,
                                                      lsText("TipTitle1"), Qt::AlignLeft, this);
    versionLab_ = PWCreatAndTools::creatLabelWithFrame(
        QRectF(0, 0, 100, 50), systemFont(15, true), 0,
        QStringLiteral("V") + QCoreApplication::applicationVersion(), Qt::AlignLeft, this);
    refreshFrame();
}

StepOneViewController::Layout StepOneViewController::layoutFor(const QSizeF &size)
{
    const qreal W = size.width(), H = size.height();
    const qreal cw = 5 * W / 7, ch = 5 * H / 8;
    Layout l;
    // For a 700 × 800 page: cw = ch = 500 and the panel sits at (100, 190), 30 above the tip's
    // fifth of the height.
    l.centerView = QRectF((W - cw) / 2, H / 5 + 30, cw, ch);
    // Same case: x = 150, y = 10, size 400 × 160, indented a tenth of the panel's width on each
    // side.
    l.bottomLab = QRectF((W - cw) / 2 + cw / 10, 10, 4 * cw / 5, H / 5);
    l.versionLab = QRectF(6 * W / 7, 0, W / 8, 30);
    // The picture's frame is two thirds of the panel in each direction, centred within it: 333 ×
    // 333 for a 500 × 500 panel.
    l.imv = wz::geo::centered(QRectF(0, 0, cw, ch), QSizeF(2 * cw / 3, 2 * ch / 3));
    return l;
}

void StepOneViewController::refreshFrame()
{
    const Layout l = layoutFor(size());
    wz::geo::setFrame(centerView_, l.centerView);
    wz::geo::setFrame(imv_, l.imv);
    wz::geo::setFrame(bottomLab_, l.bottomLab);
    wz::geo::setFrame(versionLab_, l.versionLab);
}

}  // namespace lanscout::ui
