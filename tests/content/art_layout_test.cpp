// Pictures checked against the screens that draw them: the cover under the title menu, the editor
// palette against its tools, the comic captions against their box, the Twitch friends' faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/content/content_paths.h"
#include "tools/artgen/bank.h"
#include "tools/artgen/banks.h"
#include "tools/artgen/comic.h"
#include "tools/artgen/font.h"
#include "tools/artgen/sprites.h"

namespace {

using artgen::Canvas;
using artgen::Colour;

Canvas imageOf(const artgen::Bank& bank, int index) {
    const artgen::BankImage& im = bank.images.at(size_t(index));
    const artgen::BankTexture& tex = bank.textures.at(size_t(im.texture));
    Canvas c(im.x1 - im.x0, im.y1 - im.y0);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            Colour p = tex.pixels.get(im.x0 + x, im.y0 + y);
            c.set(x, y, tex.bytesPerPixel == 3 ? p | 0xFF000000u : p);
        }
    return c;
}

int luminance(Colour c) { return int((c >> 16 & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c & 0xFF)) / 10; }

// True when the opaque pixels of pattern's window appear somewhere in picture, pixel for pixel.
bool contains(const Canvas& picture, const Canvas& pattern, int px, int py, int pw, int ph) {
    for (int oy = 0; oy + ph <= picture.h; ++oy)
        for (int ox = 0; ox + pw <= picture.w; ++ox) {
            bool all = true;
            for (int y = 0; y < ph && all; ++y)
                for (int x = 0; x < pw && all; ++x) {
                    Colour want = pattern.get(px + x, py + y);
                    if ((want >> 24) && picture.get(ox + x, oy + y) != want) all = false;
                }
            if (all) return true;
        }
    return false;
}

TEST(CoverArt, TitleMenuAreaIsCalmAndDark) {
    // The title menu writes its cursor from x 56 and its rows from y 104 to the bottom, over up to
    // 22 characters of 8 px; at two texels per screen pixel on the cover's texture.
    artgen::Bank cover = artgen::buildCover();
    Canvas c = imageOf(cover, 0);
    int darkest = 255, brightest = 0;
    for (int y = 104 * 2; y < 192 * 2 && y < c.h; ++y)
        for (int x = 48 * 2; x < c.w; ++x) {
            int l = luminance(c.get(x, y));
            darkest = std::min(darkest, l);
            brightest = std::max(brightest, l);
        }
    EXPECT_LT(brightest, 48) << "something bright lies under the title menu";
    EXPECT_LT(brightest - darkest, 16) << "the menu's area of the cover is busy";
}

// The TILE tab's tools in palette order and the game picture of what each one paints: a part of
// that picture must show in the tool's icon.
TEST(EditorPalette, EveryToolIconShowsWhatTheToolPaints) {
    artgen::Bank editor = artgen::buildEditor();
    const Canvas flame = artgen::sprites::flame(0);
    const Canvas floor = artgen::tilesetPiece(0, 1), rock = artgen::tilesetPiece(0, 0);
    const Canvas ladder = artgen::tilesetPiece(0, 5), platform = artgen::tilesetPiece(0, 6);
    struct Case {
        const char* tool;
        int image;
        const Canvas* shows;  // nullptr: a spot tool without a block picture
        int x, y, w, h;       // the part of the picture that must appear
        bool fire;
    };
    const Case cases[] = {
        {"floor", 1, &floor, 1, 0, 14, 7, false},
        {"rock", 2, &rock, 1, 1, 14, 14, false},
        {"ladder", 3, &ladder, 1, 1, 14, 7, false},
        {"passage spot", 4, nullptr, 0, 0, 0, 0, false},
        {"shop spot", 5, nullptr, 0, 0, 0, 0, false},
        {"fire", 6, &flame, 0, 0, 8, 8, true},
        {"ladder top", 7, &platform, 1, 0, 14, 4, false},
    };
    for (const Case& k : cases) {
        Canvas icon = imageOf(editor, k.image);
        ASSERT_EQ(icon.w, 16) << k.tool;
        if (k.shows) {
            EXPECT_TRUE(contains(icon, *k.shows, k.x, k.y, k.w, k.h)) << k.tool << " icon (image " << k.image << ")";
        }
        EXPECT_EQ(contains(icon, flame, 0, 0, 8, 8), k.fire) << k.tool << " icon (image " << k.image << ") and the flame";
    }
    // A ladder and a ladder top differ by what stands on the rungs.
    EXPECT_FALSE(contains(imageOf(editor, 3), platform, 1, 0, 14, 4));
    EXPECT_TRUE(contains(imageOf(editor, 7), ladder, 1, 4, 14, 3));
}

std::vector<std::u32string> captionLines(int page, int language) {
    std::vector<std::u32string> lines(1);
    std::string s = artgen::comicCaption(page, language);
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        i += size_t(n);
        if (cp == U'\n') lines.emplace_back();
        else lines.back() += cp;
    }
    return lines;
}

