/*
 * Runs a mob's per-frame update chosen by its type number, which follows the row order of
 * mobTypes. Several types share one routine, blocks 4, 12, 14 and 21 and pistons 8 and 16, and
 * those routines tell them apart by type themselves.
 */
#include "game/actors/mob.h"

void t_mob::update()
{
    switch (type) {
    case 1: updateCube(); break;
    case 2: updateBullet(); break;
    case 3: updateEnemyRocket(); break;
    case 4: case 12: case 14: case 21: updateBlock(); break;
    case 5: updateLaserTurret(); break;
    case 6: updateDrone(); break;
    case 7: updateRocketSoldier(); break;
    case 8: case 16: updatePiston(); break;
    case 9: updateGunner(); break;
    case 10: updateCrawler(); break;
    case 11: updateHopper(); break;
    case 13: updateMine(); break;
    case 15: updateFlyingGunner(); break;
    case 17: updateVerticalGunner(); break;
    case 18: updateDoor(); break;
    case 19: updateBoss(); break;
    case 20: updateSpikeTrap(); break;
    case 22: updateItem(); break;
    case 23: updateFlameSoldier(); break;
    case 24: updateChaser(); break;
    case 25: updateCharger(); break;
    case 26: updateFirePot(); break;
    case 27: updatePhantom(); break;
    case 28: updateFireColumn(); break;
    case 29: updateMedic(); break;
    case 30: updateTurret(); break;
    case 31: updateFlame(); break;
    case 32: updateBossShot(); break;
    case 33: updateBossBlock(); break;
    case 34: updateWeaponPickup(); break;
    case 35: updateGroundFire(); break;
    case 36: updateFriendBox(); break;
    case 37: updateBarrel(); break;
    case 38: updateFakePlatform(); break;
    // Type 0 and any number outside 1 to 38 are neither moved nor drawn.
    default: break;
    }
}
