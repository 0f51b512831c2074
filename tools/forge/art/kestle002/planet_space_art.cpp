// The planet-scan part's space and surface art, all on one palette: the Earth seen from space, the scout
// ship with its hull texture and texture coordinates, the shade table the ship is drawn through, and the
// height and colour maps of the planet surface it flies over. The ship is drawn through one shade table
// while the globe's and the landscape's colours are on show, so every picture carries the same colours.
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/show_constants.h"
#include "tools/forge/art/kestle002/planet_ship.h"
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/tables.h"
#include "tools/forge/art/kit/tds_scene.h"
#include "tools/writers/gif_writer.h"
#include "tools/writers/pcx_writer.h"
#include "tools/writers/raw_writer.h"

namespace forge {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr int STAR_WHITE = 63;  // the stars are drawn in this entry
constexpr int SKY = 255;        // the fly-by sets it to its sky colour; no picture uses it
const Rgb SKY_COLOUR = {27 / 63.0f, 40 / 63.0f, 51 / 63.0f};

// "ship2.3ds" holds the ship at three times its modelled size, and the camera behind its right flank and
// above it, three times as far as a close view needs. The ship scene pulls the camera in to 0.9^8 of its
// horizontal distance: a close view from above, as large on the screen as the scale alone would give. The
// globe scene moves it by (+700, +800), which at this scale leaves it behind the ship and the ship large,
// heading for the Earth; the 2000-unit cruise along -x then swings the view from the ship's right quarter
// to its left with the Earth drifting across behind it, and the ship stays 50 px or more across.
constexpr float SHIP_SCALE = 3;
const SceneCamera SHIP_CAMERA{{744, 2044, 750}, {0, 0, 0}, 50};

// ---- The Earth ----------------------------------------------------------------------------------------

constexpr int EARTH_SIZE = 195;
constexpr float EARTH_CENTRE = 97.5f, EARTH_RADIUS = 90, AIR = 5.5f;

// Surface colour at longitude and latitude (radians), before lighting; `cloud` receives the cloud cover.
Rgb earth_surface(float lon, float lat, float& cloud)
{
    float x = (lon / (2 * PI) + 0.5f) * 6, y = lat / PI * 3 + 3;
    float warp = fractal_noise(x * 1.5f, y * 1.5f, 9, 3, 0.5f, 811) * 0.4f;
    float land = fractal_noise(x + warp, y - warp, 6, 6, 0.55f, 812) + 0.06f;
    float detail = fractal_noise(x * 4, y * 4, 24, 4, 0.5f, 813);
    float abs_lat = std::fabs(lat) / (PI / 2);
    Rgb ocean = mix(rgb8(8, 30, 92), rgb8(20, 70, 150), smoothstep(-0.25f, 0.05f, land));
    Rgb c = ocean;
    if (land > 0.05f) {
        float dry = smoothstep(0.15f, 0.3f, 1 - std::fabs(abs_lat - 0.28f) * 4) * smoothstep(-0.2f, 0.3f, detail);
        Rgb green = mix(rgb8(40, 96, 38), rgb8(86, 120, 52), 0.5f + 0.5f * detail);
        Rgb desert = mix(rgb8(190, 160, 100), rgb8(160, 120, 70), 0.5f + 0.5f * detail);
        Rgb tundra = rgb8(110, 110, 90);
        c = mix(green, desert, dry);
        c = mix(c, tundra, smoothstep(0.55f, 0.7f, abs_lat));
        c = mix(c, rgb8(120, 100, 80), smoothstep(0.25f, 0.45f, land) * 0.6f);  // mountains inland
        c = mix(rgb8(50, 110, 140), c, smoothstep(0.05f, 0.08f, land));        // shallow coasts
    }
    c = mix(c, rgb8(235, 240, 250), smoothstep(0.76f, 0.8f, abs_lat + 0.05f * detail));  // ice caps
    // Clouds: swirled bands, thicker in the storm latitudes.
    float swirl = fractal_noise(x * 2, y * 2, 12, 3, 0.5f, 814);
    float cover = fractal_noise(x * 3 + swirl, y * 5 - swirl * 0.5f, 18, 5, 0.55f, 815);
    cover += 0.18f * std::cos(abs_lat * PI * 3.2f) - 0.02f;
    cloud = smoothstep(0.05f, 0.4f, cover);
    return c;
}

RgbImage paint_earth(std::vector<float>& alpha)
{
    RgbImage image(EARTH_SIZE, EARTH_SIZE);
    alpha.assign(static_cast<size_t>(EARTH_SIZE) * EARTH_SIZE, 0.0f);
    const V3 sun = normalised({-0.62f, -0.42f, 0.66f});  // screen axes: right, down, toward the viewer
    const float tilt = 0.4f, turn = 2.2f;
    for (int y = 0; y < EARTH_SIZE; ++y)
        for (int x = 0; x < EARTH_SIZE; ++x) {
            Rgb sum;
            float inside = 0, glow = 0;
            // 3 x 3 samples per pixel for a clean limb; samples off the disc see the thin lit air above it.
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx) {
                    float px = (x + (sx + 0.5f) / 3 - EARTH_CENTRE) / EARTH_RADIUS;
                    float py = (y + (sy + 0.5f) / 3 - EARTH_CENTRE) / EARTH_RADIUS;
                    float r2 = px * px + py * py;
                    if (r2 >= 1) {
                        float above = (std::sqrt(r2) - 1) * EARTH_RADIUS / AIR;  // 0 at the limb, 1 at the top
                        float lit = std::clamp(0.35f + (-px * sun.x - py * sun.y) / std::sqrt(r2), 0.0f, 1.0f);
                        glow += std::pow(std::max(0.0f, 1 - above), 2.0f) * lit;
                        continue;
                    }
                    V3 n{px, py, std::sqrt(1 - r2)};
                    // The globe is tilted and turned so that continents and a pole cap are in view.
                    float y1 = n.y * std::cos(tilt) - n.z * std::sin(tilt), z1 = n.y * std::sin(tilt) + n.z * std::cos(tilt);
                    float lat = -std::asin(std::clamp(y1, -1.0f, 1.0f));
                    float lon = std::atan2(n.x, z1) + turn;
                    lon = std::fmod(lon + 3 * PI, 2 * PI) - PI;
                    float cloud;
                    Rgb surface = earth_surface(lon, lat, cloud);
                    float light = std::max(0.0f, dot(n, sun));
                    float day = smoothstep(-0.08f, 0.25f, dot(n, sun));
                    Rgb c = surface * (0.1f + 0.95f * light);
                    // Sun glint on the oceans.
                    V3 half = normalised(sun + V3{0, 0, 1});
                    float glint = std::pow(std::max(0.0f, dot(n, half)), 40.0f) * (surface.b > surface.g ? 0.5f : 0.1f);
                    c += Rgb{1, 0.95f, 0.8f} * glint;
                    c = mix(c, rgb8(245, 248, 255) * (0.15f + 0.9f * light), cloud * 0.9f);
                    // Blue haze toward the limb on the day side; a deep navy night side, never black.
                    float limb = std::pow(1 - n.z, 3.0f);
                    c = mix(c, rgb8(110, 170, 255) * (0.2f + 0.8f * day), limb * 0.7f);
                    c = mix(rgb8(6, 10, 30), c, std::max(day, 0.15f));
                    sum += c;
                    inside += 1;
                }
            sum += rgb8(110, 180, 255) * glow;
            image.at(x, y) = clamp01(sum * (1.0f / 9));
            alpha[static_cast<size_t>(y) * EARTH_SIZE + x] = std::min(1.0f, (inside + glow * 1.5f) / 9);
        }
    return image;
}

