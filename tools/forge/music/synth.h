// Instrument synthesis for the show's music: drums, basses, leads, pads, plucks, bells and chord stabs,
// each a sample in floating point (-1..1) with its rate, tuning and loop.
//
// Looped instruments are built additively from partials that all complete a whole number of cycles
// within the loop, so the loop joins without a step; one-shot instruments end at exactly zero.
#pragma once

#include <string>
#include <vector>

namespace forge {

// Sample rates the samples are made at: multiples of the classic 8363 Hz, so that an 8-bit module
// without per-sample rates still plays them in tune by whole-octave note shifts.
constexpr int RATE_LOW = 16726;   // 8363 × 2
constexpr int RATE_HIGH = 33452;  // 8363 × 4

struct Instrument {
    std::string name;
    std::vector<float> pcm;
    int rate = RATE_LOW;     // frames per second when played at the root key
    int root = 60;           // key (MIDI numbering, 69 = A 440 Hz) the sample sounds at its rate
    double detune = 1.0;     // sounding pitch ÷ the root key's pitch; writers correct it
    int loop_start = -1;     // -1: one-shot
    int loop_end = -1;       // exclusive
    int volume = 64;         // default volume 0..64
};

Instrument make_kick(const std::string& name, double punch);
Instrument make_snare(const std::string& name, double tone_hz, double noise_decay);
Instrument make_clap(const std::string& name);
Instrument make_hat(const std::string& name, double decay_seconds);
Instrument make_tom(const std::string& name);
Instrument make_crash(const std::string& name);

// Oscillator shapes of the additive voices.
enum class Wave { saw, square, pulse25, triangle, sine, organ };

struct VoiceSpec {
    Wave wave = Wave::saw;
    int root = 60;
    int unison = 1;              // voices spread `spread_hz` apart around the pitch
    double spread_hz = 1.0;
    double cutoff_hz = 4000.0;   // gentle low-pass on the partials
    double attack = 0.01;        // seconds
    double decay = 0.0;          // seconds to fall from the peak to `sustain`
    double sustain = 1.0;
    double loop_seconds = 1.0;   // the loop; whole cycles of every partial
    int rate = RATE_LOW;
    int sub_octave = 0;          // 1: add a sine an octave below (basses)
    double sub_level = 0.5;
};

// A looped sustained tone: basses, leads, pads.
Instrument make_looped(const std::string& name, const VoiceSpec& tone);

// A plucked or struck one-shot: partials fade, higher ones faster.
Instrument make_pluck(const std::string& name, int root, Wave wave, double length_seconds, double brightness);

// A bell of inharmonic partials (glassy, for the cold scenes).
Instrument make_bell(const std::string& name, int root, double length_seconds);

// A chord stab: the given intervals above the root, sawtooth, brightness falling with the level.
Instrument make_stab(const std::string& name, int root, const std::vector<int>& intervals, double length_seconds);

}  // namespace forge
