// Deterministic randomness for the art: a seeded generator and tileable gradient and cellular noise.
#pragma once

#include <cstdint>

namespace forge {

// SplitMix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24); }  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

// Gradient noise in about -1..1 that repeats every `period` units in x and y (period 0: no repeat).
float gradient_noise(float x, float y, int period, uint32_t seed);
// Sum of octaves, each twice the frequency and `gain` times the amplitude of the one before; the period
// doubles with the frequency so the sum tiles with the first octave's period.
float fractal_noise(float x, float y, int period, int octaves, float gain, uint32_t seed);
// Ridged fractal (1 - |noise|, sharpened): mountain crests and marble veins.
float ridged_noise(float x, float y, int period, int octaves, float gain, uint32_t seed);

// Cellular noise: distances to the nearest and second nearest of one jittered point per unit cell.
struct Cells {
    float nearest;
    float second;
    uint32_t id;  // a hash of the nearest point's cell
};
Cells cellular_noise(float x, float y, int period, uint32_t seed);

uint32_t hash2(int x, int y, uint32_t seed);
float hash_unit(int x, int y, uint32_t seed);  // [0, 1)

}  // namespace forge
