#include "engine/render/sprite_batch.h"

#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"
#include "engine/render/sprite.h"
#include "engine/render/viewport.h"

namespace {

struct SpriteBatch {
    float* vertices;  // 4 × (x, y, z) per quad
    float* colors;    // 4 × (r, g, b, a) per quad
    float* mapping;   // 4 × (u, v) per quad
    int count;
    int texture = SPRITE_KEEP_TEXTURE; // so that the first sprite always switches
    int smooth = 1;
};

SpriteBatch batch;

bool allVisiblyTransparent(const t_sprite& s)
{
    return s.alpha[0] == 0 && s.alpha[1] == 0 && s.alpha[2] == 0 && s.alpha[3] == 0;
}

int textureOf(const t_sprite& s)
{
    if (!s.imgDrawn || !s.imgDrawn->texture)
        return SPRITE_NO_TEXTURE;
    return int(s.imgDrawn->texture->glName);
}

void writeQuad(const t_sprite& s, float* xyz, float* rgba, float* uv)
{
    const float ox = viewport.clipOffsetX, oy = viewport.clipOffsetY;
    for (int i = 0; i < 4; i++) {
        xyz[i * 3 + 0] = s.clipX[i] + ox;
        xyz[i * 3 + 1] = s.clipY[i] + oy;
        xyz[i * 3 + 2] = s.cornerZ[i];
        rgba[i * 4 + 0] = s.color[i][0];
        rgba[i * 4 + 1] = s.color[i][1];
        rgba[i * 4 + 2] = s.color[i][2];
        rgba[i * 4 + 3] = s.alpha[i];
    }
    const float u[4] = {s.uLeft, s.uRight, s.uRight, s.uLeft};
    const float v[4] = {s.vTop, s.vTop, s.vBottom, s.vBottom};
    for (int i = 0; i < 4; i++) {
        uv[i * 2 + 0] = u[i];
        uv[i * 2 + 1] = v[i];
    }
}

void bindForDrawing(const GlBackend& gl, int texture, int smooth)
{
    if (texture == SPRITE_NO_TEXTURE) {
        gl.enableTexturing(0);
    } else {
        gl.bindTexture(unsigned(texture));
        gl.enableTexturing(1);
        gl.setMagFilter(smooth);
    }
}

} // namespace

void drawSpriteBatch(int texture)
{
    if (batch.count > 0) {
        const GlBackend& gl = glBackend();
        bindForDrawing(gl, batch.texture, batch.smooth);
        gl.drawQuads(batch.vertices, batch.colors, batch.mapping, 4 * batch.count);
        gl.batchFlushed(batch.count);
    }
    if (texture != SPRITE_KEEP_TEXTURE)
        batch.texture = texture;
    batch.count = 0;
}

void flushSprites()
{
    if (batch.count > 0)
        drawSpriteBatch(batch.texture);
}

void putSprite(t_sprite& s)
{
    if (allVisiblyTransparent(s))
        return;
    if (s.dirty)
        s.updateQuad();
    if (!batch.vertices) {
        constexpr int quads = SPRITE_BATCH_CAPACITY;
        batch.vertices = static_cast<float*>(memAlloc(quads * 4 * 3 * sizeof(float), "putSprite vertex list", 1));
        batch.colors = static_cast<float*>(memAlloc(quads * 4 * 4 * sizeof(float), "putSprite color list", 1));
        batch.mapping = static_cast<float*>(memAlloc(quads * 4 * 2 * sizeof(float), "putSprite mapping list", 1));
        batch.count = 0;
    }
    int tex = textureOf(s);
    if (tex != batch.texture || batch.count == SPRITE_BATCH_CAPACITY) {
        drawSpriteBatch(tex);
        if (tex != SPRITE_NO_TEXTURE)
            batch.smooth = s.imgDrawn->texture->smooth;
    }
    int q = batch.count;
    writeQuad(s, batch.vertices + q * 12, batch.colors + q * 16, batch.mapping + q * 8);
    batch.count++;
}

void putSpriteNow(t_sprite& s)
{
    if (allVisiblyTransparent(s))
        return;
    if (s.dirty)
        s.updateQuad();
    int tex = textureOf(s);
    const GlBackend& gl = glBackend();
    bindForDrawing(gl, tex, tex == SPRITE_NO_TEXTURE ? 1 : s.imgDrawn->texture->smooth);
    float xyz[12], rgba[16], uv[8];
    writeQuad(s, xyz, rgba, uv);
    gl.drawQuads(xyz, rgba, uv, 4);
}

int spriteBatchCount() { return batch.count; }
int spriteBatchTexture() { return batch.texture; }
