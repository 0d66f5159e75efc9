#pragma once
// A video view with its own frame bridge: pictures given to it are
// converted on its render thread and drawn by the view itself on the main
// thread, one at a time. Nothing in the client uses it; the pages pair a
// WzPlayChange with a WzSubMTKView instead.
#include <atomic>
#include <memory>

#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"

class WzPixelBufferHandoff;

class WzPlayMTKview : public WzMTKViewHost {
    Q_OBJECT
public:
    // Starts the render thread.
    WzPlayMTKview(const QRectF &frame, const QString &uid, QWidget *parent = nullptr,
                  WzPlayChangeTiming timing = {});
    // Stops the render thread and waits for it.
    ~WzPlayMTKview() override;

    // From a decode thread: copies the w x h YuvFrameBuffer.
    void setYuvFrame(const uint8_t *yuv, int width, int height) { bridge_->setYuvFrame(yuv, width, height); }
    void clearFrame() { bridge_->clearFrame(); }
    void SetmtkviewRender(bool pause) { bridge_->SetmtkviewRender(pause); }
    // The render objects to draw with, made elsewhere (WzMainMTKView).
    void SetRenderData(std::shared_ptr<WzRenderShared> shared) { shared_ = std::move(shared); }

private:
    std::shared_ptr<WzRenderShared> shared_;
    std::shared_ptr<std::atomic<bool>> drawing_;  // shared with the render thread, which may outlive the view
    std::shared_ptr<WzPixelBufferHandoff> handoff_;
    std::shared_ptr<WzPlayChange> bridge_;
};
