/*
 * Shows one YUV 4:2:0 picture, either flat or dewarped as a fish-eye view, through shaders built
 * into the code. setYuvFrame copies each picture under frameLock_ and bumps serial_. A render
 * thread started in the constructor queues one main-thread update at a time while a picture
 * exists. paintGL uploads the picture only when serial_ has moved, then draws either the flat
 * strip or the meshes built from state_ for the current fish mode, with motion_ moving state_ on
 * at each fish-eye paint. GL objects exist from the end of initializeGL until tearDownGL, as
 * glReady_ marks.
 */
#include "glviews/WzGLMonitord.h"

#include <QPointer>

#include <cstring>

#include "WzP2PSDK/control/WzThread.h"
#include "WzP2PSDK/imageview/WzOlderLog.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "glviews/GlPlanes.h"
#include "platform/foundation/Dispatch.h"

namespace {

// Largest side accepted by setVideoSize and setYuvFrame.
constexpr int kMaxSide = 8192;
// Render-thread pauses in seconds; the fish-eye type uses the short one because motion_ advances
// only when a paint happens.
constexpr double kFishEyeRedraw = 0.01, kPlainRedraw = 0.3;

// The dewarping geometry of each mode by ShowMode; 0 (the plain draw)
// passes the position through. Every division is kept off zero, at the lens
// rim (wall) and at its centre (bowl to cylinder, and the turn angle).
const char *const kVertexSource = R"(#version 330 core
in vec4 position;
in vec2 TexCoordIn;
out vec2 TexCoordOut;
uniform mat4 MVPmatrix;
uniform mat4 projection;
uniform float ShowMode;
uniform float modey;
uniform float CylinderTwo;
uniform float CircleFour;
uniform float BowlToCylinder;
uniform float BowlToCylinder_NO;
uniform float percent;
uniform float radius;
const float pi = 3.1415926;
const float tiny = 1e-6;
float turnOf(vec4 q)
{
    if (abs(q.x) < tiny && abs(q.z) < tiny)
        return 2.0 * pi;
    float theta = atan(q.x, q.z);
    return theta <= 0.0 ? theta + 2.0 * pi : theta;
}
void main()
{
    TexCoordOut = TexCoordIn;
    vec4 p = position;
    vec4 q = p;
    int mode = int(ShowMode + 0.5);
    if (mode == 1 || mode == 5) {
        q = MVPmatrix * p;
        float theta = turnOf(q);
        q.x = radius * theta - pi * radius / 2.0 - radius * 2.0 * pi / 53.0;
        if (mode == 1) {
            q.y = CylinderTwo * (q.y - 1.2) * 1.2;
        } else {
            q.x = q.x - 0.4797;
            q.y = (q.y - 1.11) * 1.976;
        }
    } else if (mode == 2) {
        float zoom = radius / sqrt(max(radius * radius - p.y * p.y, tiny));
        q = vec4(-(1.0 + (zoom - 1.0) * percent) * p.x, p.y * (1.0 + modey * percent), p.z, p.w);
        q = projection * MVPmatrix * q;
    } else if (mode == 3) {
        if (BowlToCylinder == 1.0 && p.z <= -0.97)
            TexCoordOut.y = 1.1;
        float zoom = radius / max(length(p.xy), tiny);
        float x = (1.0 + (zoom - 1.0) * percent) * p.x;
        q = vec4(BowlToCylinder_NO == 0.0 ? -x : x, (1.0 + (zoom - 1.0) * percent) * p.y, p.z, p.w);
        q = MVPmatrix * q;
        q.y = q.y + 0.5 * q.y * percent + 0.5 * percent;
    } else if (mode == 4) {
        q = projection * MVPmatrix * p;
        q.x = -q.x;
        q.y = CircleFour * q.y;
    } else if (mode == 6) {
        q = MVPmatrix * p;
    }
    gl_Position = q;
}
)";

// Discards fragments whose t lies outside 0 to 1, such as the 1.1 that mode 3 gives the bowl's
// lower rim, then converts the three planes to RGB with chroma centred on 0.5.
const char *const kFragmentSource = R"(#version 330 core
in vec2 TexCoordOut;
out vec4 fragColor;
uniform sampler2D SamplerY;
uniform sampler2D SamplerU;
uniform sampler2D SamplerV;
void main()
{
    if (TexCoordOut.y < 0.0 || TexCoordOut.y > 1.0)
        discard;
    float y = texture(SamplerY, TexCoordOut).r;
    float u = texture(SamplerU, TexCoordOut).r - 0.5;
    float v = texture(SamplerV, TexCoordOut).r - 0.5;
    fragColor = vec4(y + 1.13983 * v, y - 0.39465 * u - 0.58060 * v, y + 2.03211 * u, 1.0);
}
)";