// ---- The planet surface of the fly-by -------------------------------------------------------------------

constexpr int MAP = 256;

// Heights 0..1 tiling every 256 cells: a flat sea at 0, low coasts and plains, rolling hills, rivers cut
// down to the sea, and a few snowy ranges that tower over the ship's eye height (about 0.4).
std::vector<float> surface_heights()
{
    std::vector<float> heights(MAP * MAP);
    float top = 0;
    for (int y = 0; y < MAP; ++y)
        for (int x = 0; x < MAP; ++x) {
            float u = x / float(MAP), v = y / float(MAP);
            float wx = fractal_noise(u * 4, v * 4, 4, 3, 0.5f, 821) * 0.3f;
            float wy = fractal_noise(u * 4 + 5.3f, v * 4 + 1.9f, 4, 3, 0.5f, 822) * 0.3f;
            float land = fractal_noise(u * 3 + wx, v * 3 + wy, 3, 5, 0.5f, 823) + 0.12f;
            float shore = smoothstep(0.0f, 0.12f, land);
            float hills = fractal_noise(u * 16, v * 16, 16, 4, 0.5f, 824) * 0.5f + 0.5f;
            float range_mask = smoothstep(0.15f, 0.45f, fractal_noise(u * 2 + wy, v * 2 + wx, 2, 3, 0.5f, 825));
            float ridges = ridged_noise(u * 8 + wx * 2, v * 8 + wy * 2, 8, 5, 0.5f, 826);
            float h = shore * (0.06f + 0.18f * hills * smoothstep(0.0f, 0.3f, land) +
                               range_mask * ridges * ridges * 0.95f * smoothstep(0.1f, 0.35f, land));
            float river = std::fabs(fractal_noise(u * 6 + wy, v * 6 + wx, 6, 3, 0.5f, 827));
            float carve = 1 - smoothstep(0.015f, 0.07f, river);
            h *= 1 - carve * (1 - range_mask * 0.7f);
            heights[static_cast<size_t>(y) * MAP + x] = std::max(h, 0.0f);
            top = std::max(top, h);
        }
    for (float& h : heights)
        h /= top;
    return heights;
}

