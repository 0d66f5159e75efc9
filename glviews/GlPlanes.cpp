/*
 * Helpers the OpenGL views share: a 3.3 core surface format, sampling setup for one plane texture,
 * and the upload of a planar YUV picture into three single-channel textures. The upload binds each
 * plane's texture on its own unit and leaves firstUnit+2 as the active unit.
 */
#include "glviews/GlPlanes.h"

namespace wz::gl {

QSurfaceFormat coreFormat()
{
    // Starts from the default format, so the default's other settings are kept.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

void setupPlaneTexture(QOpenGLExtraFunctions *f, int unit, GLuint texture)
{
    f->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void uploadYuvFramePlanes(QOpenGLExtraFunctions *f, const GLuint textures[3], int firstUnit, const uint8_t *picture,
                          int w, int h, bool redefine)
{
    const size_t luma = size_t(w) * size_t(h);
    // V follows Y and U follows V: for 4x2, luma is 8, so V starts at 8 and U at 10.
    const uint8_t *planes[3] = {picture, picture + luma * 5 / 4, picture + luma};
    const int widths[3] = {w, w / 2, w / 2}, heights[3] = {h, h / 2, h / 2};
    // Rows are packed: odd widths have no padding.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row length 0 means each row is as wide as the plane's width.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (int j = 0; j < 3; ++j) {
        f->glActiveTexture(GLenum(GL_TEXTURE0 + firstUnit + j));
        f->glBindTexture(GL_TEXTURE_2D, textures[j]);
        // Redefining allocates storage at the new size; otherwise only the contents are replaced,
        // which needs the size to be unchanged.
        if (redefine)
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, widths[j], heights[j], 0, GL_RED, GL_UNSIGNED_BYTE, planes[j]);
        else
            f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, widths[j], heights[j], GL_RED, GL_UNSIGNED_BYTE, planes[j]);
    }
}

}  // namespace wz::gl
