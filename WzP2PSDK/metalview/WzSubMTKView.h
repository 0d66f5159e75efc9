#pragma once
// The video views. Each holds a WzMTKView as its drawing surface, placed by
// the frames the pages give (points, origin at the bottom-left of this view).
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

#include "platform/corevideo/CVPixelBuffer.h"

class WzMTKView;
class WzRenderShared;

// What the two views share: the drawing surface, its frame and the sizes.
class WzMTKViewHost : public QWidget {
    Q_OBJECT
public:
    WzMTKViewHost(const QRectF &frame, const QString &uid, QWidget *parent);

    // Window size and viewport from the frame's size (the viewport truncated
    // to whole points), and the drawing surface placed at the frame.
    void SetmtkviewFrame(const QRectF &frame);
    void setISRetina(bool retina);
    bool iSRetina() const;
    QSize viewportSize() const;
    QSizeF windowSize() const { return windowSize_; }
    const QString &uid() const { return uid_; }
    WzMTKView *mtkView() const { return mtkView_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSurface();

    WzMTKView *mtkView_;
    QRectF surfaceFrame_;
    QSizeF windowSize_;
    const QString uid_;
};

// One per shown camera or player: draws the pixel buffers its page posts.
class WzSubMTKView : public WzMTKViewHost {
    Q_OBJECT
public:
    // `frame` in the parent's coordinates (origin bottom-left).
    WzSubMTKView(const QRectF &frame, const QString &uid, QWidget *parent = nullptr);

    void SetImgviewFrame(const QRectF &frame) { SetmtkviewFrame(frame); }

    // Draws the buffer over the whole viewport with the shared objects, on
    // the main thread. Nothing is drawn without a buffer or shared objects,
    // or while the view has no size. Returns whether a draw was scheduled.
    bool WzrenderWithPixelBuffer(const CVPixelBufferRef &pixelBuffer, const std::shared_ptr<WzRenderShared> &shared);
};
