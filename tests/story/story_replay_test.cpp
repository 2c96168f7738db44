// The story played from the title screen by committed input scripts (tests/story/*.replay): only
// keys are fed to the real game frame; the outcome is checked after the last frame.

#include "game/actors/achievements.h"
#include "game/actors/player.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/interface_texts.h"
#include "game/core/sprite_recorder.h"
#include "game/ui/comic.h"
#include "game/world/room.h"
#include "tests/story/replay_script.h"
#include "tests/story/story_ending.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::vector<t_replayStep> loadScript(const char* name)
{
    std::ifstream in(std::string(STORY_REPLAY_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::vector<t_replayStep> steps = parseReplay(text.str(), error);
    EXPECT_EQ(error, "") << name;
    EXPECT_FALSE(steps.empty()) << name;
    return steps;
}

// What the player was shown, seen after every frame: the screens entered, the comic pages turned to
// and the most of the epilogue's text drawn in one frame.
struct t_storyWatch {
    int entries[16] = {};
    std::set<int> comicPages;
    int epilogueGlyphs = 0;
    int lastScreen = -1;

    void afterFrame(int screenBefore, int endingStepBefore)
    {
        if (game.screen != lastScreen && game.screen >= 0 && game.screen < 16)
            entries[game.screen]++;
        lastScreen = game.screen;
        // The viewer draws its whole strip every frame; a page counts once it was turned to (the
        // strip centred on it), as the player pages through.
        if (game.screen == SCREEN_COMIC)
            comicPages.insert(comic.firstPage + comic.page);
        int glyphs = 0;
        for (int i = 0; i < spriteRecorder.spriteCount; i++)
            glyphs += spriteRecorder.sprites[i].bank == &bankMisc;
        // The epilogue: a starfield (no bank) and the text; nothing else of the misc bank.
        if (screenBefore == SCREEN_ENDING && (endingStepBefore == 20 || endingStepBefore == 21))
            epilogueGlyphs = std::max(epilogueGlyphs, glyphs);
    }

    // What of the ending was not shown: its screen, each page of the closing comic, the whole
    // epilogue text (its glyphs, as drawText draws them: line breaks and ';' only move the pen).
    std::string endingProblems() const
    {
        std::string problems;
        if (entries[SCREEN_ENDING] == 0)
            problems += "the ending screen never came\n";
        for (int page = 11; page <= 20; page++)
            if (!comicPages.count(page))
                problems += "comic page " + std::to_string(page) + " never shown\n";
        int whole = 0;
        for (const unsigned char* b = reinterpret_cast<const unsigned char*>(interfaceText(91)); *b; b++)
            whole += *b >= 32 && *b != ';' && *b != '\\';
        if (epilogueGlyphs != whole)
            problems += "epilogue shown " + std::to_string(epilogueGlyphs) + " of " + std::to_string(whole) +
                        " glyphs\n";
        return problems;
    }
};

class StoryReplayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(startReplayGame(), ""); }
    void TearDown() override { stopHeadlessGame(); }

    // Plays the steps on from the frames already played, up to frame `limit` if it is not negative.
    void replay(const std::vector<t_replayStep>& steps, int limit = -1)
    {
        int index = 0;
        for (const t_replayStep& s : steps)
            for (int i = 0; i < s.frames; i++, index++) {
                if (index < frames)
                    continue;
                if (limit >= 0 && frames == limit)
                    return;
                const int screenBefore = game.screen, stepBefore = game.endingStep;
                input.frame(s.keys);
                watch.afterFrame(screenBefore, stepBefore);
                frames++;
            }
    }
    void hold(const std::string& keys, int count)
    {
        for (int i = 0; i < count; i++)
            input.frame(keys);
    }

    t_replayInput input;
    int frames = 0;
    t_storyWatch watch;
};

struct t_heroRecord {
    int roomX, roomY;
    float x, y;
    int cubes, hp;
    std::vector<uint8_t> items;
};

t_heroRecord heroNow()
{
    return {currentRoom.roomX, currentRoom.roomY, player.x, player.y, player.cubes, player.hp,
            std::vector<uint8_t>(player.items, player.items + ITEM_FLAGS)};
}

bool owns(int item) { return player.hasItem(item - 1) != 0; }

} // namespace

TEST(ReplayScriptFormat, ParsesCountsKeysAndComments)
{
    std::string error;
    const auto steps = parseReplay("# title\n12 E   # accept\n\n3 -\n40 RU\n", error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].frames, 12);
    EXPECT_EQ(steps[0].keys, "E");
    EXPECT_EQ(steps[1].keys, "");
    EXPECT_EQ(steps[2].keys, "RU");
    EXPECT_EQ(replayFrameCount(steps), 55);
    EXPECT_EQ(formatReplay(steps), "12 E\n3 -\n40 RU\n");
}

