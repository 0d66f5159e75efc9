/*
 * Wires the all-in-one view. The view bridge converts pictures on its render thread, and
 * ViewDrawer posts each buffer to the hand-off. The hand-off's delivery draws it on the main
 * thread. A shared flag, set on posting and cleared after drawing, holds back the next conversion
 * until the view has drawn.
 */
#include "WzP2PSDK/metalview/WzPlayMTKview.h"

#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzPixelBufferHandoff.h"

namespace {

// Takes the render thread's pictures to the view's hand-off.
class ViewDrawer : public WzPlayChangeReceiver {
public:
    ViewDrawer(std::shared_ptr<WzPixelBufferHandoff> handoff, std::shared_ptr<std::atomic<bool>> drawing)
        : handoff_(std::move(handoff)), drawing_(std::move(drawing))
    {
    }
    void CallBackLocalVideo(const std::shared_ptr<WzPlayer> &, const CVPixelBufferRef &pb, int w, int h) override
    {
        *drawing_ = true;
        handoff_->post(pb, w, h);
    }

private:
    const std::shared_ptr<WzPixelBufferHandoff> handoff_;
    const std::shared_ptr<std::atomic<bool>> drawing_;
};

}  // namespace

WzPlayMTKview::WzPlayMTKview(const QRectF &frame, const QString &uid, QWidget *parent, WzPlayChangeTiming timing)
    : WzMTKViewHost(frame, uid, parent), drawing_(std::make_shared<std::atomic<bool>>(false))
{
    handoff_ = WzPixelBufferHandoff::create(this, [this](const WzPixelBufferHandoff::Frame &f) {
        mtkView()->draw(f.buffer, shared_);
        *drawing_ = false;
    });
    bridge_ = WzPlayChange::initForView(std::make_shared<ViewDrawer>(handoff_, drawing_),
                                        [drawing = drawing_] { return drawing->load(); }, timing);
}

WzPlayMTKview::~WzPlayMTKview()
{
    // Closed first, so that no queued delivery reaches a view being destroyed. Then the render
    // thread is stopped and joined, so it posts nothing more.
    handoff_->close();
    bridge_->clearFrame();
    bridge_->waitUntilEnded();
}
