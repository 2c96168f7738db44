/*
 * Rebuilds, for people to look at, what the game's drawing code makes from the banks. drawImage is
 * the single drawing step: it scales, mirrors and tints one bank image and alpha-blends it onto a
 * canvas. drawText, drawBox and drawBar build on it using fixed misc-bank image numbers, and
 * interfacePreview, roomPreview and comicPreview put those pieces together. The text helpers work
 * in logical pixels and double every coordinate when drawing. Each preview is a new Canvas, and
 * nothing is shared between calls.
 */
#include "tools/artgen/preview.h"

#include <string>

#include "tools/artgen/font.h"
#include "tools/artgen/palette.h"
#include "tools/textconv/text_convert.h"

namespace artgen {
namespace {

// Draws image i of a bank at drawing-space (x, y), stretched by whole scales, tinted like the
// game's sprite colour (a multiply).
void drawImage(Canvas& dst, const Bank& bank, int i, int x, int y, int sx = 1, int sy = 1, Colour tint = 0xFFFFFFFF,
               bool flipX = false) {
    // at() throws std::out_of_range for an image number the bank does not have. The texture index
    // stored in the image is used without such a check.
    const BankImage& im = bank.images.at(size_t(i));
    const BankTexture& tex = bank.textures[size_t(im.texture)];
    int w = im.x1 - im.x0, h = im.y1 - im.y0;
    for (int j = 0; j < h * sy; ++j)
        for (int k = 0; k < w * sx; ++k) {
            // Each source texel repeats sx times across and sy times down, using k / sx and j /
            // sy. With flipX, column u counts from the right edge of the image instead of the
            // left.
            int u = flipX ? w - 1 - k / sx : k / sx;
            Colour c = tex.pixels.get(im.x0 + u, im.y0 + j / sy);
            // Three-byte textures carry no alpha, so their texels are treated as fully opaque.
            if (tex.bytesPerPixel == 3) c |= 0xFF000000u;
            // Each colour channel is multiplied by the tint's channel and divided by 255. For
            // example, a channel of 200 under a tint channel of 0x80 (128) gives 200 * 128 / 255 =
            // 100. The alpha comes from the texel alone.
            auto ch = [&](int s) { return ((c >> s & 0xFF) * (tint >> s & 0xFF) / 255) << s; };
            Colour t = (c & 0xFF000000u) | ch(16) | ch(8) | ch(0);
            // Texels with zero alpha are skipped and leave the destination unchanged.
            if ((t >> 24) == 0) continue;
            // Partly transparent texels are mixed with the destination colour, weighted by alpha /
            // 255, and written back opaque. Fully opaque texels overwrite the destination
            // directly.
            if ((t >> 24) < 255) t = mix(dst.get(x + k, y + j) | 0xFF000000u, t | 0xFF000000u, float(t >> 24) / 255.0f);
            dst.set(x + k, y + j, t);
        }
}

// Maps a byte of the converted text to a misc-bank image number. The default is b - 32, so byte
// 0x20 gives image 0 and 'A' (0x41) gives 33. Bytes 0x61..0x7A are moved to 329..354, and the
// listed high bytes go to 355..363. Byte 0x92 gets image 7, the same image byte 0x27 gets through
// the default.
int glyphImage(unsigned char b) {
    if (b == 0x92) return 7;
    if (b >= 0x61 && b <= 0x7A) return b + 232;
    switch (b) {
        case 0xC9: return 355; case 0xC8: return 356; case 0xC7: return 357; case 0xD4: return 358; case 0xDB: return 359;
        case 0xC0: return 360; case 0xCA: return 361; case 0xC2: return 362; case 0xCF: return 363;
        default: return b - 32;
    }
}

// The marked capitals: glyph image, compact letter, mark (as the game's glyph map has them).
struct MarkedGlyph {
    // letter is compared with glyphImage of each byte. compact is drawn instead of letter under a
    // line of text, and mark is drawn above the cell in either case.
    int letter, compact, mark;
};
// The letter values are all different, so at most one entry matches a given byte.
const MarkedGlyph kMarked[] = {{335, 369, 383}, {350, 370, 382}, {355, 371, 379}, {356, 372, 380}, {358, 373, 381},
                               {359, 374, 381}, {360, 375, 380}, {361, 376, 381}, {362, 377, 381}, {363, 378, 382}};

// The game's text routine in short: logical pixels, 8 per character, colour tint; a mark over its
// capital's cell, or kept to the cell's top under a glyph of the line above.
void drawText(Canvas& dst, const Bank& misc, const char* utf8, int x, int y, Colour colour) {
    // The UTF-8 text is first converted to the game's byte encoding, so the accented and Cyrillic
    // characters reach the loop as single bytes.
    textconv::ConvertResult r = textconv::toGameBytes(utf8);
    int pen = x;
    std::string above, here;
    for (unsigned char b : r.bytes) {
        if (b == '\\') { y += 8; pen = x; above = here; here.clear(); continue; }
        const size_t column = size_t(pen - x) / 8;
        // The position counts as under a glyph when the same column of the previous line held a
        // byte other than a space or ';'.
        const bool underGlyph = column < above.size() && above[column] != ' ' && above[column] != ';';
        // here is padded with spaces up to this column, so the next line's check finds a blank
        // where nothing was written.
        here.resize(column + 1, ' ');
        here[column] = char(b);
        // ';' and control bytes below 32 take up a cell and advance the pen, but draw nothing.
        if (b != ';' && b >= 32) {
            const MarkedGlyph* marked = nullptr;
            for (const MarkedGlyph& m : kMarked)
                if (m.letter == glyphImage(b)) marked = &m;
            // Logical coordinates are doubled into drawing units. A marked capital under a glyph
            // uses its compact letter. Otherwise the byte's own image is drawn.
            drawImage(dst, misc, marked && underGlyph ? marked->compact : glyphImage(b), pen * 2, y * 2, 1, 1, colour);
            // Away from the line above, the mark sits 2 drawing units above the cell. Under a
            // glyph it is raised by only 1, so it does not run into the shadow of the glyph above.
            if (marked) drawImage(dst, misc, marked->mark, pen * 2, y * 2 - (underGlyph ? 1 : 2), 1, 1, colour);
        }
        pen += 8;
    }
}

// x and y are logical pixels, while w and h count 8-pixel cells. The black interior starts one
// cell in and measures 16 * w by 16 * h drawing units. Corners 85..88 go clockwise from the
// top-left. Edge 89 is stretched w times across and edge 90 h times down. For example, with w = 28
// the right-hand corners sit at x + 8 * 28 + 8 = x + 232.
void drawBox(Canvas& dst, const Bank& misc, int x, int y, int w, int h) {
    dst.fill((x + 8) * 2, (y + 8) * 2, 16 * w, 16 * h, pal::black);
    drawImage(dst, misc, 85, x * 2, y * 2);
    drawImage(dst, misc, 86, (x + 8 * w + 8) * 2, y * 2);
    drawImage(dst, misc, 87, (x + 8 * w + 8) * 2, (y + 8 * h + 8) * 2);
    drawImage(dst, misc, 88, x * 2, (y + 8 * h + 8) * 2);
    drawImage(dst, misc, 89, (x + 8) * 2, y * 2, w, 1);
    drawImage(dst, misc, 89, (x + 8) * 2, (y + 8 * h + 8) * 2, w, 1);
    drawImage(dst, misc, 90, x * 2, (y + 8) * 2, 1, h);
    drawImage(dst, misc, 90, (x + 8 * w + 8) * 2, (y + 8) * 2, 1, h);
}

void drawBar(Canvas& dst, const Bank& misc, int x, int y, int count, int filled, int tail) {
    drawImage(dst, misc, 27, x * 2, y * 2);
    for (int i = 0; i < count; ++i)
        drawImage(dst, misc, i >= count - tail ? 29 : i < filled ? 59 : 63, (x + 8 + 4 * i) * 2, y * 2);
    // The right cap follows the last segment, at 8 + 4 * count logical pixels from x.
    drawImage(dst, misc, 28, (x + 8 + 4 * count) * 2, y * 2);
}

}  // namespace

Canvas interfacePreview(const Bank& misc) {
    Canvas c(512, 384, rgb(0x202038));
    // The HUD band.
    c.fill(0, 0, 512, 48, pal::black);
    // Each drawImage call here takes drawing units (logical * 2), while drawText, drawBox and
    // drawBar take logical pixels.
    drawImage(c, misc, 132, 0, 0);
    drawText(c, misc, "HP", 24, 0, 0xFFFFFFFF);
    drawBar(c, misc, 40, 0, 24, 14, 6);
    drawImage(c, misc, 73, 160 * 2, 0);
    drawText(c, misc, "x 042", 170, 4, 0xFFF8DC48);
    drawBox(c, misc, 8, 40, 28, 5);
    // One text, so that the marks under a line keep to their cells as the game draws them.
    drawText(c, misc,
             "THE QUICK BROWN FOX JUMPS\\OVER THE LAZY DOG. 0123456789\\ÉTÉ À PARIS, GARÇON! NAÏF\\"
             "ВСЁ ХОРОШО: ПРИВЕТ, ДРУЗЬЯ!\\ЖЁЛТЫЙ ЦВЕТ — ЩИ, ЭХО «№1»",
             20, 52, 0xFFFFFFFF);
    // This line sits at y 28, above the box that starts at 40. It shows each marked capital away
    // from any line above, so its mark is drawn 2 units up.
    drawText(c, misc, "VIDÉO, CONTRÔLES, ÊTRE, À, ÏLE, ЙЁ", 20, 28, 0xFF5CDCF4);
    drawBox(c, misc, 40, 112, 20, 4);
    drawImage(c, misc, 61, 56 * 2, 128 * 2);
    drawText(c, misc, "NEW GAME", 72, 128, 0xFFFFFFFF);
    drawText(c, misc, "OPTIONS", 72, 136, 0xFFA0A0A0);
    drawText(c, misc, "QUIT", 72, 144, 0xFFA0A0A0);
    drawImage(c, misc, 4, 200 * 2, 136 * 2);
    // The same image 4 as the one at x 200, mirrored with flipX.
    drawImage(c, misc, 4, 36 * 2, 136 * 2, 1, 1, 0xFFFFFFFF, true);
    // Images 236..243 side by side, 20 logical pixels apart, at logical y 172.
    for (int i = 0; i < 8; ++i) drawImage(c, misc, 236 + i, (40 + 20 * i) * 2, 172 * 2);
    return c;
}

// The room is a 16 x 6 grid of blocks, each 16 logical pixels wide and 32 tall, filling 256 x 192
// logical pixels (512 x 384 units). Drawing happens in layers: the tileset background, then each
// block's contents, then wall edges, then the fixed sprites on top.
Canvas roomPreview(const Bank& tileset, const Bank& misc, const Bank& fire, int slot) {
    Canvas c(512, 384, pal::black);
    // A small room: codes per block (column-major like the game's, written here row by row).
    const char* rows[6] = {
        "0000000000000000",
        "0222222220222220",
        "0229222211112220",
        "0229222222222720",
        "0228222211122220",
        "0111133111111110",
    };
    // Digit of the block at (col, row). For example, rows[2][3] is '9', so the block in column 3
    // of row 2 has code 9.
    auto code = [&](int col, int row) { return rows[row][col] - '0'; };
    auto rock = [&](int col, int row) {
        // Positions outside the grid count as rock, like code 0, so the border blocks get wall
        // edges on the side facing the room.
        if (col < 0 || col > 15 || row < 0 || row > 5) return true;
        int k = code(col, row);
        return k == 0;
    };
    // Tileset image 0 is tiled every 32 logical pixels, except in slot 6, which instead draws it
    // once at double scale near the end, over the walls.
    if (slot != 6)
        for (int y = 0; y < 192; y += 32)
            for (int x = 0; x < 256; x += 32) drawImage(c, tileset, 0, x * 2, y * 2);
    for (int col = 0; col < 16; ++col)
        for (int row = 0; row < 6; ++row) {
            int k = code(col, row), bx = col * 16, by = row * 32;
            auto bg = [&] {
                // Slots 1 and 9 fill open blocks with the night colour. Other slots stack misc
                // image 65 twice to cover the block's 32 rows.
                if (slot == 1 || slot == 9) c.fill(bx * 2, by * 2, 32, 64, pal::night);
                else { drawImage(c, misc, 65, bx * 2, by * 2); drawImage(c, misc, 65, bx * 2, (by + 16) * 2); }
            };
            // Rock blocks get no background and no contents of their own. They only receive wall
            // edges in the second pass.
            if (k == 0) continue;
            bg();
            // Codes 1, 7 and 8 have a floor: tileset image 3 in the block's bottom 8 rows. Below
            // it, except in the last row, image 1 or 2 alternates by column.
            if (k == 1 || k == 7 || k == 8) {
                drawImage(c, tileset, 3, bx * 2, (by + 24) * 2);
                if (row < 5) drawImage(c, tileset, col % 2 ? 2 : 1, bx * 2, (by + 32) * 2);
            }
            if (k == 3) {
                // Code 3 gets fire frame 0 or 1 alternating by column, at double scale and tinted
                // orange, with misc image 234 under it, tinted pale red.
                drawImage(c, fire, col % 2, bx * 2, (by + 4) * 2, 2, 2, 0xFFFF8000);
                drawImage(c, misc, 234, bx * 2, (by + 22) * 2, 2, 2, 0xFFFFC0C0);
            }
            // Code 7 places misc image 81 starting one block to the left, so it spans the
            // neighbouring block too.
            if (k == 7) drawImage(c, misc, 81, (bx - 16) * 2, by * 2);
            if (k == 8 || k == 9)
                for (int i = 0; i < (k == 9 ? 4 : 3); ++i) drawImage(c, misc, 64, bx * 2, (by + 8 * i) * 2);
            // An open block under rock gets tileset image 5, starting 8 logical pixels above its
            // top, over the rock's lower edge.
            if (k != 0 && row > 0 && rock(col, row - 1)) drawImage(c, tileset, 5, bx * 2, (by - 8) * 2);
        }
    // Wall edges beside open blocks.
    for (int col = 0; col < 16; ++col)
        for (int row = 0; row < 6; ++row) {
            if (!rock(col, row)) continue;
            // A rock block with an open block to its right gets edge image 7 on its right half
            // (col * 16 + 8). One with an open block to its left gets it on its left half.
            if (col < 15 && !rock(col + 1, row)) drawImage(c, tileset, 7, (col * 16 + 8) * 2, row * 64);
            if (col > 0 && !rock(col - 1, row)) drawImage(c, tileset, 7, col * 32, row * 64);
        }
    if (slot == 6) drawImage(c, tileset, 0, 0, 48, 2, 2);
    drawImage(c, misc, 66, 40 * 2, 152 * 2);
    drawImage(c, misc, 78, 150 * 2, 152 * 2);
    drawImage(c, misc, 115, 200 * 2, 72 * 2);
    drawImage(c, misc, 73, 100 * 2, 88 * 2);
    drawImage(c, misc, 93, 180 * 2, 56 * 2);
    return c;
}

Canvas comicPreview(const Bank& comic, const Bank& captions, int firstPage, int lastPage) {
    // Pages at screen size (half their texels), five to a row, each with its caption laid over it
    // as the viewer does, and its number under it.
    const int cols = 5, cellW = 260, cellH = 206;
    int count = lastPage - firstPage + 1;
    // Five cells to a row, with a 4-unit margin. For example, pages 1..10 give 2 rows: a canvas of
    // 5 * 260 + 4 = 1304 by 2 * 206 + 4 = 416.
    Canvas c(cols * cellW + 4, ((count + cols - 1) / cols) * cellH + 4, pal::night);
    for (int i = 0; i < count; ++i) {
        int page = firstPage + i;
        Canvas full(512, 384, pal::black);
        drawImage(full, comic, page, 0, 0);
        // The caption image for the same page number goes over the page, as drawn at full 512 x
        // 384 size.
        drawImage(full, captions, page, 0, 0);
        int x = 4 + (i % cols) * cellW, y = 4 + (i / cols) * cellH;
        // Halving keeps every second texel in each direction, with no averaging: full-size (2u,
        // 2v) becomes (u, v) in a 256 x 192 cell.
        for (int v = 0; v < 192; ++v)
            for (int u = 0; u < 256; ++u) c.set(x + u, y + v, full.get(u * 2, v * 2));
        // The page number is two digits built from page / 10 and page % 10: page 7 reads "PAGE
        // 07". The label sits just below the 192-row picture, inside the 206-row cell.
        drawLabel(c, x, y + 193, U"PAGE " + std::u32string(1, char32_t(U'0' + page / 10)) + char32_t(U'0' + page % 10), pal::mist, 1, false);
    }
    return c;
}

}  // namespace artgen
