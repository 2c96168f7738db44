#include "game/app/engine_links.h"

#include "engine/platform/timer.h"
#include "engine/util/tools.h"

void connectEngineLayers()
{
    // Easing, countdowns and blinking run on the frame timer's clock.
    tools.setFrameClock(&frameTime.dt, &frameTime.total);
}
