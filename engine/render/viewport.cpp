#include "engine/render/viewport.h"

#include "engine/render/gl_backend.h"
#include "engine/render/sprite_batch.h"
#include "engine/util/tools.h"

#include <GL/gl.h>

t_viewport viewport;
void (*viewportChanged)() = nullptr;

void t_viewport::apply(int x, int y, int width, int height)
{
    // Queued sprites belong to the mapping they were queued under.
    flushSprites();
    physicalX = x;
    physicalY = y;
    physicalWidth = width;
    physicalHeight = height;
    const GlBackend& gl = glBackend();
    // Window rows run top-down, GL's bottom-up.
    gl.setViewport(x, windowHeight - y - height, width, height);
    gl.resetProjection();
    gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.enableBlend();
    if (viewportChanged)
        viewportChanged();
}

void t_viewport::set(float x, float y, float width, float height)
{
    flushSprites();
    logicalX = x;
    logicalY = y;
    logicalWidth = width;
    logicalHeight = height;
    if (viewportChanged)
        viewportChanged();
    clipOffsetX = -(x * 2 / width);
    clipOffsetY = y * 2 / height;
}

void t_viewport::setFade(float level)
{
    fade = tools.clamp(level, -1, 1);
}
