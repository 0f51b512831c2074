// The voxel landscape: a wrapping height map of mountain islands cut by river valleys, its colour map with
// the sun baked in, and the fog table that fades each colour into the sky with distance.
#include <cmath>

#include "platform/show_constants.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/tables.h"

namespace forge {
namespace {

constexpr int SIZE = 256;
constexpr int SKY = 255;
constexpr Rgb SKY_COLOUR = {27 / 63.0f, 40 / 63.0f, 51 / 63.0f};
constexpr float WATER_LEVEL = 0.16f;

// Heights 0..1, tiling every 256 cells. The camera sees about 24 cells ahead, so the relief is made of
// hills and ranges a few dozen cells across.
std::vector<float> make_heights()
{
    std::vector<float> heights(SIZE * SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            float u = x / float(SIZE), v = y / float(SIZE);
            float wx = fractal_noise(u * 4, v * 4, 4, 4, 0.5f, 101) * 0.35f;
            float wy = fractal_noise(u * 4 + 3.1f, v * 4 + 7.7f, 4, 4, 0.5f, 102) * 0.35f;
            float land = fractal_noise(u * 3 + wx, v * 3 + wy, 3, 5, 0.5f, 103);
            float ranges = ridged_noise(u * 10 + wx * 3, v * 10 + wy * 3, 10, 5, 0.5f, 104);
            float hills = fractal_noise(u * 24, v * 24, 24, 3, 0.5f, 105);
            float continent = smoothstep(-0.25f, 0.3f, land);
            float h = 0.08f + continent * (0.2f + 0.12f * hills + 0.9f * ranges * smoothstep(-0.2f, 0.5f, land));
            // River valleys along the zero lines of a slow noise, carved through the land.
            float river = std::fabs(fractal_noise(u * 5 + wy, v * 5 + wx, 5, 3, 0.5f, 106));
            float carve = 1 - smoothstep(0.02f, 0.12f, river);
            h = h * (1 - 0.75f * carve) + carve * 0.75f * std::min(h, WATER_LEVEL - 0.03f);
            heights[static_cast<size_t>(y) * SIZE + x] = std::clamp(h, 0.0f, 1.0f);
        }
    return heights;
}

float height_at(const std::vector<float>& heights, int x, int y)
{
    return heights[static_cast<size_t>(y & (SIZE - 1)) * SIZE + (x & (SIZE - 1))];
}

RgbImage paint_terrain(const std::vector<float>& heights)
{
    RgbImage image(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            float h = height_at(heights, x, y);
            float dx = (height_at(heights, x + 1, y) - height_at(heights, x - 1, y)) * 64;
            float dy = (height_at(heights, x, y + 1) - height_at(heights, x, y - 1)) * 64;
            float slope = std::hypot(dx, dy);
            // Sun from the north-west, high: a lambert term on the surface normal.
            float nx = -dx, ny = -dy, nz = 1, len = std::sqrt(nx * nx + ny * ny + nz * nz);
            float sun = std::clamp((nx * -0.55f + ny * -0.45f + nz * 0.7f) / len, 0.0f, 1.0f);
            float grain = fractal_noise(x / 8.0f, y / 8.0f, SIZE / 8, 3, 0.5f, 107) * 0.5f + 0.5f;
            float speck = hash_unit(x, y, 108);
            Rgb colour;
            if (h < WATER_LEVEL) {
                float depth = smoothstep(WATER_LEVEL, 0.0f, h);
                colour = mix(rgb8(60, 150, 160), rgb8(12, 40, 90), depth);
                colour = colour * (0.92f + 0.08f * speck);
            } else {
                float above = (h - WATER_LEVEL) / (1 - WATER_LEVEL);
                Rgb sand = rgb8(200, 184, 130), grass = mix(rgb8(70, 130, 40), rgb8(110, 150, 50), grain);
                Rgb forest = mix(rgb8(28, 70, 30), rgb8(40, 90, 36), grain);
                Rgb rock = mix(rgb8(110, 96, 80), rgb8(140, 130, 118), grain), snow = rgb8(240, 244, 250);
                colour = mix(sand, grass, smoothstep(0.0f, 0.04f, above));
                colour = mix(colour, forest, smoothstep(0.2f, 0.34f, above + 0.12f * (grain - 0.5f)));
                colour = mix(colour, rock, std::max(smoothstep(0.6f, 0.72f, above), smoothstep(3.0f, 4.5f, slope)));
                colour = mix(colour, snow, smoothstep(0.78f, 0.86f, above + 0.1f * (grain - 0.5f)) *
                                               (1 - smoothstep(2.5f, 3.5f, slope)));
                colour = colour * (0.45f + 0.75f * sun) * (0.94f + 0.12f * speck);
            }
            image.at(x, y) = colour;
        }
    return image;
}

// Nothing at the first steps, then a thickening haze that swallows the farthest steps in sky.
float fog_at(int step) { return 0.92f * std::pow(std::clamp((step - 10) / 53.0f, 0.0f, 1.0f), 1.5f); }

// A look along the ground as the scene shows it: one ray per column over the maps, drawn bottom up, with
// the fog table; the camera sits at the height the course flies at.
RgbImage preview_flight(const Picture& height_map, const Picture& colour_map, const Picture& fog)
{
    RgbImage view(SCREEN_WIDTH, SCREEN_HEIGHT, entry_colour(fog.palette, SKY));
    const float camera_height = 333, heading = 0.6f;
    for (int col = 0; col < SCREEN_WIDTH; ++col) {
        float angle = heading + (col - 160) / static_cast<float>(SCREEN_WIDTH) * 1.5708f;
        float x = 100, y = 100, top = SCREEN_HEIGHT;
        for (int k = 1; k < 64; ++k) {
            x += std::cos(angle) * 0.375f;
            y += std::sin(angle) * 0.375f;
            int cell = (static_cast<int>(y) & 255) * 256 + (static_cast<int>(x) & 255);
            int h = height_map.pixels[cell];
            int recip = 2024 / (k + 1);
            int row = 50 + recip * (static_cast<int>(camera_height) - h) / 128;
            uint8_t colour = fog.pixels[static_cast<size_t>(k) * 1024 + colour_map.pixels[cell]];
            for (int r = std::max(row, 0); r < top; ++r)
                view.at(col, r) = entry_colour(fog.palette, colour);
            top = std::min<float>(top, std::max(row, 0));
        }
    }
    return view;
}

SceneArt make_voxel_scene()
{
    SceneArt art;
    std::vector<float> heights = make_heights();

    Picture height_map(SIZE, SIZE);
    for (int i = 0; i < 256; ++i)
        set_entry(height_map.palette, i, Rgb{i / 255.0f, i / 255.0f, i / 255.0f});
    for (size_t i = 0; i < heights.size(); ++i)
        height_map.pixels[i] = static_cast<uint8_t>(std::lround(std::max(heights[i], WATER_LEVEL - 0.02f) * 255));
    art.add_gif("h256.gif", height_map);

    RgbImage terrain = paint_terrain(heights);
    // The palette also holds the terrain half and three quarters lost in haze, for the fog table.
    RgbImage hazy(SIZE, SIZE), hazier(SIZE, SIZE);
    for (size_t i = 0; i < terrain.pixels.size(); ++i) {
        hazy.pixels[i] = mix(terrain.pixels[i], SKY_COLOUR, 0.4f);
        hazier.pixels[i] = mix(terrain.pixels[i], SKY_COLOUR, 0.75f);
    }
    Palette palette{};
    PaletteSource sources[] = {{&terrain, nullptr, 1.0f}, {&hazy, nullptr, 0.35f}, {&hazier, nullptr, 0.25f}};
    design_palette(sources, palette, 0, 255);
    set_entry(palette, SKY, SKY_COLOUR);
    Picture colour_map = quantise(terrain, palette, 0, 254, 0.5f);
    art.add_gif("g256.gif", colour_map);

    Picture fog(SIZE, SIZE);
    fog.palette = palette;
    fog.pixels = fog_rows(palette, SKY, fog_at);
    art.add_gif("voxel.lzw", fog);
    art.preview("voxel flight", preview_flight(height_map, colour_map, fog));
    return art;
}

const SceneRegistration registration("kestle.000", 30, "voxel", make_voxel_scene);

}  // namespace
}  // namespace forge
