/*
 * Shows up to four YUV 4:2:0 pictures in a grid of cells with one shader program, plus a
 * single-picture path that covers the whole view. copyyuv copies a window's picture into its Slot
 * under the slot's lock and starts that window's render thread on its first picture. That thread
 * keeps having drawWindow run on the main thread, which uploads a picture only when the slot's
 * serial has moved past the uploaded one and then asks for a repaint. paintGL draws each ready
 * window's quad into the viewport that cellViewport works out. Every GL path waits for
 * initializeGL to reach its end, which glReady_ records.
 */
#include "glviews/WzGLMonitor.h"

#include <QFile>
#include <QPointer>

#include <cmath>
#include <cstring>

#include "WzP2PSDK/control/WzThread.h"
#include "WzP2PSDK/imageview/WzOlderLog.h"
#include "glviews/GlPlanes.h"
#include "platform/foundation/Dispatch.h"

namespace {

// Pause of each render thread between draw requests, in seconds.
constexpr double kRedrawSeconds = 0.03;
// Largest accepted side in either direction; at the limit the byte count width*height*3/2 is
// 8192*8192*3/2 = 100663296, far from size_t overflow.
constexpr int kMaxSide = 8192;

// Two triangles over the viewport: x, y, z, s, t (s runs right to left).
constexpr float kQuad[30] = {
    -1, -1, 0, 1, 1,  //
    1,  1,  0, 0, 0,  //
    -1, 1,  0, 1, 0,  //
    -1, -1, 0, 1, 1,  //
    1,  -1, 0, 0, 1,  //
    1,  1,  0, 0, 0,  //
};

// Bound to locations 2k and 2k+1 for window k in buildProgram, the same locations window k's
// vertex array enables in initializeGL.
const char *const kPositionNames[] = {"position", "position1", "position2", "position3"};
const char *const kTexCoordNames[] = {"texCoord", "texCoord1", "texCoord2", "texCoord3"};
// Three samplers per window in window order; buildProgram sets entry u to texture unit u, so
// window k's planes sit on units 3k to 3k+2, the unit base drawWindow passes on upload.
const char *const kSamplerNames[] = {"SamplerY",  "SamplerU",  "SamplerV",  "SamplerY1", "SamplerU1", "SamplerV1",
                                     "SamplerY2", "SamplerU2", "SamplerV2", "SamplerY3", "SamplerU3", "SamplerV3"};

// Reads a whole shader file; an unreadable path yields an empty array and raises no error here.
QByteArray shaderSource(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Adds a 24-bit depth buffer and swap interval 1 to the shared core format; QOpenGLWidget takes
// its format when it first shows, so this must happen in the constructor.
WzGLMonitor::WzGLMonitor(QWidget *parent) : QOpenGLWidget(parent)
{
    QSurfaceFormat format = wz::gl::coreFormat();
    format.setDepthBufferSize(24);
    format.setSwapInterval(1);
    setFormat(format);
    WZ_OLDER_LOG(QStringLiteral("bounds:%1x%2").arg(width()).arg(height()));
}

WzGLMonitor::~WzGLMonitor()
{
    // The render threads only queue draws and never wait for this thread,
    // so they are stopped and joined here before the view goes.
    for (Slot &s : slots_)
        if (s.thread)
            s.thread->stop();
    // Window 1's thread can be held inside windowOneDraw_.run until the main thread draws;
    // releasing the hand-off after stop and before join lets that thread end, so the join below
    // can return.
    windowOneDraw_.release();
    for (Slot &s : slots_)
        if (s.thread)
            s.thread->join();
    // GL objects are deleted only after a set-up that reached its end, and only with the context
    // current.
    if (!glReady_)
        return;
    makeCurrent();
    glDeleteTextures(GLsizei(_texture_YUV1.size()), _texture_YUV1.data());
    glDeleteTextures(GLsizei(_texture_YUV.size()), _texture_YUV.data());
    glDeleteBuffers(kMaxWindows, vbo_.data());
    glDeleteVertexArrays(kMaxWindows, vao_.data());
    if (m_progrom)
        glDeleteProgram(m_progrom);
    doneCurrent();
}

// Stores the values as floats for cellViewport and asks for a repaint; nothing is checked here,
// since cellViewport returns an empty cell for rows below 1 and paintGL draws at most four cells.
void WzGLMonitor::SetWindow(int count, int rows, int lInterval, int vInterval, int leftSide, int rightSide,
                            int topSide, int bottomSide)
{
    layout_ = Layout{count,          rows,           float(lInterval), float(vInterval),
                     float(leftSide), float(rightSide), float(topSide),   float(bottomSide)};
    update();
}

// Cells are placed as in a 2x2 grid whatever rows says: sizes divide the inner area by rows, but
// indices 0 and 1 go in the upper row and 2 and 3 in the lower, with a bottom-left origin.
// Example, default layout in a 400x300 view: innerW = 400-10-5-5 = 380, innerH = 300-10-5-5 = 280,
// cw = 190, ch = 140, topY = 10+140+5 = 155; cell 0 is (5,155,190,140), cell 1 (205,155), cell 2
// (5,5), cell 3 (205,5).
QRect WzGLMonitor::cellViewport(const Layout &l, int i, int w, int h)
{
    if (i < 0 || i >= kMaxWindows || l.rows < 1)
        return {};
    const int r = l.rows;
    // Clamped at zero before the unsigned cast, so margins wider than the view give empty cells
    // instead of wrapping to huge sizes.
    const unsigned innerW = unsigned(std::max(0, int(float(w) - l.lInterval * float(r - 1) - l.left - l.right)));
    const unsigned innerH = unsigned(std::max(0, int(float(h) - l.vInterval * float(r - 1) - l.top - l.bottom)));
    const int cw = int(innerW / unsigned(r)), ch = int(innerH / unsigned(r));
    const int topY = int(float(r - 1) * l.vInterval + float(unsigned(r - 1) * innerH / unsigned(r)) + l.bottom);
    switch (i) {
    case 0: return QRect(int(l.left), topY, cw, ch);
    case 1: return QRect(int(float(cw) + l.lInterval + l.left), topY, cw, ch);
    case 2: return QRect(int(l.left), int(l.bottom), cw, ch);
    default: return QRect(int(float(r - 1) * l.lInterval + float(cw) + l.left), int(l.bottom), cw, ch);
    }
}

// n is the full Y plane plus two quarter-size chroma planes, e.g. 640x480 gives 307200 + 153600 =
// 460800 bytes; odd sizes round down, so 3x3 needs 13 bytes.
int WzGLMonitor::copyyuv(const uint8_t *data, size_t len, int width, int height, int widnum)
{
    if (widnum < 0 || widnum >= kMaxWindows || !data || width < 2 || height < 2 || width > kMaxSide ||
        height > kMaxSide)
        return -1;
    const size_t n = size_t(width) * size_t(height) * 3 / 2;
    if (len < n)
        return -1;
    Slot &s = slots_[size_t(widnum)];
    {
        std::lock_guard<std::mutex> lk(s.lock);
        if (width != s.width || height != s.height) {
            // A new size gets a fresh, zeroed buffer with room to spare.
            s.picture.assign(n + 256, 0);
            s.width = width;
            s.height = height;
        }
        // Only n bytes are ever copied, so the 256 spare bytes stay as assign zeroed them.
        std::memcpy(s.picture.data(), data, n);
        // The serial bump under the lock is what marks the picture as new; drawWindow skips the
        // upload while it equals uploaded_.
        ++s.serial;
        // Created under the lock, so two producers for the same window cannot both make a thread;
        // the lambda keeps widnum, which indexes slots_ for the thread's whole life.
        if (!s.thread) {
            s.thread = WzThread::create([this, widnum](WzThread &t) { doRenderProc(widnum, t); });
            s.thread->start();
        }
    }
    // Called after the lock is released; s.thread is assigned only in the block above, so it holds
    // a thread here.
    s.thread->weakup();
    return 0;
}

// The draw lambda goes through a QPointer copy, so a draw that reaches the main queue after the
// view is destroyed does nothing.
void WzGLMonitor::doRenderProc(int k, WzThread &t)
{
    WZ_OLDER_LOG(QStringLiteral("=============doRenderProc start===================="));
    std::lock_guard<WzThread> hold(t);
    Slot &s = slots_[size_t(k)];
    const QPointer<WzGLMonitor> self = self_;
    const auto draw = [self, k] {
        if (self)
            self->drawWindow(k);
    };
    while (t.isRunning()) {
        // Window 1 waits for its draw. For the others one draw waits on the
        // main queue at a time, so a busy main thread never piles them up.
        if (k == 1)
            windowOneDraw_.run([&t] { return t.isRunning(); }, draw);
        else if (!s.drawQueued.exchange(true))
            wz::dispatchMain(draw);
        t.sleep(kRedrawSeconds);
    }
    WZ_OLDER_LOG(QStringLiteral("=============doRenderProc end===================="));
}

// Clears the queued flag first, so the render thread can queue the next draw even when this one
// returns early. With an unchanged serial nothing is uploaded, but a window already drawn still
// gets a repaint; otherwise the picture goes to window k's three textures, with storage recreated
// only when the size changed.
void WzGLMonitor::drawWindow(int k)
{
    Slot &s = slots_[size_t(k)];
    s.drawQueued = false;
    if (!glReady_)
        return;
    {
        std::lock_guard<std::mutex> lk(s.lock);
        if (s.picture.empty() || s.serial == uploaded_[size_t(k)]) {
            if (ready_[size_t(k)])
                update();
            return;
        }
        // Runs from the main queue outside paintGL, hence makeCurrent; the slot lock stays held
        // across the upload so the producer cannot resize or overwrite the buffer mid-copy.
        makeCurrent();
        const int w = s.width, h = s.height;
        wz::gl::uploadYuvFramePlanes(this, &_texture_YUV1[size_t(3 * k)], 3 * k, s.picture.data(), w, h,
                                     texSize_[size_t(k)] != std::array<int, 2>{w, h});
        texSize_[size_t(k)] = {w, h};
        uploaded_[size_t(k)] = s.serial;
        doneCurrent();
    }
    ready_[size_t(k)] = true;
    // A new window picture ends the single-picture view, so paintGL draws the grid again.
    single_ = false;
    update();
}

// Uploads straight from the caller's buffer without keeping a copy; the textures are redefined
// only when the size differs from the last single picture.
int WzGLMonitor::displayYUV420pData(const uint8_t *data, size_t len, int width, int height)
{
    if (!glReady_ || !data || width < 2 || height < 2 || width > kMaxSide || height > kMaxSide ||
        len < size_t(width) * size_t(height) * 3 / 2)
        return -1;
    makeCurrent();
    wz::gl::uploadYuvFramePlanes(this, _texture_YUV.data(), 0, data, width, height,
                                 singleSize_ != std::array<int, 2>{width, height});
    singleSize_ = {width, height};
    // Units 0 to 2 belong to window 0 between draws.
    bindPlanes(_texture_YUV1.data());
    doneCurrent();
    single_ = true;
    update();
    return 0;
}

// Sets these textures up on units 0 to 2, the units window 0 uses, which is why initializeGL binds
// window 0's textures again right after.
void WzGLMonitor::textureSetup()
{
    glGenTextures(3, _texture_YUV.data());
    for (int u = 0; u < 3; ++u)
        wz::gl::setupPlaneTexture(this, u, _texture_YUV[size_t(u)]);
}

// Binds the three textures to units 0, 1 and 2 in order and leaves unit 2 active.
void WzGLMonitor::bindPlanes(const GLuint *textures)
{
    for (int u = 0; u < 3; ++u) {
        glActiveTexture(GLenum(GL_TEXTURE0 + u));
        glBindTexture(GL_TEXTURE_2D, textures[u]);
    }
}

// Read under the slot lock because copyyuv may be creating the thread on another thread; null for
// k outside 0 to 3 or before the first picture.
std::shared_ptr<WzThread> WzGLMonitor::threadRender(int k)
{
    if (k < 0 || k >= kMaxWindows)
        return nullptr;
    Slot &s = slots_[size_t(k)];
    std::lock_guard<std::mutex> lk(s.lock);
    return s.thread;
}

// Refuses before initializeGL has finished; otherwise makes the context current, since this runs
// outside paintGL.
bool WzGLMonitor::compileVertexSource(const QString &vertexPath, const QString &fragmentPath)
{
    if (!glReady_)
        return false;
    makeCurrent();
    const bool ok = buildProgram(shaderSource(vertexPath), shaderSource(fragmentPath));
    doneCurrent();
    return ok;
}

// Deletes the previous program before building. The helper below compiles one shader, prints a
// non-empty info log even on success, and on success attaches the shader and deletes it at once;
// GL keeps an attached shader alive until the program goes.
bool WzGLMonitor::buildProgram(const QByteArray &vsh, const QByteArray &fsh)
{
    if (m_progrom)
        glDeleteProgram(m_progrom);
    m_progrom = glCreateProgram();
    auto compile = [this](GLenum type, const QByteArray &source, const char *logText, const char *failText) {
        const GLuint shader = glCreateShader(type);
        const char *text = source.constData();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (log[0])
            std::fprintf(stderr, logText, log);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            std::fprintf(stderr, failText, text);
            glDeleteShader(shader);
            return false;
        }
        glAttachShader(m_progrom, shader);
        glDeleteShader(shader);
        return true;
    };
    // The fragment shader is compiled only after the vertex shader succeeded, by the short-circuit
    // of ||.
    if (!compile(GL_VERTEX_SHADER, vsh, "Vtx Shader compile log:%s\n", "Failed to compile vtx shader:\n%s\n") ||
        !compile(GL_FRAGMENT_SHADER, fsh, "Frag Shader compile log:\n%s\n", "Failed to compile frag shader:\n%s\n"))
        return false;
    // Must come before linking, since attribute bindings take effect only at link time.
    for (int k = 0; k < kMaxWindows; ++k) {
        glBindAttribLocation(m_progrom, GLuint(2 * k), kPositionNames[k]);
        glBindAttribLocation(m_progrom, GLuint(2 * k + 1), kTexCoordNames[k]);
    }
    glLinkProgram(m_progrom);
    char log[1024] = {};
    glGetProgramInfoLog(m_progrom, sizeof log, nullptr, log);
    if (log[0])
        std::fprintf(stderr, "Program link log:\n%s\n", log);
    GLint ok = 0;
    glGetProgramiv(m_progrom, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "Failed to link program\n");
        return false;
    }
    // A program that cannot run in the present state is still used.
    glValidateProgram(m_progrom);
    glGetProgramiv(m_progrom, GL_VALIDATE_STATUS, &ok);
    if (!ok)
        std::fprintf(stderr, "Program cannot run with current OpenGL State\n");
    log[0] = 0;
    glGetProgramInfoLog(m_progrom, sizeof log, nullptr, log);
    if (log[0])
        std::fprintf(stderr, "Program validate log:\n%s\n", log);
    glUseProgram(m_progrom);
    // A sampler name the shader lacks gives location -1, which glUniform1i ignores.
    for (int u = 0; u < 3 * kMaxWindows; ++u)
        glUniform1i(glGetUniformLocation(m_progrom, kSamplerNames[u]), u);
    showModeUniform_ = glGetUniformLocation(m_progrom, "ShowMode");
    showChanUniform_ = glGetUniformLocation(m_progrom, "ShowChan");
    vShowChanUniform_ = glGetUniformLocation(m_progrom, "vShowChan");
    // ShowMode starts at -1; paintGL sets it before every draw.
    glUniform1f(showModeUniform_, -1.0f);
    return true;
}

