// soundgen: synthesises the game's sound effects and music as 16-bit mono WAVE files, which the
// build then encodes to Ogg Vorbis with the codec plug-in's host program.
//
//   soundgen <output folder>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/soundgen/effects.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <output folder>\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        for (auto list : {soundgen::makeEffects(), soundgen::makeMusic()})
            for (const auto& s : list) s.mix.writeWav(std::string(argv[1]) + "/" + s.name + ".wav");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soundgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
