// Short effects in the spirit of their use in the game.
#include "tools/soundgen/effects.h"

namespace soundgen {
namespace {

Mix effect(double seconds, std::initializer_list<Tone> tones) {
    Mix m(seconds);
    for (const Tone& t : tones) m.add(t);
    return m;
}

Tone tone(Wave w, double start, double len, double f0, double f1, double vol, double release = 0.05) {
    Tone t;
    t.wave = w;
    t.start = start;
    t.length = len;
    t.freq = f0;
    t.freqEnd = f1;
    t.volume = vol;
    t.release = release;
    return t;
}

}  // namespace

std::vector<NamedSound> makeEffects() {
    std::vector<NamedSound> s;
    auto add = [&](const char* name, Mix m) { s.push_back({name, std::move(m)}); };
    // 1 explosion: falling noise burst.
    add("snd_1", effect(0.5, {tone(Wave::Noise, 0, 0.5, 3000, 200, 0.8, 0.4), tone(Wave::Square, 0, 0.25, 120, 40, 0.3, 0.2)}));
    // 2 hero shot: quick falling zap.
    add("snd_2", effect(0.12, {tone(Wave::Square, 0, 0.12, 1400, 300, 0.35, 0.08)}));
    // 3 menu move / countdown: short blip.
    add("snd_3", effect(0.06, {tone(Wave::Pulse25, 0, 0.06, 880, 0, 0.3, 0.02)}));
    // 4 accept: two rising notes.
    add("snd_4", effect(0.16, {tone(Wave::Square, 0, 0.07, noteFreq(72), 0, 0.3, 0.02), tone(Wave::Square, 0.07, 0.09, noteFreq(79), 0, 0.3, 0.04)}));
    // 5 jump: rising sweep.
    add("snd_5", effect(0.15, {tone(Wave::Square, 0, 0.15, 250, 700, 0.3, 0.05)}));
    // 6 piston rising: grinding climb.
    add("snd_6", effect(0.3, {tone(Wave::Saw, 0, 0.3, 90, 240, 0.35, 0.05), tone(Wave::Noise, 0, 0.3, 1500, 0, 0.12, 0.05)}));
    // 7 piston slam.
    add("snd_7", effect(0.2, {tone(Wave::Noise, 0, 0.2, 800, 100, 0.6, 0.15), tone(Wave::Triangle, 0, 0.15, 160, 60, 0.5, 0.1)}));
    // 8 hero hurt: harsh downward buzz.
    add("snd_8", effect(0.3, {tone(Wave::Saw, 0, 0.3, 600, 120, 0.4, 0.1), tone(Wave::Noise, 0, 0.12, 2000, 0, 0.2, 0.05)}));
    // 9 refused: low double buzz.
    add("snd_9", effect(0.25, {tone(Wave::Square, 0, 0.1, 110, 0, 0.35, 0.02), tone(Wave::Square, 0.13, 0.12, 100, 0, 0.35, 0.03)}));
    // 10 pickup: bright chime.
    add("snd_10", effect(0.18, {tone(Wave::Pulse25, 0, 0.06, noteFreq(84), 0, 0.3, 0.02), tone(Wave::Pulse25, 0.05, 0.13, noteFreq(91), 0, 0.3, 0.1)}));
    // 11 achievement / item: little fanfare.
    add("snd_11", effect(0.7, {tone(Wave::Square, 0, 0.12, noteFreq(72), 0, 0.3, 0.03), tone(Wave::Square, 0.12, 0.12, noteFreq(76), 0, 0.3, 0.03),
                               tone(Wave::Square, 0.24, 0.12, noteFreq(79), 0, 0.3, 0.03), tone(Wave::Square, 0.36, 0.34, noteFreq(84), 0, 0.3, 0.25),
                               tone(Wave::Triangle, 0, 0.7, noteFreq(48), 0, 0.3, 0.3)}));
    // 12 enemy shot: soft pew.
    add("snd_12", effect(0.12, {tone(Wave::Pulse25, 0, 0.12, 900, 400, 0.3, 0.06)}));
    // 13 turret fire: thump and hiss.
    add("snd_13", effect(0.3, {tone(Wave::Noise, 0, 0.3, 1200, 300, 0.5, 0.25), tone(Wave::Square, 0, 0.1, 200, 80, 0.3, 0.05)}));
    // 14 shot hits: short tick.
    add("snd_14", effect(0.08, {tone(Wave::Noise, 0, 0.08, 5000, 2000, 0.4, 0.05), tone(Wave::Square, 0, 0.05, 500, 300, 0.2, 0.03)}));
    // 15 hero extra weapon: whoosh.
    add("snd_15", effect(0.25, {tone(Wave::Noise, 0, 0.25, 600, 3000, 0.35, 0.15), tone(Wave::Saw, 0, 0.2, 300, 900, 0.2, 0.1)}));
    // 16 boss intro: alarm.
    {
        Mix m(1.6);
        for (int i = 0; i < 4; ++i) {
            m.add(tone(Wave::Square, i * 0.4, 0.2, 500, 800, 0.3, 0.03));
            m.add(tone(Wave::Square, i * 0.4 + 0.2, 0.2, 800, 500, 0.3, 0.03));
        }
        add("snd_16", std::move(m));
    }
    // 17 typing: tiny click.
    add("snd_17", effect(0.03, {tone(Wave::Square, 0, 0.03, 1800, 1200, 0.2, 0.015)}));
    // 18 boss landing: heavy thud.
    add("snd_18", effect(0.5, {tone(Wave::Triangle, 0, 0.5, 110, 35, 0.8, 0.4), tone(Wave::Noise, 0, 0.3, 500, 80, 0.4, 0.25)}));
    // 19 door / ladder: mechanical slide.
    add("snd_19", effect(0.25, {tone(Wave::Noise, 0, 0.25, 400, 700, 0.3, 0.1), tone(Wave::Pulse25, 0, 0.25, 140, 180, 0.2, 0.1)}));
    // 20 laser: bright buzz.
    {
        Tone t = tone(Wave::Saw, 0, 0.2, 1200, 0, 0.25, 0.05);
        t.vibrato = 0.6;
        add("snd_20", effect(0.2, {t}));
    }
    // 21 force field deflects: shimmering ping.
    add("snd_21", effect(0.3, {tone(Wave::Sine, 0, 0.3, 1800, 2600, 0.4, 0.25), tone(Wave::Triangle, 0, 0.3, 900, 1300, 0.2, 0.25)}));
    // 23 inventory: soft open.
    add("snd_23", effect(0.15, {tone(Wave::Triangle, 0, 0.15, noteFreq(67), noteFreq(74), 0.45, 0.08)}));
    return s;
}

}  // namespace soundgen
