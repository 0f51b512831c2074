// The coastal ground seen from above: a road along the texture's rows with its verges, a hedge and a
// patchwork of fields on one side, dunes, a beach, surf and the sea on the other, and a rocky far shore
// with heath where the sea meets the fields again (the texture wraps in both directions).
//
// The ground rushes under the viewer magnified up to 17 times at the bottom of the screen and squeezed
// to 40 texels a row at the top, so it is made of large soft shapes only: no noise finer than 16 texels,
// edges blended over 2-4 texels, lines at least 3 texels wide.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>

#include "tools/forge/art/kestle003/road_art.h"
#include "tools/forge/art/kit/noise.h"

namespace forge {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The distance across the texture from the road's centre line, -512..512, positive toward the sea.
float across(float v)
{
    float s = v - ROAD_CENTRE_V;
    while (s < -512)
        s += 1024;
    while (s >= 512)
        s -= 1024;
    return s;
}

// The period along u, in tiles, of what lies at each distance from the road.
int band_period(float s)
{
    if (s >= -26 && s <= 34)
        return 4;  // the road's centre dashes, its verges and the hedge
    if (s >= 212 && s < 400)
        return 2;  // open sea
    if (s < -26 && s > -150)
        return 16;  // the fields nearest the road
    return 8;
}

// Noise that repeats every period_texels along u; cell_texels sets its grain.
float soft_noise(float u, float v, int period_texels, float cell_texels, int octaves, uint32_t seed)
{
    const int period = std::max(1, static_cast<int>(std::lround(period_texels / cell_texels)));
    return fractal_noise(u / cell_texels, v / cell_texels, period, octaves, 0.5f, seed);
}

float band(float s, float from, float to, float soft)
{
    return smoothstep(from - soft, from + soft, s) * (1 - smoothstep(to - soft, to + soft, s));
}

// ---- The road and its verges ----

// The asphalt is a mid grey and the markings a light grey, and the centre dashes are 44 texels long with
// 84 between them: the ground rushes past at some 220 texels a second, so a dash passes under the gull
// less than twice a second, and brightens the road only by a quarter of the brightness range when it does.
// Enough to show the speed, not enough to strobe.
Rgb road_colour(float u, float s)
{
    const float wear = soft_noise(u, s, 64, 32, 2, 901);
    Rgb c = mix(rgb8(98, 100, 108), rgb8(112, 114, 120), 0.5f + 0.5f * wear);
    const float a = std::fabs(s);
    const float edge_line = band(a, 8.5f, 11.0f, 0.8f);
    const float dash_along = std::fmod(u, 128.0f);
    const float dash = band(a, -2.0f, 1.6f, 0.7f) * band(dash_along, 4.0f, 48.0f, 1.0f);
    c = mix(c, rgb8(160, 160, 154), std::max(edge_line, dash));
    return c;
}

Rgb verge_colour(float u, float s)
{
    const float a = std::fabs(s);
    const Rgb gravel = rgb8(146, 136, 116);
    const float lush = 0.5f + 0.5f * soft_noise(u, s, 64, 32, 1, 902);
    const Rgb grass = mix(rgb8(92, 138, 60), rgb8(112, 156, 70), lush);
    return mix(gravel, grass, smoothstep(14.0f, 17.0f, a));
}

// ---- The fields inland ----

struct FieldKind {
    Rgb light, dark;
    float furrows;  // contrast of broad stripes
};

const FieldKind FIELD_KINDS[] = {
    {rgb8(96, 160, 62), rgb8(70, 128, 48), 0.0f},     // pasture
    {rgb8(140, 186, 84), rgb8(112, 160, 64), 0.15f},  // young crop
    {rgb8(236, 212, 70), rgb8(214, 186, 52), 0.0f},   // rapeseed
    {rgb8(222, 190, 112), rgb8(196, 164, 92), 0.2f},  // wheat
    {rgb8(134, 96, 62), rgb8(108, 74, 48), 0.35f},    // ploughed
    {rgb8(150, 128, 176), rgb8(124, 100, 150), 0.3f}, // lavender
    {rgb8(80, 142, 70), rgb8(60, 112, 52), 0.1f},     // meadow
};
constexpr int FIELD_KIND_COUNT = sizeof(FIELD_KINDS) / sizeof(FIELD_KINDS[0]);

// Field rows inland (distance from the road, going away from it) and how many fields share a period.
struct FieldRow {
    float near, far;
    int fields;
};
const FieldRow FIELD_ROWS[] = {
    {-26, -90, 3}, {-90, -150, 4}, {-150, -220, 2}, {-220, -290, 2}, {-290, -360, 3}, {-360, -420, 2}, {-420, -470, 2},
};

// The boundaries of the fields of a row along one period, fixed per row.
float field_edge(int row, int k, int fields, int period)
{
    const float even = static_cast<float>(period) * k / fields;
    if (k == 0)
        return 0;
    return even + (hash_unit(row, k, 911) - 0.5f) * period / fields * 0.5f;
}

Rgb fields_colour(float u, float s)
{
    const float hedge_half = 2.5f;
    for (int r = 0; r < static_cast<int>(sizeof(FIELD_ROWS) / sizeof(FIELD_ROWS[0])); ++r) {
        const FieldRow& row = FIELD_ROWS[r];
        if (s > row.near || s <= row.far)
            continue;
        const int period = band_period(0.5f * (row.near + row.far)) * GROUND_TILE;
        // Each row of fields starts its period at its own place, so that no boundary lines up across rows.
        const float shift = std::floor(hash_unit(r, 0, 916) * static_cast<float>(period));
        const float x = std::fmod(u + shift, static_cast<float>(period));
        int field = row.fields - 1;
        float left = field_edge(r, field, row.fields, period), right = static_cast<float>(period);
        for (int k = 1; k < row.fields; ++k)
            if (x < field_edge(r, k, row.fields, period)) {
                field = k - 1;
                left = field_edge(r, field, row.fields, period);
                right = field_edge(r, k, row.fields, period);
                break;
            }
        const FieldKind& kind = FIELD_KINDS[hash2(r, field, 912) % FIELD_KIND_COUNT];
        const float shade = 0.5f + 0.5f * soft_noise(u, s, period, 64, 2, 913 + static_cast<uint32_t>(r));
        Rgb c = mix(kind.dark, kind.light, shade);
        if (kind.furrows > 0) {
            const float stripe = 0.5f + 0.5f * std::sin((s - row.near) * 2 * PI / 12.0f);
            c = mix(c, kind.dark * 0.85f, kind.furrows * stripe);
        }
        // Hedges all round each field, and trees standing in them here and there.
        const float to_edge = std::min({x - left, right - x, row.near - s, s - row.far});
        const float hedge = 1 - smoothstep(hedge_half - 1.2f, hedge_half + 1.2f, to_edge);
        const Rgb hedge_colour = rgb8(46, 82, 38);
        c = mix(c, hedge_colour, hedge);
        for (int t = 0; t < 3; ++t) {
            const float tu = std::fmod(left + (right - left) * hash_unit(r * 8 + field, t, 914), static_cast<float>(period));
            const float tree = std::hypot(x - tu, s - row.near + 1);
            const float radius = 6 + 4 * hash_unit(r * 8 + field, t, 915);
            if (tree < radius + 2) {
                const float inside = 1 - smoothstep(radius - 1.5f, radius + 1.0f, tree);
                const float lit = std::clamp(0.6f - (x - tu + s - row.near) / (radius * 2.5f), 0.0f, 1.0f);
                c = mix(c, mix(rgb8(30, 64, 30), rgb8(70, 118, 52), lit), inside);
            }
        }
        return c;
    }
    return rgb8(96, 150, 62);
}

// ---- Dunes, beach and sea ----

float shoreline(float u) { return 168 + 9 * std::sin(u * 2 * PI / 256) + 5 * std::sin(u * 2 * PI / 128 + 1.3f); }

Rgb coast_colour(float u, float s)
{
    const float dune_shape = soft_noise(u, s, 256, 32, 2, 921);
    const Rgb sand = rgb8(228, 210, 160);
    const Rgb marram = mix(rgb8(150, 160, 96), rgb8(124, 138, 80), 0.5f + 0.5f * dune_shape);
    // Marram grass thins out toward the beach.
    const float grass = 1 - smoothstep(50.0f + 14 * dune_shape, 76.0f + 14 * dune_shape, s);
    Rgb c = mix(sand, marram, grass * smoothstep(30.0f, 38.0f, s));
    c = mix(c, verge_colour(u, s), 1 - smoothstep(31.0f, 35.0f, s));
    // The sand darkens where the waves reach, then the surf and the sea.
    // Out at sea the shore's curves no longer matter, so the open sea repeats every 64 texels.
    const float open_sea = smoothstep(196.0f, 206.0f, s);
    const float shore = shoreline(u) * (1 - open_sea) + 168.0f * open_sea;
    c = mix(c, rgb8(182, 160, 116), smoothstep(shore - 34, shore - 14, s));
    const float depth = s - shore;
    const Rgb shallow = rgb8(70, 188, 184), mid = rgb8(34, 136, 176), deep = rgb8(22, 76, 140);
    Rgb sea = mix(shallow, mid, smoothstep(0.0f, 70.0f, depth));
    sea = mix(sea, deep, smoothstep(60.0f, 200.0f, depth));
    // Broad swells parallel to the shore.
    const float swell = std::sin((s - 3 * std::sin(u * 2 * PI / 64)) * 2 * PI / 36.0f);
    sea = sea * (1.0f + 0.06f * swell * smoothstep(20.0f, 60.0f, depth));
    c = mix(c, sea, smoothstep(-2.0f, 2.0f, depth));
    // Foam: the line where the waves break and a second line further out.
    const float foam = std::max(1 - smoothstep(1.0f, 5.0f, std::fabs(depth - 2)),
                                0.7f * (1 - smoothstep(1.0f, 4.0f, std::fabs(depth - 16 - 4 * std::sin(u * 2 * PI / 128)))));
    return mix(c, rgb8(238, 244, 242), foam);
}

// ---- The far shore ----

Rgb far_shore_colour(float u, float s)
{
    const float t = s < 0 ? s + 1024 : s;  // 400 .. 544
    const Rgb deep = rgb8(22, 76, 140);
    const Cells rocks = cellular_noise(u / 32.0f, t / 32.0f, 8, 931);
    const float rock_size = 0.35f + 0.25f * ((rocks.id & 255) / 255.0f);
    const float coast = 430 + 8 * std::sin(u * 2 * PI / 256 + 0.7f);
    // Rocks stand in the water near the coast; the land above them is heath.
    const float rock = (1 - smoothstep(rock_size - 0.06f, rock_size + 0.04f, rocks.nearest)) * smoothstep(coast - 20, coast - 6, t);
    const float heather = 0.5f + 0.5f * soft_noise(u, t, 256, 32, 2, 932);
    const Rgb heath = mix(rgb8(112, 116, 62), rgb8(126, 88, 112), smoothstep(0.55f, 0.75f, heather));
    const float land = smoothstep(coast - 2, coast + 2, t);
    // The open sea carries on until the water shallows toward the far coast.
    Rgb c = t < 512 ? coast_colour(u, t) : deep;
    c = mix(c, rgb8(48, 110, 150), smoothstep(coast - 20, coast, t));
    const float foam = 1 - smoothstep(0.0f, 4.0f, std::fabs(t - coast + 3));
    c = mix(c, rgb8(232, 240, 240), foam * 0.8f);
    c = mix(c, heath, land);
    const float lit = std::clamp(0.5f + (rocks.nearest * 1.6f), 0.0f, 1.0f);
    c = mix(c, mix(rgb8(70, 66, 62), rgb8(140, 132, 120), 1 - lit * 0.6f), rock * (1 - land));
    return c;
}

Rgb ground_colour(float u, float v)
{
    const float s = across(v);
    if (std::fabs(s) <= 12)
        return road_colour(u, s);
    if (s < -12 && s > -26)
        return mix(verge_colour(u, s), fields_colour(u, s), smoothstep(-21.0f, -25.0f, s));
    if (s < 0 && s > -470)
        return fields_colour(u, s);
    if (s > 12 && s < 400)
        return coast_colour(u, s);
    // From the sea across the far shore to the fields' last row.
    Rgb c = far_shore_colour(u, s);
    if (s < 0)
        c = mix(c, fields_colour(u, s), smoothstep(-490.0f, -472.0f, s));
    return c;
}

}  // namespace

