// The behaviours of the mob types, run through the update passes over a real room, with their
// drawing checked through the sprite recorder.

#include "tests/mobs/mobs_test_support.h"

namespace {

using MobBehaviourTest = MobTest;

// Every type, alone in the room with the hero standing far off: what it draws in its first frame,
// and that it runs for ten seconds of frames inside the room without harm.
TEST_F(MobBehaviourTest, EveryTypeDrawsAndRuns)
{
    struct Case {
        int type;
        int image;  // misc image of the first frame; -1 draws nothing at first
        float x, y; // where, relative to the spawn point (movers have moved a little)
    };
    // total time 0.013: blinks with duty 0.5 are on, the walking frame is 0.
    const Case cases[] = {
        {1, 73, 0, 0},     {2, 121, 0, 0},    {3, 142, -8, 0},  {4, 72, 0, 0},     {5, 152, 0, 0},
        {6, 115, 0, 0},    {7, 139, 0, -2},   {8, -1, 0, 0},    {9, 119, 0, 0},   {10, 78, 0, 0},
        {11, 158, 0, 0},   {12, 72, 0, 0},    {13, 149, 0, 0},  {14, 72, 0, 0},    {15, 151, 0, 0},
        {16, -1, 0, 0},    {17, 194, 0, 0},   {18, 137, 0, -8}, {20, 190, 0, -16}, {21, 77, 0, 0},
        {22, 94, 0, 0},    {23, 191, 0, 0},   {24, 213, 0, 0},  {25, 215, 0, 0},   {26, 218, 0, 0},
        {27, -1, 0, 0},    {28, 218, -5, 0},  {29, 227, 0, -1.5f}, {30, 235, -8, -8}, {31, 126, 0, 0},
        {32, -2, 0, 0},    {33, 72, 0, 0},    {34, 203, 0, 0},  {35, 218, -4, 2},  {36, -1, 0, 0},
        {37, 77, 0, 0},
    };
    H().x = 400;
    H().y = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        enter(1, 1);
        currentRoom.itemId = 4;
        total = 0.013f;
        t_mob* m = mobs.spawn(c.type, 64, 104, 0);
        ASSERT_NE(m, nullptr);
        if (c.type == 11)
            m->timer = 1;  // no jump yet
        if (c.type == MOB_WEAPON_PICKUP)
            m->vx = 2;
        if (c.type == MOB_GROUND_FIRE || c.type == 31)
            m->vx = 0.001f;
        const float x0 = m->x, y0 = m->y;
        frame();
        if (c.image >= 0) {
            EXPECT_TRUE(drewAt(&bankMisc, c.image, x0 + c.x, y0 + c.y, 1.5f)) << "image " << c.image;
        } else if (c.image == -1) {
            EXPECT_EQ(spriteRecorder.spriteCount, 0);
        }
        for (int i = 0; i < 500; i++)
            frame();
        for (int i = 0; i < mobs.count; i++) {
            EXPECT_TRUE(std::isfinite(mobs.list[i].x) && std::isfinite(mobs.list[i].y));
            EXPECT_GE(mobs.list[i].x, -16);
            EXPECT_LE(mobs.list[i].x, 272);
        }
    }
}

TEST_F(MobBehaviourTest, CrawlerTurnsWhereItsFloorEnds)
{
    // A floor ledge from block column 3 to 8 at block row 2 (mobs at y 72), open air elsewhere.
    const char* const rows[6] = {
        "################",
        "#..............#",
        "#..______......#",
        "#..............#",
        "#______________#",
        "################",
    };
    paint(1, 1, rows);
    enter(1, 1);
    t_mob* c = mobs.spawn(10, 80, 72, 0);
    c->dir = -1;
    float minX = 1000, maxX = -1000;
    for (int i = 0; i < 2000; i++) {
        frame();
        minX = std::min(minX, c->x);
        maxX = std::max(maxX, c->x);
    }
    // Facing left it turns once its own left column has no floor (x below 48); facing right once
    // the column past its right side has none (x + 16 beyond 144).
    EXPECT_GE(minX, 47.5f);
    EXPECT_LT(minX, 48.5f);
    EXPECT_GT(maxX, 127.5f);
    EXPECT_LE(maxX, 128.5f);
}

