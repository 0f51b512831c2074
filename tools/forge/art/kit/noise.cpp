/*
 * Computes repeatable noise from an integer hash, with no tables or stored state. Gradient noise
 * blends values from the corners of a lattice cell, and the fractal and ridged forms sum octaves
 * of it; cellular noise scatters one point per cell. These fields wrap lattice indices before
 * hashing, so a positive period makes them tile.
 */
#include "tools/forge/art/kit/noise.h"

#include <cmath>

namespace forge {
namespace {

// % keeps the sign of v, so the period is added to bring negatives into range: -1 with period 4
// gives 3.
int wrap(int v, int period) { return period > 0 ? ((v % period) + period) % period : v; }
// Slope and curvature are zero at 0 and 1, which hides the cell borders.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float corner(int ix, int iy, float dx, float dy, int period, uint32_t seed)
{
    uint32_t h = hash2(wrap(ix, period), wrap(iy, period), seed);
    float angle = static_cast<float>(h & 0xFFFF) * (6.28318530718f / 65536.0f);
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

}  // namespace

uint32_t hash2(int x, int y, uint32_t seed)
{
    uint32_t h = seed * 0x27D4EB2Du ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The upper 24 bits fit a float exactly, so the result stays below 1.
float hash_unit(int x, int y, uint32_t seed) { return static_cast<float>(hash2(x, y, seed) >> 8) / 16777216.0f; }

float gradient_noise(float x, float y, int period, uint32_t seed)
{
    // floor rounds negatives down, keeping the offsets in 0..1: -0.3 lies in cell -1 at 0.7.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    float n00 = corner(ix, iy, dx, dy, period, seed);
    float n10 = corner(ix + 1, iy, dx - 1, dy, period, seed);
    float n01 = corner(ix, iy + 1, dx, dy - 1, period, seed);
    float n11 = corner(ix + 1, iy + 1, dx - 1, dy - 1, period, seed);
    float u = fade(dx), v = fade(dy);
    float top = n00 + (n10 - n00) * u, bottom = n01 + (n11 - n01) * u;
    // Unit gradients reach at most about 0.707 here; the factor stretches that to about 1.
    return (top + (bottom - top) * v) * 1.41421356f;
}

float fractal_noise(float x, float y, int period, int octaves, float gain, uint32_t seed)
{
    float sum = 0, amplitude = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * gradient_noise(x, y, period, seed + static_cast<uint32_t>(o) * 1013);
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        // Doubles with the coordinates, so finer octaves repeat over the same distance.
        period *= 2;
    }
    return sum / norm;
}

float ridged_noise(float x, float y, int period, int octaves, float gain, uint32_t seed)
{
    float sum = 0, amplitude = 1, norm = 0, weight = 1;
    for (int o = 0; o < octaves; ++o) {
        float n = 1 - std::fabs(gradient_noise(x, y, period, seed + static_cast<uint32_t>(o) * 7919));
        n *= n * weight;
        // Scales the next octave, so fine detail gathers on the ridges and fades in the valleys.
        weight = std::fmin(1.0f, n * 2);
        sum += amplitude * n;
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        period *= 2;
    }
    return sum / norm;
}

Cells cellular_noise(float x, float y, int period, uint32_t seed)
{
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    Cells cells{1e9f, 1e9f, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            int wx = wrap(gx, period), wy = wrap(gy, period);
            // The wrapped cell picks the offset but the unwrapped one places it, so distances stay
            // right across the tile's edge.
            float px = static_cast<float>(gx) + hash_unit(wx, wy, seed);
            float py = static_cast<float>(gy) + hash_unit(wx, wy, seed ^ 0x5bd1e995u);
            float d = std::hypot(px - x, py - y);
            if (d < cells.nearest) {
                cells.second = cells.nearest;
                cells.nearest = d;
                cells.id = hash2(wx, wy, seed ^ 0x1234567u);
            } else if (d < cells.second) {
                cells.second = d;
            }
        }
    return cells;
}

}  // namespace forge
