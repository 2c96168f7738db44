/*
 * Sprite setters store a value and set dirty bits. updateQuad then rebuilds the quad only when the
 * geometry bit is set. It takes the image's texture coordinates, flipped if asked, and sizes the
 * quad from the image or the base size times the scale. It then places the quad by alignment,
 * rotates it about its centre and maps its corners to clip space. reset builds defaults once and
 * keeps them as a template, and colorTable turns 8-bit channels into floats on first use.
 */
#include "engine/render/sprite.h"

#include "engine/memory/fatal.h"
#include "engine/render/image_bank.h"
#include "engine/render/viewport.h"
#include "engine/util/tools.h"

#include <cmath>
#include <cstdio>
#include <cstring>

float colorTable[256];

namespace {

bool colorTableReady = false;
t_sprite spriteTemplate;
bool templateBuilt = false;

float clamp01(float v) { return tools.clamp(v, 0, 1); }

} // namespace

void initColorTable()
{
    if (colorTableReady)
        return;
    for (int i = 0; i < 256; i++)
        colorTable[i] = float(i) / 255.0f;
    colorTableReady = true;
}

void t_sprite::reset()
{
    // After the first call, every reset copies this template, so later viewport changes do not
    // reach the defaults.
    if (templateBuilt) {
        *this = spriteTemplate;
        return;
    }
    std::memset(this, 0, sizeof *this);
    // A viewport never set falls back to the window size. If that is still zero, corners cannot be
    // mapped to clip space.
    if (viewport.logicalWidth == 0 || viewport.logicalHeight == 0)
        viewport.set(0, 0, float(viewport.windowWidth), float(viewport.windowHeight));
    if (viewport.logicalWidth == 0 || viewport.logicalHeight == 0)
        fatalError("viewport not declared");
    width = height = 32;
    baseWidth = baseHeight = 32;
    setColor(0xFFFFFF);
    setScale(1);
    setTransparency(0, -1, -1, -1);
    updateQuad();
    spriteTemplate = *this;
    templateBuilt = true;
}

t_img* t_sprite::setImage(t_idb* b, int index)
{
    // An index outside the bank is fatal, and the message names the bank when findIdbName finds
    // it.
    if (index < 0 || index >= b->images.count) {
        char text[256];
        const char* name = findIdbName(b);
        if (name)
            std::snprintf(text, sizeof text, "image %d out of range in IDB %s", index, name);
        else
            std::snprintf(text, sizeof text, "image %d out of range in unknown IDB (img total num:%d)",
                          index, b->images.count);
        fatalError(text);
    }
    bank = b;
    imgChosen = b->getImg(index);
    dirty |= SPRITE_DIRTY_GEOMETRY | SPRITE_DIRTY_IMAGE;
    return imgChosen;
}

