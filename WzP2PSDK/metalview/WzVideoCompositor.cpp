#include "WzP2PSDK/metalview/WzVideoCompositor.h"

#include <QOpenGLContext>

#include <algorithm>

#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzRedrawPacer.h"

namespace {

// The widgets from `root`'s child down to `w`.
std::vector<const QObject *> chainBelow(const QWidget *root, const QWidget *w)
{
    std::vector<const QObject *> chain;
    for (const QObject *o = w; o && o != root; o = o->parent())
        chain.push_back(o);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Whether the window paints `a` before `b` (so `b` lies over `a`): siblings
// in the order of their parent's children, a parent before its children.
bool paintsBefore(const QWidget *root, const QWidget *a, const QWidget *b)
{
    const auto ca = chainBelow(root, a), cb = chainBelow(root, b);
    size_t i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i])
        ++i;
    if (i == ca.size() || i == cb.size())
        return ca.size() < cb.size();
    const QObject *parent = i == 0 ? root : ca[i - 1];
    const QObjectList &kids = parent->children();
    return kids.indexOf(const_cast<QObject *>(ca[i])) < kids.indexOf(const_cast<QObject *>(cb[i]));
}

}  // namespace

QSurfaceFormat WzVideoCompositor::surfaceFormat()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

WzVideoCompositor *WzVideoCompositor::of(QWidget *window)
{
    if (auto *c = window->findChild<WzVideoCompositor *>(QString(), Qt::FindDirectChildrenOnly))
        return c;
    return new WzVideoCompositor(window);
}

WzVideoCompositor::WzVideoCompositor(QWidget *window) : QOpenGLWidget(window), window_(window)
{
    setFormat(surfaceFormat());
    // A composition draws only the views with new pictures; the others keep
    // their pixels in the framebuffer.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QOpenGLWidget::aboutToCompose, this, &WzVideoCompositor::drawForComposition);
    hide();
    lower();
}

WzVideoCompositor::~WzVideoCompositor()
{
    // The base class destroys the context after this part of the object is gone.
    disconnect(contextGone_);
    if (glReady_)
        makeCurrent();
    for (WzMTKView *view : views_) {
        view->releaseGL();
        view->compositor_ = nullptr;
    }
    if (glReady_) {
        releaseGL();
        doneCurrent();
    }
}

void WzVideoCompositor::add(WzMTKView *view)
{
    if (std::find(views_.begin(), views_.end(), view) != views_.end())
        return;
    views_.push_back(view);
    view->compositor_ = this;
    connect(this, &QOpenGLWidget::frameSwapped, view, &WzMTKView::frameSwapped);
    if (glReady_) {
        makeCurrent();
        view->initializeGL();
        doneCurrent();
    }
    layoutChanged();
}

void WzVideoCompositor::remove(WzMTKView *view)
{
    const auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end())
        return;
    views_.erase(it);
    disconnect(this, &QOpenGLWidget::frameSwapped, view, &WzMTKView::frameSwapped);
    if (glReady_) {
        makeCurrent();
        view->releaseGL();
        doneCurrent();
    }
    view->compositor_ = nullptr;
    layoutChanged();
}

void WzVideoCompositor::layoutChanged()
{
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QMetaObject::invokeMethod(this, [this] { applyLayout(); }, Qt::QueuedConnection);
}

void WzVideoCompositor::redrawAll()
{
    redrawAll_ = true;
    update();
}

void WzVideoCompositor::drawForComposition()
{
    if (!glReady_)
        return;
    makeCurrent();  // binds the framebuffer
    const qreal dpr = devicePixelRatioF();
    glViewport(0, 0, qRound(width() * dpr), qRound(height() * dpr));
    drawViews();
    // The window composes from its own context.
    glFlush();
    doneCurrent();
}

std::vector<WzVideoCompositor::Placed> WzVideoCompositor::place() const
{
    std::vector<Placed> placed;
    for (WzMTKView *view : views_) {
        if (!view->isVisible() || view->window() != window_)
            continue;
        const QRect rect(view->mapTo(window_, QPoint(0, 0)), view->size());
        QRect clip = rect & window_->rect();
        for (QWidget *p = view->parentWidget(); p && p != window_ && !clip.isEmpty(); p = p->parentWidget())
            clip &= QRect(p->mapTo(window_, QPoint(0, 0)), p->size());
        if (!clip.isEmpty())
            placed.push_back({view, rect, clip});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [this](const Placed &a, const Placed &b) { return paintsBefore(window_, a.view, b.view); });
    return placed;
}

bool WzVideoCompositor::Placed::operator==(const Placed &o) const
{
    return view == o.view && rect == o.rect && clip == o.clip;
}

