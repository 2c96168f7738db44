#pragma once
// splitSprite: a bank picture narrowed to a sub-rectangle of its pixels, as its own picture.

struct t_img;

// Copies source into out and narrows it to the w x h pixels at (x, y) of the source's pixel
// rectangle, texture coordinates included. A null out or source is fatal.
void splitSprite(t_img* out, const t_img* source, int x, int y, int w, int h);
