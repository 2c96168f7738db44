#pragma once
// The game's characters, mobs and pickups as 16 x 16 designs (one design pixel = one screen
// pixel). The misc bank shows them at two texels per pixel; the characters bank keeps the
// designs themselves, which the game draws at scale 2, so a custom skin lines up with them.
#include "tools/artgen/canvas.h"

namespace artgen::sprites {

// Hero frames: 0 standing, 1 walking, 2 rising, 3 falling, 4 firing, 5 portrait, 6 the shot (16 x 5).
Canvas hero(int frame);
Canvas kangaroo(int frame);

// Mob designs by name and frame; every design is 16 x 16 unless said otherwise. A design fills
// the box the game gives its mob: 8 x 8 for the small ones that touch the hero by a box of 4.
Canvas cube(int frame);        // 8 x 8
Canvas barrel();
Canvas crawler(int frame);
Canvas drone(int frame);
Canvas gunner(int frame);
Canvas enemyBullet(int frame); // 8 x 8
Canvas blindBullet();          // 8 x 8
Canvas kangarooBullet();       // 8 x 8
Canvas piston(bool gun);
Canvas pistonTop();
Canvas spikes(int frame);      // 8 x 8
Canvas rocketSoldier(int frame);
Canvas rocket();               // 16 x 8
Canvas mine(int frame);        // 8 x 8
Canvas flyingGunner(int frame);
Canvas laserTurret();
Canvas laserOrigin(bool lit);
Canvas laserBody(bool lit);
Canvas hopper(int frame);      // 0..2 walking, 3 crouching
Canvas spikeTrap();
Canvas trapWarning(int frame);
Canvas flameSoldier(int frame);
Canvas verticalGunner(int frame);
Canvas bossShot(int frame);    // 8 x 8
Canvas chaser(int frame);
Canvas charger(int frame);
Canvas flame(int frame);       // 8 x 8
Canvas nozzle();               // 8 x 8
Canvas phantom(int frame);
Canvas medic(int frame);
Canvas bigTurret();            // 32 x 32
Canvas friendBox(bool opened);
Canvas doorSegment(bool top);  // 16 x 4
Canvas debris();               // a block of rubble filling its 2 x 2 cells
Canvas item(int index);        // items 1..24
Canvas weaponIcon(int kind);   // extra weapons 1..6
Canvas weaponShot(int kind, int frame);

}  // namespace artgen::sprites
