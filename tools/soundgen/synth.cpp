/*
 * Synthesises Tone descriptions into a floating-point buffer, then soft-limits it to 16-bit PCM
 * and writes it as a WAVE file. Each add call renders one tone and sums it into the buffer, so
 * overlapping tones mix. Noise state lives in the Mix, so noise output depends on the order of add
 * calls.
 */
#include "tools/soundgen/synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace soundgen {

// Note 69 is 440 Hz and each semitone multiplies by the twelfth root of two; note 72 gives about
// 523.25 Hz.
double noteFreq(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

void Mix::add(const Tone& t) {
    // An empty buffer would make the wrapping index below divide by zero.
    if (samples_.empty()) return;
    size_t first = size_t(t.start * kRate);
    size_t count = size_t(t.length * kRate);
    double phase = 0;
    uint32_t held = 0;
    double heldValue = 0;
    for (size_t i = 0; i < count && (looping_ || first + i < samples_.size()); ++i) {
        double time = double(i) / kRate, progress = double(i) / double(std::max<size_t>(count, 1));
        // The glide is exponential: a 3000 to 200 Hz sweep is near 775 Hz halfway through.
        double f = t.freqEnd > 0 ? t.freq * std::pow(t.freqEnd / t.freq, progress) : t.freq;
        if (t.vibrato > 0) f *= std::pow(2.0, t.vibrato * std::sin(time * 2 * M_PI * 6) / 12.0);
        phase += f / kRate;
        phase -= std::floor(phase);
        double v = 0;
        switch (t.wave) {
            case Wave::Square: v = phase < 0.5 ? 1 : -1; break;
            case Wave::Pulse25: v = phase < 0.25 ? 1 : -1; break;
            case Wave::Triangle: v = 4 * std::fabs(phase - 0.5) - 1; break;
            case Wave::Saw: v = 2 * phase - 1; break;
            case Wave::Sine: v = std::sin(phase * 2 * M_PI); break;
            case Wave::Noise: {
                // Sample-and-hold noise at the tone's frequency, so pitch shapes the hiss.
                uint32_t step = uint32_t(time * f);
                if (step != held || i == 0) {
                    held = step;
                    noise_ = noise_ * 1664525u + 1013904223u;
                    // The state's top 16 bits map to a value in [-1, 1).
                    heldValue = double(noise_ >> 16) / 32768.0 - 1.0;
                }
                v = heldValue;
                break;
            }
        }
        double env = 1;
        double end = t.length - time;
        if (time < t.attack) env = time / t.attack;
        // Linear fade over the last release seconds: with length 0.12 and release 0.08, at 0.08 s
        // the envelope is 0.5.
        if (end < t.release) env = std::min(env, std::max(0.0, end / t.release));
        samples_[(first + i) % samples_.size()] += v * env * t.volume;
    }
}

std::vector<int16_t> Mix::pcm() const {
    std::vector<int16_t> out(samples_.size());
    for (size_t i = 0; i < samples_.size(); ++i) {
        double s = std::tanh(samples_[i]);  // soft limit keeps loud mixes from wrapping
        // tanh keeps values inside (-1, 1), so scaling stays in int16 range; a sum of 1.0 becomes
        // about 22848.
        out[i] = int16_t(std::lround(s * 30000));
    }
    return out;
}

void Mix::writeWav(const std::string& path) const {
    std::vector<int16_t> data = pcm();
    auto u32 = [](std::ofstream& f, uint32_t v) { char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; f.write(b, 4); };
    auto u16 = [](std::ofstream& f, uint16_t v) { char b[2] = {char(v), char(v >> 8)}; f.write(b, 2); };
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    uint32_t bytes = uint32_t(data.size() * 2);
    f.write("RIFF", 4);
    u32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(f, 16);
    u16(f, 1);
    u16(f, 1);
    u32(f, kRate);
    u32(f, kRate * 2);
    u16(f, 2);
    u16(f, 16);
    f.write("data", 4);
    u32(f, bytes);
    for (int16_t s : data) u16(f, uint16_t(s));
    // Stream errors are sticky, so this one check catches any failed open or write above.
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace soundgen
