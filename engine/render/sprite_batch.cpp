#include "engine/render/sprite_batch.h"

#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"
#include "engine/render/sprite.h"
#include "engine/render/viewport.h"

namespace {

struct PlainTexels {
    int hasWhite = 0, hasOpaque = 0;
    float whiteU = 0, whiteV = 0, opaqueU = 0, opaqueV = 0;
};

PlainTexels textureTexels(const t_texture& t)
{
    return {t.hasWhite, t.hasOpaque, t.glU(t.whiteU), t.glV(t.whiteV), t.glU(t.opaqueU), t.glV(t.opaqueV)};
}

// Whether a plain corner of this colour can be drawn through one of the texels.
bool texelFor(const PlainTexels& t, const float* rgb)
{
    const bool black = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
    return t.hasWhite || (black && t.hasOpaque);
}

// Points the quad's four corners at the white texel, or at the opaque one when all are black.
void mapPlainQuad(const float* rgba, float* uv, const PlainTexels& t)
{
    bool black = true;
    for (int i = 0; i < 4; i++)
        black = black && rgba[i * 4] == 0 && rgba[i * 4 + 1] == 0 && rgba[i * 4 + 2] == 0;
    const float u = black && t.hasOpaque ? t.opaqueU : t.whiteU;
    const float v = black && t.hasOpaque ? t.opaqueV : t.whiteV;
    for (int i = 0; i < 4; i++) {
        uv[i * 2 + 0] = u;
        uv[i * 2 + 1] = v;
    }
}

struct SpriteBatch {
    float* vertices;  // 4 × (x, y, z) per quad
    float* colors;    // 4 × (r, g, b, a) per quad
    float* mapping;   // 4 × (u, v) per quad
    int count;
    int texture = SPRITE_KEEP_TEXTURE; // so that the first sprite always switches
    int smooth = 1;
    // The current texture's white and opaque texels (see t_texture): plain quads join its runs.
    PlainTexels texels;
};

SpriteBatch batch;

bool allVisiblyTransparent(const t_sprite& s)
{
    return s.alpha[0] == 0 && s.alpha[1] == 0 && s.alpha[2] == 0 && s.alpha[3] == 0;
}

const t_texture* textureRecordOf(const t_sprite& s)
{
    return s.imgDrawn ? s.imgDrawn->texture : nullptr;
}

// A texture kept packed since its bank was loaded gets its pixels before its first draw.
void readyToDraw(const t_sprite& s)
{
    if (s.imgDrawn && s.imgDrawn->texture)
        s.imgDrawn->texture->readyForDrawing();
}

int textureOf(const t_sprite& s)
{
    if (!s.imgDrawn || !s.imgDrawn->texture)
        return SPRITE_NO_TEXTURE;
    return int(s.imgDrawn->texture->glName);
}

// When every queued plain quad can be drawn through the texture's texels, maps them all.
bool remapPlainQuads(const PlainTexels& t)
{
    for (int q = 0; q < batch.count; q++)
        for (int i = 0; i < 4; i++)
            if (!texelFor(t, batch.colors + q * 16 + i * 4))
                return false;
    for (int q = 0; q < batch.count; q++)
        mapPlainQuad(batch.colors + q * 16, batch.mapping + q * 8, t);
    return true;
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
    // A texture in an atlas page is drawn from its place in the page.
    const t_texture* t = s.imgDrawn ? s.imgDrawn->texture : nullptr;
    const float left = t ? t->glU(s.uLeft) : s.uLeft, right = t ? t->glU(s.uRight) : s.uRight;
    const float top = t ? t->glV(s.vTop) : s.vTop, bottom = t ? t->glV(s.vBottom) : s.vBottom;
    const float u[4] = {left, right, right, left};
    const float v[4] = {top, top, bottom, bottom};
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

int plainQuadsJoinRuns = 1;

void drawSpriteBatch(int texture)
{
    if (batch.count > 0) {
        const GlBackend& gl = glBackend();
        bindForDrawing(gl, batch.texture, batch.smooth);
        gl.drawQuads(batch.vertices, batch.colors, batch.mapping, 4 * batch.count);
        gl.batchFlushed(batch.count);
    }
    if (texture != SPRITE_KEEP_TEXTURE) {
        batch.texture = texture;
        batch.texels = PlainTexels{};
    }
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
    readyToDraw(s);
    int tex = textureOf(s);
    const bool room = batch.count < SPRITE_BATCH_CAPACITY;
    const t_texture* record = textureRecordOf(s);
    // A plain quad drawn through a white texel with GL_MODULATE keeps its own colour, as with
    // texturing off (a black one through any opaque texel), so it stays in the run of a texture
    // instead of costing two draw calls. Only into a run queued since the last draw, whose texels
    // were read from the texture as it is now.
    const bool plainIntoRun = plainQuadsJoinRuns && tex == SPRITE_NO_TEXTURE && batch.texture >= 0 &&
                              batch.count > 0 && texelFor(batch.texels, s.color[0]) && texelFor(batch.texels, s.color[1]) &&
                              texelFor(batch.texels, s.color[2]) && texelFor(batch.texels, s.color[3]);
    // Plain quads queued before a textured sprite take its texels and join its run.
    if (plainQuadsJoinRuns && room && tex != SPRITE_NO_TEXTURE && batch.texture == SPRITE_NO_TEXTURE &&
        batch.count > 0 && remapPlainQuads(textureTexels(*record))) {
        batch.texture = tex;
        batch.smooth = record->smooth;
    }
    const bool joins = tex == batch.texture || plainIntoRun;
    if (!room || !joins) {
        drawSpriteBatch(tex);
        if (tex != SPRITE_NO_TEXTURE)
            batch.smooth = record->smooth;
    }
    if (tex != SPRITE_NO_TEXTURE)
        batch.texels = textureTexels(*record);
    int q = batch.count;
    writeQuad(s, batch.vertices + q * 12, batch.colors + q * 16, batch.mapping + q * 8);
    if (tex == SPRITE_NO_TEXTURE && batch.texture != SPRITE_NO_TEXTURE)
        mapPlainQuad(batch.colors + q * 16, batch.mapping + q * 8, batch.texels);
    batch.count++;
}

void putSpriteNow(t_sprite& s)
{
    if (allVisiblyTransparent(s))
        return;
    if (s.dirty)
        s.updateQuad();
    readyToDraw(s);
    int tex = textureOf(s);
    const GlBackend& gl = glBackend();
    bindForDrawing(gl, tex, tex == SPRITE_NO_TEXTURE ? 1 : s.imgDrawn->texture->smooth);
    float xyz[12], rgba[16], uv[8];
    writeQuad(s, xyz, rgba, uv);
    gl.drawQuads(xyz, rgba, uv, 4);
}

int spriteBatchCount() { return batch.count; }
int spriteBatchTexture() { return batch.texture; }
