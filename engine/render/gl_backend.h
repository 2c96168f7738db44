#pragma once
// The renderer's narrow window onto OpenGL. Every GL call that the sprite renderer, the viewport
// and the texture code make goes through the installed table, so that tests and benchmarks can
// swap the real driver for a recorder without a display.

struct GlBackend {
    void (*bindTexture)(unsigned name);                // glBindTexture(GL_TEXTURE_2D, name)
    void (*enableTexturing)(int on);                   // glEnable / glDisable(GL_TEXTURE_2D)
    void (*setMagFilter)(int smooth);                  // GL_TEXTURE_MAG_FILTER: linear or nearest
    // Client arrays (xyz, rgba, uv per vertex) drawn as GL_QUADS.
    void (*drawQuads)(const float* xyz, const float* rgba, const float* uv, int vertices);
    void (*setViewport)(int x, int y, int width, int height);
    void (*resetProjection)();                          // projection matrix = identity
    void (*blendFunc)(unsigned src, unsigned dst);
    void (*enableBlend)();
    unsigned (*createTexture)();                        // glGenTextures of one name
    // Binds the name, sets linear filters and GL_MODULATE, and fills level 0 from the pixels
    // (bytes R,G,B[,A], rows top to bottom).
    void (*uploadTexture)(unsigned name, int width, int height, int bytesPerPixel, const void* pixels);
    void (*deleteTexture)(unsigned name);
    // Binds the name and replaces the RGBA pixels of a rectangle of level 0 (glTexSubImage2D).
    void (*uploadSubTexture)(unsigned name, int x, int y, int width, int height, const void* rgba);
    // GL_MAX_TEXTURE_SIZE.
    int (*maxTextureSize)();
    // Told when the sprite batch is drawn (the GL work itself arrives through drawQuads).
    void (*batchFlushed)(int quads);
};

extern const GlBackend glBackendOpenGl;   // the real driver (the default)
extern const GlBackend glBackendRecorder; // counts and remembers, draws nothing (gl_recorder.h)

// The installed table; never null.
const GlBackend& glBackend();
// Installs a table (null restores the real driver). The table must outlive its use.
void setGlBackend(const GlBackend* backend);
