// The ice scene: a winter night over a frozen lake, the ice texture of the crystals on the same palette,
// the 40 % translucency table for that palette, and twelve crystals (ten small, two large).
#include <cmath>
#include <numbers>

#include "platform/show_constants.h"
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/tables.h"
#include "tools/forge/art/kit/tds_scene.h"

namespace forge {
namespace {

// Paints two pictures, reduces them to one shared palette, derives a blending table from that
// palette and builds a mesh scene to go with them. The winter view is painted back to front, so
// later layers cover earlier ones, while the ice texture is made to repeat at its edges. The
// palette has to be settled before either picture is quantised or the table is computed, since all
// three store indices into it. Noise and random draws use fixed seeds, so the order of the draws
// is part of the result. Two previews then run the encoded scene through the engine with the same
// pictures and table.
constexpr int W = SCREEN_WIDTH, H = SCREEN_HEIGHT;
constexpr int HORIZON = 122;

// Height of a mountain range above the horizon at column x: ridged and jagged.
float ridge(float x, float base, float height, float scale, uint32_t seed)
{
    float n = ridged_noise(x / scale, 0.5f, 0, 5, 0.5f, seed);
    return base + height * n;
}

// Colour of the sky at one pixel, for rows from 0 at the top to HORIZON. The lake calls this again
// with mirrored rows, so whatever is added here also shows up in the ice.
Rgb sky_at(int x, int y)
{
    float t = y / float(HORIZON);
    Rgb sky = mix(rgb8(4, 6, 28), rgb8(30, 40, 110), smoothstep(0.0f, 0.8f, t));
    sky = mix(sky, rgb8(110, 150, 200), smoothstep(0.7f, 1.0f, t));
    // Aurora: curtains of green and cyan hanging from a wavy line.
    float wave = 34 + 14 * std::sin(x * 0.018f) + 8 * fractal_noise(x * 0.01f, 0.3f, 0, 3, 0.5f, 501);
    float below = y - wave;
    // The fade below starts from zero at exactly -6, so skipping the pixels above that leaves no
    // visible edge. Downward the light drops to about a third every 28 rows.
    if (below > -6) {
        float curtain = std::pow(0.5f + 0.5f * fractal_noise(x * 0.06f, 1.7f, 0, 3, 0.6f, 502), 2.0f);
        float fade = std::exp(-below / 28.0f) * smoothstep(-6.0f, 4.0f, below);
        sky += mix(rgb8(30, 230, 140), rgb8(40, 170, 240), smoothstep(0.0f, 30.0f, below)) * (0.8f * curtain * fade);
    }
    // Stars, fewer toward the horizon.
    float star = hash_unit(x, y, 503);
    // The threshold runs from 0.990 at the top to 0.994 at the horizon, and the brightness is
    // scaled by height as well: at the top row a hash of 0.995 gives a half-strength star, while
    // near the horizon the same hash gives almost nothing.
    if (star > 0.994f - 0.004f * (1 - t))
        sky = mix(sky, rgb8(230, 235, 255), (star - 0.99f) * 100 * (1 - t));
    // The moon and its halo.
    float d = std::hypot(x - 250.0f, y - 30.0f);
    sky += rgb8(120, 130, 160) * (0.35f * std::exp(-d / 22.0f));
    // The disc is mixed over the halo and any star already there, so it has to come after both.
    if (d < 9)
        sky = mix(rgb8(250, 250, 235), rgb8(200, 205, 210), smoothstep(0.0f, 9.0f, d) * 0.4f +
                                                                 0.15f * std::max(0.0f, fractal_noise(x * 0.4f, y * 0.4f, 0, 2, 0.5f, 504)));
    return sky;
}

// A pine silhouette test: inside a stack of jagged triangles.
bool in_pine(float x, float y, float base_x, float base_y, float height)
{
    float u = (y - (base_y - height)) / height;  // 0 at the tip, 1 at the foot
    if (u < 0 || u > 1.05f)
        return false;
    // The fraction restarts four times down the tree, which makes the jagged tiers. Just above u =
    // 0.25 the half width is about 0.175 of the height, and just below it falls back to about
    // 0.096. Past u = 1 a narrow trunk takes over, 0.04 of the height to each side.
    float tier = std::fmod(u * 4, 1.0f);
    float half = (0.1f + 0.3f * u) * height * (0.55f + 0.45f * tier);
    return std::fabs(x - base_x) < (u > 1 ? height * 0.04f : half);
}

RgbImage paint_winter()
{
    RgbImage image(W, H);
    std::vector<float> far(W), near(W);
    for (int x = 0; x < W; ++x) {
        // The crest rows are computed once per column because both the mountains and their
        // reflections compare against them. Rows grow downward, so a taller ridge gives a smaller
        // number.
        far[x] = HORIZON - ridge(float(x), 20, 58, 70, 505);
        near[x] = HORIZON - ridge(float(x) + 400, 4, 34, 45, 506);
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgb c;
            if (y < HORIZON) {
                c = sky_at(x, y);
                auto mountain = [&](float top, float haze, uint32_t seed) {
                    // Gullies running down from the crest; their moonlit sides face right.
                    float gully = ridged_noise(x / 16.0f + 0.3f * (y - top) / 16.0f, (y - top) / 40.0f, 0, 4, 0.5f, seed);
                    float side = fractal_noise(x / 9.0f, (y - top) / 25.0f, 0, 3, 0.5f, seed + 2);
                    // The slope darkens by 0.004 per row below its crest, so 50 rows down it has
                    // lost 0.2. The clamp keeps the sum usable as a mixing weight.
                    float lit = std::clamp(0.25f + 0.6f * gully + 0.25f * side - 0.004f * (y - top), 0.0f, 1.0f);
                    float rock = smoothstep(0.6f, 0.8f, fractal_noise(x * 0.05f, y * 0.12f, 0, 4, 0.5f, seed + 1));
                    Rgb snow = mix(rgb8(50, 64, 120), rgb8(215, 225, 245), lit);
                    Rgb m = mix(snow, rgb8(26, 30, 56), rock * 0.7f);
                    m = mix(m, rgb8(250, 252, 255), smoothstep(2.5f, 0.0f, y - top) * 0.6f);  // moonlit crest
                    // The haze colour is the one the sky reaches at the horizon, so the far range,
                    // at 0.45, sinks into the air more than the near one, at 0.12. Change the two
                    // colours together.
                    return mix(m, rgb8(110, 150, 200), haze);
                };
                // The far range is painted first, so that the near one covers it where they
                // overlap.
                if (y >= far[x])
                    c = mountain(far[x], 0.45f, 507);
                if (y >= near[x])
                    c = mountain(near[x], 0.12f, 509);
            } else {
                // The frozen lake mirrors the sky and the mountains, darker and streaked.
                int mirror = std::max(0, 2 * HORIZON - y - 1);
                Rgb above = sky_at(x, mirror);
                if (mirror >= far[x])
                    above = rgb8(60, 80, 130);
                if (mirror >= near[x])
                    above = rgb8(90, 110, 160);
                float streak = 0.75f + 0.25f * fractal_noise(x * 0.004f, y * 0.5f, 0, 3, 0.5f, 511);
                c = above * (0.55f * streak) + rgb8(20, 40, 70) * 0.35f;
                // Cracks in the ice.
                Cells cells = cellular_noise(x / 26.0f, (y - HORIZON) / 9.0f, 0, 512);
                if (cells.second - cells.nearest < 0.05f)
                    c = mix(c, rgb8(190, 215, 250), 0.22f);
            }
            image.at(x, y) = c;
        }
    // Pines along the far shore, then a snow bank in front.
    Random random(513);
    for (int tree = 0; tree < 34; ++tree) {
        // Three draws per tree, in this order. Trees may start up to 10 columns outside the
        // picture, so the pixel loop tests its bounds.
        float bx = random.range(-10, W + 10), height = random.range(10, 26), by = HORIZON + random.range(0, 4);
        for (int y = static_cast<int>(by - height) - 1; y <= static_cast<int>(by) + 1 && y < H; ++y)
            for (int x = static_cast<int>(bx - height); x <= static_cast<int>(bx + height); ++x)
                if (x >= 0 && x < W && y >= 0 && in_pine(x + 0.5f, y + 0.5f, bx, by, height))
                    image.at(x, y) = mix(rgb8(6, 14, 24), rgb8(40, 60, 90), (x > bx ? 0.4f : 0.0f));
    }
    for (int x = 0; x < W; ++x) {
        // The last term lifts the bank by up to 8 rows around column 60 and fades out to either
        // side.
        float bank = 178 + 10 * fractal_noise(x * 0.012f, 2.5f, 0, 4, 0.5f, 514) - 8 * std::exp(-std::pow((x - 60) / 50.0f, 2.0f));
        for (int y = static_cast<int>(bank); y < H; ++y) {
            float depth = (y - bank) / 20.0f;
            float sparkle = hash_unit(x, y, 515) > 0.985f ? 0.25f : 0;
            image.at(x, y) = mix(rgb8(200, 214, 240), rgb8(90, 110, 170), std::min(1.0f, depth)) + Rgb{1, 1, 1} * sparkle;
        }
    }
    return image;
}

// Ice: pale blue-white cells of clear and frosted ice, bright crack lines and trapped bubbles; tiles.
RgbImage paint_ice()
{
    RgbImage image(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f, v = y / 256.0f;
            // Each noise scale is a whole number and is passed again as the period, so the pattern
            // meets itself at the texture's edges. Change both numbers together, or a seam
            // appears.
            Cells big = cellular_noise(u * 5, v * 5, 5, 520);
            Cells small = cellular_noise(u * 14, v * 14, 14, 521);
            float frost = 0.5f + 0.5f * fractal_noise(u * 6, v * 6, 6, 5, 0.6f, 522);
            float tone = 0.5f + 0.3f * ((big.id & 255) / 255.0f) + 0.3f * frost;
            Rgb c = mix(rgb8(40, 90, 160), rgb8(200, 235, 255), tone);
            float crack = 1 - smoothstep(0.0f, 0.05f, big.second - big.nearest);
            float fine = 1 - smoothstep(0.0f, 0.04f, small.second - small.nearest);
            // The fine cracks are weighted by the frost, so they stand out in frosted areas and
            // fade in clear ones; the wide cracks keep full strength everywhere.
            c = mix(c, rgb8(250, 255, 255), std::max(crack, fine * 0.4f * frost));
            // Bubbles sit at the centres of those small cells whose id has its low three bits
            // clear. The strength falls linearly from the centre: at a distance of 0.03 it is
            // 0.75, and at 0.12 it is gone.
            float bubble = small.nearest < 0.12f && (small.id & 7) == 0 ? 1 - small.nearest / 0.12f : 0;
            c = mix(c, rgb8(255, 255, 255), bubble * 0.7f);
            image.at(x, y) = c;
        }
    return image;
}

// A long hexagonal crystal with pointed ends, its axis along z, slightly irregular.
Mesh crystal(float length, float radius, float point, Random& random)
{
    Mesh mesh;
    const float pi = std::numbers::pi_v<float>;
    // Both rings share these six radii, so the long edges are parallel and the two triangles of
    // each side lie in one plane.
    float r[6];
    for (float& k : r)
        k = radius * random.range(0.8f, 1.15f);
    mesh.vertices.push_back({0, 0, length / 2 + point * random.range(0.8f, 1.3f)});
    for (int ring = 0; ring < 2; ++ring)
        for (int k = 0; k < 6; ++k) {
            float a = k * pi / 3;
            mesh.vertices.push_back({r[k] * std::cos(a), r[k] * std::sin(a), ring == 0 ? length / 2 : -length / 2});
        }
    mesh.vertices.push_back({0, 0, -length / 2 - point * random.range(0.8f, 1.3f)});
    // Vertex 0 is the upper tip, 1 to 6 the upper ring, 7 to 12 the lower ring and 13 the lower
    // tip. The remainder closes the ring: top(6) is vertex 1 again. The faces are all wound the
    // same way, counter-clockwise seen from outside.
    auto top = [](int k) { return static_cast<uint16_t>(1 + k % 6); };
    auto bottom = [](int k) { return static_cast<uint16_t>(7 + k % 6); };
    for (int k = 0; k < 6; ++k) {
        mesh.faces.push_back({0, top(k), top(k + 1)});
        mesh.faces.push_back({top(k), bottom(k), bottom(k + 1)});
        mesh.faces.push_back({top(k), bottom(k + 1), top(k + 1)});
        mesh.faces.push_back({13, bottom(k + 1), bottom(k)});
    }
    return mesh;
}

std::vector<SceneObject> ice_crystals()
{
    // One generator serves all the crystals, so an added, removed or reordered draw changes every
    // shape after it, the two large ones included.
    Random random(530);
    std::vector<SceneObject> objects;
    const float pi = std::numbers::pi_v<float>;
    for (int i = 0; i < 10; ++i) {
        // Drawn one by one: the order in which a call's arguments are evaluated differs between compilers.
        float length = random.range(110, 150);
        float thickness = random.range(24, 34);
        float point = random.range(34, 50);
        Mesh c = crystal(length, thickness, point, random);
        // Tilted first, then turned about z to choose which way it leans, and moved last, so that
        // the rotations act while the crystal is still centred on the origin.
        c.rotate_y(random.range(-60, 60));
        c.rotate_z(random.range(0, 180));
        // The crystals stand 36 degrees apart, and the jitter of at most 0.15 radians (about 9
        // degrees) each way is too small for neighbours to change places.
        float angle = i * 2 * pi / 10 + random.range(-0.15f, 0.15f);
        float radius = random.range(230, 330);
        c.translate({radius * std::cos(angle), radius * std::sin(angle), random.range(-120, 160)});
        objects.push_back({"Shard" + std::to_string(i), c});
    }
    // The large crystals must follow the ten small ones: the preview picks them out as objects 10
    // and 11.
    for (int i = 0; i < 2; ++i) {
        Mesh c = crystal(300, 70, 110, random);
        c.rotate_y(i == 0 ? 18 : -24);
        c.translate({i == 0 ? -120.0f : 130.0f, i == 0 ? 20.0f : -30.0f, i == 0 ? 20.0f : -10.0f});
        objects.push_back({"Crystal" + std::to_string(i), c});
    }
    return objects;
}

// The camera circles at the distance it has once the scene has raised it by 600 along y.
const SceneCamera ICE_CAMERA{{0, -1400, 240}, {0, 0, 20}, 50};

Picture preview_ice(const std::vector<uint8_t>& scene, const Picture& ice, const Picture& winter,
                    const std::vector<uint8_t>& table, bool large)
{
    EngineStage stage(scene);
    stage.set_texture_picture(2, ice);
    set_shade_table(table.data());
    set_two_sided(1);
    for (int i = 0; i < stage.object_count(); ++i) {
        set_object_colour(i, 2);
        set_object_fill_mode(i, FILL_TEXTURE_TRANSLUCENT);
        // The texture is projected while the object is turned, then the turns are undone in
        // reverse order, since rotations about different axes do not commute. The object keeps its
        // pose but carries the texture at a slant.
        stage.spin(i, 0, 45, 0);
        stage.spin(i, 0, 0, 45);
        map_object_planar(i, stage.vertices(), 0.5f);
        stage.spin(i, 0, 0, -45);
        stage.spin(i, 0, -45, 0);
    }
    ViewCamera camera = stage.loaded_camera();
    // From the stored y of -1400 this gives -800 for the small crystals and -400 for the large
    // ones.
    camera.position.y += large ? 600 + 400 : 600;
    std::vector<int> shown;
    for (int i = large ? 10 : 0; i < (large ? 12 : 10); ++i)
        shown.push_back(i);
    // The camera's position is passed as the light's too, so the crystals are lit from the
    // viewer's side.
    return stage.draw(camera, camera.position, winter.palette, &winter, shown);
}

SceneArt make_ice_scene()
{
    SceneArt art;
    RgbImage winter_rgb = paint_winter(), ice_rgb = paint_ice();
    Palette palette{};
    // Both pictures feed one palette because the crystals are drawn over the winter view; the ice
    // counts for slightly less.
    PaletteSource sources[] = {{&winter_rgb, nullptr, 1.0f}, {&ice_rgb, nullptr, 0.8f}};
    design_palette(sources, palette, 0, 256);
    Picture winter = quantise(winter_rgb, palette, 0, 255, 0.5f);
    Picture ice = quantise(ice_rgb, palette, 0, 255, 0.5f);
    art.add_gif("ice.gif", ice);
    art.add_gif("winter.gif", winter);

    // The table is wrapped in a picture so that it can be written like the others: 256 rows of 256
    // palette indices. It is valid for this palette alone.
    Picture table(256, 256);
    table.palette = palette;
    table.pixels = translucency_rows(palette);
    art.add_gif("icetrans.lzw", table);

    std::vector<uint8_t> scene = encode_scene(ice_crystals(), ICE_CAMERA);
    art.preview("ice.3ds small", to_rgb(preview_ice(scene, ice, winter, table.pixels, false)));
    art.preview("ice.3ds large", to_rgb(preview_ice(scene, ice, winter, table.pixels, true)));
    // The scene is moved away here, so the previews that read it have to come first.
    art.add("ice.3ds", std::move(scene));
    return art;
}

// Constructing this object hands make_ice_scene to the registry during static initialisation;
// nothing in this file calls the function directly.
const SceneRegistration registration("kestle.000", 60, "ice", make_ice_scene);

}  // namespace
}  // namespace forge
