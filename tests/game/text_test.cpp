// Texts, boxes, bars, screen layouts and the starfield, read back from the recorded display list.
#include "game/core/app_globals.h"
#include "game/core/image_banks.h"
#include "game/core/interface_texts.h"
#include "game/core/settings.h"
#include "game/core/text.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

namespace {

using TextTest = DrawingTest;

// Glyph images of A, B and X: each is the character code less 32, as 'A' 65 − 32 = 33 and 'X' 88 −
// 32 = 56.
constexpr int A = 33, B = 34, X = 56;

TEST_F(TextTest, LayoutMarks)
{
    // The return value is the number of lines: a null text draws nothing and counts none, while an
    // empty text still counts as one line.
    EXPECT_EQ(drawText(nullptr, 0, 0, 0, 0xFFFFFF, 0), 0);
    EXPECT_EQ(drawText("", 0, 0, 0, 0xFFFFFF, 0), 1);
    EXPECT_EQ(spriteRecorder.spriteCount, 0);

    EXPECT_EQ(drawText("A\\B", 40, 10, 0, 0xFFFFFF, 0), 2);
    EXPECT_EQ(drawnSprites(), (std::vector<Drawn>{{A, 40, 10}, {B, 40, 18}}));

    spriteRecorder.clear();
    EXPECT_EQ(drawText("A\rB", 40, 10, 0, 0xFFFFFF, 0), 2);  // carriage return breaks too
    EXPECT_EQ(drawnSprites()[1], (Drawn{B, 40, 18}));

    spriteRecorder.clear();
    // Each ';' moves one 8-pixel cell on without drawing, so X starts at 8 + 2 × 8 = 24.
    EXPECT_EQ(drawText(";;X", 8, 0, 0, 0xFFFFFF, 0), 1);
    EXPECT_EQ(drawText("A\tB", 0, 50, 0, 0xFFFFFF, 0), 1);  // other control bytes act like ';'
    EXPECT_EQ(drawnSprites(), (std::vector<Drawn>{{X, 24, 0}, {A, 0, 50}, {B, 16, 50}}));

    spriteRecorder.clear();
    // Centring puts the middle of the two 8-pixel glyphs at x: 128 − 16 / 2 = 120.
    drawText("HP", 128, 0, 0, 0xFFFFFF, TEXT_CENTRE);
    EXPECT_EQ(drawnSprites()[0].x, 120);

    spriteRecorder.clear();
    // At half size the glyphs are drawn at scale 0.5 and 4 pixels apart, and the first one starts
    // 8 left of x.
    drawText("AB", 0, 0, 0, 0xFFFFFF, TEXT_HALF | TEXT_CENTRE);
    EXPECT_EQ(drawnSprites(), (std::vector<Drawn>{{A, -8, 0}, {B, -4, 0}}));
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].scaleX, 0.5f);
}

TEST_F(TextTest, IndentedLinesMoveRightAndChangeColour)
{
    // With TEXT_INDENT every line after the first moves 16 right (10 → 26) and keeps the 8-pixel
    // line step.
    EXPECT_EQ(drawText("A\\B\\X", 10, 20, 0, 0xFFFFFF, TEXT_INDENT), 3);
    EXPECT_EQ(drawnSprites(), (std::vector<Drawn>{{A, 10, 20}, {B, 26, 28}, {X, 26, 36}}));
    // The first line keeps the white it was given; the indented lines get their own colour, red
    // 0x25 and blue 0xD7.
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].color[0][2], 1.0f);
    EXPECT_NEAR(spriteRecorder.sprites[1].color[0][0], 0x25 / 255.0, 1e-6);
    EXPECT_NEAR(spriteRecorder.sprites[2].color[0][2], 0xD7 / 255.0, 1e-6);
}

