// The character and tileset editors test-play over the shipped test map: reached from the title
// through the menus like a player does, PLAY shows the test room drawn from the tileset with the
// hero standing in it, and he walks, jumps onto the middle block and fires.

#include "game/actors/player.h"
#include "game/actors/shots.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/sprite_recorder.h"
#include "game/editor/editor.h"
#include "game/ui/options_menu.h"
#include "game/world/room.h"
#include "tests/story/replay_script.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class EditorTestRoom : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_EQ(startReplayGame(), ""); }
    void TearDown() override { stopHeadlessGame(); }

    // Taps a key (one frame held, one released) until the state is there; false after 200 taps.
    bool tapUntil(const std::string& keys, const std::function<bool()>& done)
    {
        for (int i = 0; i < 200; i++) {
            if (done())
                return true;
            input.frame(keys);
            input.frame("");
        }
        return done();
    }
    void frameWithKey(int cell)
    {
        t_inputState in{};
        in.held[cell] = 1;
        in.pressed[cell] = 1;
        inputState = in;
        runHeadlessFrame();
    }
    int tilesetSpritesInRoom() const
    {
        int n = 0;
        for (int i = 0; i < spriteRecorder.spriteCount; i++) {
            const t_sprite& s = spriteRecorder.sprites[i];
            n += s.bank == &bankCustomBackground;  // the tileset being edited
            for (const t_idb& bank : bankBackgrounds)
                n += s.bank == &bank;
        }
        return n;
    }

    t_replayInput input;
};

TEST_P(EditorTestRoom, PlayTabPlaysTheTestRoom)
{
    const int wanted = GetParam();
    // The language page, then the title's OPTIONS, EXTRA OPTIONS, and the editor's row.
    ASSERT_TRUE(tapUntil("E", [] { return game.screen == SCREEN_TITLE && !optionsMenu.active; }));
    ASSERT_TRUE(tapUntil("D", [] { return menuList.cursor == 2; }));
    ASSERT_TRUE(tapUntil("E", [] { return optionsMenu.active && optionsMenu.page == OPTIONS_ROOT; }));
    ASSERT_TRUE(tapUntil("E", [] { return optionsMenu.active && optionsMenu.page == OPTIONS_EXTRAS; }));
    const int rowId = wanted == EDITOR_CHARACTER ? 5 : 8;  // the rows' ids on the extras page
    input.frame("");  // the page's rows are built and its cursor placed
    input.frame("");
    ASSERT_TRUE(tapUntil("D", [rowId] { return menuList.cursorId == rowId; }));
    ASSERT_TRUE(tapUntil("E", [] { return editor.active != 0; })) << "page " << optionsMenu.page << " row " << menuList.cursorId;
    EXPECT_EQ(editor.kind, wanted);

    frameWithKey(KEY_F1);
    ASSERT_EQ(editor.tab, EDITOR_TAB_PLAY);
    input.frame("");
    ASSERT_TRUE(tapUntil("", [] { return player.y == 168; })) << "the hero lands on the floor";
    EXPECT_EQ(currentRoom.roomX, 7);
    EXPECT_EQ(currentRoom.roomY, 3);
    // Every one of the room's 96 blocks is drawn from the tileset, some as several pieces.
    EXPECT_GE(tilesetSpritesInRoom(), 96);

    const float startX = player.x;
    for (int i = 0; i < 12; i++)
        input.frame("R");
    EXPECT_GT(player.x, startX + 10) << "he walks";
    // Up the middle block (its top at y 136): walk on holding jump until he stands on it.
    bool onBlock = false;
    for (int i = 0; i < 200 && !onBlock; i++) {
        input.frame(i % 20 < 14 ? "RU" : "R");
        onBlock = player.y == 136 && player.vSpeed == 0;
    }
    EXPECT_TRUE(onBlock) << "he jumps onto the middle block, at " << player.x << "," << player.y;
    int shotsSeen = 0;
    for (int i = 0; i < 10; i++) {
        input.frame(i % 2 ? "" : "F");
        shotsSeen += shots.count > 0;
    }
    EXPECT_GT(shotsSeen, 0) << "his shots fly";
}

INSTANTIATE_TEST_SUITE_P(CharacterAndTileset, EditorTestRoom, ::testing::Values(EDITOR_CHARACTER, EDITOR_TILESET),
                         [](const auto& info) { return info.param == EDITOR_CHARACTER ? "Character" : "Tileset"; });

} // namespace
