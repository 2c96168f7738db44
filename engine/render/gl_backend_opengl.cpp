/*
 * Implements the engine's GL backend table with direct fixed-function OpenGL calls, and holds the
 * pointer to whichever table is installed; glBackend() hands that table to every caller. Each
 * entry passes its arguments to one or a few GL calls, so GL state such as the bound texture, the
 * matrix mode and the unpack alignment changes as a side effect. setGlBackend swaps in another
 * table, such as the recorder, and a null argument puts this one back.
 */
#include "engine/render/gl_backend.h"

#include <GL/gl.h>

namespace {

void bindTexture(unsigned name) { glBindTexture(GL_TEXTURE_2D, name); }

void enableTexturing(int on)
{
    if (on)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
}

void setMagFilter(int smooth)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
}

// The three arrays are read in step, so each must hold `vertices` entries of 3, 4 and 2 floats.
// The client states are switched off afterwards so later GL code does not find them enabled.
void drawQuads(const float* xyz, const float* rgba, const float* uv, int vertices)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    glColorPointer(4, GL_FLOAT, 0, rgba);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    glDrawArrays(GL_QUADS, 0, vertices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void setViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void resetProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

void blendFunc(unsigned src, unsigned dst) { glBlendFunc(src, dst); }

void enableBlend() { glEnable(GL_BLEND); }

unsigned createTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

// Leaves the texture bound. Rows of 4-byte pixels are always 4-aligned, but 3-byte rows need
// alignment 1: a 5-pixel RGB row is 15 bytes and would otherwise be read as 16.
void uploadTexture(unsigned name, int width, int height, int bytesPerPixel, const void* pixels)
{
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (bytesPerPixel == 4) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    }
}

void deleteTexture(unsigned name)
{
    GLuint n = name;
    glDeleteTextures(1, &n);
}

void uploadSubTexture(unsigned name, int x, int y, int width, int height, const void* rgba)
{
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

int maxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Does nothing here; the recording backend counts these calls.
void batchFlushed(int) {}

} // namespace

const GlBackend glBackendOpenGl = {
    bindTexture, enableTexturing, setMagFilter, drawQuads, setViewport, resetProjection,
    blendFunc, enableBlend, createTexture, uploadTexture, deleteTexture, uploadSubTexture, maxTextureSize, batchFlushed,
};

namespace {
const GlBackend* installed = &glBackendOpenGl;
}

const GlBackend& glBackend() { return *installed; }

void setGlBackend(const GlBackend* backend) { installed = backend ? backend : &glBackendOpenGl; }
