/*
 * Computes a marble picture pixel by pixel from layers of noise. Two slow fields bend the
 * coordinates of the later ones, so clouds and veins swirl together. Colours are then mixed in
 * order from the base tone to the gold, later layers covering earlier ones. Each field's period
 * equals its frequency, which makes the picture tile.
 */
#include "tools/forge/art/kit/marble.h"

#include "tools/forge/art/kit/noise.h"

namespace forge {
namespace {

// Distance in noise units to the zero line of a fractal noise: thin veins of even width.
float line_distance(float x, float y, int period, int octaves, uint32_t seed)
{
    constexpr float E = 0.002f;
    float n = fractal_noise(x, y, period, octaves, 0.5f, seed);
    float gx = (fractal_noise(x + E, y, period, octaves, 0.5f, seed) - n) / E;
    float gy = (fractal_noise(x, y + E, period, octaves, 0.5f, seed) - n) / E;
    // Value over slope estimates the distance to the zero line; the 0.2 floor stops flat spots
    // from blowing it up. Dividing by the period gives a fraction of the picture: 0.01 / 1 / 2 is
    // 0.005.
    return std::fabs(n) / std::max(std::hypot(gx, gy), 0.2f) / float(period);
}

}  // namespace

RgbImage paint_green_marble()
{
    constexpr int SIZE = 256;
    RgbImage image(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            float u = x / float(SIZE), v = y / float(SIZE);
            float wx = fractal_noise(u * 3, v * 3, 3, 5, 0.55f, 11);
            float wy = fractal_noise(u * 3 + 5.2f, v * 3 + 1.3f, 3, 5, 0.55f, 12);
            float cloud = fractal_noise(u * 4 + wx * 0.8f, v * 4 + wy * 0.8f, 4, 6, 0.6f, 13);
            float veins = ridged_noise(u * 2 + wx * 0.35f, v * 2 + wy * 0.35f, 2, 6, 0.5f, 14);
            float fine = ridged_noise(u * 5 + wy * 0.5f, v * 5 + wx * 0.5f, 5, 4, 0.5f, 15);
            float gold_line = line_distance(u * 2 + wy * 0.5f + 0.37f, v * 2 + wx * 0.5f, 2, 4, 16);
            float white_line = line_distance(u * 3 + wx * 0.3f, v * 3 + wy * 0.3f, 3, 5, 17);

            float tone = std::clamp(0.38f + 0.45f * cloud, 0.0f, 1.0f);
            Rgb stone = mix(rgb8(18, 74, 46), rgb8(64, 160, 104), tone);
            stone = mix(stone, rgb8(8, 40, 24), smoothstep(0.1f, 0.6f, -cloud) * 0.6f);
            stone = mix(stone, rgb8(150, 215, 175), smoothstep(0.55f, 0.95f, veins) * 0.75f);
            stone = mix(stone, rgb8(90, 160, 120), smoothstep(0.6f, 0.9f, fine) * 0.45f);
            // The line fades out by 0.004 of the picture, about one pixel of 256.
            stone = mix(stone, rgb8(210, 245, 220), (1 - smoothstep(0.0f, 0.004f, white_line)) * 0.7f);
            float g = 1 - smoothstep(0.001f, 0.0045f, gold_line);
            stone = mix(stone, rgb8(235, 185, 70), g);
            image.at(x, y) = stone;
        }
    return image;
}

}  // namespace forge
