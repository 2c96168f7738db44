// The music request priorities, the once-per-frame effect flags, the volume curve, sound paths.
#include "game/core/sound_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundManager, VolumeCurve)
{
    // The expected volume curve rises by 0.2 per step up to 0.8 at volume 4, then by 1/30 per step
    // up to 1 at volume 10; for example, volume 5 gives 0.8 + 0.0333333 = 0.8333333.
    const float want[11] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 0.8333333f, 0.8666667f, 0.9f, 0.9333333f, 0.9666667f, 1};
    for (int v = 0; v <= 10; v++)
        EXPECT_NEAR(volumeCurve(v), want[v], 1e-5) << v;
    // Volume 4 maps to 0.8 on the curve, and a further factor of 0.8 gives 0.64.
    EXPECT_NEAR(volumeCurve(4) * 0.8f, 0.64f, 1e-6);  // inventory open at volume 4
}

TEST(SoundManager, MusicRequestsByPriority)
{
    t_soundManager m{};
    // The arguments are track, priority and loop, as the following checks on track, priority and
    // loop show; an empty manager takes the first request and marks it pending.
    m.requestMusic(3, 3, 1);
    EXPECT_EQ(m.track, 3);
    EXPECT_EQ(m.pending, 1);
    // Pending is cleared by hand, so the later checks can show which calls raise it again; the
    // ignored requests below leave it at 0.
    m.pending = 0;

    m.requestMusic(1, 1, 1);  // lower priority: ignored
    EXPECT_EQ(m.track, 3);
    m.requestMusic(3, 9, 0);  // same track: ignored whatever the priority and loop
    EXPECT_EQ(m.priority, 3);
    EXPECT_EQ(m.loop, 1);
    EXPECT_EQ(m.pending, 0);
    m.requestMusic(5, 3, 0);  // equal priority, other track: taken
    EXPECT_EQ(m.track, 5);
    EXPECT_EQ(m.loop, 0);

    // Stopping zeroes both the track and the priority and raises pending, so even a priority-1
    // request is taken afterwards.
    m.stopMusic();
    EXPECT_EQ(m.track, 0);
    EXPECT_EQ(m.priority, 0);
    EXPECT_EQ(m.pending, 1);
    m.requestMusic(1, 1, 1);
    EXPECT_EQ(m.track, 1);
}

TEST(SoundManager, EffectFlagsLastOneFrame)
{
    t_soundManager m{};
    // After beginFrame, claimSfx returns 1 only for the first claim of each effect in that frame;
    // claims of different effects do not affect each other, and the next beginFrame frees them all
    // again.
    m.beginFrame();
    EXPECT_EQ(m.claimSfx(4), 1);
    EXPECT_EQ(m.claimSfx(4), 0);
    EXPECT_EQ(m.claimSfx(4), 0);
    EXPECT_EQ(m.claimSfx(5), 1);
    m.beginFrame();
    EXPECT_EQ(m.claimSfx(4), 1);
}

TEST(SoundManager, SoundPaths)
{
    char path[64];
    ASSERT_TRUE(soundPath("snd_1", path, sizeof path));
    EXPECT_STREQ(path, "sound/snd_1.ogg");
    ASSERT_TRUE(soundPath("intro.wav", path, sizeof path));
    EXPECT_STREQ(path, "sound/intro.wav");
    EXPECT_FALSE(soundPath("a_very_long_sound_name_that_will_not_fit", path, 16));
    EXPECT_STREQ(sfxNames[21], "snd_23");
    EXPECT_STREQ(musicNames[9], "music_epilogue");
}

} // namespace
