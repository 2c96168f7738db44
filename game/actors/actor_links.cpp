/*
 * Fills the world's callback table with lambdas that act on the hero, his shots, the mobs and the
 * effects, and gives the editor checks that read the optional editor links. connectActorLinks has
 * to run before the world calls any of these entries.
 */
#include "game/actors/actor_links.h"

#include "game/actors/effects.h"
#include "game/actors/player.h"
#include "game/actors/shots.h"
#include "game/world/world_links.h"

t_actorLinks actorLinks = {};

// A null editor link counts as a closed editor.
int editorOpen() { return actorLinks.editorActive && actorLinks.editorActive(); }

int editorHoldsWorld() { return editorOpen() && actorLinks.editorTab && actorLinks.editorTab() != 0; }

void connectActorLinks()
{
    worldLinks.setPlayerItemFlag = [](int index) {
        // Out-of-range indices are dropped, not clamped.
        if (index >= 0 && index < ITEM_FLAGS)
            player.items[index] = 1;
    };
    // The world's item ids start at 1, and hasItem's slots start at 0: item 1 checks slot 0.
    worldLinks.playerHasItem = [](int itemId) { return player.hasItem(itemId - 1); };
    worldLinks.markRoomVisited = [](int roomX, int roomY) {
        if (roomX >= 0 && roomX < 16 && roomY >= 0 && roomY < 8)
            player.visited[roomX][roomY] = 1;
    };
    worldLinks.clearShotsMobsEffects = [] {
        shots.clear();
        if (actorLinks.clearMobs)
            actorLinks.clearMobs();
        effects.clear();
    };
    worldLinks.animateFire = [] { effects.animateFire(); };
    worldLinks.setFireFlag = [] { effects.fireRequested = 1; };
}
