/*
 * Fills the function-pointer link tables of the mobs, actors, editor, menus, world and troll code
 * with small lambdas that reach the game's global objects. This lets each part act on the hero,
 * the mob list, the menus or the achievements without including them. The lambdas capture nothing
 * and read the globals when called, so they see the state at call time, not at wiring time.
 * Achievement checks share one path: currentRunFacts takes a snapshot of the hero and play state,
 * and achievementFailed judges it.
 */
#include "game/app/game_links.h"

#include "engine/steam/gaming.h"
#include "game/actors/achievements.h"
#include "game/actors/actor_links.h"
#include "game/actors/boss.h"
#include "game/actors/hud.h"
#include "game/actors/items.h"
#include "game/actors/mob.h"
#include "game/actors/mob_links.h"
#include "game/actors/player.h"
#include "game/app/damaged_game_files.h"
#include "game/app/game_links_bridge.h"
#include "game/core/game.h"
#include "game/editor/editor.h"
#include "game/editor/editor_links.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_links.h"
#include "game/ui/inventory.h"
#include "game/ui/menu_links.h"
#include "game/ui/options_menu.h"
#include "game/ui/shop.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"
#include "game/world/world_links.h"

#include <cmath>
#include <cstring>

namespace {

// Indexes into the achievement tables: 0 is the hidden room and 12 the pacifist run.
constexpr int ACH_HIDDEN_ROOM = 0;
constexpr int ACH_PACIFIST = 12;

// Builds a fresh snapshot on every call. anyItem stops at the first owned item flag, so it is 1
// when any of the ITEM_FLAGS entries is nonzero.
t_runFacts currentRunFacts()
{
    t_runFacts f{};
    f.stateFlags = player.stateFlags;
    f.playTime = game.playTime;
    for (int i = 0; i < ITEM_FLAGS && !f.anyItem; i++)
        f.anyItem = player.items[i] != 0;
    f.customMap = customMap;
    return f;
}

// Entering the first boss's room crowns a pacifist run; any room of the story's bottom row is a
// hidden one.
void unlockRoomAchievements(int roomX, int roomY, int storyMap)
{
    // Checked on every entry into that room, so the pacifist unlock is asked for again each time
    // while the run still qualifies.
    if (roomX == 2 && roomY == 4 && !achievementFailed(ACH_PACIFIST, currentRunFacts()))
        achievements.unlock(ACH_PACIFIST);
    // Only on the story map; a custom map's bottom row unlocks nothing.
    if (storyMap && roomY == 7)
        achievements.unlock(ACH_HIDDEN_ROOM);
}

// Homing shots steer to the first enemy of the list that gives experience, else to the first
// enemy at all; the aim is 4 px into its box (the boss's body sits 24 px further in).
int homingEnemy(float* x, float* y)
{
    const t_mob* target = nullptr;
    // Pass 0 looks only at enemies that give experience. Pass 1 runs only when pass 0 found none,
    // and takes any enemy. Both passes stop at the first match, so list order decides the target.
    for (int pass = 0; pass < 2 && !target; pass++)
        for (int i = 0; i < mobs.count && !target; i++) {
            const t_mob& m = mobs.list[i];
            // Types outside 0..38 are skipped before they are used to index mobTypes.
            if (m.type < 0 || m.type >= 39)
                continue;
            const int flags = mobTypes[m.type].flags;
            if ((flags & MOB_ENEMY) && (pass == 1 || !(flags & MOB_NO_XP)))
                target = &m;
        }
    if (!target)
        return 0;
    // For example, a boss at x 100.7 aims at int(104.7) + 24 = 128, while another enemy at the
    // same place aims at 104.
    const int inset = target->type == MOB_BOSS ? 24 : 0;
    *x = float(int(target->x + 4) + inset);  // whole pixels, truncated
    *y = float(int(target->y + 4) + inset);
    // Returns 1 with a target written. A return of 0 leaves x and y untouched.
    return 1;
}

// Gives the mob code read and write access to the hero, the shots, the editor tabs and the
// achievements. Each lambda touches only the global it names.
void connectMobs()
{
    mobLinks.heroX = [] { return player.x; };
    mobLinks.heroY = [] { return player.y; };
    mobLinks.setHeroX = [](float x) { player.x = x; };
    mobLinks.heroHurtTimer = [] { return player.hurtTimer; };
    mobLinks.heroDeathTimer = [] { return player.deathTimer; };
    mobLinks.hurtHero = [](int damage, const char* killer) { player.hurt(damage, killer); };
    mobLinks.addHeroStateFlags = [](int bits) { player.stateFlags |= bits; };
    mobLinks.heroHp = [] { return int(player.hp); };
    mobLinks.heroMaxHp = [] { return int(player.maxHp); };
    mobLinks.setHeroHp = [](int hp) { player.hp = hp; };
    // Pre-increment, so the returned count includes this hit; the first hit returns 1.
    mobLinks.addForceFieldHit = [] { return ++forceFieldHits; };
    mobLinks.setBlindTimer = [](float s) { player.blindTimer = s; };
    mobLinks.setKangarooTimer = [](float s) { player.kangarooTimer = s; };
    mobLinks.heroMotionSoundTimer = [] { return &player.motionSoundTimer; };
    mobLinks.setWeaponLock = [](int lock) { player.weaponLock = lock; };
    mobLinks.setNoKnockback = [](int on) { noKnockback = on; };
    mobLinks.freezeHero = [] { heroFrozen = 1; };
    mobLinks.addXp = [] { player.addXp(); };
    mobLinks.addCube = [] { player.addCube(); };
    mobLinks.addExtraWeapon = [](int kind) { player.addExtraWeapon(kind); };
    mobLinks.giveRoomItem = [](int gainHp) { player.giveRoomItem(gainHp); };
    mobLinks.heroExtraWeapon = [] { return int(player.extraWeapon); };
    mobLinks.heroExtraAmmo = [] { return int(player.extraAmmo); };
    mobLinks.extraHintShown = [] { return extraHintShown; };
    mobLinks.setExtraHintShown = [](int v) { extraHintShown = v; };
    // Writes the four message fields straight into the hero, so a new message replaces any message
    // already open.
    mobLinks.postMessage = [](const char* text, float closeTimer, int pausesPlay, int flags) {
        player.msgText = text;
        player.msgCloseTimer = closeTimer;
        player.msgPausesPlay = pausesPlay;
        player.msgFlags = flags;
    };
    // The mobs name items by picture; pictures 0..23 are the catalogue's ids 1..24.
    mobLinks.itemName = [](int picture) { return itemName(picture + 1); };
    mobLinks.itemDescription = [](int picture) { return itemShownDescription(picture + 1); };

    // Shot and effect calls go through the bridge functions, which reach the shot list and the
    // effects by index.
    mobLinks.shotCount = bridgeShotCount;
    mobLinks.readShot = [](int index, t_shotView* out) {
        bridgeReadShot(index, &out->x, &out->y, &out->type, &out->speed, &out->aux, &out->damage);
    };
    mobLinks.endShot = bridgeEndShot;
    mobLinks.spawnLaserHitBox = bridgeSpawnHitBox;
    mobLinks.addEffect = bridgeAddEffect;
    mobLinks.addBurst = bridgeAddBurst;

    mobLinks.editorActive = [] { return editor.active ? 1 : 0; };
    // Both tab checks also require the editor to be active, so a leftover tab value reads as 0
    // while the editor is closed.
    mobLinks.editorOnPlayTab = [] { return editor.active && editor.tab == EDITOR_TAB_PLAY ? 1 : 0; };
    mobLinks.editorOnMobsTab = [] { return editor.active && editor.tab == EDITOR_TAB_MOBS ? 1 : 0; };

    mobLinks.unlockAchievement = [](int index) { achievements.unlock(index); };
    // Every query builds a new run snapshot, so the answer reflects the hero's flags at that
    // moment.
    mobLinks.achievementIsFailed = [](int index) { return achievementFailed(index, currentRunFacts()); };
    mobLinks.startEnding = [] { game.startEnding(); };
    mobLinks.setBossBar = [](int segments) { hud.bossBar = segments; };
    mobLinks.collectFriend = [](int index) { twitchFriends.collect(index); };
}

void connectActors()
{
    // Runs first, so for any field it also sets, the assignments below are the ones that stay.
    connectActorLinks();
    actorLinks.traceHeroLaser = [](int x, int y, int direction, int spawnHitBoxes) {
        traceLaserBeam(nullptr, x, y, direction, 1, spawnHitBoxes);
    };
    actorLinks.homingTarget = homingEnemy;
    actorLinks.clearMobs = [] { mobs.clear(); };
    actorLinks.openGameOver = [] { game.openGameOver(); };
    actorLinks.startEnding = [] { game.startEnding(); };
    actorLinks.openShop = [] { shop.open(); };
    actorLinks.openInventory = [] { inventory.open(); };
    actorLinks.customMap = [] { return customMap; };
    actorLinks.editorActive = [] { return editor.active ? 1 : 0; };
    actorLinks.editorTab = [] { return int(editor.tab); };
    actorLinks.unlockAchievement = [](int index) { achievements.unlock(index); };
    actorLinks.achievementFailed = [](int index) { return achievementFailed(index, currentRunFacts()); };
    actorLinks.setTwitchMode = [](int on) { twitchFriends.twitchMode = on; };
    // Take-and-clear: hands out the shown boss time once, then gives 0 until the time is set
    // again.
    actorLinks.takeBossFightTimeShown = [] {
        const int shown = bossFightTimeShown;
        bossFightTimeShown = 0;
        return shown;
    };
}

void connectEditor()
{
    editorLinks.heroPosition = [](float* x, float* y) {
        *x = player.x;
        *y = player.y;
    };
    editorLinks.placeHero = [](float x, float y) {
        player.x = x;
        player.y = y;
    };
    editorLinks.setPlayerItemFlag = [](int index, int owned) {
        // Indexes outside the item flags are ignored, and any nonzero owned value is stored as 1.
        if (index >= 0 && index < ITEM_FLAGS)
            player.items[index] = owned ? 1 : 0;
    };
    editorLinks.applyItemEffects = [](int gainHp) { player.applyItemEffects(gainHp); };
    editorLinks.setMessageText = [](const char* text) { player.msgText = text; };
    editorLinks.setMessagePausesPlay = [](int pauses) { player.msgPausesPlay = pauses; };
    editorLinks.messageOpen = [] { return player.msgText ? 1 : 0; };
    editorLinks.clearKilledMobs = [] { killedMobs.clear(); };
    // Resets the menu before setting its fields, so nothing from its last use carries over.
    editorLinks.openOptionsMenu = [](int page, int returnMode, int listSource, int skinMobType) {
        optionsMenu.reset();
        optionsMenu.active = 1;
        optionsMenu.page = page;
        optionsMenu.returnMode = returnMode;
        optionsMenu.listSource = listSource;
        optionsMenu.skinMobType = skinMobType;
    };
    editorLinks.endGameInProgress = [] { titleMenu.gameInProgress = 0; };
}

void connectMenus()
{
    menuLinks.startNormalGame = [] { game.startNormalGame(); };
    menuLinks.startCustomMap = [](const char* fileName) { return game.startCustomMap(fileName); };
    menuLinks.restartEditedMap = [] { game.restartEditedMap(); };
    menuLinks.resetWorld = [] { game.resetWorld(); };
    menuLinks.newGame = [] { game.newGame(); };
    menuLinks.setCustomMap = [](int on) { customMap = on; };
    menuLinks.loadGame = [](int probe) { return game.loadGame(probe); };
    menuLinks.loadGameIntoFreshWorld = [] { return game.loadGameIntoFreshWorld(); };
    menuLinks.editorActive = [] { return editor.active ? 1 : 0; };
    menuLinks.editorKind = [] { return int(editor.kind); };
    menuLinks.startEditor = [](int kind, int tab) {
        // The record is reset once at start-up: the clipboard, region and colour outlive a visit.
        editor.active = 1;
        // Drops undo from an earlier visit, so it cannot act on different content.
        editorForgetUndo();
        editor.kind = kind;
        editor.tab = tab;
        // The editor runs inside the play screen.
        game.screen = SCREEN_PLAY;
    };
    // The menus name the content they just loaded into the editor, or empty the names for a new one.
    menuLinks.setContentFileName = [](const char* fileName) {
        setEditorFileNames(fileName);
        editorForgetUndo();
    };
    menuLinks.testMapNotLoaded = [] { reportDamagedTestMap(); };
    menuLinks.setMobTypeSkin = [](int type, const char* fileName, int source) {
        mobs.setTypeSkin(type, fileName, source);
    };
    // Always succeeds: returns 1 with the snapshot copied into out.
    menuLinks.runFacts = [](t_runFacts* out) {
        *out = currentRunFacts();
        return 1;
    };
    menuLinks.drawHud = [] { hud.draw(); };
    menuLinks.spawnFriendBox = [](int friendIndex, int x, int y) {
        // A null from spawn means no box appears; otherwise dir carries the friend index.
        if (t_mob* m = mobs.spawn(FRIEND_BOX_MOB_TYPE, x, y, 0))
            m->dir = friendIndex;
    };
}

} // namespace

