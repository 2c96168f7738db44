// splitSprite: cuts a sub-rectangle out of a bank picture without touching its texture.
#include "engine/render/split_sprite.h"

#include "engine/memory/fatal.h"
#include "engine/render/image_bank.h"

void splitSprite(t_img* out, const t_img* source, int x, int y, int w, int h)
{
    if (!out)
        fatalError("Image in splitSprite is null");
    if (!source)
        fatalError("Image list in splitSprite is null");
    const t_img s = *source; // out may be the source itself
    // Texture units per pixel, from the source's own rectangle.
    const float du = (s.uRight - s.uLeft) / float(s.right - s.left);
    const float dv = (s.vBottom - s.vTop) / float(s.bottom - s.top);
    *out = s;
    out->uLeft = s.uLeft + float(x) * du;
    out->uRight = s.uLeft + float(x + w) * du;
    out->vTop = s.vTop + float(y) * dv;
    out->vBottom = s.vTop + float(y + h) * dv;
    out->left = s.left + x;
    out->top = s.top + y;
    out->right = s.left + x + w;
    out->bottom = s.top + y + h;
}