void WzVideoCompositor::applyLayout()
{
    layoutPending_ = false;
    // Views whose window is another one now go to its compositor.
    for (WzMTKView *view : std::vector<WzMTKView *>(views_)) {
        if (view->window() != window_ || !window_->isWindow()) {
            remove(view);
            view->attach();
        }
    }
    layoutPending_ = false;
    if (!window_->isWindow()) {
        // Its window became a part of another one.
        deleteLater();
        return;
    }
    std::vector<Placed> placed = place();
    if (placed != placed_)
        redrawAll_ = true;
    placed_ = std::move(placed);
    QRect bound;
    for (const Placed &p : placed_)
        bound |= p.clip;
    overlapping_ = false;
    for (size_t i = 0; i < placed_.size() && !overlapping_; ++i)
        for (size_t j = i + 1; j < placed_.size() && !overlapping_; ++j)
            overlapping_ = placed_[i].clip.intersects(placed_[j].clip);
    if (bound.isEmpty()) {
        hide();
        return;
    }
    if (geometry() != bound)
        setGeometry(bound);
    // Only the views' rectangles let the framebuffer through: what lies
    // between them keeps the window's own pixels.
    QRegion mask;
    for (const Placed &p : placed_)
        mask += p.clip.translated(-bound.topLeft());
    if (mask != this->mask())
        setMask(mask);
    lower();
    if (isHidden())
        show();
    update();
}

void WzVideoCompositor::initializeGL()
{
    initializeOpenGLFunctions();
    glGenVertexArrays(1, &vertexArray_);
    boundVertexBuffer_ = 0;
    glReady_ = true;
    for (WzMTKView *view : views_)
        view->initializeGL();
    redrawAll_ = true;
    // The context may go before the widget (the window's native window made again).
    disconnect(contextGone_);
    contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        for (WzMTKView *view : views_)
            view->releaseGL();
        releaseGL();
        doneCurrent();
    });
}

void WzVideoCompositor::releaseGL()
{
    if (!glReady_)
        return;
    glDeleteVertexArrays(1, &vertexArray_);
    vertexArray_ = boundVertexBuffer_ = 0;
    glReady_ = false;
}

void WzVideoCompositor::resizeGL(int, int) { redrawAll_ = true; }

QRect WzVideoCompositor::surfaceOf(const QRect &windowRect) const
{
    const QRect r = windowRect.translated(-pos());
    const qreal dpr = devicePixelRatioF();
    const int fbHeight = qRound(height() * dpr);
    const int x0 = qRound(r.x() * dpr), x1 = qRound((r.x() + r.width()) * dpr);
    const int y0 = qRound(r.y() * dpr), y1 = qRound((r.y() + r.height()) * dpr);
    return QRect(x0, fbHeight - y1, x1 - x0, y1 - y0);
}

void WzVideoCompositor::paintGL()
{
    // The views are drawn as the window composes (drawForComposition), which
    // a repaint that leaves this widget out does too.
    if (grabbing_)
        drawViews();
}

void WzVideoCompositor::drawViews()
{
    ++compositions_;
    // An ancestor of a view may have moved without the view hearing of it.
    if (!layoutPending_ && place() != placed_)
        layoutChanged();
    const bool all = redrawAll_ || overlapping_;
    redrawAll_ = false;
    if (all) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::vector<WzMTKView *> waiting;
    glEnable(GL_SCISSOR_TEST);
    for (const Placed &p : placed_) {
        const QRect clip = surfaceOf(p.clip);
        glScissor(clip.x(), clip.y(), clip.width(), clip.height());
        if (p.view->paintGL(surfaceOf(p.rect), all, vertexArray_, boundVertexBuffer_))
            waiting.push_back(p.view);
    }
    glDisable(GL_SCISSOR_TEST);
    composeSurfacePixelForPixel();
    for (WzMTKView *view : waiting)
        WzRedrawPacer::shared().pictureWaiting(view, this);
}

QImage WzVideoCompositor::partOf(const QImage &framebuffer, const WzMTKView *view) const
{
    for (const Placed &p : placed_) {
        if (p.view != view)
            continue;
        const qreal dpr = devicePixelRatioF();
        const QRect r = p.rect.translated(-pos());
        QImage part = framebuffer.copy(QRect(qRound(r.x() * dpr), qRound(r.y() * dpr), qRound(r.width() * dpr),
                                             qRound(r.height() * dpr)));
        part.setDevicePixelRatio(dpr);
        return part;
    }
    return {};
}

QImage WzVideoCompositor::grabView(const WzMTKView *view)
{
    if (layoutPending_)
        applyLayout();
    grabbing_ = true;
    const QImage framebuffer = grabFramebuffer();
    grabbing_ = false;
    return partOf(framebuffer, view);
}

QImage WzVideoCompositor::lastPictureOf(const WzMTKView *view)
{
    if (!glReady_)
        return {};
    if (readBackAt_ != compositions_) {
        makeCurrent();
        const qreal dpr = devicePixelRatioF();
        const QSize size(qRound(width() * dpr), qRound(height() * dpr));
        QImage image(size, QImage::Format_RGBA8888);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        doneCurrent();
        readBack_ = image.mirrored();
        readBackAt_ = compositions_;
    }
    return partOf(readBack_, view);
}

void WzVideoCompositor::composeSurfacePixelForPixel()
{
    // The window's composition draws this surface at its own size, pixel for
    // pixel, yet Qt 6.4 samples it bilinearly: under a software renderer
    // that reads four texels for every pixel of the window instead of one.
    // Nearest sampling gives the same pixels. Qt sets its filter when it
    // first composes a surface and leaves it afterwards, so the surface's
    // own filter holds from the second composition on.
    GLint type = GL_NONE, texture = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE)
        return;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}
