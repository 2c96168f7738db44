#include "game/app/engine_links.h"

#include "engine/platform/frame_links.h"
#include "engine/platform/timer.h"
#include "engine/platform/window.h"
#include "engine/render/viewport.h"
#include "engine/util/tools.h"

namespace {

void mapMouse()
{
    if (viewport.physicalWidth <= 0 || viewport.physicalHeight <= 0 || viewport.logicalWidth <= 0 ||
        viewport.logicalHeight <= 0)
        return;
    mainWindow.input.mapMouseToViewport(viewport.logicalX, viewport.logicalY, viewport.logicalWidth,
                                        viewport.logicalHeight, viewport.physicalX, viewport.physicalY,
                                        viewport.physicalWidth, viewport.physicalHeight);
}

} // namespace

void connectEngineLayers()
{
    // Easing, countdowns and blinking run on the frame timer's clock.
    tools.setFrameClock(&frameTime.dt, &frameTime.total);
    frameLinks.setViewportWindowSize = [](int width, int height) {
        viewport.windowWidth = width;
        viewport.windowHeight = height;
    };
    frameLinks.viewportFade = [] { return viewport.fade; };
    frameLinks.applyViewportToWindow = [](int width, int height) { viewport.apply(0, 0, width, height); };
    viewportChanged = mapMouse;
}
