#pragma once
// The sprite record: a textured or plain-coloured quad that the game keeps by value, fills through
// setters and submits with putSprite. Setters only store values and flag the record; the quad is
// recomputed at the first draw after a change.

struct t_img;
struct t_idb;

constexpr int SPRITE_DIRTY_SCALE = 0x18;
constexpr int SPRITE_DIRTY_GEOMETRY = 0x20000;
constexpr int SPRITE_DIRTY_IMAGE = 0x40000;

struct t_sprite {
    float x, y;
    float prevX, prevY;
    float z;
    int alignX, alignY;          // 0 left/top edge, 1 right/bottom edge, 2 centre
    float cornerX[4], cornerY[4], cornerZ[4]; // top-left, top-right, bottom-right, bottom-left
    float scaleX, scaleY;
    float angle;                 // degrees about the quad's centre
    float alpha[4];
    int flipX, flipY;
    float uLeft, uRight, vTop, vBottom;
    t_img* imgDrawn;
    t_img* imgChosen;
    float color[4][3];           // red, green, blue per corner
    t_idb* bank;
    float width, height;         // drawn size in logical units
    float clipX[4], clipY[4];
    int dirty;
    // The size given to setSize, kept apart from the scaled size so that every recompute scales
    // the same base (a sprite without an image would otherwise grow at each change).
    float baseWidth, baseHeight;

    void reset();
    t_img* setImage(t_idb* bank, int index);
    void setPosition(float x, float y);
    void setScale(float s);
    void setScales(float sx, float sy);
    void setXScale(float s);
    void setYScale(float s);
    void setAngle(float degrees);
    void setAlignX(int a);
    void setAlignY(int a);
    void setAlign(int a);
    void setTransparency(float t0, float t1, float t2, float t3);
    void setColor(unsigned rgb);
    void setCornerColors(unsigned c0, unsigned c1, unsigned c2, unsigned c3);
    void setFlipX(int flag);
    void setFlipY(int flag);
    void setSize(float width, float height);

    bool updateImage();
    void updateQuad();
};

// 256 entries, entry i = i / 255.
extern float colorTable[256];
void initColorTable();