// The plain draw's strip: position x, y, then s, t with the picture's top
// row at the top of the view.
constexpr float kStrip[16] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};

}  // namespace

WzGLMonitord::WzGLMonitord(QWidget *parent) : QOpenGLWidget(parent)
{
    QSurfaceFormat format = wz::gl::coreFormat();
    format.setDepthBufferSize(24);  // the dewarping meshes fold over themselves in some views
    setFormat(format);
    // The thread starts before any GL set-up; it only queues updates, and paintGL does nothing to
    // GL until glReady_ is set.
    threadRender = WzThread::create([this](WzThread &t) { doRenderProc(t); });
    threadRender->start();
}

// Prints to standard error and returns null when WzMTKView reports no support; otherwise a new
// view, owned by parent when one is given, placed at frame.
WzGLMonitord *WzGLMonitord::initWithFrame(const QRect &frame, QWidget *parent)
{
    if (!WzMTKView::isSupported()) {
        std::fprintf(stderr, "No OpenGL pixel format\n");
        return nullptr;
    }
    auto *view = new WzGLMonitord(parent);
    view->setGeometry(frame);
    return view;
}

WzGLMonitord::~WzGLMonitord()
{
    // The loop only queues draws, so it ends without this thread's help.
    isRunningRenderThread = false;
    // The flag is cleared before stop so the loop condition fails whichever check the thread
    // reaches next; join waits for the loop to end before GL objects are deleted.
    threadRender->stop();
    threadRender->join();
    tearDownGL();
}

// Clears glReady_ before deleting, so the other GL paths stop; every name is zeroed afterwards, so
// a second call returns at once.
void WzGLMonitord::tearDownGL()
{
    if (!glReady_)
        return;
    WZ_OLDER_LOG(QStringLiteral("tearDownGL"));
    glReady_ = false;
    makeCurrent();
    glDeleteTextures(3, _textureYUV.data());
    _textureYUV = {};
    destoryFrameAndRenderBuffer();
    // glDeleteBuffers and glDeleteVertexArrays ignore zero names, so objects never made can be
    // passed as they are.
    const GLuint buffers[] = {vbo_, meshVbo_, meshIbo_}, arrays[] = {vao_, meshVao_};
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(2, arrays);
    vbo_ = meshVbo_ = meshIbo_ = vao_ = meshVao_ = 0;
    if (_program) {
        glDeleteProgram(_program);
        _program = 0;
    }
    doneCurrent();
    WZ_OLDER_LOG(QStringLiteral("tearDownGL end"));
}

// Replaces any earlier offscreen framebuffer with a new one holding an RGBA8 colour renderbuffer
// sized from _getsize times the device pixel ratio. On success the renderbuffer's real size is
// read back into _viewWidth and _viewHeight, which createDepthBuffer uses.
bool WzGLMonitord::createFrameAndRenderBuffer()
{
    if (!glReady_)
        return false;
    makeCurrent();
    destoryFrameAndRenderBuffer();
    const qreal dpr = devicePixelRatioF();
    glGenFramebuffers(1, &_framebuffer);
    glGenRenderbuffers(1, &_renderBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _renderBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, int(_getsize.width() * dpr), int(_getsize.height() * dpr));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _renderBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    bool ok = status == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        WZ_OLDER_LOG(QString::asprintf("创建缓冲区错误 0x%x", status));
    } else {
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &_viewWidth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &_viewHeight);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // QOpenGLWidget draws into its own framebuffer object, not framebuffer 0, so that object is
    // bound again.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    doneCurrent();
    return ok;
}

