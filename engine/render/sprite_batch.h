#pragma once
// The one global batch of same-texture quads, drawn with client arrays.

struct t_sprite;

constexpr int SPRITE_BATCH_CAPACITY = 256;
constexpr int SPRITE_NO_TEXTURE = -1;
constexpr int SPRITE_KEEP_TEXTURE = -2;

// 1 (the default): plain quads join the current texture's run through its white or opaque texel.
// 0 draws them with texturing off, each run apart; the pixels are the same (tests compare both).
extern int plainQuadsJoinRuns;

void putSprite(t_sprite& sprite);
void putSpriteNow(t_sprite& sprite);
void flushSprites();
void drawSpriteBatch(int texture);

// Read-only view of the batch, for tests and statistics.
int spriteBatchCount();
int spriteBatchTexture();