// A capital with a mark is its letter in the cell and its mark a pixel above the cell. Full-size
// lines are a cell apart: under a glyph of the line above, the letter is the compact one and the
// mark half a pixel lower, clear of the glyph above. Half-size lines leave the room above.
TEST_F(TextTest, MarksStandAboveTheirCapitalsOrKeepToTheCellUnderALine)
{
    constexpr int E = 37, SPACE = 0;
    constexpr int E_ACUTE = 355, E_GRAVE = 356, C_CEDILLA = 357, I_SHORT = 335;
    constexpr int E_ACUTE_COMPACT = 371, E_GRAVE_COMPACT = 372, ACUTE = 379, GRAVE = 380, BREVE = 383;
    struct Case {
        const char* what;
        const char* text;
        int flags;
        std::vector<Drawn> drawn;
    } cases[] = {
        {"alone", "\xC9", 0, {{E_ACUTE, 16, 72}, {ACUTE, 16, 71}}},
        {"under a glyph", "E\\\xC9", 0, {{E, 16, 72}, {E_ACUTE_COMPACT, 16, 80}, {ACUTE, 16, 79.5f}}},
        {"under a space", " \\\xC8", 0, {{SPACE, 16, 72}, {E_GRAVE, 16, 80}, {GRAVE, 16, 79}}},
        {"under a ';'", ";\\\xC8", 0, {{E_GRAVE, 16, 80}, {GRAVE, 16, 79}}},
        {"beside the glyph above", "E\\;\xC9", 0, {{E, 16, 72}, {E_ACUTE, 24, 80}, {ACUTE, 24, 79}}},
        {"two lines up is room", "E\\ \\\xC8", 0,
         {{E, 16, 72}, {SPACE, 16, 80}, {E_GRAVE, 16, 88}, {GRAVE, 16, 87}}},
        {"indented under the glyph two cells right", "EE\\E\xC8", TEXT_INDENT,
         {{E, 16, 72}, {E, 24, 72}, {E, 32, 80}, {E_GRAVE, 40, 80}, {GRAVE, 40, 79}}},
        {"indented under the second glyph", "EEE\\\xC8", TEXT_INDENT,
         {{E, 16, 72}, {E, 24, 72}, {E, 32, 72}, {E_GRAVE_COMPACT, 32, 80}, {GRAVE, 32, 79.5f}}},
        {"half size under a glyph", "E\\\xC9", TEXT_HALF, {{E, 16, 72}, {E_ACUTE, 16, 80}, {ACUTE, 16, 79.5f}}},
        {"the second alphabet's short I", "g", 0, {{I_SHORT, 16, 72}, {BREVE, 16, 71}}},
        {"a mark under its capital is in the cell", "E\\\xC7", 0, {{E, 16, 72}, {C_CEDILLA, 16, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spriteRecorder.clear();
        // Every case starts at (16, 72), so a second line sits at y 80 and a compact mark at 79.5,
        // half a pixel under the usual 79.
        drawText(c.text, 16, 72, 0, 0xFFFFFF, c.flags);
        EXPECT_EQ(drawnSprites(), c.drawn);
    }
}

TEST_F(TextTest, TypingEffectShowsTheTextGrowing)
{
    // The cases below rely on each call advancing the typing clock by 0.03.
    dt = 0.02f;  // 0.03 of typing time per call
    // The clock and the typed count start from zero, so the first frame shows only the glyph at
    // time 0.
    resetTextTyping();
    textTypedCount = 0;
    std::vector<int> results, counts, sounds;
    for (int call = 0; call < 6; call++) {
        nextFrame();
        results.push_back(drawText("A;B C", 0, 0, 1, 0xFFFFFF, 0));
        counts.push_back(spriteRecorder.spriteCount);
        sounds.push_back(played(SFX_TYPING));
    }
    // Glyph times: A 0, B 0.055, the space 0.11 (drawn before its time), C 0.165.
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 1}));
    // A ';' draws nothing, so the counts are A, then A, B and the early space, then C at the sixth
    // call, once 6 × 0.03 = 0.18 passes C's 0.165. The result stays 0 until the whole text is
    // shown.
    EXPECT_EQ(counts, (std::vector<int>{1, 3, 3, 3, 3, 4}));
    // The typing sound only when the visible length changed: stops at byte 2, then at byte 4.
    EXPECT_EQ(sounds, (std::vector<int>{1, 1, 0, 0, 0, 0}));

    nextFrame();
    // A clock far past every glyph time shows the whole text in one call, and the result counts
    // its 2 lines.
    textTypingClock = 999;
    EXPECT_EQ(drawText("LONG\\TEXT;;;SHOWN AT ONCE", 0, 0, 1, 0xFFFFFF, 0), 2);
}

