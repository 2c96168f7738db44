#include "game/actors/mob_links.h"

#include "game/world/world_links.h"

t_mobLinks mobLinks = {};

namespace {
// Where an absent hero stands: far enough that no box, beam or pickup test reaches him.
constexpr float HERO_NOWHERE = -10000;
} // namespace

float heroX() { return mobLinks.heroX ? mobLinks.heroX() : HERO_NOWHERE; }
float heroY() { return mobLinks.heroY ? mobLinks.heroY() : HERO_NOWHERE; }
float heroHurtTimer() { return mobLinks.heroHurtTimer ? mobLinks.heroHurtTimer() : 0; }
float heroDeathTimer() { return mobLinks.heroDeathTimer ? mobLinks.heroDeathTimer() : 0; }

// Items are the hero's own flags; the world already asks the same question of him.
int heroHasItem(int itemId) { return worldLinks.playerHasItem ? worldLinks.playerHasItem(itemId) : 0; }

void addHeroStateFlags(int bits)
{
    if (mobLinks.addHeroStateFlags)
        mobLinks.addHeroStateFlags(bits);
}

int editorActive() { return mobLinks.editorActive ? mobLinks.editorActive() : 0; }

int worldRuns()
{
    if (!editorActive())
        return 1;
    return mobLinks.editorOnPlayTab ? mobLinks.editorOnPlayTab() : 0;
}

void addEffect(int type, int x, int y, float delay)
{
    if (mobLinks.addEffect)
        mobLinks.addEffect(type, x, y, delay);
}

void addBurst(int x, int y)
{
    if (mobLinks.addBurst)
        mobLinks.addBurst(x, y);
}
