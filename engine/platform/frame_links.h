#pragma once
// The frame cycle's calls into the viewport, which belongs to the renderer. The renderer fills
// these in; while one is empty its step is skipped (no fade, nothing to tell the viewport).
struct t_frameLinks {
  // t_viewport's copy of the window's client size, refreshed at every frame start.
  void (*setViewportWindowSize)(int width, int height) = nullptr;
  // t_viewport's fade level in [-1, 1].
  float (*viewportFade)() = nullptr;
  // The fade overlay of the given level over the whole window, drawn by the renderer (it flushes
  // the queued sprites and maps the whole window first).
  void (*drawFadeOverlay)(float fade, int width, int height) = nullptr;
};
extern t_frameLinks frameLinks;