TEST_F(TextTest, TypedEmptyTextStillAdvancesTheClock)
{
    // Even with no glyphs to type, the clock grows by 0.02 under TEXT_SLOW.
    textTypingClock = 0;
    drawText("", 0, 0, 1, 0xFFFFFF, TEXT_SLOW);
    EXPECT_FLOAT_EQ(textTypingClock, 0.02f);
}

TEST_F(TextTest, BoxAndBar)
{
    // Box of 30 × 3 cells at (8, 64): a fill, four corners and four stretched edges. The right
    // corners sit at 8 + 8 + 30 × 8 = 256 and the bottom ones at 64 + 8 + 3 × 8 = 96.
    drawBox(8, 64, 30, 3, 1);
    auto d = drawnSprites();
    ASSERT_EQ(d.size(), 9u);
    EXPECT_EQ(d[0], (Drawn{-1, 16, 72}));
    // The untextured fill's base size is twice the screen size: 30 × 8 = 240 pixels on screen, 480
    // in base units, and likewise 3 × 8 = 24 gives 48.
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].baseWidth, 480);  // 240 screen pixels
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].baseHeight, 48);
    EXPECT_EQ(d[1], (Drawn{85, 8, 64}));
    EXPECT_EQ(d[2], (Drawn{86, 256, 64}));
    EXPECT_EQ(d[3], (Drawn{87, 256, 96}));
    EXPECT_EQ(d[4], (Drawn{88, 8, 96}));
    EXPECT_EQ(d[5], (Drawn{89, 16, 64}));
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[5].scaleX, 30);
    EXPECT_EQ(d[8], (Drawn{90, 256, 72}));
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[8].scaleY, 3);

    spriteRecorder.clear();
    drawBar(40, 0, 24, 8, 16);
    d = drawnSprites();
    ASSERT_EQ(d.size(), 26u);
    int filled = 0, empty = 0, beyond = 0;
    // Sprites 1 to 24 are the bar's cells between its two ends; with 8 and 16 passed, 8 are drawn
    // filled, 16 beyond and none empty.
    for (size_t i = 1; i < 25; i++)
        filled += d[i].image == 59, empty += d[i].image == 63, beyond += d[i].image == 29;
    EXPECT_EQ(filled, 8);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(beyond, 16);
    EXPECT_EQ(d[25], (Drawn{28, 144, 0}));
}

