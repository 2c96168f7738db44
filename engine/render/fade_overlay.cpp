// The fade overlay: one plain quad over the frame, blended to scale every colour.
#include "engine/render/fade_overlay.h"

#include "engine/render/gl_backend.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"

#include <GL/gl.h>

void drawFadeOverlay(float fade, int windowWidth, int windowHeight)
{
    if (fade == 0)
        return;
    // Flushes what is queued and maps the whole window.
    viewport.apply(0, 0, windowWidth, windowHeight);
    t_sprite s;
    s.reset();
    s.setSize(float(int(viewport.logicalWidth)), float(int(viewport.logicalHeight)));
    const float f = fade + 1;
    int grey;
    if (f > 1) {
        // Brightening adds the frame times grey to itself.
        glBackend().blendFunc(GL_DST_COLOR, GL_ONE);
        grey = int((f - 1) * 255);
    } else {
        // Darkening multiplies the frame by grey.
        glBackend().blendFunc(GL_ZERO, GL_SRC_COLOR);
        grey = int(f * 255);
    }
    const unsigned g = unsigned(grey) & 255;
    s.setColor(g << 16 | g << 8 | g);
    putSpriteNow(s);
}
