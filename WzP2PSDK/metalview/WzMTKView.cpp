#include "WzP2PSDK/metalview/WzMTKView.h"

#include <QBackingStore>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPaintEvent>
#include <QPainter>
#include <QSurfaceFormat>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>

#include "WzP2PSDK/metalview/WzRedrawPacer.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"
#include "WzP2PSDK/metalview/WzVideoCompositor.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"

namespace {

void allocTexture(QOpenGLExtraFunctions *f, GLuint texture, GLint internalFormat, GLenum format, int w, int h)
{
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void uploadPlane(QOpenGLExtraFunctions *f, GLuint texture, GLenum format, int bytesPerSample,
                 const CVPixelBuffer &buffer, int plane)
{
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(buffer.bytesPerRow(plane) / size_t(bytesPerSample)));
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, buffer.planeWidth(plane), buffer.planeHeight(plane), format,
                       GL_UNSIGNED_BYTE, buffer.baseAddress(plane));
}

}  // namespace

WzMTKView::WzMTKView(QWidget *parent) : QWidget(parent)
{
    // The picture comes from the compositor under the view; the view paints
    // no background of its own.
    setAttribute(Qt::WA_OpaquePaintEvent);
    prepareWindow();
}

void WzMTKView::prepareWindow()
{
    // The window's compositor is made (without its context) as soon as the
    // view is in a window: a window that comes to hold an OpenGL widget only
    // once shown must make its native window again, a pause of a second or
    // more on a loaded machine.
    if (QWidget *w = window(); w != this)
        WzVideoCompositor::of(w);
}

bool WzMTKView::isSupported()
{
    QOpenGLContext context;
    context.setFormat(WzVideoCompositor::surfaceFormat());
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return false;
    const QSurfaceFormat got = context.format();
    context.doneCurrent();
    return got.version() >= qMakePair(3, 3) && got.profile() == QSurfaceFormat::CoreProfile;
}

bool WzMTKView::platformShowsViews()
{
    // The test QOpenGLWidget itself makes before it draws at all.
    const QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
    return platform && platform->hasCapability(QPlatformIntegration::RhiBasedRendering) &&
           platform->hasCapability(QPlatformIntegration::OpenGL);
}

WzMTKView::~WzMTKView()
{
    if (compositor_)
        compositor_->remove(this);
}

void WzMTKView::setViewportSize(const QSize &size)
{
    if (size == viewportSize_)
        return;
    viewportSize_ = size;
    if (compositor_)
        compositor_->redrawAll();
}

void WzMTKView::setRetina(bool retina)
{
    if (retina == retina_)
        return;
    retina_ = retina;
    if (compositor_)
        compositor_->redrawAll();
}

void WzMTKView::attach()
{
    QWidget *w = window();
    if (w == this || !isVisible())
        return;
    WzVideoCompositor *target = WzVideoCompositor::of(w);
    if (target == compositor_)
        return;
    if (compositor_)
        compositor_->remove(this);
    target->add(this);
}

bool WzMTKView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        prepareWindow();
        break;
    case QEvent::Show:
        attach();
        [[fallthrough]];
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        if (compositor_)
            compositor_->layoutChanged();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void WzMTKView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    QPoint offset;
    QBackingStore *store = backingStore();
    if (compositor_ && store && redirected(&offset) == store->paintDevice()) {
        // Into the window: a hole through which the compositor's picture shows.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), Qt::transparent);
        return;
    }
    // Into an image (a grab of the window): the picture itself.
    const QImage picture = compositor_ ? compositor_->lastPictureOf(this) : QImage();
    if (picture.isNull())
        painter.fillRect(event->rect(), Qt::black);
    else
        painter.drawImage(rect(), picture);
}

QImage WzMTKView::grabFramebuffer()
{
    if (!compositor_)
        attach();
    return compositor_ ? compositor_->grabView(this) : QImage();
}

bool WzMTKView::draw(const CVPixelBufferRef &pixelBuffer, const std::shared_ptr<WzRenderShared> &shared)
{
    if (!pixelBuffer || !shared || width() <= 0 || height() <= 0 || viewportSize_.isEmpty())
        return false;
    shared_ = shared;
    if (!compositor_)
        attach();
    WzVideoCompositor *compositor = compositor_;
    // Compositions come about once per frame interval, so a stream's
    // picture may come twice before one; the second waits for the next
    // composition instead of replacing the first. The first is uploaded at
    // once, so that its buffer goes back to its pool; of more, the two
    // latest are kept.
    if (!glReady_) {
        if (!pending_) {
            pending_ = pixelBuffer;
        } else {
            if (next_)
                pending_ = std::move(next_);
            next_ = pixelBuffer;
        }
    } else if (!unshown_ && !pending_) {
        compositor->makeCurrent();
        if (!uploadForNextPaint(pixelBuffer))
            pending_ = pixelBuffer;
        compositor->doneCurrent();
    } else if (!pending_) {
        pending_ = pixelBuffer;
    } else {
        compositor->makeCurrent();
        uploadForNextPaint(pending_);
        compositor->doneCurrent();
        pending_ = pixelBuffer;
    }
    WzRedrawPacer::shared().pictureArrived(this, compositor ? static_cast<QWidget *>(compositor) : this);
    return true;
}

