// The viewport's GL state, clip offsets and fade.
#include "engine/platform/frame_links.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/fade_overlay.h"
#include "engine/util/tools.h"
#include "render_test_support.h"

#include <GL/gl.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class Viewport : public RecordingTest {};

TEST_F(Viewport, ApplyTurnsWindowRowsIntoGlRows)
{
    struct Case {
        int windowHeight;
        int x, y, w, h;
        int glY;
    } cases[] = {
        {800, 0, 0, 1024, 768, 32},
        {768, 0, 0, 1024, 768, 0},
        {1024, 128, 100, 768, 576, 1024 - 100 - 576},
    };
    for (const Case& c : cases) {
        resetGlRecording();
        viewport.windowHeight = c.windowHeight;
        viewport.apply(c.x, c.y, c.w, c.h);
        EXPECT_EQ(glRecording.viewport[0], c.x);
        EXPECT_EQ(glRecording.viewport[1], c.glY);
        EXPECT_EQ(glRecording.viewport[2], c.w);
        EXPECT_EQ(glRecording.viewport[3], c.h);
        EXPECT_EQ(glRecording.projectionResets, 1);
        EXPECT_EQ(glRecording.blendEnabled, 1);
        EXPECT_EQ(glRecording.blendSrc, unsigned(GL_SRC_ALPHA));
        EXPECT_EQ(glRecording.blendDst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
        EXPECT_EQ(viewport.physicalY, c.y);
        EXPECT_EQ(viewport.physicalHeight, c.h);
    }
}

TEST_F(Viewport, ClipOffsetsMoveTheLogicalOriginToTheTopLeft)
{
    struct Case {
        float x, y, w, h;
        float ox, oy;
    } cases[] = {
        {0, 0, 512, 384, 0, 0},
        {256, 0, 512, 384, -1, 0},
        {0, 192, 512, 384, 0, 1},
        {-512, 0, 512, 384, 2, 0},
    };
    for (const Case& c : cases) {
        viewport.set(c.x, c.y, c.w, c.h);
        EXPECT_FLOAT_EQ(viewport.clipOffsetX, c.ox);
        EXPECT_FLOAT_EQ(viewport.clipOffsetY, c.oy);
        EXPECT_EQ(viewport.logicalWidth, c.w);
    }
}

TEST_F(Viewport, FadeIsClampedToMinusOneToOne)
{
    const float in[] = {2, -5, 0.25f, -1, 0};
    const float out[] = {1, -1, 0.25f, -1, 0};
    for (int i = 0; i < 5; i++) {
        viewport.setFade(in[i]);
        EXPECT_EQ(viewport.fade, out[i]);
    }
}

TEST_F(Viewport, MouseFollowsEveryChangeInLogicalCoordinates)
{
    mainWindow.input.snapshotMouse.x = 300;
    mainWindow.input.snapshotMouse.y = 200;
    viewport.set(0, 0, 512, 384);
    EXPECT_EQ(inputState.mouse.x, 300);
    viewport.set(100, 0, 256, 192); // half the size, shifted: window 300 -> 150 + 100
    EXPECT_EQ(inputState.mouse.x, 250);
    EXPECT_EQ(inputState.mouse.y, 100);
    viewport.apply(256, 0, 256, 384); // the right half of the window
    EXPECT_EQ(inputState.mouse.x, 44 + 100);
}

TEST_F(Viewport, FrameCycleReachesTheViewportThroughItsLinks)
{
    ASSERT_NE(frameLinks.setViewportWindowSize, nullptr);
    frameLinks.setViewportWindowSize(800, 600);
    EXPECT_EQ(viewport.windowWidth, 800);
    EXPECT_EQ(viewport.windowHeight, 600);
    viewport.setFade(-0.5f);
    EXPECT_EQ(frameLinks.viewportFade(), -0.5f);
    ASSERT_NE(frameLinks.drawFadeOverlay, nullptr);
    frameLinks.drawFadeOverlay(frameLinks.viewportFade(), 800, 600);
    viewport.setFade(0);
    EXPECT_EQ(glRecording.viewport[2], 800);
    EXPECT_EQ(viewport.physicalHeight, 600);
    EXPECT_EQ(glRecording.draws, 1) << "the overlay drawn through the backend";
}

TEST_F(Viewport, SavedViewportComesBackAfterAnotherMapping)
{
    viewport.windowHeight = 768;
    viewport.apply(32, 16, 1024, 720);
    viewport.set(8, 4, 256, 192);
    tools.saveViewport();
    viewport.apply(100, 50, 384, 288);
    viewport.set(0, 0, 512, 384);
    resetGlRecording();
    tools.restoreViewport();
    EXPECT_EQ(viewport.logicalX, 8);
    EXPECT_EQ(viewport.logicalY, 4);
    EXPECT_EQ(viewport.logicalWidth, 256);
    EXPECT_EQ(viewport.logicalHeight, 192);
    EXPECT_FLOAT_EQ(viewport.clipOffsetX, -(8.0f * 2 / 256));
    const int physical[4] = {viewport.physicalX, viewport.physicalY, viewport.physicalWidth, viewport.physicalHeight};
    const int wanted[4] = {32, 16, 1024, 720};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(physical[i], wanted[i]) << i;
    // The GL viewport is set again too, not just the record.
    EXPECT_EQ(glRecording.viewport[0], 32);
    EXPECT_EQ(glRecording.viewport[1], 768 - 16 - 720);
    EXPECT_EQ(glRecording.viewport[2], 1024);
    EXPECT_EQ(glRecording.viewport[3], 720);
    // One slot, not a stack: a second save replaces the first.
    viewport.apply(1, 2, 3, 4);
    tools.saveViewport();
    viewport.apply(0, 0, 512, 384);
    tools.restoreViewport();
    EXPECT_EQ(viewport.physicalX, 1);
    EXPECT_EQ(viewport.physicalHeight, 4);
}

TEST_F(Viewport, FadeOverlayIsOnePlainQuadThroughTheBackend)
{
    struct Case {
        float fade;
        unsigned src, dst;
        int grey;
    } cases[] = {
        {-1, GL_ZERO, GL_SRC_COLOR, 0},
        {-0.5f, GL_ZERO, GL_SRC_COLOR, 127},
        {0.5f, GL_DST_COLOR, GL_ONE, 127},
        {1, GL_DST_COLOR, GL_ONE, 255},
    };
    viewport.windowWidth = 640;
    viewport.windowHeight = 480;
    for (const Case& c : cases) {
        // Something else was mapped and queued before: the overlay maps the whole window again.
        viewport.apply(10, 10, 100, 100);
        resetGlRecording();
        drawFadeOverlay(c.fade, 640, 480);
        EXPECT_EQ(glRecording.draws, 1) << c.fade;
        EXPECT_EQ(glRecording.lastVertices, 4);
        EXPECT_EQ(glRecording.drawLog[0].texturing, 0);
        EXPECT_EQ(glRecording.blendSrc, c.src) << c.fade;
        EXPECT_EQ(glRecording.blendDst, c.dst) << c.fade;
        const int wholeWindow[4] = {0, 0, 640, 480};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(glRecording.viewport[i], wholeWindow[i]);
        for (int v = 0; v < 4; ++v) {
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(glRecording.rgba[v * 4 + k], float(c.grey) / 255) << c.fade;
            EXPECT_FLOAT_EQ(std::fabs(glRecording.xyz[v * 3 + 0]), 1) << "covers the frame";
            EXPECT_FLOAT_EQ(std::fabs(glRecording.xyz[v * 3 + 1]), 1) << "covers the frame";
        }
    }
    resetGlRecording();
    drawFadeOverlay(0, 640, 480);
    EXPECT_EQ(glRecording.draws, 0);
    EXPECT_EQ(glRecording.viewportCalls, 0);
}

} // namespace