// The troll effects a friend sends into this game land on the hero and the mob list.
void connectTroll()
{
    trollLinks.heroPosition = [](float* x, float* y) {
        *x = player.x;
        *y = player.y;
        return 1;
    };
    trollLinks.spawnMob = [](int type, int x, int y, int variant, float vx, float vy, const char* killerName) {
        t_mob* m = mobs.spawn(type, x, y, 0);
        // -1 tells the caller that nothing was spawned. On success the mob's slot index is
        // returned.
        if (!m)
            return -1;
        m->dir = variant;
        m->vx = vx;
        m->vy = vy;
        // Copies a fixed sizeof m->killerName bytes, so the caller's killerName buffer must be at
        // least that long.
        std::memcpy(m->killerName, killerName, sizeof m->killerName);
        // The pointer difference gives the slot index; for example, the fourth slot gives 3.
        return int(m - mobs.list);
    };
    trollLinks.mobCount = [] { return int(mobs.count); };
    trollLinks.mobAt = [](int index, int* type, float* x, float* y) {
        // Every index-taking link checks the index against mobs.count. Here an index out of range
        // returns 0 and leaves the outputs untouched; mobHealth returns 0 instead.
        if (index < 0 || index >= mobs.count)
            return 0;
        *type = mobs.list[index].type;
        *x = mobs.list[index].x;
        *y = mobs.list[index].y;
        return 1;
    };
    trollLinks.mobHealth = [](int index) { return index >= 0 && index < mobs.count ? int(mobs.list[index].health) : 0; };
    trollLinks.setMobHealth = [](int index, int health) {
        if (index >= 0 && index < mobs.count)
            mobs.list[index].health = health;
    };
    trollLinks.setMobSpeedUp = [](int index, float seconds) {
        if (index >= 0 && index < mobs.count)
            mobs.list[index].speedUpTimer = seconds;
    };
    trollLinks.bossStartHealth = [] { return bossMaxHealth; };
    trollLinks.editorActive = [] { return editor.active ? 1 : 0; };
    trollLinks.tilesetEditorActive = [] { return editor.active && editor.kind == EDITOR_TILESET ? 1 : 0; };
    trollLinks.openCharacterPicker = [] {
        optionsMenu.reset();
        optionsMenu.page = OPTIONS_CHARACTER_SOURCE;
        optionsMenu.active = 1;
    };
    trollLinks.unlockAchievement = [](int index) { achievements.unlock(index); };
    trollLinks.returnToTitleMenu = [] { titleMenu.returnFromTrollScreen(); };
    // This step also fills one menu link and one actor link, and both read or set the troll state.
    menuLinks.setTrollHeroPicked = [] { troll.heroPicked = 1; };
    // The view holds pointers to the troll's message timer and x, so writes through them land in
    // the troll state; the other fields are copies.
    actorLinks.trollView = [](t_hudTrollView* out) {
        out->activePeers = troll.activePeers;
        out->friendCount = troll.friendCount;
        out->message = troll.receivedMessage;
        out->messageTimer = &troll.receivedMessageTimer;
        out->messageX = &troll.receivedMessageX;
        return 1;
    };
}

// connectTroll runs last, so its menu and actor link assignments come after connectMenus and
// connectActors have run.
void connectGameLinks()
{
    connectEditorToWorld();
    connectMobWorldLinks();
    // storyMap is 1 exactly when no custom map is loaded.
    worldLinks.storyMap = [] { return customMap ? 0 : 1; };
    worldLinks.placeHiddenFriends = [] { twitchFriends.spawnInRoom(); };
    worldLinks.unlockRoomAchievements = unlockRoomAchievements;
    connectMobs();
    connectActors();
    connectEditor();
    connectMenus();
    connectTroll();
}
