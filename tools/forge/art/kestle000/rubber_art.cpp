// The rubber-picture scene: a bronze head with glowing eyes in a dark cowl, small and in the middle of the
// picture, and the steel strip under it with a row of lamps. Both share one palette in
// which entries 128, 130, ..., 158 each light one lamp or eye: the scene turns them off one by one.
#include <array>
#include <string>

#include "parts/rubber_mesh.h"
#include "platform/show_constants.h"
#include "tools/forge/art/kit/head.h"
#include "tools/forge/art/kit/lettering.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/render.h"
#include "tools/forge/art/kit/scene_art.h"

namespace forge {
namespace {

constexpr int FIRST_LIGHT = 128;  // light k is entry 128 + 2k
constexpr int LIGHTS = 16;
constexpr int LAMPS = 14;         // lights 0..13 on the strip, 14 and 15 the eyes

int light_entry(int k) { return FIRST_LIGHT + 2 * k; }

Rgb light_colour(int k)
{
    if (k >= LAMPS)  // the eyes, each a shade of its own
        return k == LAMPS ? rgb8(110, 235, 255) : rgb8(160, 215, 255);
    if (k < 6)
        return mix(rgb8(40, 255, 60), rgb8(150, 255, 40), k / 5.0f);
    if (k < 10)
        return mix(rgb8(255, 230, 40), rgb8(255, 170, 20), (k - 6) / 3.0f);
    return mix(rgb8(255, 90, 20), rgb8(255, 20, 20), (k - 10) / 3.0f);
}

struct Lamp {
    float x, y, radius;
};

std::array<Lamp, LAMPS> lamp_positions()
{
    std::array<Lamp, LAMPS> lamps;
    for (int k = 0; k < LAMPS; ++k) {
        float x = k < 7 ? 14 + k * 16.0f : 210 + (k - 7) * 16.0f;
        lamps[k] = {x, 10.5f, 5.2f};
    }
    return lamps;
}

// Reflection of a dim studio: a bright soft box above, dark floor below.
Rgb studio(V3 direction)
{
    float up = direction.z;
    Rgb sky = mix(rgb8(40, 50, 70), rgb8(230, 230, 240), smoothstep(0.2f, 0.9f, up));
    Rgb floor = mix(rgb8(30, 20, 14), rgb8(60, 40, 25), smoothstep(-1.0f, 0.0f, up));
    return up > 0 ? sky : floor;
}

V3 reflect(V3 incoming, V3 normal) { return incoming - normal * (2 * dot(incoming, normal)); }

struct HeadPicture {
    RgbImage image;
    Mask eyes[2];  // coverage of the left and right eye on the picture
};

HeadPicture render_head()
{
    Mesh head = head_mesh(120, 96);  // a picture, not a scene: as fine as the pixels
    head.scale({1.12f, 1, 1});  // a broad-faced statue fills the mesh's outline better
    Mesh cowl = ellipsoid({112, 34, 124}, 48, 32);
    cowl.translate({0, 46, 10});
    // The glowing eyes: spheres just outside the head's own eyeballs, so their pixels can be told apart.
    Mesh eyes[2] = {ellipsoid({HEAD_EYE_RADIUS * 1.12f + 0.6f, HEAD_EYE_RADIUS + 0.6f, HEAD_EYE_RADIUS + 0.6f}, 16, 12),
                    ellipsoid({HEAD_EYE_RADIUS * 1.12f + 0.6f, HEAD_EYE_RADIUS + 0.6f, HEAD_EYE_RADIUS + 0.6f}, 16, 12)};
    eyes[0].translate({-HEAD_EYE.x * 1.12f, HEAD_EYE.y, HEAD_EYE.z});
    eyes[1].translate({HEAD_EYE.x * 1.12f, HEAD_EYE.y, HEAD_EYE.z});
    // The scene turns the picture about its middle (128, 128) and drives that point all over the screen,
    // down to the screen's bottom edge, squeezing whatever leaves the screen against the edge. Framed so
    // that the head, about 100 px wide and 120 px from chin to crown, sits on that middle: it stays whole
    // on the screen much more often than a head that filled the mesh's outline, and what is squeezed at
    // the edges is mostly the dark cowl and background.
    ViewCamera camera{{0, -600, 6}, {0, 0, 6}, 42};
    const V3 key = normalised({-0.55f, -0.7f, 0.45f}), rim = normalised({0.9f, 0.2f, 0.25f});
    Shader bronze = [&](const SurfacePoint& p) {
        V3 unscaled{p.position.x / 1.12f, p.position.y, p.position.z};
        Rgb base = head_part(unscaled) == HeadPart::LIPS ? rgb8(170, 80, 50) : rgb8(185, 115, 55);
        float diffuse = std::max(0.0f, dot(p.normal, key)), back = std::max(0.0f, dot(p.normal, rim));
        float specular = std::pow(std::max(0.0f, dot(normalised(key + p.to_eye), p.normal)), 24.0f);
        Rgb env = studio(reflect(-p.to_eye, p.normal));
        return base * (0.06f + 0.75f * diffuse) + rgb8(60, 140, 255) * (0.45f * back * back) +
               rgb8(255, 235, 200) * (0.8f * specular) + env * base * 0.5f;
    };
    Shader dark_metal = [&](const SurfacePoint& p) {
        float diffuse = std::max(0.0f, dot(p.normal, key));
        float fresnel = std::pow(1 - std::max(0.0f, dot(p.normal, p.to_eye)), 3.0f);
        float ribs = 0.85f + 0.15f * std::sin(p.position.z * 0.35f);
        return rgb8(60, 36, 40) * ((0.1f + 0.5f * diffuse) * ribs) + rgb8(90, 120, 200) * (0.5f * fresnel);
    };
    Shader glow = [](const SurfacePoint&) { return light_colour(LAMPS); };
    RgbImage background(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float r = std::hypot(x - 128.0f, y - 128.0f) / 130;
            background.at(x, y) = mix(rgb8(40, 60, 120), rgb8(4, 6, 20), std::min(1.0f, r));
        }
    constexpr int SAMPLES = 3;
    Rendering view = render({{&head, bronze, true}, {&cowl, dark_metal, true}, {&eyes[0], glow, true},
                             {&eyes[1], glow, true}},
                            camera, background, SAMPLES);
    HeadPicture out{view.image, {Mask(256, 256), Mask(256, 256)}};
    for (int e = 0; e < 2; ++e)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                out.eyes[e].at_ref(x, y) = item_coverage(view, SAMPLES, x, y, 2 + e);
    return out;
}

RgbImage paint_strip()
{
    RgbImage strip(SCREEN_WIDTH, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            float brushed = fractal_noise(x * 0.02f, y * 1.3f, 0, 3, 0.5f, 401) * 0.06f + hash_unit(x, y, 402) * 0.03f;
            float level = 0.55f - 0.012f * y + brushed;
            if (y == 0)
                level = 0.85f;  // lit top edge
            if (y == 20)
                level = 0.18f;  // shadowed bottom edge
            strip.at(x, y) = mix(rgb8(20, 24, 32), rgb8(200, 210, 225), level);
        }
    // Bezels and lenses of the lamps; the lens colour is replaced by the light's own entry later.
    for (const Lamp& lamp : lamp_positions())
        for (int y = 0; y < 21; ++y)
            for (int x = static_cast<int>(lamp.x - 9); x <= static_cast<int>(lamp.x + 9); ++x) {
                float d = std::hypot(x + 0.5f - lamp.x, y + 0.5f - lamp.y);
                if (d < lamp.radius + 2.2f && d >= lamp.radius) {
                    float lit = std::clamp(0.5f - 0.5f * (y + 0.5f - lamp.y) / lamp.radius, 0.0f, 1.0f);
                    strip.at(x, y) = mix(rgb8(30, 30, 36), rgb8(220, 225, 235), lit);
                }
            }
    // An engraved label between the two rows of lamps.
    Mask label = render_text(SANS_BOLD, 12, "KESTLE/2", 2, 0);
    int lx = 160 - label.width / 2, ly = 10 - label.height / 2;
    for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x) {
            float a = label.at(x, y), below = label.at(x, y - 1);
            if (lx + x >= 0 && lx + x < SCREEN_WIDTH && ly + y >= 0 && ly + y < 21) {
                Rgb& c = strip.at(lx + x, ly + y);
                c = mix(c, rgb8(240, 245, 255), std::max(0.0f, below - a) * 0.8f);  // lit lower rim
                c = mix(c, rgb8(16, 18, 26), a * 0.85f);
            }
        }
    return strip;
}

// The picture with the mesh's edges drawn over it, to judge how the subject fills the drawn area.
RgbImage with_mesh(const Picture& picture)
{
    RgbImage out = to_rgb(picture);
    auto line = [&](RestPoint a, RestPoint b) {
        int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int i = 0; i <= steps; ++i) {
            int x = a.x + (b.x - a.x) * i / std::max(steps, 1), y = a.y + (b.y - a.y) * i / std::max(steps, 1);
            out.at(x, y) = mix(out.at(x, y), rgb8(255, 255, 0), 0.6f);
        }
    };
    // The scene draws only what the rest mesh's triangles cover.
    for (const auto& t : RUBBER_TRIANGLES_FROM_1)
        for (int k = 0; k < 3; ++k)
            line(RUBBER_REST_MESH[t[k] - 1], RUBBER_REST_MESH[t[(k + 1) % 3] - 1]);
    return out;
}