// Generates all twelve window textures and sets each up on its own unit; a zero name stops set-up
// early with glReady_ still false, so every GL path stays off.
void WzGLMonitor::initializeGL()
{
    initializeOpenGLFunctions();
    glGenTextures(GLsizei(_texture_YUV1.size()), _texture_YUV1.data());
    for (int u = 0; u < 3 * kMaxWindows; ++u) {
        if (!_texture_YUV1[size_t(u)]) {
            WZ_OLDER_LOG(QStringLiteral("glGenTextures faild."));
            return;
        }
        wz::gl::setupPlaneTexture(this, u, _texture_YUV1[size_t(u)]);
    }
    // The single-picture path draws from textures of its own, so that it
    // never writes into a window's.
    textureSetup();
    bindPlanes(_texture_YUV1.data());
    if (!buildProgram(shaderSource(QStringLiteral(":/glviews/Shader.vsh")),
                      shaderSource(QStringLiteral(":/glviews/Shader.fsh"))))
        return;
    // One VAO and VBO per window, each holding the same quad but enabling the window's own
    // attribute pair: stride 20 is five floats, and texture coordinates start at byte 12, after x,
    // y and z.
    glGenVertexArrays(kMaxWindows, vao_.data());
    glGenBuffers(kMaxWindows, vbo_.data());
    for (int k = 0; k < kMaxWindows; ++k) {
        glBindVertexArray(vao_[size_t(k)]);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_[size_t(k)]);
        glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(GLuint(2 * k));
        glVertexAttribPointer(GLuint(2 * k), 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glEnableVertexAttribArray(GLuint(2 * k + 1));
        glVertexAttribPointer(GLuint(2 * k + 1), 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void *>(12));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(0);
    }
    // Set last, so any early return above leaves the GL paths off.
    glReady_ = true;
}

