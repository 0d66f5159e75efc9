/*
 * Builds and caches, for each OpenGL share group, the objects the video views draw with: two
 * shader programs that differ only in how chroma is sampled, a vertex buffer, and a uniform buffer
 * holding the colour conversion. glObjects is the entry point. On its first call in a group it
 * compiles and links both programs through buildProgram, fixes their sampler units with bindUnits,
 * uploads the two static tables with makeBuffer and stores the result. Later calls in the same
 * group return that stored entry, which is dropped when the group is destroyed.
 */
#include "WzP2PSDK/metalview/WzRenderShared.h"

#include <QByteArray>
#include <QOpenGLContext>

#include "WzP2PSDK/tools/WzNSLog.h"

namespace {

// The two shader functions; the draw binds vertex attributes 0 (position)
// and 1 (texture coordinate), textures on the units above and the
// conversion block at binding 0.
const char *const vertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
out vec2 vTexCoord;
void main()
{
    gl_Position = position;
    vTexCoord = texCoord;
}
)";

const char *const samplingShader = R"(#version 330 core
in vec2 vTexCoord;
out vec4 fragColor;
uniform sampler2D textureY;
uniform sampler2D textureUV;
uniform sampler2D textureV;
layout(std140) uniform Conversion {
    mat3 matrix;
    vec3 offset;
};
void main()
{
    vec3 ycc;
    ycc.x = texture(textureY, vTexCoord).r;
#if PLANAR
    ycc.yz = vec2(texture(textureUV, vTexCoord).r, texture(textureV, vTexCoord).r);
#else
    ycc.yz = texture(textureUV, vTexCoord).rg;
#endif
    fragColor = vec4(clamp(matrix * (ycc + offset), 0.0, 1.0), 1.0);
}
)";

// The sampling shader for one plane layout. A branch on a uniform instead
// would cost a software renderer both sides on every pixel.
QByteArray samplingShaderFor(bool planar)
{
    QByteArray source(samplingShader);
    // The define goes after the first line because GLSL requires #version to come first; PLANAR
    // then selects one sampling branch at compile time.
    source.insert(source.indexOf('\n') + 1, planar ? "#define PLANAR 1\n" : "#define PLANAR 0\n");
    return source;
}

// BT.601 luma weights; video range puts luma on 16..235 and chroma on 16..240.
constexpr double kKr = 0.299;
constexpr double kKb = 0.114;
constexpr double kKg = 1.0 - kKr - kKb;
// Worked: 255 / 219 ≈ 1.164, so video-range luma 16..235 stretches to 0..255 once the offset below
// has subtracted 16/255.
constexpr double kYScale = 255.0 / 219.0;
constexpr double kCScale = 255.0 / 224.0;

GLuint compile(QOpenGLExtraFunctions *f, GLenum type, const char *source)
{
    const GLuint shader = f->glCreateShader(type);
    f->glShaderSource(shader, 1, &source, nullptr);
    f->glCompileShader(shader);
    GLint ok = 0;
    f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The info log is cut at 1023 characters plus its terminator. A failed shader is deleted
        // and 0 is returned, which buildProgram treats as no shader.
        char log[1024] = {};
        f->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("shader compile failed"), QString::fromUtf8(log), 1, 1);
        f->glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint buildProgram(QOpenGLExtraFunctions *f, bool planar)
{
    const GLuint vs = compile(f, GL_VERTEX_SHADER, vertexShader);
    const GLuint fs = compile(f, GL_FRAGMENT_SHADER, samplingShaderFor(planar).constData());
    GLuint program = 0;
    if (vs && fs) {
        program = f->glCreateProgram();
        f->glAttachShader(program, vs);
        f->glAttachShader(program, fs);
        // Attribute locations take effect only if bound before linking; these match the attributes
        // 0 and 1 the draw enables.
        f->glBindAttribLocation(program, 0, "position");
        f->glBindAttribLocation(program, 1, "texCoord");
        f->glLinkProgram(program);
        GLint ok = 0;
        f->glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            f->glGetProgramInfoLog(program, sizeof log, nullptr, log);
            WZ_NSLOG(Wz_NSLogEstr, QStringLiteral("program link failed"), QString::fromUtf8(log), 1, 1);
            f->glDeleteProgram(program);
            program = 0;
        }
    }
    // Deleting the shaders here only marks them: they stay alive while attached to the linked
    // program and go with it.
    if (vs)
        f->glDeleteShader(vs);
    if (fs)
        f->glDeleteShader(fs);
    return program;
}