float height_at(const std::vector<float>& heights, int x, int y)
{
    return heights[static_cast<size_t>(y & (MAP - 1)) * MAP + (x & (MAP - 1))];
}

RgbImage paint_surface(const std::vector<float>& heights)
{
    RgbImage image(MAP, MAP);
    for (int y = 0; y < MAP; ++y)
        for (int x = 0; x < MAP; ++x) {
            float h = height_at(heights, x, y);
            float dx = (height_at(heights, x + 1, y) - height_at(heights, x - 1, y)) * 40;
            float dy = (height_at(heights, x, y + 1) - height_at(heights, x, y - 1)) * 40;
            float slope = std::hypot(dx, dy);
            float len = std::sqrt(dx * dx + dy * dy + 1);
            float sun = std::clamp((dx * 0.5f + dy * 0.45f + 0.75f) / len, 0.0f, 1.0f);
            float grain = fractal_noise(x / 6.0f, y / 6.0f, MAP / 6 + 1, 3, 0.5f, 828) * 0.5f + 0.5f;
            float speck = hash_unit(x, y, 829);
            Rgb c;
            if (h <= 0.004f) {
                // Water: deep offshore, turquoise in the shallows beside the coast.
                float near_land = 0;
                for (int k = 1; k <= 4; ++k)
                    near_land = std::max({near_land, height_at(heights, x + k, y), height_at(heights, x - k, y),
                                          height_at(heights, x, y + k), height_at(heights, x, y - k)});
                c = mix(rgb8(16, 44, 104), rgb8(40, 120, 150), smoothstep(0.0f, 0.05f, near_land));
                c = c * (0.9f + 0.1f * speck + 0.08f * grain);
            } else {
                Rgb sand = rgb8(206, 190, 136), meadow = mix(rgb8(80, 140, 46), rgb8(122, 158, 58), grain);
                Rgb forest = mix(rgb8(30, 76, 34), rgb8(48, 96, 40), grain);
                Rgb rock = mix(rgb8(112, 98, 84), rgb8(146, 136, 122), grain), snow = rgb8(240, 244, 252);
                c = mix(sand, meadow, smoothstep(0.01f, 0.035f, h));
                c = mix(c, forest, smoothstep(0.12f, 0.2f, h + 0.08f * (grain - 0.5f)));
                c = mix(c, rock, std::max(smoothstep(0.32f, 0.42f, h), smoothstep(2.0f, 3.5f, slope)));
                c = mix(c, snow, smoothstep(0.6f, 0.68f, h + 0.08f * (grain - 0.5f)) * (1 - smoothstep(3.0f, 4.5f, slope)));
                c = c * (0.5f + 0.65f * sun) * (0.94f + 0.12f * speck);
            }
            image.at(x, y) = clamp01(c);
        }
    return image;
}

