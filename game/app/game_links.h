#pragma once
// Points every part's link table (world, actors, mobs, editor, menus) at the game's real objects,
// so that the parts built apart call each other. Called once at start-up; tests call it too.

void connectGameLinks();
