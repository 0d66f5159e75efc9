#include "WzP2PSDK/metalview/WzMTKView.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "WzP2PSDK/metalview/WzRedrawPacer.h"
#include "WzP2PSDK/metalview/WzRenderShared.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"

namespace {

QSurfaceFormat coreFormat()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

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

WzMTKView::WzMTKView(QWidget *parent) : QOpenGLWidget(parent)
{
    setFormat(coreFormat());
    // Every paint draws the whole surface (or clears what the picture leaves
    // out), so the surface need not be cleared before each paint.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

bool WzMTKView::isSupported()
{
    QOpenGLContext context;
    context.setFormat(coreFormat());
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

WzMTKView::~WzMTKView()
{
    // The base class destroys the context after this part of the object is gone.
    disconnect(contextGone_);
    if (glReady_) {
        makeCurrent();
        releaseGL();
        doneCurrent();
    }
}

bool WzMTKView::draw(const CVPixelBufferRef &pixelBuffer, const std::shared_ptr<WzRenderShared> &shared)
{
    if (!pixelBuffer || !shared || width() <= 0 || height() <= 0 || viewportSize_.isEmpty())
        return false;
    shared_ = shared;
    // Passes come about once per frame interval, so a stream's picture may
    // come twice before one; the second waits for the next pass instead of
    // replacing the first. The first is uploaded at once, so that its
    // buffer goes back to its pool; of more, the two latest are kept.
    if (!glReady_) {
        if (!pending_) {
            pending_ = pixelBuffer;
        } else {
            if (next_)
                pending_ = std::move(next_);
            next_ = pixelBuffer;
        }
    } else if (!unshown_ && !pending_) {
        makeCurrent();
        if (!uploadForNextPaint(pixelBuffer))
            pending_ = pixelBuffer;
        doneCurrent();
    } else if (!pending_) {
        pending_ = pixelBuffer;
    } else {
        makeCurrent();
        uploadForNextPaint(pending_);
        doneCurrent();
        pending_ = pixelBuffer;
    }
    WzRedrawPacer::shared().pictureArrived(this);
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
    glGenVertexArrays(1, &vertexArray_);
    GLuint textures[3];
    glGenTextures(3, textures);
    textureY_ = textures[0];
    textureUV_ = textures[1];
    textureV_ = textures[2];
    glReady_ = true;
    // The context may go before the widget (moved to another window).
    disconnect(contextGone_);
    contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseGL();
        doneCurrent();
    });
}

void WzMTKView::releaseGL()
{
    if (!glReady_)
        return;
    glDeleteVertexArrays(1, &vertexArray_);
    const GLuint textures[3] = {textureY_, textureUV_, textureV_};
    glDeleteTextures(3, textures);
    vertexArray_ = boundVertexBuffer_ = textureY_ = textureUV_ = textureV_ = 0;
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

void WzMTKView::paintGL()
{
    const WzRenderShared::GLObjects *objects = shared_ ? shared_->glObjects(this) : nullptr;
    // Pictures that came before the context: the first goes into the
    // textures now, the other waits for the next paint.
    if (!unshown_ && pending_) {
        uploadForNextPaint(pending_);
        pending_ = std::move(next_);
        next_.reset();
    }
    const bool newPicture = objects && unshown_;
    const CVPixelBufferRef shown = std::move(observed_);
    observed_.reset();
    unshown_ = false;
    const bool drawing = objects && textureFormat_ && !viewportSize_.isEmpty();

    // The whole surface, as the widget set the viewport for this paint.
    GLint surface[4] = {};
    glGetIntegerv(GL_VIEWPORT, surface);
    const qreal dpr = devicePixelRatioF();
    const QRect vp = drawing ? WzDrawViewport(viewportSize_, retina_, dpr, QSize(surface[2], surface[3])) : QRect();
    // The surface keeps its pixels from paint to paint: what the picture
    // does not cover is cleared.
    if (!vp.contains(QRect(surface[0], surface[1], surface[2], surface[3]))) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (drawing) {
        glBindVertexArray(vertexArray_);
        if (boundVertexBuffer_ != objects->vertexBuffer) {
            glBindBuffer(GL_ARRAY_BUFFER, objects->vertexBuffer);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<const void *>(4 * sizeof(float)));
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            boundVertexBuffer_ = objects->vertexBuffer;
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
    composeSurfacePixelForPixel();
    // The picture that waited goes into the textures now, for the next
    // paint, and its buffer back to its pool (one that cannot be uploaded
    // is dropped).
    if (pending_) {
        uploadForNextPaint(pending_);
        pending_ = std::move(next_);
        next_.reset();
    }
    if (unshown_ || pending_)
        WzRedrawPacer::shared().pictureWaiting(this);
}

void WzMTKView::composeSurfacePixelForPixel()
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
