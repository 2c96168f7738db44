// The nine music tracks: short loops written as note patterns and played by the synthesiser.
// Every loop is a whole number of bars, so the game's looping playback has no seam.
#include <array>
#include <string>

#include "tools/soundgen/effects.h"

namespace soundgen {
namespace {

struct Song {
    const char* name;
    int bpm;
    int bars;                  // length of the loop
    int root;                  // MIDI note of the key
    std::array<int, 8> chords; // scale degrees of the chord per bar, cycling
    const char* lead;          // 16 steps per bar: '0'-'9' scale degree, '-' hold, '.' rest
    const char* drums;         // 16 steps: 'k' kick, 's' snare, 'h' hat, '.' none
    bool minor;
    Wave leadWave;
};

const Song kSongs[9] = {
    {"music_center", 128, 8, 57, {0, 5, 3, 4, 0, 5, 3, 4}, "0.2.4-2.5-4.2.1.0.2.4-5.7-5.4.2.", "k.h.s.h.k.k.s.h.", true, Wave::Pulse25},
    {"music_tubes", 100, 8, 50, {0, 0, 3, 4, 0, 0, 5, 4}, "0---2-.1--.4-2-.5---4-.2--.1-0-.", "k...s...k.k.s...", true, Wave::Triangle},
    {"music_panels", 140, 8, 52, {0, 3, 5, 4, 0, 3, 1, 4}, "4.4.2.0.1.2.4.5.7.5.4.2.4---2...", "k.h.s.hhk.h.s.hh", true, Wave::Square},
    {"music_shop", 110, 4, 60, {0, 3, 4, 0, 0, 3, 4, 0}, "0.2.4.7.5.4.2.4.3.2.0.2.4---....", "k..hs..hk..hs..h", false, Wave::Pulse25},
    {"music_boss", 160, 8, 45, {0, 0, 1, 0, 0, 0, 5, 4}, "0.0.3.0.4.0.3.1.0.0.3.0.6.5.4.3.", "k.k.s.k.k.k.s.kh", true, Wave::Saw},
    {"music_boss_killed", 120, 2, 60, {0, 3, 4, 0, 0, 3, 4, 0}, "0-2-4-7---5-7-9-7-------........", "k...s...k.k.s...", false, Wave::Square},
    {"music_gameover", 70, 2, 48, {0, 5, 3, 4, 0, 5, 3, 4}, "7---5---4---2---0-------........", "k.......s.......", true, Wave::Triangle},
    {"music_end", 96, 8, 55, {0, 4, 5, 3, 0, 4, 3, 4}, "4---2-4-5---4-2-0---2-1-0-------", "k...s...k...s..h", false, Wave::Pulse25},
    {"music_epilogue", 84, 8, 53, {0, 5, 3, 4, 0, 5, 4, 0}, "2---4---5---7---5---4---2-------", "k.......s.......", false, Wave::Sine},
};

int scaleNote(const Song& s, int degree) {
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* sc = s.minor ? minor : major;
    int octave = degree / 7;
    return s.root + 12 * octave + sc[degree % 7];
}

Mix play(const Song& s) {
    double step = 60.0 / s.bpm / 4.0;  // sixteenth notes
    int steps = s.bars * 16;
    Mix m(steps * step, true);
    std::string lead = s.lead;
    std::string drums = s.drums;
    for (int i = 0; i < steps; ++i) {
        double t = i * step;
        int bar = i / 16;
        int chord = s.chords[bar % 8];
        // Bass: root of the bar's chord on every eighth, an octave jump on the off-beat.
        if (i % 2 == 0) {
            Tone b;
            b.wave = Wave::Triangle;
            b.start = t;
            b.length = step * 1.8;
            b.freq = noteFreq(scaleNote(s, chord) - 12 + ((i / 2) % 2 ? 12 : 0));
            b.volume = 0.35;
            b.release = 0.03;
            m.add(b);
        }
        // Chord pad on the bar's first step: three soft notes.
        if (i % 16 == 0) {
            for (int k = 0; k < 3; ++k) {
                Tone p;
                p.wave = Wave::Pulse25;
                p.start = t;
                p.length = step * 15;
                p.freq = noteFreq(scaleNote(s, chord + 2 * k) + 12);
                p.volume = 0.05;
                p.attack = 0.05;
                p.release = 0.2;
                m.add(p);
            }
        }
        // Lead melody: the pattern repeats; every other pass it climbs an octave for variety.
        char c = lead[size_t(i) % lead.size()];
        if (c >= '0' && c <= '9') {
            int hold = 1;
            while (lead[size_t(i + hold) % lead.size()] == '-' && hold < 16) ++hold;
            Tone n;
            n.wave = s.leadWave;
            n.start = t;
            n.length = step * hold * 0.95;
            n.freq = noteFreq(scaleNote(s, chord + (c - '0')) + 12 + ((i / int(lead.size())) % 2 ? 12 : 0));
            n.volume = 0.16;
            n.vibrato = hold > 2 ? 0.15 : 0;
            n.release = 0.04;
            m.add(n);
        }
        char d = drums[size_t(i) % drums.size()];
        Tone dr;
        dr.start = t;
        if (d == 'k') { dr.wave = Wave::Sine; dr.length = 0.12; dr.freq = 150; dr.freqEnd = 45; dr.volume = 0.6; m.add(dr); }
        if (d == 's') { dr.wave = Wave::Noise; dr.length = 0.1; dr.freq = 4000; dr.freqEnd = 1500; dr.volume = 0.25; m.add(dr); }
        if (d == 'h') { dr.wave = Wave::Noise; dr.length = 0.03; dr.freq = 9000; dr.volume = 0.08; dr.release = 0.02; m.add(dr); }
    }
    return m;
}

}  // namespace

std::vector<NamedSound> makeMusic() {
    std::vector<NamedSound> out;
    for (const Song& s : kSongs) out.push_back({s.name, play(s)});
    return out;
}

}  // namespace soundgen
