#pragma once
// A tiny chip-style synthesiser: oscillators, envelopes and noise mixed into mono 16-bit PCM.
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

constexpr int kRate = 22050;

enum class Wave { Square, Pulse25, Triangle, Saw, Sine, Noise };

struct Tone {
    Wave wave = Wave::Square;
    double start = 0;          // seconds into the sound
    double length = 0.1;       // seconds
    double freq = 440;         // at the start
    double freqEnd = 0;        // 0 keeps the frequency; otherwise glides to it
    double volume = 0.5;
    double attack = 0.005, release = 0.05;
    double vibrato = 0;        // depth in semitones
};

class Mix {
public:
    // A looping mix wraps what sounds past its end onto its start, so the loop has no seam.
    explicit Mix(double seconds, bool looping = false) : samples_(size_t(seconds * kRate), 0.0), looping_(looping) {}
    void add(const Tone& t);
    // Writes a RIFF WAVE file of 16-bit mono PCM; throws on failure.
    void writeWav(const std::string& path) const;
    std::vector<int16_t> pcm() const;
    size_t length() const { return samples_.size(); }

private:
    std::vector<double> samples_;
    bool looping_ = false;
    uint32_t noise_ = 0x12345u;
};

double noteFreq(int midiNote);

}  // namespace soundgen
