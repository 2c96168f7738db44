#include "game/core/game.h"

// The record and the flags every room reads live at the ground; the screens that fill them in are
// defined in the rooms that have what they need.
t_game game;
int customMap = 0;
float mapLoadFailedTimer = 0;
