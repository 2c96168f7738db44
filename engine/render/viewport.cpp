#include "engine/render/viewport.h"

#include "engine/platform/frame_links.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/fade_overlay.h"
#include "engine/render/gl_backend.h"
#include "engine/render/sprite_batch.h"
#include "engine/util/tools.h"

#include <GL/gl.h>

t_viewport viewport;

namespace {

// The mouse is kept in logical coordinates. Until both rectangles have a size there is no
// mapping (and dividing by a zero size would make the conversion to whole pixels undefined).
void mapMouse(const t_viewport& v)
{
    if (v.logicalWidth <= 0 || v.logicalHeight <= 0 || v.physicalWidth <= 0 || v.physicalHeight <= 0)
        return;
    mainWindow.input.mapMouseToViewport(v.logicalX, v.logicalY, v.logicalWidth, v.logicalHeight, v.physicalX,
                                        v.physicalY, v.physicalWidth, v.physicalHeight);
}

// The utilities' one saved viewport: logical x, y, width, height, then the physical rectangle.
float savedViewport[8];

// The window's frame cycle reaches the viewport through these links.
struct FrameCycleLinks {
    FrameCycleLinks()
    {
        frameLinks.setViewportWindowSize = [](int width, int height) {
            viewport.windowWidth = width;
            viewport.windowHeight = height;
        };
        frameLinks.viewportFade = [] { return viewport.fade; };
        frameLinks.drawFadeOverlay = drawFadeOverlay;
    }
} frameCycleLinks;

} // namespace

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
    mapMouse(*this);
}

void t_viewport::set(float x, float y, float width, float height)
{
    flushSprites();
    logicalX = x;
    logicalY = y;
    logicalWidth = width;
    logicalHeight = height;
    mapMouse(*this);
    clipOffsetX = -(x * 2 / width);
    clipOffsetY = y * 2 / height;
}

void t_viewport::setFade(float level)
{
    fade = tools.clamp(level, -1, 1);
}

// The utilities' viewport slot lives here, beside the viewport it copies.
void t_tools::saveViewport()
{
    const t_viewport& v = viewport;
    const float slot[8] = {v.logicalX,          v.logicalY,          v.logicalWidth,          v.logicalHeight,
                           float(v.physicalX), float(v.physicalY), float(v.physicalWidth), float(v.physicalHeight)};
    for (int i = 0; i < 8; ++i)
        savedViewport[i] = slot[i];
}

void t_tools::restoreViewport()
{
    const float* s = savedViewport;
    viewport.set(s[0], s[1], s[2], s[3]);
    viewport.apply(int(s[4]), int(s[5]), int(s[6]), int(s[7]));
}
