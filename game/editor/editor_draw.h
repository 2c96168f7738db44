#pragma once
// Small drawing and input helpers shared by the editor's tabs. Positions are in the 512 x 384
// drawing space unless the name says logical.

#include "engine/platform/input.h"
#include "engine/util/tools.h"

// A plain rectangle through putSprite; transparency 0 is opaque.
void editorFillRect(float x, float y, float w, float h, unsigned colour, float transparency = 0);
// A plain rectangle placed in the logical screen (sizes in the drawing space), recorded.
void editorFillRectLogical(float x, float y, float w, float h, unsigned colour, float transparency = 0);
// An image of the editor bank through putSprite.
void editorImage(int image, float x, float y, float scale = 1, unsigned colour = 0xFFFFFF, float transparency = 0);
// An image of the editor bank placed in the logical screen, recorded.
void editorImageLogical(int image, float x, float y, float scale = 1, unsigned colour = 0xFFFFFF);
// A misc-bank image placed in the logical screen, recorded (arrows, tick boxes).
void miscImageLogical(int image, float x, float y, int flipX = 0, unsigned colour = 0xFFFFFF);

inline int editorHovered(int x, int y, int w, int h) { return tools.pointerInRect(x, y, w, h); }
inline int editorClicked(int x, int y, int w, int h) { return tools.mouseInRect(x, y, w, h); }
inline int typedCharacter() { return inputState.pressed[KEY_CHAR]; }
inline int controlHeld() { return inputState.held[KEY_CONTROL]; }
inline int shiftHeld() { return inputState.held[KEY_SHIFT]; }

// Posts a message in the game's message box: the text, typing from the start, pausing play.
void editorPostMessage(const char* text);
// Only replaces the text (the box keeps its typing and pausing state).
void editorSetMessageText(const char* text);
// Replaces the text and pauses play, without restarting the typing.
void editorSetMessagePausing(const char* text);
