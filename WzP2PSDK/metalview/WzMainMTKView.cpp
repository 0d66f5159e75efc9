/*
 * Makes the shared render objects once, passes them to the delegate, and draws through the host's
 * view with those same objects.
 */
#include "WzP2PSDK/metalview/WzMainMTKView.h"

#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"

WzMainMTKView::WzMainMTKView(const QRectF &frame, const QString &uid, QWidget *parent)
    : WzMTKViewHost(frame, uid, parent)
{
}

void WzMainMTKView::customInit()
{
    if (!shared_)
        shared_ = WzRenderShared::create();
    if (delegate_)
        delegate_->CallBack(shared_);
}

bool WzMainMTKView::renderWithPixelBuffer(const CVPixelBufferRef &pixelBuffer)
{
    // Before customInit, shared_ is still null, so this draws with no render objects.
    return mtkView()->draw(pixelBuffer, shared_);
}
