#pragma once
// The one mapping between the game's logical drawing coordinates and a rectangle of the window.

struct t_viewport {
    float logicalX, logicalY;
    float logicalWidth, logicalHeight;
    int physicalX, physicalY;
    int physicalWidth, physicalHeight;
    int windowWidth, windowHeight; // client size, copied at every frame start
    float clipOffsetX, clipOffsetY;
    float fade;                    // [-1, 1]: negative darkens, positive brightens

    void apply(int x, int y, int width, int height);
    void set(float x, float y, float width, float height);
    void setFade(float level);
};

extern t_viewport viewport;
