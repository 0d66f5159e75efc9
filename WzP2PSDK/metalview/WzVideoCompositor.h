#pragma once
// One OpenGL widget per window that draws every video view of the window:
// each view's picture into that view's rectangle. A view of its own context
// costs a software renderer megabytes (the context, its framebuffer, its
// shader state); one context per window costs that once.
//
// The compositor lies under all the window's other widgets, spanning the
// views; each view (a plain widget) clears its own rectangle in the window's
// backing store, so the compositor shows through it and the widgets above
// the view are drawn over the picture. The window composes once per pass
// of WzRedrawPacer, and the compositor draws the views with new pictures.
// Main thread only.
//
// It draws its framebuffer as the window is about to compose it
// (aboutToCompose), not in its paint event: a repaint of the window that
// also repaints other widgets paints only what no opaque widget covers, and
// the pages above the compositor are opaque. While some other widget
// changes at every repaint (a time label, the clock), the compositor would
// get no paint event at all. Drawn there, each picture reaches the
// composition that follows at once, before another is drawn over it, and a
// window off the screen (minimized, unmapped), which Qt does not compose,
// draws nothing.
#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QPointer>
#include <QRegion>
#include <QSurfaceFormat>

#include <vector>

class WzMTKView;

class WzVideoCompositor : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    // The compositor of `window` (a top-level widget), made on first use as
    // its child.
    static WzVideoCompositor *of(QWidget *window);
    // OpenGL 3.3 core, the context every video view draws with.
    static QSurfaceFormat surfaceFormat();
    ~WzVideoCompositor() override;

    void add(WzMTKView *view);
    void remove(WzMTKView *view);
    // A view moved, changed size, was shown or hidden: the compositor's
    // place and the views' rectangles are looked at again soon.
    void layoutChanged();
    // The view must be drawn again at the next composition though its
    // picture is the same (its viewport changed).
    void redrawAll();

    // Whether the compositor's context is made and the views' textures with it.
    bool glReady() const { return glReady_; }
    // `view`'s part of the framebuffer as the last composition left it, in
    // device pixels (no composition is made for it).
    QImage lastPictureOf(const WzMTKView *view);
    // Composes now (the views' place brought up to date first) and returns
    // `view`'s part of the result.
    QImage grabView(const WzMTKView *view);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    explicit WzVideoCompositor(QWidget *window);
    // The views' rectangles in the window: whole and as their ancestors clip them.
    struct Placed {
        WzMTKView *view;
        QRect rect;
        QRect clip;
        bool operator==(const Placed &o) const;
    };
    std::vector<Placed> place() const;
    void applyLayout();
    // Draws the views with new pictures (all of them after a layout change
    // or into a new framebuffer); the context is current.
    void drawViews();
    // Just before the window composes the framebuffer.
    void drawForComposition();
    // A view's rectangle in this widget's framebuffer (device pixels, origin bottom-left).
    QRect surfaceOf(const QRect &windowRect) const;
    QImage partOf(const QImage &framebuffer, const WzMTKView *view) const;
    void releaseGL();
    void composeSurfacePixelForPixel();

    QWidget *const window_;
    std::vector<WzMTKView *> views_;  // bottom to top as the window stacks them, after a layout
    std::vector<Placed> placed_;      // as last applied
    bool overlapping_ = false;        // some placed views overlap: every composition draws them all
    bool layoutPending_ = false;
    bool redrawAll_ = true;
    bool glReady_ = false;
    bool grabbing_ = false;  // a grab's paint event draws, as a composition does
    QMetaObject::Connection contextGone_;
    GLuint vertexArray_ = 0;
    GLuint boundVertexBuffer_ = 0;
    quint64 compositions_ = 0;
    quint64 readBackAt_ = ~quint64(0);
    QImage readBack_;
};
