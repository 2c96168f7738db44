#pragma once
// The recording GL backend behind a plain 512 x 384 window (zoom 1, no margins), with fatal errors
// thrown so that a test sees them.

#include "engine/memory/fatal_test_hook.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/viewport.h"

inline void recordOnPlainWindow()
{
    installThrowingFatalHook();
    setGlBackend(&glBackendRecorder);
    viewport.windowWidth = 512;
    viewport.windowHeight = 384;
    viewport.apply(0, 0, 512, 384);
    viewport.set(0, 0, 512, 384);
}
