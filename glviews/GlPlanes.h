#pragma once
// What the grid and fish-eye views share: their OpenGL format and the three
// single-channel plane textures a YuvFrameBuffer is drawn from.
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>

#include <cstdint>

namespace wz::gl {

// OpenGL 3.3 core.
QSurfaceFormat coreFormat();

// Binds `texture` on `unit` with linear filtering and clamped edges.
void setupPlaneTexture(QOpenGLExtraFunctions *f, int unit, GLuint texture);

// Uploads a YuvFrameBuffer's Y, U and V planes (V precedes U in the buffer;
// chroma is w/2 x h/2, rounded down) into textures[0..2] on units
// firstUnit..firstUnit+2, redefining them when the size changed.
void uploadYuvFramePlanes(QOpenGLExtraFunctions *f, const GLuint textures[3], int firstUnit, const uint8_t *picture,
                          int w, int h, bool redefine);

}  // namespace wz::gl
