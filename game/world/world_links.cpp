#include "game/world/world_links.h"

t_worldLinks worldLinks = {};