// Texture units and the conversion block's binding, fixed once per program.
void bindUnits(QOpenGLExtraFunctions *f, GLuint program)
{
    f->glUseProgram(program);
    // In the two-plane program textureV is unused, so its location is -1, which glUniform1i
    // ignores.
    f->glUniform1i(f->glGetUniformLocation(program, "textureY"), kWzTextureUnitY);
    f->glUniform1i(f->glGetUniformLocation(program, "textureUV"), kWzTextureUnitCbCr);
    f->glUniform1i(f->glGetUniformLocation(program, "textureV"), kWzTextureUnitCr);
    const GLuint block = f->glGetUniformBlockIndex(program, "Conversion");
    if (block != GL_INVALID_INDEX)
        f->glUniformBlockBinding(program, block, kWzConversionBinding);
    f->glUseProgram(0);
}

GLuint makeBuffer(QOpenGLExtraFunctions *f, GLenum target, const void *data, GLsizeiptr size)
{
    GLuint buffer = 0;
    f->glGenBuffers(1, &buffer);
    f->glBindBuffer(target, buffer);
    f->glBufferData(target, size, data, GL_STATIC_DRAW);
    f->glBindBuffer(target, 0);
    return buffer;
}

}  // namespace

std::shared_ptr<WzRenderShared> WzRenderShared::create()
{
    // The constructor is private, so make_shared cannot reach it; the object must be owned by a
    // shared_ptr for weak_from_this in glObjects to work.
    return std::shared_ptr<WzRenderShared>(new WzRenderShared);
}

const std::array<float, 48> &WzRenderShared::vertexData()
{
    // v is 0 at y = 1 and 1 at y = -1, so texture row 0 is drawn along the top of the viewport.
    static const std::array<float, 48> data = {
        1.0f,  -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f,
        -1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        -1.0f, 1.0f,  0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        1.0f,  -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f,
        -1.0f, 1.0f,  0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        1.0f,  1.0f,  0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
    };
    return data;
}

const std::array<float, 16> &WzRenderShared::conversionData()
{
    // Worked for red: 2 × (1 − 0.299) × 255/224 ≈ 1.596 per unit of Cr; for blue: 2 × (1 − 0.114)
    // × 255/224 ≈ 2.017 per unit of Cb. White in video range (Y 235, Cb = Cr 128) gives (235 −
    // 16)/255 × 1.164 = 1.0 on each channel, with zero chroma after the offset.
    static const std::array<float, 16> data = {
        // weights of Y
        float(kYScale), float(kYScale), float(kYScale), 0.0f,
        // weights of Cb
        0.0f, float(-2.0 * (1.0 - kKb) * kKb / kKg * kCScale), float(2.0 * (1.0 - kKb) * kCScale), 0.0f,
        // weights of Cr
        float(2.0 * (1.0 - kKr) * kCScale), float(-2.0 * (1.0 - kKr) * kKr / kKg * kCScale), 0.0f, 0.0f,
        // offset added to (Y, Cb, Cr)
        float(-16.0 / 255.0), float(-128.0 / 255.0), float(-128.0 / 255.0), 0.0f,
    };
    return data;
}

const WzRenderShared::GLObjects *WzRenderShared::glObjects(QOpenGLExtraFunctions *f)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    // Without functions or a current context there is no share group to key on, so nothing is
    // made.
    if (!f || !context)
        return nullptr;
    QOpenGLContextGroup *group = context->shareGroup();
    auto it = groups_.find(group);
    if (it == groups_.end()) {
        GLObjects o;
        o.program = buildProgram(f, false);
        o.planarProgram = buildProgram(f, true);
        // A failure is stored too, with both names zeroed (OpenGL ignores deleting name 0), so
        // this group never retries the build and every later call here returns null.
        if (!o.program || !o.planarProgram) {
            f->glDeleteProgram(o.program);
            f->glDeleteProgram(o.planarProgram);
            o.program = o.planarProgram = 0;
        } else {
            bindUnits(f, o.program);
            bindUnits(f, o.planarProgram);
            o.vertexBuffer = makeBuffer(f, GL_ARRAY_BUFFER, vertexData().data(), sizeof(float) * vertexData().size());
            o.conversionBuffer = makeBuffer(f, GL_UNIFORM_BUFFER, conversionData().data(),
                                            sizeof(float) * conversionData().size());
        }
        it = groups_.emplace(group, o).first;
        // A group goes when its last context does, and its objects with it.
        std::weak_ptr<WzRenderShared> weak = weak_from_this();
        // The connection has no receiver object, so it lasts as long as the group; the weak
        // pointer keeps the lambda from touching this object once it is gone.
        QObject::connect(group, &QObject::destroyed, [weak, group] {
            if (const auto self = weak.lock())
                self->groups_.erase(group);
        });
    }
    return it->second.program ? &it->second : nullptr;
}
