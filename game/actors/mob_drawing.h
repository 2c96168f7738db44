#pragma once
// Small pieces the mob behaviours share: drawing a misc-bank image or a custom-skin frame, the
// walking frame, the walker test and the current room's cells (the floor tests under a box are
// the hero's, in game/actors/player.h).

#include "engine/render/sprite.h"

struct t_mob;

// A fresh sprite of the misc bank at (x, y) of the room view, not yet drawn.
t_sprite miscSprite(int image, float x, float y);
void drawMiscImage(int image, float x, float y, int flipX);
// Frame `frame` of a mob type's skin in the characters bank, drawn at twice its size.
t_sprite skinSprite(int type, int frame, float x, float y);
void drawSkinFrame(int type, int frame, float x, float y, int flipX);

// The walking frames run first, second, third, second at ten a second.
int walkFrame4();
// Facing dir, the cell ahead is solid or the floor ahead is missing.
int walkerBlocked(const t_mob& m, int dir);
// The current room's cell (solid outside the room).
int cellAt(int column, int row);
// The sound manager's index of effect "snd_<n>".
inline int sfx(int n) { return n - 1; }
