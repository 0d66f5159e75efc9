/*
 * Places a WzMTKView drawing surface inside its host from frames whose origin is at the
 * bottom-left, and keeps the surface's viewport and window size in step with the frame.
 * resizeEvent places the surface again because the conversion depends on the host's height.
 */
#include "WzP2PSDK/metalview/WzSubMTKView.h"

#include <QResizeEvent>

#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"

namespace {

QSize truncatedSize(const QSizeF &size)
{
    // Non-positive sides become 0 and fractions are dropped: a 99.7 × 50.2 frame gives a 99 × 50
    // viewport, while windowSize_ keeps 99.7 × 50.2.
    return QSize(size.width() > 0 ? int(size.width()) : 0, size.height() > 0 ? int(size.height()) : 0);
}

}  // namespace

WzMTKViewHost::WzMTKViewHost(const QRectF &frame, const QString &uid, QWidget *parent)
    : QWidget(parent), mtkView_(new WzMTKView(this)), uid_(uid)
{
    // With a parent, the frame is converted from bottom-left origin using the parent's height;
    // without one, only its rounded size is used, placed at (0, 0).
    setGeometry(parent ? WzAppKitRectToQt(frame, parent->height())
                       : QRect(0, 0, qRound(frame.width()), qRound(frame.height())));
    // The drawing surface starts with the view's own frame.
    surfaceFrame_ = frame;
    windowSize_ = frame.size();
    mtkView_->setViewportSize(truncatedSize(frame.size()));
    placeSurface();
}

void WzMTKViewHost::SetmtkviewFrame(const QRectF &frame)
{
    surfaceFrame_ = frame;
    windowSize_ = frame.size();
    mtkView_->setViewportSize(truncatedSize(frame.size()));
    placeSurface();
}

void WzMTKViewHost::setISRetina(bool retina) { mtkView_->setRetina(retina); }
bool WzMTKViewHost::iSRetina() const { return mtkView_->isRetina(); }
QSize WzMTKViewHost::viewportSize() const { return mtkView_->viewportSize(); }

void WzMTKViewHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A frame keeps its distance from the bottom edge, as the pages measure it.
    placeSurface();
}

void WzMTKViewHost::placeSurface() { mtkView_->setGeometry(WzAppKitRectToQt(surfaceFrame_, height())); }

WzSubMTKView::WzSubMTKView(const QRectF &frame, const QString &uid, QWidget *parent)
    : WzMTKViewHost(frame, uid, parent)
{
}

bool WzSubMTKView::WzrenderWithPixelBuffer(const CVPixelBufferRef &pixelBuffer,
                                           const std::shared_ptr<WzRenderShared> &shared)
{
    return mtkView()->draw(pixelBuffer, shared);
}