bool WzMTKView::uploadForNextPaint(const CVPixelBufferRef &buffer)
{
    if (!buffer || !setupTexture(*buffer))
        return false;
    unshown_ = true;
    observed_ = pictureObserver_ ? buffer : CVPixelBufferRef();
    return true;
}

void WzMTKView::initializeGL()
{
    initializeOpenGLFunctions();
    GLuint textures[3];
    glGenTextures(3, textures);
    textureY_ = textures[0];
    textureUV_ = textures[1];
    textureV_ = textures[2];
    glReady_ = true;
}

void WzMTKView::releaseGL()
{
    if (!glReady_)
        return;
    const GLuint textures[3] = {textureY_, textureUV_, textureV_};
    glDeleteTextures(3, textures);
    textureY_ = textureUV_ = textureV_ = 0;
    textureFormat_ = 0;
    unshown_ = false;
    observed_.reset();
    lumaSize_ = QSize();
    glReady_ = false;
}

bool WzMTKView::setupTexture(const CVPixelBuffer &buffer)
{
    const bool planar = buffer.pixelFormat() == kCVPixelFormatType_420YpCbCr8Planar;
    const QSize luma(buffer.width(), buffer.height());
    if (buffer.pixelFormat() != textureFormat_ || luma != lumaSize_) {
        const int cw = buffer.planeWidth(1), ch = buffer.planeHeight(1);
        allocTexture(this, textureY_, GL_R8, GL_RED, luma.width(), luma.height());
        if (planar) {
            allocTexture(this, textureUV_, GL_R8, GL_RED, cw, ch);
            allocTexture(this, textureV_, GL_R8, GL_RED, cw, ch);
        } else {
            allocTexture(this, textureUV_, GL_RG8, GL_RG, cw, ch);
        }
        textureFormat_ = buffer.pixelFormat();
        lumaSize_ = luma;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uploadPlane(this, textureY_, GL_RED, 1, buffer, 0);
    if (planar) {
        uploadPlane(this, textureUV_, GL_RED, 1, buffer, 1);
        uploadPlane(this, textureV_, GL_RED, 1, buffer, 2);
    } else {
        uploadPlane(this, textureUV_, GL_RG, 2, buffer, 1);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

bool WzMTKView::paintGL(const QRect &surface, bool redraw, GLuint vertexArray, GLuint &boundVertexBuffer)
{
    if (!glReady_)
        return false;
    const WzRenderShared::GLObjects *objects = shared_ ? shared_->glObjects(this) : nullptr;
    // Pictures that came before the context: the first goes into the
    // textures now, the other waits for the next composition.
    if (!unshown_ && pending_) {
        uploadForNextPaint(pending_);
        pending_ = std::move(next_);
        next_.reset();
    }
    // The framebuffer keeps this view's last picture.
    if (!unshown_ && !redraw)
        return bool(pending_);
    const bool newPicture = objects && unshown_;
    const CVPixelBufferRef shown = std::move(observed_);
    observed_.reset();
    unshown_ = false;
    const bool drawing = objects && textureFormat_ && !viewportSize_.isEmpty();

    const QRect vp = drawing ? WzDrawViewport(viewportSize_, retina_, devicePixelRatioF(), surface.size())
                                   .translated(surface.topLeft())
                             : QRect();
    // What the picture does not cover is cleared (within the compositor's
    // scissor: this view's visible part).
    if (!vp.contains(surface)) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (drawing) {
        glBindVertexArray(vertexArray);
        if (boundVertexBuffer != objects->vertexBuffer) {
            glBindBuffer(GL_ARRAY_BUFFER, objects->vertexBuffer);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<const void *>(4 * sizeof(float)));
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            boundVertexBuffer = objects->vertexBuffer;
        }
        glViewport(vp.x(), vp.y(), vp.width(), vp.height());
        glUseProgram(textureFormat_ == kCVPixelFormatType_420YpCbCr8Planar ? objects->planarProgram
                                                                            : objects->program);
        glBindBufferBase(GL_UNIFORM_BUFFER, kWzConversionBinding, objects->conversionBuffer);
        glActiveTexture(GL_TEXTURE0 + kWzTextureUnitY);
        glBindTexture(GL_TEXTURE_2D, textureY_);
        glActiveTexture(GL_TEXTURE0 + kWzTextureUnitCbCr);
        glBindTexture(GL_TEXTURE_2D, textureUV_);
        glActiveTexture(GL_TEXTURE0 + kWzTextureUnitCr);
        glBindTexture(GL_TEXTURE_2D, textureV_);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(WzRenderShared::kVertexCount));
        glBindVertexArray(0);
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
        if (newPicture) {
            ++drawnFrames_;
            if (pictureObserver_ && shown)
                pictureObserver_(*shown);
        }
    }
    // The picture that waited goes into the textures now, for the next
    // composition, and its buffer back to its pool (one that cannot be
    // uploaded is dropped).
    if (pending_) {
        uploadForNextPaint(pending_);
        pending_ = std::move(next_);
        next_.reset();
    }
    return unshown_ || pending_;
}
