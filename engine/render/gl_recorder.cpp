/*
 * A GlBackend table that draws nothing and writes each call into the global glRecording instead,
 * so the renderer's GL work can be counted. Texture names come from a counter, and the bound
 * texture and texturing flag are tracked so that each draw can log which texture and filter it
 * used; magnification filters are kept per name in a side array. resetGlRecording must run before
 * use: it zeroes the record, starts names at 1, sets the size limit to 4096 and marks every
 * tracked filter smooth.
 */
#include "engine/render/gl_recorder.h"

#include <algorithm>
#include <cstring>

GlRecording glRecording;

namespace {

// Filters are per texture in GL; remembering a few is enough for the batching tests.
constexpr int trackedNames = 256;
// Indexed by texture name; a name at or past trackedNames is not tracked and is logged as smooth
// (1).
int magFilterOf[trackedNames];

void bindTexture(unsigned name)
{
    glRecording.binds++;
    glRecording.boundTexture = name;
}

void enableTexturing(int on) { glRecording.texturing = on ? 1 : 0; }

void setMagFilter(int smooth)
{
    if (glRecording.boundTexture < trackedNames)
        magFilterOf[glRecording.boundTexture] = smooth ? 1 : 0;
}

void drawQuads(const float* xyz, const float* rgba, const float* uv, int vertices)
{
    GlRecording& r = glRecording;
    // Only the first maxDraws draws are logged, but `draws` keeps counting past that.
    if (r.draws < GlRecording::maxDraws) {
        unsigned t = r.boundTexture;
        r.drawLog[r.draws] = {vertices, r.texturing, t, t < trackedNames ? magFilterOf[t] : 1};
    }
    r.draws++;
    // Copies are capped at maxVertices: a 1500-vertex draw keeps its first 1024 vertices, and
    // lastVertices reads 1024.
    int n = std::min(vertices, GlRecording::maxVertices);
    r.lastVertices = n;
    std::memcpy(r.xyz, xyz, sizeof(float) * 3 * n);
    std::memcpy(r.rgba, rgba, sizeof(float) * 4 * n);
    std::memcpy(r.uv, uv, sizeof(float) * 2 * n);
}

void setViewport(int x, int y, int width, int height)
{
    glRecording.viewportCalls++;
    glRecording.viewport[0] = x;
    glRecording.viewport[1] = y;
    glRecording.viewport[2] = width;
    glRecording.viewport[3] = height;
}

void resetProjection() { glRecording.projectionResets++; }

void blendFunc(unsigned src, unsigned dst)
{
    glRecording.blendSrc = src;
    glRecording.blendDst = dst;
}

void enableBlend() { glRecording.blendEnabled = 1; }

unsigned createTexture() { return glRecording.nextName++; }

void uploadTexture(unsigned name, int width, int height, int bytesPerPixel, const void* pixels)
{
    GlRecording& r = glRecording;
    r.uploads++;
    r.boundTexture = name;
    // An upload resets the filter to smooth, as the OpenGL backend sets GL_LINEAR on upload.
    if (name < trackedNames)
        magFilterOf[name] = 1;
    r.uploadName = name;
    r.uploadWidth = width;
    r.uploadHeight = height;
    r.uploadBytesPerPixel = bytesPerPixel;
    size_t bytes = size_t(width) * size_t(height) * size_t(bytesPerPixel);
    std::memset(r.uploadFirstBytes, 0, sizeof r.uploadFirstBytes);
    // Keeps at most 16 bytes; a 2 x 1 RGB upload (6 bytes) leaves the other 10 at zero.
    std::memcpy(r.uploadFirstBytes, pixels, std::min(bytes, sizeof r.uploadFirstBytes));
}

void deleteTexture(unsigned name)
{
    glRecording.deletes++;
    glRecording.lastDeleted = name;
}

void uploadSubTexture(unsigned name, int, int, int, int, const void*)
{
    glRecording.subUploads++;
    glRecording.boundTexture = name;
}

int maxTextureSize() { return glRecording.maxTextureSize; }

void batchFlushed(int) { glRecording.flushes++; }

} // namespace

const GlBackend glBackendRecorder = {
    bindTexture, enableTexturing, setMagFilter, drawQuads, setViewport, resetProjection,
    blendFunc, enableBlend, createTexture, uploadTexture, deleteTexture, uploadSubTexture, maxTextureSize, batchFlushed,
};

void resetGlRecording()
{
    std::memset(&glRecording, 0, sizeof glRecording);
    glRecording.nextName = 1;
    glRecording.maxTextureSize = 4096;
    for (int& f : magFilterOf)
        f = 1;
}
