#pragma once
// The shot list and the effects, reached from the mob wiring through plain functions: the mob
// links name their shot and effect types with constants of their own.

int bridgeShotCount();
void bridgeReadShot(int index, float* x, float* y, int* type, float* speed, float* aux, int* damage);
void bridgeEndShot(int index);
void bridgeSpawnHitBox(int x, int y, int width, int noDamage);
void bridgeAddEffect(int type, int x, int y, float delay);
void bridgeAddBurst(int x, int y);
