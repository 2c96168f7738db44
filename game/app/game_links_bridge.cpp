/*
 * Gives the mob wiring plain-function access, by index, to the global shot list and the effects.
 */
#include "game/app/game_links_bridge.h"

#include "game/actors/effects.h"
#include "game/actors/shots.h"

int bridgeShotCount() { return shots.count; }

void bridgeReadShot(int index, float* x, float* y, int* type, float* speed, float* aux, int* damage)
{
    // The index is used as given, so callers keep it below bridgeShotCount().
    const t_shot& s = shots.list[index];
    *x = s.x;
    *y = s.y;
    *type = s.type;
    *speed = s.speed;
    *aux = s.aux;
    *damage = s.damage;
}

void bridgeEndShot(int index) { shots.list[index].life = 0; }

void bridgeSpawnHitBox(int x, int y, int width, int noDamage)
{
    // A hit box carries its width in speed. A null from spawn adds nothing.
    if (t_shot* s = shots.spawn(x, y, 1, SHOT_HIT_BOX)) {
        s->speed = float(width);
        if (noDamage)
            s->damage = 0;
    }
}

void bridgeAddEffect(int type, int x, int y, float delay) { effects.add(type, x, y, delay); }
void bridgeAddBurst(int x, int y) { effects.addBurst(x, y); }