TEST(ReplayScriptFormat, RefusesBadLinesByNumber)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"5 R\nx R\n", "line 2: frame count expected"},
        {"0 R\n", "line 1: frame count expected"},
        {"5\n", "line 1: one key group expected after the count"},
        {"5 R L\n", "line 1: one key group expected after the count"},
        {"5 RZ\n", "line 1: unknown key 'Z'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(parseReplay(c.text, error).empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Start, ACCESS CARD 1, then the road into THE GARDENER's room without a kill or a hit.
TEST_F(StoryReplayTest, PacifistRouteToTheFirstBoss)
{
    replay(loadScript("pacifist.replay"));
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    EXPECT_EQ(currentRoom.roomX, 2);
    EXPECT_EQ(currentRoom.roomY, 4);
    EXPECT_TRUE(owns(12));
    EXPECT_TRUE(owns(2));   // picked up on the way: the crew corridor's and the seed bay's
    EXPECT_TRUE(owns(10));
    EXPECT_EQ(player.stateFlags & (RUN_KILLED_ENEMY | RUN_HIT_BY_ENEMY | RUN_DIED | RUN_SAVED), 0);
    EXPECT_EQ(player.hp, player.maxHp);
    EXPECT_TRUE(achievementEarned("LOGRO_PACIFIST"));
}

// The whole story from the title: the pacifist road, THE GARDENER beaten with the main weapon,
// ACCESS CARD 2 from the container it leaves, back east through the ring and the nursery gate of
// (8,4), which only card 2 opens, NIGHT VISION in the cradle hall (9,4); the whole of zone 2:
// healed by the nurse robot, the loft's item, shops paid with the cubes found on the way, the false
// wall of (9,6) down into the forgotten workshop and back, the dark ducts for URANIUM, MINE
// DETECTOR, the mined storage bay, THE NANNY beaten for ACCESS CARD 3; back west: the Ring's four
// shops, the false wall of (5,6) down into the builder's store, the hydroponics leftovers and their
// two shops; healed again, through the card-3 gate of (7,2) into the observation decks for MAGNET,
// the cargo hold's locker, THE LOADER beaten for ACCESS CARD 4, the upper decks' shop and lookout;
// through the card-4 gate into the core: ATOMIC POWER in the reactor, TRANSPORT CAPSULE from the
// capsule bay, up the core stairs, healed in AURA's antechamber; AURA beaten in (15,0) with ATOMIC
// POWER, and the ending (closing texts, comic pages 11-20, epilogue) played back to the title.
TEST_F(StoryReplayTest, PlaythroughBeatsEveryBossCollectsEveryItemAndReachesTheEnding)
{
    const std::vector<t_replayStep> steps = loadScript("story.replay");
    // Just before the last stretch's fight: in AURA's antechamber with every item, never dead.
    replay(steps, 31748);
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    EXPECT_EQ(player.stateFlags & RUN_DIED, 0);
    EXPECT_EQ(currentRoom.roomX, 14);
    EXPECT_EQ(currentRoom.roomY, 0);
    for (int item = 1; item <= 32; item++)
        EXPECT_TRUE(owns(item)) << item;
    // GOOGLES is NIGHT VISION's; HIDDEN_ROOM the false walls' stores; CARD_N each boss's card.
    for (const char* earned : {"LOGRO_PACIFIST", "LOGRO_CARD_2", "LOGRO_CARD_3", "LOGRO_CARD_4", "LOGRO_GOOGLES",
                               "LOGRO_HIDDEN_ROOM", "LOGRO_SHOP", "LOGRO_ALL_ITEMS", "LOGRO_ALL_HP"})
        EXPECT_TRUE(achievementEarned(earned)) << earned;
    EXPECT_FALSE(achievementEarned("LOGRO_END_GAME"));

    replay(steps);
    EXPECT_EQ(storyEndingProblems(true), "");
    EXPECT_TRUE(achievementEarned("LOGRO_HIDDEN_ROOM"));

    // The ending was watched, not skipped: its screen, every page of the closing comic and the
    // whole epilogue text were drawn; and the game-over screen never came (a load would clear the
    // hero's died flag, not this record).
    EXPECT_EQ(watch.entries[SCREEN_GAME_OVER], 0);
    EXPECT_EQ(watch.endingProblems(), "");
}

// Saved with the save key part-way along the pacifist road (past ACCESS CARD 1), then played on
// into other rooms, then loaded with the load key (pressed twice): the hero is back in the saved
// room at the saved spot with the saved items.
TEST_F(StoryReplayTest, MidGameSaveLoadsBackIntoTheSameRoomWithTheSameItems)
{
    const std::vector<t_replayStep> steps = loadScript("pacifist.replay");
    replay(steps, 700);
    ASSERT_EQ(game.screen, SCREEN_PLAY);
    ASSERT_TRUE(owns(12));
    hold("S", 1);
    const t_heroRecord saved = heroNow();
    EXPECT_NE(player.stateFlags & RUN_SAVED, 0);
    hold("", 1);
    hold("E", 1);  // shows all of "saved"
    hold("", 1);
    hold("E", 1);  // closes it
    hold("", 1);
    ASSERT_EQ(player.msgText, nullptr);
    replay(steps);  // on along the road
    const t_heroRecord later = heroNow();
    ASSERT_TRUE(later.roomX != saved.roomX || later.roomY != saved.roomY);
    ASSERT_NE(later.items, saved.items);

    hold("O", 1);  // arms the load
    hold("", 1);
    hold("O", 1);
    hold("", 1);
    const t_heroRecord loaded = heroNow();
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    EXPECT_EQ(loaded.roomX, saved.roomX);
    EXPECT_EQ(loaded.roomY, saved.roomY);
    EXPECT_EQ(int(loaded.x), int(saved.x));  // the save keeps whole pixels
    EXPECT_EQ(int(loaded.y), int(saved.y));
    EXPECT_EQ(loaded.cubes, saved.cubes);
    EXPECT_EQ(loaded.items, saved.items);
    EXPECT_TRUE(owns(12));
}

// The watch of the ending tells one skipped with Escape (the comic closed at its first page, the
// epilogue cut short) from one watched, and sees a game over.
TEST_F(StoryReplayTest, EndingWatchTellsASkippedEndingAndSeesAGameOver)
{
    replay(loadScript("pacifist.replay"), 700);
    ASSERT_EQ(game.screen, SCREEN_PLAY);
    ASSERT_NE(watch.endingProblems().find("the ending screen never came"), std::string::npos);
    game.startEnding();
    for (int i = 0; i < 4000 && game.screen != SCREEN_TITLE; i++) {
        const int screenBefore = game.screen, stepBefore = game.endingStep;
        // The closing text is read (Enter), the comic and the epilogue are left with Escape.
        const bool reading = game.screen == SCREEN_ENDING && game.endingStep < 10;
        input.frame(i % 2 ? "" : reading ? "E" : "B");
        watch.afterFrame(screenBefore, stepBefore);
    }
    ASSERT_EQ(game.screen, SCREEN_TITLE);
    const std::string skipped = watch.endingProblems();
    EXPECT_EQ(skipped.find("the ending screen never came"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("comic page 20 never shown"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("epilogue shown"), std::string::npos) << skipped;
    EXPECT_EQ(watch.entries[SCREEN_GAME_OVER], 0);

    // A game over is an entry of its screen, whatever a load later clears.
    game.openGameOver();
    const int screenBefore = game.screen, stepBefore = game.endingStep;
    input.frame("");
    watch.afterFrame(screenBefore, stepBefore);
    EXPECT_EQ(watch.entries[SCREEN_GAME_OVER], 1);
}

// The end check a full playthrough is held to (storyEndingProblems): a game still at its start has
// not ended, and the state the ending leaves passes it whole.
TEST_F(StoryReplayTest, EndingCheckTellsAnUnfinishedGameFromAnEndedOne)
{
    const std::string fresh = storyEndingProblems(true);
    for (const char* line : {"item 21 not owned\n", "LOGRO_END_GAME not earned\n", "LOGRO_CARD_4 not earned\n"})
        EXPECT_NE(fresh.find(line), std::string::npos) << line << " missing from:\n" << fresh;

    // What AURA's defeat and the ending leave: every item, the run's achievements, the title.
    for (int i = 0; i < ITEM_FLAGS; i++)
        player.items[i] = 1;
    for (const char* earned : {"LOGRO_END_GAME", "LOGRO_SHOP", "LOGRO_ALL_ITEMS", "LOGRO_ALL_HP", "LOGRO_1CC",
                               "LOGRO_NO_SECONDARY", "LOGRO_CARD_2", "LOGRO_CARD_3", "LOGRO_CARD_4", "LOGRO_GOOGLES",
                               "LOGRO_PACIFIST", "LOGRO_SPEEDRUN"})
        for (int i = 0; i < gaming.achievementCount; i++)
            if (std::string(gaming.achievementNames[i]) == earned)
                gaming.unlockAchievement(i);
    game.screen = SCREEN_TITLE;
    titleMenu.gameInProgress = 0;
    game.playTime = kSpeedrunPlayTime;
    EXPECT_EQ(storyEndingProblems(true), "");
    // Past the speedrun's limit the achievement must be missing.
    game.playTime = kSpeedrunPlayTime + 1;
    EXPECT_NE(storyEndingProblems(true).find("LOGRO_SPEEDRUN"), std::string::npos);
    EXPECT_EQ(storyEndingProblems(false), "");
    titleMenu.gameInProgress = 1;
    EXPECT_NE(storyEndingProblems(false).find("continue"), std::string::npos);
}
