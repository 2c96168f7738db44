/*
 * Builds plain rectangles and images from the editor and misc banks as sprites, each started from
 * reset(), and hands them to putSprite or, for the Logical variants, to drawSprite. The message
 * helpers forward text and pausing to the hooks in editorLinks and skip any hook that is null.
 */
#include "game/editor/editor_draw.h"

#include "engine/render/sprite_batch.h"
#include "game/core/image_banks.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/editor/editor_links.h"

namespace {

// Shared by both rectangle helpers, so the plain and Logical forms differ only in where the sprite
// is sent.
t_sprite plainRect(float x, float y, float w, float h, unsigned colour, float transparency)
{
    t_sprite s;
    s.reset();
    s.setSize(w, h);
    s.setColor(colour);
    s.setTransparency(transparency, -1, -1, -1);
    s.setPosition(x, y);
    return s;
}

} // namespace

void editorFillRect(float x, float y, float w, float h, unsigned colour, float transparency)
{
    t_sprite s = plainRect(x, y, w, h, colour, transparency);
    putSprite(s);
}

void editorFillRectLogical(float x, float y, float w, float h, unsigned colour, float transparency)
{
    drawSprite(plainRect(x, y, w, h, colour, transparency));
}

void editorImage(int image, float x, float y, float scale, unsigned colour, float transparency)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankEditor, image);
    s.setScale(scale);
    s.setColor(colour);
    s.setTransparency(transparency, -1, -1, -1);
    s.setPosition(x, y);
    putSprite(s);
}

// Unlike editorImage this takes no transparency and never calls setTransparency, so the sprite
// keeps whatever reset() leaves.
void editorImageLogical(int image, float x, float y, float scale, unsigned colour)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankEditor, image);
    s.setScale(scale);
    s.setColor(colour);
    s.setPosition(x, y);
    drawSprite(s);
}

void miscImageLogical(int image, float x, float y, int flipX, unsigned colour)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, image);
    s.setFlipX(flipX);
    s.setColor(colour);
    s.setPosition(x, y);
    drawSprite(s);
}

void editorPostMessage(const char* text)
{
    // Zeroing the typing clock restarts the typing; editorSetMessagePausing skips this step, so
    // its text does not type again from the start.
    textTypingClock = 0;
    if (editorLinks.setMessageText)
        editorLinks.setMessageText(text);
    if (editorLinks.setMessagePausesPlay)
        editorLinks.setMessagePausesPlay(1);
}

void editorSetMessageText(const char* text)
{
    if (editorLinks.setMessageText)
        editorLinks.setMessageText(text);
}

void editorSetMessagePausing(const char* text)
{
    editorSetMessageText(text);
    if (editorLinks.setMessagePausesPlay)
        editorLinks.setMessagePausesPlay(1);
}