TEST_F(MobBehaviourTest, CubeIsTakenByTouchOrByTheMagnet)
{
    H().x = 100;
    H().y = 100;
    mobs.spawn(MOB_CUBE, 105, 105, 0);
    frame();
    EXPECT_EQ(H().cubes, 1);
    EXPECT_EQ(mobs.count, 0);
    // With MAGNET a cube far away is taken after two seconds, or at once at the room's border.
    H().items[22] = 1;
    mobs.spawn(MOB_CUBE, 40, 40, 0);
    frames(int(2.0f / dt) - 1);
    EXPECT_EQ(H().cubes, 1);
    frames(2);
    EXPECT_EQ(H().cubes, 2);
    H().x = 240;
    mobs.spawn(MOB_CUBE, 40, 40, 0);
    frame();
    EXPECT_EQ(H().cubes, 3);
}

TEST_F(MobBehaviourTest, RoomItemPostsItsMessage)
{
    currentRoom.itemId = 1;
    H().x = 100;
    H().y = 100;
    mobs.spawn(MOB_ROOM_ITEM, 100, 100, 0);
    frame();
    EXPECT_EQ(H().roomItemsGiven, 1);
    EXPECT_EQ(H().message, "FOUND: MINE DETECTOR\\\\HIDDEN MINES SHOW");
    // A description with its own line break gets no blank line; PROTECTION pickups use picture 15.
    currentRoom.itemId = 26;
    mobs.spawn(MOB_ROOM_ITEM, 100, 100, 0);
    frame();
    EXPECT_EQ(H().message, "FOUND: ITEM\\ONE\\TWO");
    EXPECT_TRUE(drew(&bankMisc, 91 + 15));
    // A room byte that names no item gives nothing.
    currentRoom.itemId = 77;
    mobs.spawn(MOB_ROOM_ITEM, 100, 100, 0);
    frame();
    EXPECT_EQ(H().roomItemsGiven, 2);
    EXPECT_EQ(mobs.count, 0);
}

TEST_F(MobBehaviourTest, WeaponPickupOfAnotherKindStaysAndExplainsOnce)
{
    H().x = 100;
    H().y = 100;
    H().extraWeapon = 3;
    H().extraAmmo = 1;
    H().extraHint = 1;
    t_mob* p = mobs.spawn(MOB_WEAPON_PICKUP, 100, 100, 0);
    p->vx = 5;
    frame();
    EXPECT_EQ(mobs.count, 1);
    EXPECT_EQ(H().extraHint, 2);
    EXPECT_NE(H().message.find("TO COLLECT A NEW EXTRA"), std::string::npos);
    EXPECT_EQ(currentRoom.messageShown, 1);
    H().message.clear();
    frame();
    EXPECT_TRUE(H().message.empty());
    // Of the kind held it is taken while fewer than three charges are held.
    mobs.list[0].vx = 3;
    frame();
    EXPECT_EQ(mobs.count, 0);
    EXPECT_EQ(H().extraAmmo, 2);
    // A kind no weapon has (only a stray record holds one) is dropped without drawing or giving.
    H().extraWeapon = 0;
    mobs.spawn(MOB_WEAPON_PICKUP, 100, 100, 0)->vx = 9;
    frame();
    EXPECT_EQ(mobs.count, 0);
    EXPECT_EQ(H().extraWeapon, 0);
    EXPECT_EQ(spriteRecorder.spriteCount, 0);
}

TEST_F(MobBehaviourTest, HiddenMineShowsOnlyWithTheDetectorButExplodesAnyway)
{
    H().x = 130;
    H().y = 104;
    t_mob* mine = mobs.spawn(13, 100, 96, 0);  // lies at y 104
    frame();
    ASSERT_EQ(spriteRecorder.spriteCount, 1);
    EXPECT_EQ(spriteRecorder.sprites[0].alpha[0], 0);  // fully transparent
    H().items[1] = 1;
    frames(30);
    EXPECT_FLOAT_EQ(mine->timer, 1);
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].alpha[0], 1);
    H().x = 100;
    frame();
    EXPECT_EQ(mobs.count, 0);
    ASSERT_EQ(H().hurts.size(), 1u);
    EXPECT_EQ(H().hurts[0].damage, 2);
}

TEST_F(MobBehaviourTest, DoorOpensWithTheRoomItemAndFreesItsCells)
{
    currentRoom.itemId = 13;
    t_mob* door = mobs.spawn(MOB_DOOR, 120, 104, 0);
    H().x = 80;
    H().y = 104;
    frames(10);
    EXPECT_EQ(door->state, 0);
    EXPECT_TRUE(drewAt(&bankMisc, 365, 123, 96));  // the card sign
    EXPECT_EQ(currentRoom.getCell(15, 13), 1);
    H().items[13] = 1;
    frames(60);
    EXPECT_EQ(door->state, 2);
    EXPECT_EQ(currentRoom.getCell(15, 13), 0);
    EXPECT_EQ(currentRoom.getCell(16, 14), 0);
    EXPECT_FALSE(drew(&bankMisc, 365));
    EXPECT_EQ(mobs.count, 1);  // a door never dies

    // Never in room (15, 0), and room item 1 shows no sign.
    paintTestRoom(15, 0);
    enter(15, 0);
    currentRoom.itemId = 1;
    H().items[1] = 1;
    door = mobs.spawn(MOB_DOOR, 120, 104, 0);
    frames(60);
    EXPECT_EQ(door->state, 0);
    for (int sign = 364; sign <= 368; sign++)
        EXPECT_FALSE(drew(&bankMisc, sign));
}