void t_sprite::setPosition(float nx, float ny)
{
    prevX = x;
    prevY = y;
    x = nx;
    y = ny;
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setScale(float s) { setScales(s, s); }

void t_sprite::setScales(float sx, float sy)
{
    scaleX = sx;
    scaleY = sy;
    dirty |= SPRITE_DIRTY_GEOMETRY | SPRITE_DIRTY_SCALE;
}

void t_sprite::setXScale(float s)
{
    scaleX = s;
    dirty |= SPRITE_DIRTY_GEOMETRY | SPRITE_DIRTY_SCALE;
}

void t_sprite::setYScale(float s)
{
    scaleY = s;
    dirty |= SPRITE_DIRTY_GEOMETRY | SPRITE_DIRTY_SCALE;
}

void t_sprite::setAngle(float degrees)
{
    angle = degrees;
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setAlignX(int a)
{
    alignX = a;
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setAlignY(int a)
{
    alignY = a;
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setAlign(int a)
{
    alignX = alignY = a;
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setTransparency(float t0, float t1, float t2, float t3)
{
    // A later value of -1 copies the first one, and every value is clamped to 0..1. For example,
    // (0.25, -1, 1.5, -1) gives alpha 0.75, 0.75, 0, 0.75.
    float t[4] = {clamp01(t0), t1, t2, t3};
    for (int i = 1; i < 4; i++)
        t[i] = t[i] == -1 ? t[0] : clamp01(t[i]);
    for (int i = 0; i < 4; i++)
        alpha[i] = 1 - t[i];
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setColor(unsigned rgb) { setCornerColors(rgb, rgb, rgb, rgb); }

void t_sprite::setCornerColors(unsigned c0, unsigned c1, unsigned c2, unsigned c3)
{
    initColorTable();
    const unsigned c[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; i++) {
        // Bits 16-23 give red, 8-15 green and 0-7 blue. For example, 0xFF8000 gives 1, about
        // 0.502, and 0.
        color[i][0] = colorTable[(c[i] >> 16) & 255];
        color[i][1] = colorTable[(c[i] >> 8) & 255];
        color[i][2] = colorTable[c[i] & 255];
    }
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setFlipX(int flag)
{
    flipX = flag ? 1 : 0;
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setFlipY(int flag)
{
    flipY = flag ? 1 : 0;
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

void t_sprite::setSize(float w, float h)
{
    baseWidth = width = w;
    baseHeight = height = h;
    dirty |= SPRITE_DIRTY_GEOMETRY;
}

bool t_sprite::updateImage()
{
    t_img* before = imgDrawn;
    imgDrawn = imgChosen;
    if (!imgDrawn)
        return false;
    // A flip swaps the pair of coordinates, so the image is mirrored without moving the corners.
    uLeft = flipX ? imgDrawn->uRight : imgDrawn->uLeft;
    uRight = flipX ? imgDrawn->uLeft : imgDrawn->uRight;
    vTop = flipY ? imgDrawn->vBottom : imgDrawn->vTop;
    vBottom = flipY ? imgDrawn->vTop : imgDrawn->vBottom;
    // True only when a different image is now drawn, including from none.
    return imgDrawn != before;
}

void t_sprite::updateQuad()
{
    if (dirty & SPRITE_DIRTY_GEOMETRY) {
        updateImage();
        if (imgDrawn) {
            // Image pixels times scale. The base size is used only without an image.
            width = float(imgDrawn->right - imgDrawn->left) * scaleX;
            height = float(imgDrawn->bottom - imgDrawn->top) * scaleY;
        } else {
            width = baseWidth * scaleX;
            height = baseHeight * scaleY;
        }
        // Alignment 2 centres the quad. For example, x 100 and width 33 give left 84, so the right
        // edge is 117.
        float left = alignX == 1 ? x - width : (alignX == 2 ? x - (width - 1) * 0.5f : x);
        float top = alignY == 1 ? y - height : (alignY == 2 ? y - (height - 1) * 0.5f : y);
        cornerX[0] = left;         cornerY[0] = top;
        cornerX[1] = left + width; cornerY[1] = top;
        cornerX[2] = left + width; cornerY[2] = top + height;
        cornerX[3] = left;         cornerY[3] = top + height;
        for (float& cz : cornerZ)
            cz = z;
        if (angle != 0) {
            float cx = left + width / 2, cy = top + height / 2;
            // Degrees to radians.
            float r = angle * 2 * 3.141598f / 360;
            float c = std::cos(r), s = std::sin(r);
            for (int i = 0; i < 4; i++) {
                float dx = cornerX[i] - cx, dy = cornerY[i] - cy;
                // With y growing downward, a positive angle turns the quad anticlockwise on
                // screen. At 90 degrees, the offset (1, 0) becomes (0, -1).
                cornerX[i] = cx + c * dx + s * dy;
                cornerY[i] = cy - s * dx + c * dy;
            }
        }
        float w = viewport.logicalWidth, h = viewport.logicalHeight;
        for (int i = 0; i < 4; i++) {
            // Logical width 640 maps x 160 to -0.5. y is negated, so a top of 0 gives +1.
            clipX[i] = 2 * cornerX[i] / w - 1;
            clipY[i] = -(2 * cornerY[i] / h - 1);
        }
    }
    // All bits are cleared, even those that trigger no recompute.
    dirty = 0;
}