TEST(ComicCaptions, EveryPageHasDrawableCaptionsThatFitTheBox) {
    const char* languages[] = {"English", "Spanish", "French", "Italian"};
    for (int page = 1; page <= artgen::kComicPages; ++page)
        for (int l = 0; l < artgen::kComicLanguages; ++l) {
            std::vector<std::u32string> lines = captionLines(page, l);
            std::string where = std::string(languages[l]) + " page " + std::to_string(page);
            EXPECT_LE(int(lines.size()), artgen::kCaptionMaxLines) << where;
            for (const std::u32string& line : lines) {
                EXPECT_FALSE(line.empty()) << where;
                Canvas scratch(1024, 16);
                EXPECT_LE(artgen::drawLabel(scratch, 0, 0, line, 0xFFFFFFFFu, 1, false), artgen::kCaptionInnerWidth) << where;
                for (char32_t ch : line) EXPECT_TRUE(artgen::hasGlyph(ch)) << where << " has a character the font lacks: " << uint32_t(ch);
            }
        }
}

TEST(ComicCaptions, OverlaysWriteOnlyInsideTheCaptionBoxOfTheirPage) {
    for (int page : {1, 4, 10, 11, 20}) {
        Canvas art = artgen::comicPage(page);
        for (int l = 0; l < artgen::kComicLanguages; ++l) {
            Canvas strip = artgen::comicCaptionStrip(page, l);
            int ink = 0;
            for (int y = 0; y < strip.h; ++y)
                for (int x = 0; x < strip.w; ++x)
                    if (strip.get(x, y) >> 24) {
                        ++ink;
                        // Text lands on the page's white caption box, where it can be read.
                        ASSERT_EQ(art.get(x, y), 0xFFF6F6FAu) << "page " << page << " language " << l << " at " << x << "," << y;
                    }
            EXPECT_GT(ink, 200) << "page " << page << " language " << l;
        }
    }
}

TEST(ComicPages, EveryPageIsItsOwnPicture) {
    std::vector<Canvas> pages;
    for (int p = 1; p <= artgen::kComicPages; ++p) pages.push_back(artgen::comicPage(p));
    for (size_t a = 0; a < pages.size(); ++a)
        for (size_t b = a + 1; b < pages.size(); ++b) {
            size_t differing = 0;
            for (size_t i = 0; i < pages[a].px.size(); ++i) differing += pages[a].px[i] != pages[b].px[i];
            EXPECT_GT(differing, pages[a].px.size() / 4) << "pages " << a + 1 << " and " << b + 1 << " look alike";
        }
}

// The gallery shows 24 friends, portrait i (or i + 24 in Spanish): 24 people one can tell apart,
// each the same person on both cards.
TEST(TwitchPortraits, TwentyFourDistinctPeopleEachTheSameOnBothCards) {
    artgen::Bank twitch = artgen::buildTwitch();
    ASSERT_EQ(twitch.images.size(), 48u);
    std::vector<Canvas> cards;
    for (int i = 0; i < 48; ++i) cards.push_back(imageOf(twitch, i));
    // Pixels of the person: not the card's backdrop, read inside the frame, nor its lit top edge.
    auto person = [](const Canvas& c, int x, int y) {
        Colour p = c.get(x, y);
        return p == c.get(4, 12) || y < 4 ? Colour(0) : p;
    };
    auto difference = [&](const Canvas& a, const Canvas& b, int& shown) {
        int differing = 0;
        shown = 0;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x) {
                Colour pa = person(a, x, y), pb = person(b, x, y);
                if (pa || pb) ++shown;
                if (pa != pb) ++differing;
            }
        return differing;
    };
    for (int a = 0; a < 24; ++a) {
        int shown = 0;
        EXPECT_EQ(difference(cards[size_t(a)], cards[size_t(a) + 24], shown), 0) << "friend " << a << "'s two cards";
        EXPECT_NE(cards[size_t(a)].get(4, 12), cards[size_t(a) + 24].get(4, 12)) << "friend " << a << "'s two backdrops";
        for (int b = a + 1; b < 24; ++b) {
            int d = difference(cards[size_t(a)], cards[size_t(b)], shown);
            EXPECT_GT(d * 5, shown) << "friends " << a << " and " << b << " look alike";
        }
    }
}

// The contact sheets a person reviews the art on: the comic's banks and each language's pages
// with their captions laid over them.
TEST(ContactSheets, ComicPagesAndCaptionsAreOnThem) {
    const std::string sheets = envPath("LUMA_BUILD_DIR") + "/contact-sheets/";
    for (const char* name : {"comic", "comic_en", "comic_sp", "comic_fr", "comic_it", "preview_comic_en",
                             "preview_comic_sp", "preview_comic_fr", "preview_comic_it"}) {
        std::ifstream in(sheets + name + ".png", std::ios::binary);
        char magic[8] = {};
        in.read(magic, 8);
        EXPECT_TRUE(in && std::string(magic + 1, 3) == "PNG") << sheets << name << ".png";
    }
}

}  // namespace