// glViewport takes framebuffer pixels while width() and height() are device-independent, hence the
// ratio: at ratio 2 a 400x300 view gets an 800x600 viewport.
void WzGLMonitor::paintGL()
{
    const qreal dpr = devicePixelRatioF();
    if (single_ && glReady_) {
        // Window 0's quad over the whole view, from the single picture.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(m_progrom);
        glUniform1f(showModeUniform_, 1.0f);
        glUniform1i(showChanUniform_, 0);
        glUniform1i(vShowChanUniform_, 0);
        glViewport(0, 0, int(width() * dpr), int(height() * dpr));
        bindPlanes(_texture_YUV.data());
        glBindVertexArray(vao_[0]);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
        // Window 0's textures go back on units 0 to 2, so the next grid draw samples the window
        // rather than the single picture.
        bindPlanes(_texture_YUV1.data());
        return;
    }
    // The widget's frame buffer holds no defined picture between frames, so
    // cells without a picture are cleared to black rather than left as is.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!glReady_ || layout_.count <= 0)
        return;
    glUseProgram(m_progrom);
    // Draws from the last cell down to cell 0, at most four, skipping windows with no uploaded
    // picture; the three uniforms pass the window index to the shader.
    for (int i = std::min(layout_.count, int(kMaxWindows)) - 1; i >= 0; --i) {
        if (!ready_[size_t(i)])
            continue;
        glUniform1i(showChanUniform_, i);
        glUniform1i(vShowChanUniform_, i);
        glUniform1f(showModeUniform_, float(i));
        const QRect cell = cellViewport(layout_, i, width(), height());
        glViewport(int(cell.x() * dpr), int(cell.y() * dpr), int(cell.width() * dpr), int(cell.height() * dpr));
        glBindVertexArray(vao_[size_t(i)]);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
    }
}