// Does nothing without a framebuffer; the depth storage uses _viewWidth and _viewHeight, which
// stay 0 after a failed completeness check.
void WzGLMonitord::createDepthBuffer()
{
    if (!_framebuffer)
        return;
    makeCurrent();
    glGenRenderbuffers(1, &_depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, _viewWidth, _viewHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    doneCurrent();
}

void WzGLMonitord::destoryFrameAndRenderBuffer()
{
    // Called with the context current.
    if (_framebuffer)
        glDeleteFramebuffers(1, &_framebuffer);
    // Zero names are ignored by glDeleteRenderbuffers, so both can be passed whether made or not.
    const GLuint buffers[] = {_renderBuffer, _depthBuffer};
    glDeleteRenderbuffers(2, buffers);
    _framebuffer = _renderBuffer = _depthBuffer = 0;
    _viewWidth = _viewHeight = 0;
}

// Redefines the three plane textures at the new size filled with zeros, dropping old content;
// yuvBuff is not touched, and uploadPlanes compares against the _videoW and _videoH set here when
// deciding to redefine.
void WzGLMonitord::setVideoSize(int width, int height)
{
    if (!glReady_ || width < 2 || height < 2 || width > kMaxSide || height > kMaxSide)
        return;
    makeCurrent();
    const std::vector<uint8_t> zeros(size_t(width) * size_t(height) * 3 / 2);
    wz::gl::uploadYuvFramePlanes(this, _textureYUV.data(), 0, zeros.data(), width, height, true);
    _videoW = width;
    _videoH = height;
    doneCurrent();
}

int WzGLMonitord::setYuvFrame(const uint8_t *data, size_t len, int width, int height)
{
    if (!data || width < 2 || height < 2 || width > kMaxSide || height > kMaxSide)
        return -1;
    // The Y plane plus two quarter-size planes, e.g. 1920x1080 gives 2073600 + 1036800 = 3110400
    // bytes.
    const size_t n = size_t(width) * size_t(height) * 3 / 2;
    if (len < n)
        return -1;
    {
        std::lock_guard<std::mutex> lk(frameLock_);
        if (width != video_width || height != video_height) {
            // A new size gets a zeroed buffer with 256 spare bytes; only n bytes are copied below.
            yuvBuff.assign(n + 256, 0);
            video_width = width;
            video_height = height;
        }
        std::memcpy(yuvBuff.data(), data, n);
        // Incremented under the lock; paintGL and uploadPlanes compare it with uploaded_ to spot a
        // new picture.
        ++serial_;
    }
    // The fish-eye type redraws on its own clock.
    if (viewType_ == 0)
        threadRender->weakup();
    return 0;
}

// Runs until the thread is stopped or isRunningRenderThread is cleared, which the destructor and
// clearFrame do.
void WzGLMonitord::doRenderProc(WzThread &t)
{
    WZ_OLDER_LOG(QStringLiteral("doRenderProc start"));
    std::lock_guard<WzThread> hold(t);
    while (t.isRunning() && isRunningRenderThread) {
        bool havePicture;
        {
            std::lock_guard<std::mutex> lk(frameLock_);
            // Only a non-empty buffer leads to a draw, so no updates are queued before the first
            // picture or after clearFrame.
            havePicture = !yuvBuff.empty();
        }
        // One draw (with the window check) waits on the main queue at a time.
        if (havePicture && !drawQueued_.exchange(true))
            checkWindow(true);
        t.sleep(viewType_ == 1 ? kFishEyeRedraw : kPlainRedraw);
    }
    WZ_OLDER_LOG(QStringLiteral("doRenderProc end"));
}

// Posts a task to the main thread holding a QPointer, so it does nothing once the view is gone.
// With thenDraw it first clears drawQueued_, even for a hidden view, so the render thread can
// queue again, and updates only a visible view; without thenDraw it only logs when the view is
// gone or hidden.
void WzGLMonitord::checkWindow(bool thenDraw)
{
    wz::dispatchMain([self = self_, thenDraw] {
        if (self && thenDraw)
            self->drawQueued_ = false;
        if (!self || !self->isVisible()) {
            WzOlderLog("checkWindow", __LINE__, QStringLiteral("!self return"));
            return;
        }
        if (thenDraw)
            self->update();
    });
}

// Stops the render loop and empties and frees the picture buffer; paintGL then only clears to the
// background, since it returns while isRunningRenderThread is false.
void WzGLMonitord::clearFrame()
{
    WZ_OLDER_LOG(QStringLiteral("clearFrame"));
    // Zero sizes make the next upload redefine the textures, since no accepted picture is 0x0.
    _videoW = _videoH = 0;
    isRunningRenderThread = false;
    threadRender->weakup();
    {
        std::lock_guard<std::mutex> lk(frameLock_);
        yuvBuff.clear();
        yuvBuff.shrink_to_fit();
        video_width = video_height = 0;
    }
    checkWindow(false);
    update();
}

// The colour is shown in place of the picture until a picture newer than the uploaded one arrives,
// and paintGL then resets it; fromRgbF expects components from 0 to 1.
void WzGLMonitord::cleanWithR(float red, float green, float blue)
{
    checkWindow(false);
    cleanColour_ = QColor::fromRgbF(red, green, blue);
    update();
}

// viewType_ is copied from state_ even when nothing changed; setYuvFrame and the render thread
// read it from other threads.
bool WzGLMonitord::setFishShowMode(int mode, int screen)
{
    WZ_OLDER_LOG(QStringLiteral("viewType:%1 mode:%2 screen:%3").arg(state_._gViewType).arg(mode).arg(screen));
    const bool changed = state_.setFishShowMode(mode, screen);
    viewType_ = state_._gViewType;
    if (changed)
        WZ_OLDER_LOG(QStringLiteral("viewType:%1 fishMode:%2 screen:%3")
                         .arg(state_._gViewType)
                         .arg(double(state_._gFishMode))
                         .arg(state_._gScreenNum));
    return changed;
}

// Gesture codes are handled inside state_; this only logs and reports whether state_ changed.
bool WzGLMonitord::setFishGesture(int code, int screen)
{
    WZ_OLDER_LOG(QStringLiteral("gesture:%1 screen:%2").arg(code).arg(screen));
    const bool changed = state_.setFishGesture(code, screen);
    if (changed)
        WZ_OLDER_LOG(QStringLiteral("gesture:%1 screen:%2 angleX:%3 angleY:%4")
                         .arg(code)
                         .arg(screen)
                         .arg(double(state_.angleX))
                         .arg(double(state_.angleY)));
    return changed;
}

bool WzGLMonitord::setFishDoubleClicked(int flag, int area)
{
    WZ_OLDER_LOG(QStringLiteral("double click:%1 area:%2").arg(flag).arg(area));
    return state_.setFishDoubleClicked(flag, area);
}

bool WzGLMonitord::setFishZoomIn()
{
    WZ_OLDER_LOG(QStringLiteral("setFishZoomIn"));
    return state_.setFishZoomIn();
}

bool WzGLMonitord::setFishZoomOut()
{
    WZ_OLDER_LOG(QStringLiteral("setFishZoomOut"));
    return state_.setFishZoomOut();
}

void WzGLMonitord::setFishCruise(int flag, int speed)
{
    WZ_OLDER_LOG(QStringLiteral("cruise:%1 speed:%2").arg(flag).arg(speed));
    state_.setFishCruise(flag, speed);
}

// Logs the circle with the picture size last uploaded or set.
void WzGLMonitord::SetCircle(float x, float y, float r)
{
    state_.SetCircle(x, y, r);
    WZ_OLDER_LOG(QStringLiteral("lens:%1 video:%2x%3 circle:%4,%5,%6")
                     .arg(state_.flens_type)
                     .arg(_videoW)
                     .arg(_videoH)
                     .arg(double(x))
                     .arg(double(y))
                     .arg(double(r)));
}

void WzGLMonitord::SetFlenType(int type)
{
    state_.SetFlenType(type);
    // Re-applies state_'s circle after the type change through SetCircle, which also logs it.
    SetCircle(state_.cir_x, state_.cir_y, state_.cir_r);
}

// Ignores both arguments, only logs and always returns 0.
int WzGLMonitord::startFishView(int, int)
{
    WZ_OLDER_LOG(QStringLiteral("fishMode:%1").arg(double(state_._gFishMode)));
    return 0;
}

void WzGLMonitord::initializeGL()
{
    initializeOpenGLFunctions();
    // Returns 0 on failure after logging the first 256 bytes of the compiler's log and deleting
    // the shader.
    auto compile = [this](GLenum type, const char *source, const char *failText) -> GLuint {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[256] = {};
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            WZ_OLDER_LOG(QStringLiteral("%1 %2").arg(QLatin1String(failText), QString::fromUtf8(log)));
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexSource, "faile when compile(vertex)");
    // The fragment shader is compiled only after a good vertex shader; the vertex one is deleted
    // when the fragment one fails.
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentSource, "faile when compile(fragment)") : 0;
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        return;
    }
    _program = glCreateProgram();
    glAttachShader(_program, vs);
    glAttachShader(_program, fs);
    // Bound before linking so both vertex arrays below can use fixed locations 0 and 1.
    glBindAttribLocation(_program, 0, "position");
    glBindAttribLocation(_program, 1, "TexCoordIn");
    glLinkProgram(_program);
    // Shaders can go right after linking; the program keeps what it needs.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[256] = {};
        glGetProgramInfoLog(_program, sizeof log, nullptr, log);
        WZ_OLDER_LOG(QStringLiteral("<<<<着色器连接失败 %1>>>").arg(QString::fromUtf8(log)));
        return;
    }
    glUseProgram(_program);
    // Y, U and V read units 0, 1 and 2, the units setupPlaneTexture gives the three planes.
    glUniform1i(glGetUniformLocation(_program, "SamplerY"), 0);
    glUniform1i(glGetUniformLocation(_program, "SamplerU"), 1);
    glUniform1i(glGetUniformLocation(_program, "SamplerV"), 2);
    _mvUniform = glGetUniformLocation(_program, "MVPmatrix");
    _projectionUniform = glGetUniformLocation(_program, "projection");
    _showModeUniform = glGetUniformLocation(_program, "ShowMode");
    _percentUniform = glGetUniformLocation(_program, "percent");
    _radiusUniform = glGetUniformLocation(_program, "radius");
    modey = glGetUniformLocation(_program, "modey");
    CylinderTwo = glGetUniformLocation(_program, "CylinderTwo");
    CircleFour = glGetUniformLocation(_program, "CircleFour");
    BowlToCylinder = glGetUniformLocation(_program, "BowlToCylinder");
    BowlToCylinder_NO = glGetUniformLocation(_program, "BowlToCylinder_NO");
    glGenTextures(3, _textureYUV.data());
    if (!_textureYUV[0] || !_textureYUV[1] || !_textureYUV[2]) {
        WZ_OLDER_LOG(QStringLiteral("<<<<<<<<<<<<纹理创建失败!>>>>>>>>>>>>"));
        return;
    }
    for (int u = 0; u < 3; ++u)
        wz::gl::setupPlaneTexture(this, u, _textureYUV[size_t(u)]);
    // The strip's stride 16 is four floats: position x, y, then texture coordinates at byte 8.
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kStrip, kStrip, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(8));
    // The dewarping meshes: x, y, z, then s, t; refilled on each draw.
    glGenVertexArrays(1, &meshVao_);
    glGenBuffers(1, &meshVbo_);
    glGenBuffers(1, &meshIbo_);
    glBindVertexArray(meshVao_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
    glEnableVertexAttribArray(0);
    // Both attributes step by sizeof Vertex, with texture coordinates at byte 12, after the three
    // position floats.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(wz::fisheye::Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(wz::fisheye::Vertex), reinterpret_cast<const void *>(12));
    // The element buffer binding is recorded in meshVao_, so it is unbound only after the VAO;
    // unbinding it first would clear it from the VAO.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glReady_ = true;
}

