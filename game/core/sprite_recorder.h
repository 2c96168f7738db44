#pragma once
// The per-frame display list: a copy of every sprite the game draws, so that the frame can be sent
// to a watching friend as a compact stream (and drawn again from such a stream), with the table
// of image banks that the stream names by index.

#include "engine/render/sprite.h"

constexpr int RECORDER_MAX_IDBS = 64;
constexpr int RECORDER_MAX_SPRITES = 512;

// Stream flags.
constexpr int STREAM_FLIP_X = 0x01;
constexpr int STREAM_FLIP_Y = 0x02;
constexpr int STREAM_SCALE = 0x04;
constexpr int STREAM_COLOUR = 0x08;
constexpr int STREAM_BLACK = 0x10;
constexpr int STREAM_LARGE_SCALE = 0x20;
constexpr int STREAM_ANCHORS = 0x40;
constexpr int STREAM_ROTATION = 0x80;

struct t_spriteRecorder {
    int idbCount;
    t_idb* idbs[RECORDER_MAX_IDBS];
    int spriteCount;
    t_sprite sprites[RECORDER_MAX_SPRITES];
    int suspended;

    void clearIdbs();
    int registerIdb(t_idb* bank);
    // The bank's index, or -1 when it is not registered.
    int indexOf(const t_idb* bank) const;
    void clear();
    void suspend();
    void resume();
    void record(const t_sprite& sprite);
    // The stream of the recorded sprites, leaving out records the receiver would draw where
    // nothing shows (outside the drawing space, or under opaque records drawn after them) unless
    // everyRecord is set.
    int encode(unsigned char* buffer, int capacity, int everyRecord = 0);
    void decodeAndDraw(const unsigned char* buffer, int length);
    // Decodes one record after another into sprites without drawing them; returns how many were
    // filled (at most maxSprites). decodeAndDraw submits exactly these.
    int decode(const unsigned char* buffer, int length, t_sprite* out, int maxSprites);
};

extern t_spriteRecorder spriteRecorder;

// Draws a sprite placed in the 256 × 192 logical screen (its position is doubled into the drawing
// space) and records the submitted copy unless noRecord is set.
void drawSprite(const t_sprite& sprite, int noRecord = 0);
