/*
 * Value-initialised, so every link starts null until assigned.
 */
#include "game/ui/menu_links.h"

t_menuLinks menuLinks = {};
