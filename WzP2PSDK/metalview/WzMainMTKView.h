#pragma once
// The live view's one main video view: it makes the shared render objects
// and hands them to its delegate. It does not draw unless asked to.
#include "WzP2PSDK/metalview/WzSubMTKView.h"

// The app-wide state implements this to keep the shared render objects.
class OnWzMainMTKViewResult {
public:
    virtual ~OnWzMainMTKViewResult() = default;
    virtual void CallBack(const std::shared_ptr<WzRenderShared> &shared) { (void)shared; }
};

class WzMainMTKView : public WzMTKViewHost {
    Q_OBJECT
public:
    WzMainMTKView(const QRectF &frame, const QString &uid, QWidget *parent = nullptr);

    // Not owned: the delegate must outlive the view or be cleared first.
    void setDelegate(OnWzMainMTKViewResult *delegate) { delegate_ = delegate; }
    // Makes the shared render objects (once; later calls hand the same ones
    // over again) and calls the delegate with them.
    void customInit();
    const std::shared_ptr<WzRenderShared> &renderShared() const { return shared_; }
    // Draws with its own shared objects, like WzSubMTKView.
    bool renderWithPixelBuffer(const CVPixelBufferRef &pixelBuffer);

private:
    OnWzMainMTKViewResult *delegate_ = nullptr;
    std::shared_ptr<WzRenderShared> shared_;
};
