// Every sound the game loads at start-up is in the game folder and decodes to audible PCM.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/memory/fatal_test_hook.h"
#include "tests/content/content_paths.h"

namespace {

// Zero channels is what a file that fails to open leaves, and the decode test treats that as
// failure; samples counts frames per channel, and peak is the largest absolute 16-bit sample.
struct Decoded {
    int channels = 0;
    long rate = 0;
    long long samples = 0;
    int peak = 0;
};

Decoded decodeOgg(const std::string& path) {
    Decoded d;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return d;
    vorbis_info* info = ov_info(&vf, -1);
    d.channels = info->channels;
    d.rate = info->rate;
    std::vector<char> buf(8192);
    int section = 0;
    for (;;) {
        // Asks for little-endian (0), 16-bit (2), signed (1) samples; the return is a byte count,
        // and zero at the end or a negative error both end the loop.
        long n = ov_read(&vf, buf.data(), int(buf.size()), 0, 2, 1, &section);
        if (n <= 0) break;
        const int16_t* s = reinterpret_cast<const int16_t*>(buf.data());
        for (long i = 0; i < n / 2; ++i) d.peak = std::max(d.peak, std::abs(int(s[i])));
        // Bytes become frames: 8192 bytes of mono give 4096 frames, of stereo 2048.
        d.samples += n / 2 / d.channels;
    }
    ov_clear(&vf);
    return d;
}

// Effects snd_1..snd_21 and snd_23 (there is no snd_22).
std::vector<std::string> effectNames() {
    std::vector<std::string> effects;
    for (int i = 1; i <= 23; ++i)
        if (i != 22) effects.push_back("snd_" + std::to_string(i));
    return effects;
}
const std::vector<std::string> music = {"music_center", "music_tubes",      "music_panels",
                                        "music_shop",   "music_boss",       "music_boss_killed",
                                        "music_gameover", "music_end",      "music_epilogue"};

// The fatal hook is set before Init and cleared at the end, so later tests run without it.
TEST(GameSounds, EverySoundLoadsThroughTheEngine) {
    installThrowingFatalHook();
    VRXAudio audio;
    ASSERT_TRUE(audio.Init(nullptr, VRXAudioSetup{SoundOutput::manual, false}));
    // Ids run on across both lists: the 22 effects take 0..21 and the nine music tracks 22..30.
    int id = 0;
    for (const auto& list : {effectNames(), music}) {
        for (const std::string& name : list) {
            std::string path = gameDir() + "/sound/" + name + ".ogg";
            EXPECT_TRUE(audio.LoadSound(id, path.c_str(), 1)) << name;
            ASSERT_NE(audio.sounds[id], nullptr) << name;
            EXPECT_TRUE(audio.sounds[id]->loaded) << name;
            ++id;
        }
    }
    audio.shutdown();
    setFatalErrorHook(nullptr);
}

TEST(GameSounds, EverySoundDecodes) {
    const std::vector<std::string> effects = effectNames();
    for (const auto& list : {effects, music}) {
        // For the music list, the prefix check on the first name is what sets isMusic.
        bool isMusic = &list == &music || list.front().rfind("music", 0) == 0;
        for (const std::string& name : list) {
            Decoded d = decodeOgg(gameDir() + "/sound/" + name + ".ogg");
            ASSERT_GE(d.channels, 1) << name << " does not open as Ogg Vorbis";
            EXPECT_EQ(d.channels, 1) << name;
            // Frames over rate: 88200 frames at 44100 Hz is 2.0 s, the limit both branches accept.
            double seconds = double(d.samples) / double(d.rate);
            // Everything is decoded into memory at start-up: effects short, loops tens of seconds.
            if (isMusic) {
                EXPECT_GE(seconds, 2.0) << name;
                EXPECT_LE(seconds, 60.0) << name;
            } else {
                EXPECT_GT(seconds, 0.0) << name;
                EXPECT_LE(seconds, 2.0) << name;
            }
            // Silence fails even when the length is right; a peak must pass 2000 out of 32767.
            EXPECT_GT(d.peak, 2000) << name << " is silent";
        }
    }
}

}  // namespace
