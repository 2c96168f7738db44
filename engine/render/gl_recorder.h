#pragma once
// What the recording GL backend saw. Install it with setGlBackend(&glBackendRecorder); it draws
// nothing and allocates nothing, so tests and benchmarks can count the renderer's GL work.

#include "engine/render/gl_backend.h"

struct GlDrawRecord {
    int vertices;
    int texturing;    // GL_TEXTURE_2D enabled at the draw
    unsigned texture; // bound texture at the draw
    int smooth;       // magnification filter of the bound texture at the draw
};

struct GlRecording {
    static constexpr int maxVertices = 1024;
    static constexpr int maxDraws = 64;

    int draws;
    int binds;
    int flushes;
    int uploads;
    int subUploads;
    int deletes;
    int viewportCalls;
    int projectionResets;

    unsigned boundTexture;
    int texturing;
    int blendEnabled;
    unsigned blendSrc, blendDst;
    int viewport[4];
    unsigned nextName;
    int maxTextureSize; // what the recorder answers for GL_MAX_TEXTURE_SIZE (4096 after a reset)
    unsigned lastDeleted;

    // The vertex arrays of the last draw.
    int lastVertices;
    float xyz[maxVertices * 3];
    float rgba[maxVertices * 4];
    float uv[maxVertices * 2];

    // The first draws since the last reset (the rest are counted only).
    GlDrawRecord drawLog[maxDraws];

    // The last upload: size, layout and its first pixel bytes.
    int uploadWidth, uploadHeight, uploadBytesPerPixel;
    unsigned uploadName;
    unsigned char uploadFirstBytes[16];
};

extern GlRecording glRecording;

// Clears everything (texture names restart at 1; the texture size limit is 4096).
void resetGlRecording();
