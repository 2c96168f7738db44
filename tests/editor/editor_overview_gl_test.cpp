// The world overview under SHIFT on the map editor's TILE tab, drawn by the real game frame in a
// real window: nothing of the centre view the play screen drew shows around the overview.
#include "engine/platform/input.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "game/core/app_globals.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/ui/options_menu.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "tests/support/windowed_game.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Rect {
    int x, y, w, h;
};

// The window rectangle a layout draws its logical area into.
Rect layoutRect(int layout)
{
    setScreenLayout(layout);
    const Rect r{viewport.physicalX, viewport.physicalY, viewport.physicalWidth, viewport.physicalHeight};
    setScreenLayout(LAYOUT_FULL);
    return r;
}

// Lit pixels of the back buffer inside r but below window row belowY (GL rows count from the bottom).
int litPixelsBelow(const Rect& r, int belowY)
{
    std::vector<unsigned char> px(size_t(r.w) * size_t(r.h) * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(r.x, viewport.windowHeight - r.y - r.h, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int lit = 0;
    for (int row = 0; row < r.h; row++) {
        const int windowY = r.y + r.h - 1 - row;
        if (windowY < belowY)
            continue;
        for (int x = 0; x < r.w; x++) {
            const unsigned char* p = &px[(size_t(row) * size_t(r.w) + size_t(x)) * 4];
            lit += p[0] > 24 || p[1] > 24 || p[2] > 24;
        }
    }
    return lit;
}

TEST(EditorOverviewGl, NothingOfTheCentreViewShowsAroundTheOverview)
{
    ASSERT_EQ(startWindowedGame(), "");
    optionsMenu.active = 0;
    windowActive = 1;
    game.screen = SCREEN_PLAY;
    worldMap.clear();
    ASSERT_TRUE(worldMap.load(nullptr, 0, 0));
    worldMap.fixUp();
    game.newGame();
    editor.reset();
    editor.active = 1;
    editor.kind = EDITOR_MAP;
    editor.tab = EDITOR_TAB_TILE;

    const Rect centre = layoutRect(LAYOUT_CENTRE);
    // The overview's lower edge, logical y 64 + 192 of the full layout, in window rows.
    const Rect full = layoutRect(LAYOUT_FULL);
    const int overviewBottom = full.y + (64 + 192) * full.h / 384;
    ASSERT_LT(overviewBottom, centre.y + centre.h) << "the centre view reaches below the overview";

    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "SHIFT held" : "no SHIFT");
        for (int i = 0; i < 3; i++) {
            inputState = t_inputState{};
            inputState.held[KEY_SHIFT] = shift;
            game.frame();
            drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        }
        const int lit = litPixelsBelow(centre, overviewBottom);
        if (shift)
            EXPECT_EQ(lit, 0) << "a strip of the centre view shows under the overview";
        else
            EXPECT_GT(lit, 1000) << "the centre view is drawn there without SHIFT";
    }

    editor.active = 0;
    stopWindowedGame();
}

} // namespace