TEST_F(MobBehaviourTest, MedicHealsOnlyAtItsOwnHeightUpToTheMaximum)
{
    H().hp = 5;
    H().x = 120;
    H().y = 105;  // not exactly its height
    t_mob* medic = mobs.spawn(29, 60, 104, 0);
    frames(100);
    EXPECT_EQ(H().hp, 5);
    H().y = 104;
    frames(400);
    EXPECT_EQ(H().hp, 8);
    EXPECT_TRUE(H().stateFlags & 0x100);
    // Healed, it walks on.
    const float x = medic->x;
    frames(10);
    EXPECT_NE(medic->x, x);
}

TEST_F(MobBehaviourTest, PhantomRetriesATakenSpot)
{
    // A room of rock: no spot is ever free, so it stays hidden.
    const char* const rock[6] = {"################", "################", "################",
                                 "################", "################", "################"};
    paint(1, 1, rock);
    enter(1, 1);
    t_mob* p = mobs.spawn(27, 64, 104, 0);
    frames(200);
    EXPECT_EQ(p->state, 2);
    EXPECT_EQ(spriteRecorder.spriteCount, 0);
    paintTestRoom(1, 1);
    enter(1, 1);
    p = mobs.spawn(27, 64, 104, 0);
    int shown = 0;
    for (int i = 0; i < 300 && !shown; i++) {
        frame();
        shown = p->state == 1;
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(int(p->x) % 8, 0);
    // Over its three visible seconds it fires a burst of three aimed bullets.
    H().x = 20;
    H().y = 100;
    int bullets = 0;
    for (int i = 0; i < int(3 / dt) + 1; i++) {
        frame();
        bullets += played(12);
    }
    EXPECT_EQ(bullets, 3);
}

TEST_F(MobBehaviourTest, FirePotLeavesTwoGroundFires)
{
    t_mob* pot = mobs.spawn(26, 120, 104, 0);
    pot->health = 1;
    shoot(128, 110);
    frame();
    EXPECT_EQ(countOf(26), 0);
    ASSERT_EQ(countOf(MOB_GROUND_FIRE), 2);
    float vxs[2];
    int n = 0;
    for (int i = 0; i < mobs.count; i++)
        if (mobs.list[i].type == MOB_GROUND_FIRE)
            vxs[n++] = mobs.list[i].vx;
    EXPECT_EQ(std::min(vxs[0], vxs[1]), -160);
    EXPECT_EQ(std::max(vxs[0], vxs[1]), 160);
    // They run along the floor and die at its end, at the room walls.
    frames(200);
    EXPECT_EQ(countOf(MOB_GROUND_FIRE), 0);
    // A rocket that takes it below zero breaks it just the same.
    mobs.spawn(26, 120, 104, 0);
    shoot(128, 110, SHOT_ROCKET, 8);
    frame();
    EXPECT_EQ(countOf(MOB_GROUND_FIRE), 2);
}

TEST_F(MobBehaviourTest, TurretFiresAfterOneAndAHalfSecondsThenEveryHalf)
{
    H().x = 200;
    H().y = 104;
    mobs.spawn(30, 60, 104, 0);
    std::vector<int> fired;
    for (int i = 1; i <= 150; i++) {
        const int before = countOf(MOB_ROCKET);
        frame();
        if (countOf(MOB_ROCKET) > before)
            fired.push_back(i);
    }
    ASSERT_GE(fired.size(), 3u);
    EXPECT_EQ(fired[0], 76);  // 1.5 s at 0.02 s frames: the first frame beyond
    // Every half second, give or take the frame the summed frame times land on.
    EXPECT_NEAR(fired[1] - fired[0], 25, 1);
    EXPECT_NEAR(fired[2] - fired[1], 25, 1);
}

TEST_F(MobBehaviourTest, FriendBoxOpensAfterFourHitsAndFalls)
{
    const char* const rows[6] = {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#______________#",
        "################",
    };
    paint(1, 1, rows);
    enter(1, 1);
    t_mob* box = mobs.spawn(MOB_FRIEND_BOX, 100, 40, 0);
    box->dir = 3;
    frame();
    EXPECT_EQ(spriteRecorder.spriteCount, 0);  // hidden until hit
    for (int i = 0; i < 4; i++) {
        W().shots.clear();
        shoot(108, 48);
        frame();
    }
    EXPECT_EQ(box->health, 50);
    frames(200);
    EXPECT_EQ(box->y, 136);  // on the floor of block row 4
    EXPECT_TRUE(drew(&bankMisc, 307));
    EXPECT_TRUE(drew(&bankTwitch, 3));
    H().x = 100;
    H().y = 136;
    frame();
    EXPECT_EQ(W().friendsCollected, std::vector<int>{3});
    EXPECT_TRUE(played(11));
}

TEST_F(MobBehaviourTest, BulletsHurtAndCursedBulletsCurse)
{
    H().x = 100;
    H().y = 100;
    struct Case {
        int dir;
        int hurts;
        float blind, kangaroo;
        int image;
    };
    const Case cases[] = {{1, 1, 0, 0, 121}, {2, 0, 10, 0, 319}, {3, 0, 0, 20, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        H() = FakeHero{};
        H().x = 100;
        H().y = 100;
        mobs.clear();
        t_mob* b = mobs.spawn(MOB_BULLET, 101, 100, 0);
        b->dir = c.dir;
        total = 0.05236f;  // cos(30 t) == 0: the wobble is at its middle
        frame();
        EXPECT_EQ(int(H().hurts.size()), c.hurts);
        EXPECT_EQ(H().blindTimer, c.blind);
        EXPECT_EQ(H().kangarooTimer, c.kangaroo);
        EXPECT_EQ(mobs.count, 0);
        EXPECT_TRUE(drew(&bankMisc, c.image));
    }
}

TEST_F(MobBehaviourTest, SkinnedMobsDrawFromTheCharactersBank)
{
    mobSkinFlags[10] = 1;
    mobs.spawn(10, 64, 104, 0);
    frame();
    ASSERT_EQ(spriteRecorder.spriteCount, 1);
    const t_sprite& s = spriteRecorder.sprites[0];
    EXPECT_EQ(s.bank, &bankCharacters);
    EXPECT_EQ(int(s.imgChosen - bankCharacters.images.list), 5 + mobTypes[10].skinFirst + 1);
    EXPECT_EQ(s.scaleX, 2);
    // The plain blocks share the breakable block's skin.
    mobs.clear();
    mobSkinFlags[4] = 1;
    mobs.spawn(14, 64, 104, 0);
    frame();
    EXPECT_EQ(spriteRecorder.sprites[0].bank, &bankCharacters);
    t_mob m{};
    m.type = 10;
    EXPECT_EQ(m.hasCustomSkin(-1), 1);
    EXPECT_EQ(m.hasCustomSkin(11), 0);
    EXPECT_EQ(m.hasCustomSkin(99), 0);
}

TEST_F(MobBehaviourTest, SpikePistonRisesStrikesAndSinks)
{
    H().x = 90;
    H().y = 104;
    t_mob* p = mobs.spawn(8, 100, 104, 0);
    frames(int(3 / dt) + 1);
    EXPECT_EQ(p->state, 1);
    frames(10);
    // Rising: a cut of the piece's top rows, standing on the floor line.
    ASSERT_GE(spriteRecorder.spriteCount, 1);
    const t_sprite& s = spriteRecorder.sprites[0];
    EXPECT_FLOAT_EQ(s.y / 2, 104 + 16 - p->timer + 30 * dt);
    // The cut keeps the piece's columns and top edge and narrows its texture rows to match.
    const t_img* piece = bankMisc.getImg(122);
    const t_img* cut = s.imgChosen;
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(cut, piece);
    const int rows = cut->bottom - cut->top;
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, piece->bottom - piece->top);
    EXPECT_EQ(cut->left, piece->left);
    EXPECT_EQ(cut->right, piece->right);
    EXPECT_EQ(cut->top, piece->top);
    EXPECT_FLOAT_EQ(cut->uRight, piece->uRight);
    EXPECT_FLOAT_EQ(cut->vTop, piece->vTop);
    EXPECT_FLOAT_EQ(cut->vBottom,
                    piece->vTop + float(rows) * (piece->vBottom - piece->vTop) / float(piece->bottom - piece->top));
    frames(40);
    EXPECT_EQ(p->state, 2);
    EXPECT_GE(H().hurts.size(), 1u);
    frames(int(2 / dt) + 2);
    EXPECT_EQ(p->state, 3);
}

TEST_F(MobBehaviourTest, ShootersFireAtTheHero)
{
    struct Case {
        const char* what;
        int type;
        float mx, my, hx, hy;
        float seconds;
        int projectile, atLeast, atMost;
    };
    const Case cases[] = {
        {"rocket soldier, hero ahead in line", 7, 64, 104, 150, 104, 2.5f, MOB_ROCKET, 2, 3},
        {"rocket soldier, hero behind", 7, 64, 104, 20, 104, 0.4f, MOB_ROCKET, 0, 0},
        {"rocket soldier, hero on another row", 7, 64, 104, 150, 72, 2.5f, MOB_ROCKET, 0, 0},
        {"flame soldier in reach", 23, 64, 104, 150, 104, 0.5f, MOB_FLAME, 4, 12},
        {"flame soldier out of reach", 23, 64, 104, 200, 104, 0.4f, MOB_FLAME, 0, 0},
        {"vertical gunner, hero above", 17, 120, 104, 130, 40, 1.1f, MOB_BULLET, 2, 3},
        {"vertical gunner, hero far aside", 17, 120, 104, 200, 40, 1.1f, MOB_BULLET, 0, 0},
        {"gun piston", 16, 120, 104, 20, 40, 3, MOB_BULLET, 2, 4},
        {"flying gunner", 15, 120, 72, 20, 40, 4.1f, MOB_BULLET, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(1, 1);
        H() = FakeHero{};
        H().x = c.hx;
        H().y = c.hy;
        H().hurtTimer = 100;  // no contact: the count is of what was fired
        mobs.spawn(c.type, int(c.mx), int(c.my), 0);
        int fired = 0;
        for (int i = 0; i < int(c.seconds / dt); i++) {
            const int before = countOf(c.projectile);
            frame();
            fired += std::max(0, countOf(c.projectile) - before);
        }
        EXPECT_GE(fired, c.atLeast);
        EXPECT_LE(fired, c.atMost);
    }
}

TEST_F(MobBehaviourTest, HopperJumpsToTheFloorAbove)
{
    t_mob* h = mobs.spawn(11, 64, 104, 0);
    bool jumped = false;
    for (int i = 0; i < 3000 && !jumped; i++) {
        frame();
        jumped = h->state == 0 && (h->y == 72 || h->y == 136);
    }
    ASSERT_TRUE(jumped);
    EXPECT_EQ(int(h->x) % 16 < 2 || int(h->x) % 16 > 14, true);
}

TEST_F(MobBehaviourTest, WeaponDropGivesWayToTheCubeWhenItCannotSpawn)
{
    // Drones may drop a growing shot; on a map without weapon drops the cube rule runs instead,
    // and with the clover every other kill leaves a cube for sure.
    worldMap.flags = MAP_NO_WEAPON_DROPS;
    H().items[24] = 1;
    cloverCounter = 0;
    for (int i = 0; i < 10; i++) {
        mobs.clear();
        mobs.spawn(6, 40, 104, 0)->health = 0;
        frame();
        EXPECT_EQ(countOf(MOB_WEAPON_PICKUP), 0);
        if (i % 2 == 0) {
            EXPECT_EQ(countOf(MOB_CUBE), 1) << i;
        }
    }
}

TEST_F(MobBehaviourTest, TypeSkinLoadsCharacterFramesIntoTheTypesSlots)
{
    FakeCloud::install();
    currentCharacter.clear();
    // A character with a mark in each of its frames 0, 1 and 4.
    for (int f : {0, 1, 4})
        currentCharacter.setPixel(3, 3, f, 0xFF000010u + uint32_t(f));
    ASSERT_TRUE(currentCharacter.save("skin.chr"));
    currentCharacter.clear();
    // The laser turret (mask 0x11, first slot 8) takes frames 0 and 4 into slots 8 and 9.
    mobs.setTypeSkin(5, "chars/skin.chr", CONTENT_SOURCE_CLOUD);
    EXPECT_EQ(mobSkinFlags[5], 1);
    EXPECT_EQ(currentCharacter.getPixel(3, 3, 8), 0xFF000010u);
    EXPECT_EQ(currentCharacter.getPixel(3, 3, 9), 0xFF000014u);
    // The flag is set even when the file cannot be read; a type past the table is ignored.
    mobs.setTypeSkin(6, "chars/missing.chr", CONTENT_SOURCE_CLOUD);
    EXPECT_EQ(mobSkinFlags[6], 1);
    mobs.setTypeSkin(39, "chars/skin.chr", CONTENT_SOURCE_CLOUD);
    mobs.setTypeSkin(-1, "chars/skin.chr", CONTENT_SOURCE_CLOUD);
    contentStorage = offlineContentStorage();
}

} // namespace
