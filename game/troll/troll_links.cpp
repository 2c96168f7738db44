/*
 * The one link table, zero-initialised, so every entry starts null.
 */
#include "game/troll/troll_links.h"

t_trollLinks trollLinks;
