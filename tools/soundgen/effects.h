#pragma once
#include <string>
#include <vector>

#include "tools/soundgen/synth.h"

namespace soundgen {

struct NamedSound {
    std::string name;
    Mix mix;
};

// The 22 effects ("snd_1" ... "snd_21", "snd_23") and the nine music tracks.
std::vector<NamedSound> makeEffects();
std::vector<NamedSound> makeMusic();

}  // namespace soundgen
