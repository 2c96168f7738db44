#pragma once
// The viewport's fade drawn over the whole finished frame, through the GL backend like every
// other draw, so that recorded frames and benchmarks see it too.

// Maps the whole window (width x height), then multiplies the frame by 1 + fade: black at -1,
// every colour component doubled at 1. Nothing is drawn at fade 0. The blend function stays as
// set until the next viewport apply.
void drawFadeOverlay(float fade, int windowWidth, int windowHeight);
