/*
 * Shows a camera's remote-playback video inside a black child label that always fills the tile.
 * setMyCam and every resize call fitVideoView, which first resizes that child. It then sizes
 * whichever output the camera uses, its image-view path or its WzSubMTKView, to the tile's size
 * rounded down to even whole points, but only when that output sits inside this tile's child.
 */
#include "WZP2PForMac/onlineplayback/OnlinePlayBackShowImageView.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"

#include <cmath>

OnlinePlayBackShowImageView::OnlinePlayBackShowImageView(const QRectF &frame, QWidget *parent)
    : QLabel(parent), showImgV_(new QLabel(this))
{
    wz::geo::setFrame(this, frame);
    // The child paints black wherever no video covers it.
    showImgV_->setAutoFillBackground(true);
    QPalette p = showImgV_->palette();
    p.setColor(QPalette::Window, Qt::black);
    showImgV_->setPalette(p);
    showImgV_->setGeometry(rect());
    showImgV_->hide();
}

void OnlinePlayBackShowImageView::setMyCam(std::shared_ptr<MyDefCamera> camera)
{
    myCam_ = std::move(camera);
    fitVideoView();
}

QSizeF OnlinePlayBackShowImageView::evenVideoSize(const QSizeF &size)
{
    auto even = [](double v) {
        // Negative sides clamp to 0. For example, 641.7 gives 641 and then 640.
        double whole = std::floor(std::max(0.0, v));
        if (std::fmod(whole, 2.0) != 0)
            whole -= 1;
        return whole;
    };
    return QSizeF(even(size.width()), even(size.height()));
}

void OnlinePlayBackShowImageView::fitVideoView()
{
    showImgV_->setGeometry(rect());
    if (!myCam_)
        return;
    if (const auto &path = myCam_->imageViewPath()) {
        // An image view placed in some other widget is left untouched.
        if (path->isImgviewIn(showImgV_))
            myCam_->SetImgviewFrame(QRectF(QPointF(0, 0), evenVideoSize(size())));
        return;
    }
    WzSubMTKView *view = myCam_->onlinePlayBcak_mwzsubmtkview;
    // A video view parented elsewhere, for example parked by the page, is left alone.
    if (!view || view->parentWidget() != showImgV_)
        return;
    const QSizeF s = evenVideoSize(size());
    view->setGeometry(0, 0, int(s.width()), int(s.height()));
    view->SetImgviewFrame(QRectF(QPointF(0, 0), s));
}

void OnlinePlayBackShowImageView::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    fitVideoView();
}