// ---- Previews through the show's engine ------------------------------------------------------------------

struct SpaceArt {
    Palette palette{};
    Picture earth, texture, heights, colours;
    std::vector<uint8_t> shade, scene, texcoords;
};

void ready_ship(EngineStage& stage, const SpaceArt& art)
{
    stage.set_texture_picture(0, art.texture);
    set_shade_table(art.shade.data());
    set_light_scale(64);
    stage.load_texcoords(art.texcoords, 0);
    for (int i = 0; i < stage.object_count(); ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_TEXTURE_GOURAUD);
    }
}

// The globe scene's camera after `ticks` ticks of its script, one tick per pass.
ViewCamera globe_camera(ViewCamera camera, int ticks)
{
    camera.position = camera.position + V3{700, 800, 0};
    auto turn = [&](float& p, float& q, float tp, float tq, float k) {
        float a = k * SHOW_PI_F / 180, c = std::cos(a), s = std::sin(a);
        float np = tp + c * (p - tp) - s * (q - tq), nq = tq + s * (p - tp) + c * (q - tq);
        p = np, q = nq;
    };
    V3& e = camera.position;
    const V3 t = camera.target;
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick < 800)
            e.x -= 2.5f;
        else if (tick > 800 && tick < 1010)
            turn(e.x, e.y, t.x, t.y, -0.705f);
        else if (tick > 1010 && tick < 1210)
            turn(e.x, e.y, t.x, t.y, -0.225f);
        else if (tick > 1210 && tick < 1590)
            turn(e.z, e.y, t.z, t.y, -0.71f);
        else if (tick > 1590 && tick < 1790)
            turn(e.z, e.y, t.z, t.y, -0.45f);
        else if (tick > 1790 && tick < 2190)
            e.y += 5;
    }
    return camera;
}

// Stars on a far sphere and the Earth picture at the point nearly (0, -80000, 0), as the globe scene
// projects them; the ship is drawn over them.
Picture globe_frame(const SpaceArt& art, int ticks)
{
    EngineStage stage(art.scene);
    ready_ship(stage, art);
    ViewCamera camera = globe_camera(stage.loaded_camera(), ticks);
    Picture sky(SCREEN_WIDTH, SCREEN_HEIGHT);
    V3 f = camera.forward(), r = camera.right(), d = camera.down();
    float focal = 100 / std::sin(camera.fov_degrees / 180 * SHOW_PI_F * 0.5f);
    auto project = [&](V3 p, int& sx, int& sy) {
        V3 v = p - camera.position;
        float depth = dot(v, f);
        if (depth <= 0)
            return false;
        sx = static_cast<int>(dot(v, r) * focal / depth + 160);
        sy = static_cast<int>(dot(v, d) * focal / depth + 100);
        return true;
    };
    Random random(830);
    for (int i = 0; i < 299; ++i) {
        float a = static_cast<float>(random.below(360)) * SHOW_PI_F / 180;
        float b = static_cast<float>(random.below(360)) * SHOW_PI_F / 180;
        int sx, sy;
        if (project(V3{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)} * 80000, sx, sy) &&
            sx >= 0 && sx < SCREEN_WIDTH && sy >= 0 && sy < SCREEN_HEIGHT)
            sky.at(sx, sy) = STAR_WHITE;
    }
    int ex, ey;
    if (project({0, -80000, 0}, ex, ey))
        for (int y = 0; y < EARTH_SIZE; ++y)
            for (int x = 0; x < EARTH_SIZE; ++x) {
                int px = ex - 97 + x, py = ey - 97 + y;
                uint8_t c = art.earth.at(x, y);
                if (c && px >= 0 && px < SCREEN_WIDTH && py >= 0 && py < SCREEN_HEIGHT)
                    sky.at(px, py) = c;
            }
    return stage.draw(camera, camera.position, art.palette, &sky);
}

