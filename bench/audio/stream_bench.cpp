// The audio engine's own thread at its busiest, as the game drives it: music tracks streamed from
// their Ogg files (decoded as they play) on every streaming channel that takes one, and effects, mixed to the silent output in real
// time. Prints the process's CPU time per second of sound (the main thread only sleeps).
//   stream_bench [seconds]
#include "bench/support/cpu_clock.h"
#include "engine/audio/audio.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (chdir(LUMA_GAME_DIR) != 0) {
        std::perror("stream_bench: game folder");
        return 1;
    }
    if (!vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::silent, true})) {
        std::fprintf(stderr, "stream_bench: the audio engine did not start\n");
        return 1;
    }
    const char* tracks[] = {"music_boss", "music_center", "music_end",   "music_epilogue",
                            "music_panels", "music_shop", "music_tubes", "music_gameover"};
    // As many as the engine's streaming channels take (stereo tracks need a stereo channel).
    int id = 1, streams = 0;
    for (const char* t : tracks) {
        const std::string path = std::string("sound/") + t + ".ogg";
        streams += vrxAudio.loadSound(id, path.c_str(), true, 5) && vrxAudio.play(id, 1, 0.5f);
        id++;
    }
    const int firstEffect = id;
    for (int i = 1; i <= 4; i++, id++)
        vrxAudio.loadSound(id, ("sound/snd_" + std::to_string(i) + ".ogg").c_str(), false, 1);
    const double cpu0 = benchclock::processCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int plays = 0;
    while (std::chrono::steady_clock::now() < end) {
        // Effects keep every in-memory channel busy, as a crowded room does.
        for (int i = 0; i < 8; i++)
            plays += vrxAudio.play(firstEffect + (plays + i) % 4, 0, 0.5f) != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double cpu = benchclock::processCpuSeconds() - cpu0;
    std::printf("audio engine, %d streamed tracks decoding + effects (%d plays), %d s: %.2f ms CPU per second of "
                "sound (%.1f%% of one core)\n",
                streams, plays, seconds, cpu * 1000 / seconds, cpu * 100 / seconds);
    vrxAudio.shutdown();
    return 0;
}