// Called from paintGL with the context current; the lock stays held across the upload. Storage is
// redefined only on a size change: a switch from 1280x720 to 1920x1080 redefines, a second
// 1920x1080 picture only overwrites.
void WzGLMonitord::uploadPlanes()
{
    std::lock_guard<std::mutex> lk(frameLock_);
    if (yuvBuff.empty() || serial_ == uploaded_)
        return;
    const int w = video_width, h = video_height;
    const bool redefine = w != _videoW || h != _videoH;
    _videoW = w;
    _videoH = h;
    wz::gl::uploadYuvFramePlanes(this, _textureYUV.data(), 0, yuvBuff.data(), w, h, redefine);
    uploaded_ = serial_;
}

// ShowMode 0 leaves positions unchanged; the viewport is inset one pixel on each side, so a
// 400x300 view at ratio 1 draws into 398x298 from (1,1).
void WzGLMonitord::render()
{
    glUniform1f(_showModeUniform, 0.0f);
    const qreal dpr = devicePixelRatioF();
    glViewport(1, 1, int(width() * dpr) - 2, int(height() * dpr) - 2);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

// Always clears first, to the stored colour or black. A fresh picture drops the stored colour;
// drawing then needs finished set-up, the render loop running, no stored colour and a picture.
void WzGLMonitord::paintGL()
{
    const QColor clear = cleanColour_.value_or(QColor(Qt::black));
    glClearColor(float(clear.redF()), float(clear.greenF()), float(clear.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    bool havePicture, fresh;
    {
        std::lock_guard<std::mutex> lk(frameLock_);
        havePicture = !yuvBuff.empty();
        fresh = havePicture && serial_ != uploaded_;
    }
    if (fresh)
        cleanColour_.reset();
    if (!glReady_ || !isRunningRenderThread || cleanColour_ || !havePicture)
        return;
    glUseProgram(_program);
    uploadPlanes();
    if (state_._gViewType == 0) {
        render();
        ++drawn_;
        return;
    }
    // The fish-eye type moves toward its targets on every redraw, pictures
    // or not, and draws through the current mode's mesh.
    motion_.advance(state_, tick_.isValid() ? tick_.restart() / 1000.0 : 0.0);
    if (!tick_.isValid())
        tick_.start();
    const int screen = state_._gScreenNum;
    // The fish mode picks the mesh set; any other value draws nothing beyond the clear and is not
    // counted in drawn_.
    switch (int(state_._gFishMode)) {
    case 4: renderCircle(screen); break;
    case 1: renderCylinder(screen); break;
    case 2: renderWall(screen); break;
    case 3: renderBowlToCylinder(screen); break;
    case 5: renderNewWall(screen); break;
    default: return;
    }
    ++drawn_;
}

// Each render method builds the draw list for its mode from state_, the lens and the framebuffer
// size in pixels, and hands it to drawMeshes.
void WzGLMonitord::renderCircle(int screen)
{
    drawMeshes(wz::fisheye::circleDraws(state_, screen, lens(), pixelWidth(), pixelHeight()));
}

void WzGLMonitord::renderCylinder(int screen)
{
    drawMeshes(wz::fisheye::cylinderDraws(state_, screen, lens(), pixelWidth(), pixelHeight()));
}

void WzGLMonitord::renderWall(int screen)
{
    drawMeshes(wz::fisheye::wallDraws(state_, screen, lens(), pixelWidth(), pixelHeight()));
}

void WzGLMonitord::renderBowlToCylinder(int screen)
{
    drawMeshes(wz::fisheye::bowlDraws(state_, screen, lens(), pixelWidth(), pixelHeight()));
}

void WzGLMonitord::renderNewWall(int screen)
{
    drawMeshes(wz::fisheye::newWallDraws(state_, screen, lens(), pixelWidth(), pixelHeight()));
}

void WzGLMonitord::drawMeshes(const std::vector<wz::fisheye::Draw> &draws)
{
    // Each screen draws inside its own cell; depth is kept by the cell's
    // own test, never clipped.
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_CLAMP);
    glBindVertexArray(meshVao_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    for (const wz::fisheye::Draw &d : draws) {
        // The scissor limits drawing and the depth clear below to the draw's cell, while the
        // viewport may extend past it.
        glScissor(d.cell.x(), d.cell.y(), d.cell.width(), d.cell.height());
        glViewport(d.viewport.x(), d.viewport.y(), d.viewport.width(), d.viewport.height());
        if (d.depthTest) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            // With the scissor on, this clear touches only the current cell, so depth written by
            // other cells stays.
            glClear(GL_DEPTH_BUFFER_BIT);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glUniformMatrix4fv(_mvUniform, 1, GL_FALSE, d.mvp.constData());
        glUniformMatrix4fv(_projectionUniform, 1, GL_FALSE, d.projection.constData());
        glUniform1f(_showModeUniform, d.showMode);
        glUniform1f(_percentUniform, d.percent);
        glUniform1f(_radiusUniform, d.radius);
        glUniform1f(modey, d.modey);
        glUniform1f(CylinderTwo, d.cylinderTwo);
        glUniform1f(CircleFour, d.circleFour);
        glUniform1f(BowlToCylinder, d.bowlToCylinder);
        glUniform1f(BowlToCylinder_NO, d.bowlToCylinderNo);
        // Both buffers are refilled for every draw as stream data; the element buffer is the one
        // recorded in meshVao_, bound above.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vertices.size() * sizeof(wz::fisheye::Vertex)), d.vertices.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, GLsizei(d.indices.size()), GL_UNSIGNED_INT, nullptr);
    }
    // Everything enabled above is turned off again, so the plain draw and later frames start from
    // these defaults.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_CLAMP);
    glDisable(GL_SCISSOR_TEST);
}
