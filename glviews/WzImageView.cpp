#include "glviews/WzImageView.h"

#include <QPainter>
#include <QRectF>

#include <cmath>

#include "WzP2PSDK/imageview/WzOlderLog.h"

namespace {

QString frameText(const QRect &r)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

WzImageView::WzImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The view only shows pictures; clicks belong to the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WzImageView::setImage(QImage image)
{
    image_ = std::move(image);
    update();
}

void WzImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (image_.isNull() || image_.size() != size()) {
        p.fillRect(rect(), Qt::black);
        if (image_.isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    p.drawImage(rect(), image_);
}

GlImageViewPath::~GlImageViewPath()
{
    // The owner goes away on any thread; the view is a child of a page and
    // goes with it, or is deleted on the main thread here.
    if (QPointer<WzImageView> view = view_) {
        if (wz::isMainThread())
            delete view.data();
        else
            wz::dispatchMain([view] { delete view.data(); });
    }
}

void GlImageViewPath::SetImgview(QWidget *parent)
{
    WZ_OLDER_LOG(QStringLiteral("parent frame:%1 uid:%2")
                     .arg(parent ? frameText(parent->geometry()) : QStringLiteral("(nil)"))
                     .arg(QString::fromStdString(owner_)));
    if (!view_) {
        view_ = new WzImageView(parent);
        hasView_ = true;
    } else if (view_->parentWidget() != parent) {
        view_->setParent(parent);
    }
    view_->setGeometry(0, 0, parent ? parent->width() : 0, parent ? parent->height() : 0);
    if (parent)
        view_->show();
    WZ_OLDER_LOG(QStringLiteral("image view frame:%1").arg(frameText(view_->geometry())));
}

void GlImageViewPath::SetImgviewFrame(const QRectF &frame)
{
    WZ_OLDER_LOG(QStringLiteral("uid:%1").arg(QString::fromStdString(owner_)));
    if (view_)
        view_->setGeometry(frame.toRect());
}

void GlImageViewPath::RemImgview()
{
    WZ_OLDER_LOG(QStringLiteral("remove image view uid:%1").arg(QString::fromStdString(owner_)));
    if (view_) {
        hasView_ = false;
        delete view_.data();
        view_.clear();
    }
    WZ_OLDER_LOG(QStringLiteral("image view removed uid:%1").arg(QString::fromStdString(owner_)));
}

void GlImageViewPath::showPicture(const PictureMaker &make)
{
    if (!view_)
        return;
    // One picture pixel per point; a view without area asks for the
    // stream's own size and scales that.
    const int w = view_->width(), h = view_->height();
    const RgbImage rgb = make(w > 0 && h > 0 ? w : 0, w > 0 && h > 0 ? h : 0);
    if (rgb.isNull()) {
        view_->setImage({});
        return;
    }
    view_->setImage(QImage(rgb.rgb.data(), rgb.width, rgb.height, rgb.width * 3, QImage::Format_RGB888).copy());
}

void installImageViewDisplayPath()
{
    WzImageViewPath::setMaker([](const std::string &owner) { return std::make_shared<GlImageViewPath>(owner); });
}