std::array<int, GROUND_CELLS> ground_row_periods()
{
    std::array<int, GROUND_CELLS> periods{};
    for (int row = 0; row < GROUND_CELLS; ++row) {
        int period = 1;
        for (int y = row * GROUND_TILE; y < (row + 1) * GROUND_TILE; ++y)
            period = std::max(period, band_period(across(static_cast<float>(y))));
        periods[row] = period;
    }
    return periods;
}

RgbImage paint_ground()
{
    RgbImage image(GROUND_TEXELS, GROUND_TEXELS);
    const std::array<int, GROUND_CELLS> periods = ground_row_periods();
    for (int y = 0; y < GROUND_TEXELS; ++y) {
        const int span = periods[y / GROUND_TILE] * GROUND_TILE;
        for (int x = 0; x < span; ++x)
            image.at(x, y) = clamp01(ground_colour(x + 0.5f, y + 0.5f));
        for (int x = span; x < GROUND_TEXELS; ++x)
            image.at(x, y) = image.at(x % span, y);
    }
    return image;
}

GroundTiles cut_ground(const Picture& ground)
{
    GroundTiles out;
    std::map<std::vector<uint8_t>, uint16_t> numbers;
    for (int row = 0; row < GROUND_CELLS; ++row)
        for (int column = 0; column < GROUND_CELLS; ++column) {
            SpriteImage tile{GROUND_TILE, GROUND_TILE, std::vector<uint8_t>(GROUND_TILE * GROUND_TILE)};
            for (int y = 0; y < GROUND_TILE; ++y)
                for (int x = 0; x < GROUND_TILE; ++x)
                    tile.pixels[y * GROUND_TILE + x] = ground.at(column * GROUND_TILE + x, row * GROUND_TILE + y);
            auto [at, added] = numbers.try_emplace(tile.pixels, static_cast<uint16_t>(out.tiles.size()));
            if (added)
                out.tiles.push_back(std::move(tile));
            out.map.push_back(at->second);
        }
    if (out.tiles.size() > 256)
        throw std::runtime_error("road.spr: the ground needs " + std::to_string(out.tiles.size()) + " tiles, 256 fit");
    return out;
}

}  // namespace forge