// The fly-by's landscape exactly as the scene draws it: 160 double columns of rays over the maps.
Picture landscape(const SpaceArt& art, int map_x, int map_y, int view_angle, int altitude)
{
    constexpr int NEAR = 1, FAR = 64, STEPS = 96;
    int cosine[1280], sine[1280], recip[1024];
    for (int i = 0; i < 1280; ++i) {
        cosine[i] = static_cast<int>(256 * std::cos(i * 0.0015625 * 3.14153254234216));
        sine[i] = static_cast<int>(256 * std::sin(i * 0.0015625 * 3.14153254234216));
    }
    for (int k = 0; k < 1024; ++k)
        recip[k] = 2024 / (k + 1);
    Picture frame(SCREEN_WIDTH, SCREEN_HEIGHT);
    frame.palette = art.palette;
    int horizon[STEPS];
    for (int k = 0; k < STEPS; ++k)
        horizon[k] = static_cast<int>((static_cast<int64_t>(recip[k]) * altitude) >> 12) + 50;
    int a = view_angle - 160;
    if (a < 0)
        a += 1280;
    for (int col = 0; col < 160; ++col) {
        int16_t x = static_cast<int16_t>(cosine[a] * NEAR + map_x), y = static_cast<int16_t>(sine[a] * NEAR + map_y);
        int16_t step_x = static_cast<int16_t>((cosine[a] * FAR - cosine[a] * NEAR) / STEPS);
        int16_t step_y = static_cast<int16_t>((sine[a] * FAR - sine[a] * NEAR) / STEPS);
        a = (a + 2) % 1280;
        int top = 199;
        for (int k = 1; k < STEPS; ++k) {
            int texel = ((y >> 8) & 255) * 256 + ((x >> 8) & 255);
            uint8_t colour = art.colours.pixels[texel];
            int height = art.heights.pixels[texel];
            x = static_cast<int16_t>(x + step_x);
            y = static_cast<int16_t>(y + step_y);
            int row = horizon[k] - ((height * recip[k]) >> 5);
            if (row < top) {
                row = std::max(row, 0);
                for (int r = top; r > row; --r)
                    frame.at(2 * col, r) = frame.at(2 * col + 1, r) = colour;
                top = row;
            }
        }
        for (int r = top; r >= 0; --r)
            frame.at(2 * col, r) = frame.at(2 * col + 1, r) = SKY;
    }
    return frame;
}

// A frame of the fly-by: the camera pulled in and swung by `orbit` radians about the ship.
Picture flyby_frame(const SpaceArt& art, float orbit, int altitude, int ship_x, int ship_y)
{
    EngineStage stage(art.scene);
    ready_ship(stage, art);
    ViewCamera camera = stage.loaded_camera();
    float dx = camera.position.x - camera.target.x, dy = camera.position.y - camera.target.y;
    float scale = std::pow(0.9f, 8.0f);
    camera.position.x = camera.target.x + (dx * std::cos(orbit) - dy * std::sin(orbit)) * scale;
    camera.position.y = camera.target.y + (dx * std::sin(orbit) + dy * std::cos(orbit)) * scale;
    dx = camera.position.x - camera.target.x, dy = camera.position.y - camera.target.y;
    double phi = dy == 0 && dx >= 0 ? 0 : std::atan2(dx, -dy) * 640 / std::numbers::pi;
    if (phi < 0)
        phi += 1280;
    int view_angle = static_cast<int>(1280 - phi) % 1280;
    int map_x = static_cast<int16_t>(ship_x - static_cast<int>(camera.position.x));
    int map_y = static_cast<int16_t>(ship_y - static_cast<int>(camera.position.y));
    Picture ground = landscape(art, map_x, map_y, view_angle, altitude);
    Palette shown = art.palette;
    set_entry(shown, SKY, SKY_COLOUR);
    ground.palette = shown;
    return stage.draw(camera, {200, 200, 600}, shown, &ground);
}

std::vector<uint8_t> palette_rgb8(const Palette& palette)
{
    std::vector<uint8_t> out(768);
    for (int i = 0; i < 768; ++i)
        out[i] = widen_component(palette[i]);
    return out;
}

