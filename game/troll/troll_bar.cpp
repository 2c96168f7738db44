// The troll bar: 60 units that fill by one a second while a friend is being dealt with, drawn
// cut into segments of the picked action's price.
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "game/core/text.h"
#include "game/troll/troll_link.h"

namespace {

// Straight to the batch, in the drawing space: the bar is the troller's own, not part of a
// screen sent to anyone.
void putRect(float x, float y, float w, float h, unsigned colour)
{
    if (w <= 0)
        return;
    t_sprite s;
    s.reset();
    s.setSize(w, h);
    s.setColor(colour);
    s.setPosition(2 * x, 2 * y);
    putSprite(s);
}

} // namespace

void t_troll::drawTrollBar(int x, int y, int cost)
{
    drawText("TROLL BAR:", x, y, 0, 0x4040FF, 0);
    if (cost <= 0)
        cost = int(TROLL_BAR_MAX);
    const int segments = int(TROLL_BAR_MAX) / cost;
    const float width = float(cost) * 3.2f - 2;  // in the drawing space
    for (int i = 0; i < segments; i++) {
        const float start = float(cost * i), end = float(cost * (i + 1));
        const float left = float(x) + 1.6f * float(cost) * float(i);
        putRect(left, float(y + 16), width, 16, trollBar < end ? 0x000080 : 0x00D2FF);
        if (trollBar >= start && trollBar < end)
            putRect(left, float(y + 16), width * (trollBar - start) / float(cost), 16, 0x0000FF);
    }
}
