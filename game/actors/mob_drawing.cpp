/*
 * Builds and draws mob sprites, either from the misc bank or from a type's skin slots in the
 * characters bank. Also gives the behaviours the shared walk frame and the walker's look-ahead
 * over the current room's cells.
 */
#include "game/actors/mob_drawing.h"

#include "engine/platform/timer.h"
#include "game/actors/mob.h"
#include "game/core/image_banks.h"
#include "game/core/sprite_recorder.h"
#include "game/world/room.h"

t_sprite miscSprite(int image, float x, float y)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, image);
    s.setPosition(x, y);
    return s;
}

void drawMiscImage(int image, float x, float y, int flipX)
{
    t_sprite s = miscSprite(image, x, y);
    s.setFlipX(flipX);
    drawSprite(s);
}

t_sprite skinSprite(int type, int frame, float x, float y)
{
    t_sprite s;
    s.reset();
    // Skin slots start 5 images into the characters bank, then skinFirst and frame are added.
    s.setImage(&bankCharacters, 5 + mobTypes[type].skinFirst + frame);
    s.setScale(2);
    s.setPosition(x, y);
    return s;
}

void drawSkinFrame(int type, int frame, float x, float y, int flipX)
{
    t_sprite s = skinSprite(type, frame, x, y);
    s.setFlipX(flipX);
    drawSprite(s);
}

int walkFrame4()
{
    const int f = int(frameTime.total * 10) % 4;
    // Frame 3 maps back to 1, so the cycle runs 0, 1, 2, 1.
    return f == 3 ? 1 : f;
}

int cellAt(int column, int row) { return currentRoom.getCell(column, row); }

int walkerBlocked(const t_mob& m, int dir)
{
    // Cells are 8 pixels. Facing right it checks two columns on, just past a 16-pixel mob. It
    // tests the mob's lower row for a wall and the row beneath that for floor.
    const float c = m.x * 0.125f, r = m.y * 0.125f;
    const int column = dir == 1 ? int(c + 2) : int(c);
    return cellAt(column, int(r + 1)) == 1 || cellAt(column, int(r + 2)) == 0;
}