SceneArt make_space_scene()
{
    SceneArt out;
    SpaceArt art;

    std::vector<float> earth_alpha;
    RgbImage earth_rgb = paint_earth(earth_alpha);
    RgbImage hull = paint_hull_texture();
    std::vector<float> heights = surface_heights();
    RgbImage surface = paint_surface(heights);

    // The ship is seen through every shade row, so the palette also holds its hull darkened.
    RgbImage hull_dim(256, 256), hull_dark(256, 256), hull_darkest(256, 256);
    for (size_t i = 0; i < hull.pixels.size(); ++i) {
        hull_dim.pixels[i] = hull.pixels[i] * 0.65f;
        hull_dark.pixels[i] = hull.pixels[i] * 0.42f;
        hull_darkest.pixels[i] = hull.pixels[i] * 0.24f;
    }
    std::vector<float> earth_mask = earth_alpha;
    for (float& a : earth_mask)
        a = a > 0.2f ? 1.0f : 0.0f;
    PaletteSource sources[] = {{&earth_rgb, &earth_mask, 2.5f}, {&hull, nullptr, 1.0f},   {&hull_dim, nullptr, 0.6f},
                               {&hull_dark, nullptr, 0.5f},     {&hull_darkest, nullptr, 0.4f},
                               {&surface, nullptr, 1.0f}};
    std::vector<int> designed;
    for (int i = 1; i < 255; ++i)
        if (i != STAR_WHITE)
            designed.push_back(i);
    design_palette(sources, art.palette, designed);
    set_entry(art.palette, STAR_WHITE, {1, 1, 1});
    set_entry(art.palette, SKY, SKY_COLOUR);

    std::vector<int> usable;
    for (int i = 1; i < 255; ++i)
        usable.push_back(i);

    art.earth = quantise(earth_rgb, art.palette, usable, 0.45f);
    for (size_t i = 0; i < art.earth.pixels.size(); ++i)
        if (earth_alpha[i] < 0.35f)
            art.earth.pixels[i] = 0;
    out.add_gif("earth.gif", art.earth);

    art.texture = quantise(hull, art.palette, usable, 0.3f);
    out.add("texture.pcx", encode_pcx(256, 256, art.texture.pixels, std::span<const uint8_t, 768>(palette_rgb8(art.palette).data(), 768)));
    out.preview("texture.pcx", to_rgb(art.texture));

    art.heights = Picture(MAP, MAP);
    art.heights.palette = art.palette;
    for (size_t i = 0; i < heights.size(); ++i)
        art.heights.pixels[i] = static_cast<uint8_t>(std::lround(heights[i] * 255));
    out.add("h256.gif", encode_gif(MAP, MAP, art.heights.pixels, art.palette));
    RgbImage height_view(MAP, MAP);
    for (size_t i = 0; i < heights.size(); ++i)
        height_view.pixels[i] = Rgb{1, 1, 1} * heights[i];
    out.preview("h256.gif", height_view);
    art.colours = quantise(surface, art.palette, usable, 0.5f);
    out.add_gif("g256.gif", art.colours);

    art.shade = shade_rows(art.palette, 64);
    out.add("shade.dat", encode_raw_table(art.shade, 65));

    TexturedMesh ship = ship_mesh();
    ship.mesh.scale({SHIP_SCALE, SHIP_SCALE, SHIP_SCALE});
    art.scene = encode_scene({{"Ship", ship.mesh}}, SHIP_CAMERA);
    art.texcoords = encode_texcoords(ship.uv);

    for (int ticks : {0, 300, 700, 1000, 1400, 1800})
        out.preview("globe t" + std::to_string(ticks), to_rgb(globe_frame(art, ticks)));
    out.preview("fly-by start", to_rgb(flyby_frame(art, 0, 13670, 25600, 25600)));
    out.preview("fly-by orbit", to_rgb(flyby_frame(art, -1.6f, 11000, 20000, 27000)));
    out.preview("fly-by low", to_rgb(flyby_frame(art, 2.4f, 9920, 31000, 22000)));

    out.add("ship2.3ds", art.scene);
    out.add("face.txt", art.texcoords);
    return out;
}

const SceneRegistration registration("kestle.002", 10, "space", make_space_scene);

}  // namespace
}  // namespace forge