TEST_F(TextTest, ScreenLayouts)
{
    // At zoom 3 in a window, the 256 × 192 screen is 768 × 576 physical pixels after a 16-pixel
    // margin, and 512 × 384 logical.
    zoom = 3;
    fullScreen = 0;
    struct Case {
        int mode;
        int px, py, pw, ph;
        float ly, lw, lh;
    } cases[] = {
        {LAYOUT_FULL, 16, 16, 768, 576, 0, 512, 384},
        {LAYOUT_PLAY, 16, 88, 768, 504, 48, 512, 336},
        {LAYOUT_FULL_HIRES, 16, 16, 768, 576, 0, 1024, 768},
        {LAYOUT_CENTRE, 208, 214, 384, 252, 48, 512, 336},
        {LAYOUT_RIGHT, 602, 214, 384, 252, 48, 512, 336},
        {LAYOUT_BELOW_LEFT, -186, 476, 384, 252, 48, 512, 336},
        {LAYOUT_ABOVE, 208, 118, 384, 83, 269.76f, 512, 110.88f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setScreenLayout(c.mode);
        EXPECT_EQ(viewport.physicalX, c.px);
        EXPECT_EQ(viewport.physicalY, c.py);
        EXPECT_EQ(viewport.physicalWidth, c.pw);
        EXPECT_EQ(viewport.physicalHeight, c.ph);
        EXPECT_FLOAT_EQ(viewport.logicalY, c.ly);
        EXPECT_FLOAT_EQ(viewport.logicalWidth, c.lw);
        EXPECT_FLOAT_EQ(viewport.logicalHeight, c.lh);
    }
    // An unknown mode leaves the viewport at ABOVE's values.
    setScreenLayout(5);  // no such mode: unchanged
    EXPECT_EQ(viewport.physicalY, 118);

    fullScreen = 1;
    viewport.windowWidth = 1000;
    viewport.windowHeight = 700;
    setScreenLayout(LAYOUT_FULL);
    // In full screen the 768 × 576 area is centred in the window: (1000 − 768) / 2 = 116 and (700
    // − 576) / 2 = 62, and the 16-pixel margin is added on top.
    EXPECT_EQ(viewport.physicalX, 116 + 16);
    EXPECT_EQ(viewport.physicalY, 62 + 16);
    // Windowed mode at zoom 4 is set back here, because these are globals that later tests share.
    fullScreen = 0;
    zoom = 4;
}

TEST_F(TextTest, StarfieldIsTheSameEveryFrame)
{
    drawStarfield();
    auto first = drawnSprites();
    // There are 86 untextured stars, all within the 192 screen rows, and the next frame draws them
    // in the same places.
    ASSERT_EQ(first.size(), 86u);
    EXPECT_EQ(first[1].x, 3);
    for (const Drawn& d : first) {
        EXPECT_EQ(d.image, -1);
        EXPECT_GE(d.y, 0);
        EXPECT_LT(d.y, 192);
    }
    nextFrame();
    drawStarfield();
    EXPECT_EQ(drawnSprites(), first);
}

} // namespace

namespace {

TEST_F(TextTest, RectangleOutlineGoesStraightToTheRenderer)
{
    resetGlRecording();
    drawRectOutline(10, 20, 100, 50, 0xFFFF00, 2);
    // Flushing the untextured batch sends the outline to the GL backend, where its vertices can be
    // read.
    drawSpriteBatch(SPRITE_NO_TEXTURE);
    EXPECT_EQ(spriteRecorder.spriteCount, 0);  // not recorded
    // Four bars of 4 vertices each, with 3 floats per vertex in xyz.
    ASSERT_EQ(glRecording.lastVertices, 16);
    // Left bar 2 x 50 at (10, 20) in the 512 x 384 space: clip x from -1 + 20/512.
    EXPECT_NEAR(glRecording.xyz[0], 2 * 10 / 512.0 - 1, 1e-5);
    // The left bar's second vertex is its right side, 2 pixels further on at x 12.
    EXPECT_NEAR(glRecording.xyz[3], 2 * 12 / 512.0 - 1, 1e-5);
    // Bottom bar at y 20 + 50 - 2.
    EXPECT_NEAR(glRecording.xyz[12 * 3 + 1], -(2 * 68 / 384.0 - 1), 1e-5);
}

} // namespace

namespace {

// The language comic's bank file is row 30 of the interface text table, read for each language;
// Russian shares the English pages, and a language out of range reads English.
TEST(LanguageComicFile, ComesFromRow30OfTheInterfaceTexts)
{
    const char* expected[LANGUAGES] = {"image/comic_en.idb", "image/comic_sp.idb", "image/comic_fr.idb",
                                       "image/comic_it.idb", "image/comic_en.idb"};
    for (int lang = 0; lang < LANGUAGES; lang++) {
        SCOPED_TRACE(lang);
        EXPECT_STREQ(interfaceTextIn(ROW_LANGUAGE_COMIC_FILE, lang), expected[lang]);
        EXPECT_EQ(languageComicFile(lang), interfaceTextIn(ROW_LANGUAGE_COMIC_FILE, lang));
    }
    EXPECT_STREQ(languageComicFile(-1), "image/comic_en.idb");
    EXPECT_STREQ(languageComicFile(LANGUAGES), "image/comic_en.idb");
    // interfaceText reads the row in the current language, so the global is set to French's 2 for
    // one check and then restored.
    const int saved = language;
    language = 2;
    EXPECT_STREQ(interfaceText(ROW_LANGUAGE_COMIC_FILE), "image/comic_fr.idb");
    language = saved;
}

} // namespace