SceneArt make_rubber_scene()
{
    SceneArt art;
    HeadPicture head = render_head();
    RgbImage strip = paint_strip();

    Palette palette{};
    std::vector<int> free_entries;
    for (int i = 1; i < 256; ++i)
        if (i < FIRST_LIGHT || i > light_entry(LIGHTS - 1) || (i - FIRST_LIGHT) % 2 == 1)
            free_entries.push_back(i);
    PaletteSource sources[] = {{&head.image, nullptr, 1.0f}, {&strip, nullptr, 0.6f}};
    design_palette(sources, palette, free_entries);
    for (int k = 0; k < LIGHTS; ++k)
        set_entry(palette, light_entry(k), light_colour(k));

    std::vector<int> allowed = free_entries;
    allowed.insert(allowed.begin(), 0);
    Picture face = quantise(head.image, palette, allowed, 0.6f);
    for (int e = 0; e < 2; ++e)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (head.eyes[e].at(x, y) >= 0.4f)
                    face.at(x, y) = static_cast<uint8_t>(light_entry(LAMPS + e));
    Picture crush = quantise(strip, palette, allowed, 0.4f);
    const auto lamps = lamp_positions();
    for (int k = 0; k < LAMPS; ++k)
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                float d = std::hypot(x + 0.5f - lamps[k].x, y + 0.5f - lamps[k].y);
                if (d < lamps[k].radius)
                    crush.at(x, y) = static_cast<uint8_t>(light_entry(k));
                if (std::hypot(x + 0.5f - (lamps[k].x - 1.6f), y + 0.5f - (lamps[k].y - 1.8f)) < 1.1f)
                    crush.at(x, y) = static_cast<uint8_t>(nearest_entry(palette, {1, 1, 1}, 1, 255));
            }
    face.palette = crush.palette = palette;
    art.add_gif("arn.gif", face);
    art.add_gif("crush.gif", crush);
    art.preview("arn.gif mesh", with_mesh(face));
    return art;
}

const SceneRegistration registration("kestle.000", 40, "rubber", make_rubber_scene);

}  // namespace
}  // namespace forge
