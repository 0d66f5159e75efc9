#pragma once
// The render objects every video view draws with: the program built from
// "vertexShader" and "samplingShader" (one variant per plane layout), the vertex buffer (two triangles over
// the viewport), the colour-conversion buffer and the vertex count.
// WzMainMTKView makes one of these and hands it to its delegate; the app-wide
// state (GeneralSetsSingleClass) keeps it, and the pages pass it to every
// WzSubMTKView draw.
//
// OpenGL objects belong to a group of contexts that share them, and a view's
// context exists only once it is shown; so the buffers' contents are fixed
// here and the OpenGL objects are made on first use in each share group (one
// group when the application shares its contexts, as the client does).
#include <QOpenGLExtraFunctions>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

class QOpenGLContextGroup;

class WzRenderShared : public std::enable_shared_from_this<WzRenderShared> {
public:
    static std::shared_ptr<WzRenderShared> create();

    static constexpr uint64_t kVertexCount = 6;
    // Six vertices of eight floats (32 bytes): x, y, z, w, u, v and two of padding.
    static const std::array<float, 48> &vertexData();
    // Three matrix columns (weights of Y, Cb, Cr) and the offset added to
    // (Y, Cb, Cr), each three floats and one of padding: 64 bytes, the layout
    // of the shader's std140 block. Expands video-range BT.601 to full range.
    static const std::array<float, 16> &conversionData();

    struct GLObjects {
        GLuint program = 0;        // two planes: Y, then Cb Cr pairs ('420v')
        GLuint planarProgram = 0;  // three planes: Y, Cb, Cr ('y420')
        GLuint vertexBuffer = 0;
        GLuint conversionBuffer = 0;
    };
    // The objects of the current context's share group, made on first use;
    // null when the program cannot be built there (the views then draw
    // nothing). Main thread, with a context current.
    const GLObjects *glObjects(QOpenGLExtraFunctions *f);

private:
    WzRenderShared() = default;
    // The OpenGL objects go with their share group, so no context need be
    // current when the app-wide state lets go of this object.
    std::map<QOpenGLContextGroup *, GLObjects> groups_;
};

// Fragment texture units and the uniform-block binding the program uses.
inline constexpr int kWzTextureUnitY = 0;
inline constexpr int kWzTextureUnitCbCr = 1;  // Cb, Cr pairs; or Cb alone for three planes
inline constexpr int kWzTextureUnitCr = 2;    // Cr, for three planes only
inline constexpr GLuint kWzConversionBinding = 0;
