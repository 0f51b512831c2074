// The show's hero picture, "Kestle/2": the logo in green marble with gold bevels standing on a polished
// chequered floor that mirrors it, under a dusk sky; rendered in true colour, finished with a glow and a
// glint, then reduced to 256 colours.
#include <cmath>
#include <numbers>

#include "platform/show_constants.h"
#include "tools/forge/art/kit/lettering.h"
#include "tools/forge/art/kit/marble.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/render.h"
#include "tools/forge/art/kit/scene_art.h"

namespace forge {
namespace {

constexpr int W = SCREEN_WIDTH, H = SCREEN_HEIGHT, SAMPLES = 3;
const ViewCamera HERO_CAMERA{{-70, -360, 38}, {0, 0, 74}, 58};

Rgb sky(V3 direction)
{
    float up = direction.z;
    Rgb c = mix(rgb8(235, 120, 60), rgb8(110, 50, 110), smoothstep(0.0f, 0.12f, up));
    c = mix(c, rgb8(20, 20, 70), smoothstep(0.1f, 0.45f, up));
    c = mix(c, rgb8(4, 4, 20), smoothstep(0.45f, 0.9f, up));
    // A band of glow where the sun has just set, behind the logo.
    float sun = std::max(0.0f, dot(normalised({0.25f, 1, 0.02f}), direction));
    c += rgb8(255, 190, 110) * (0.3f * std::pow(sun, 60.0f));
    return c;
}

Rgb sky_with_stars(V3 direction, int x, int y)
{
    Rgb c = sky(direction);
    float star = hash_unit(x, y, 701);
    if (direction.z > 0.12f && star > 0.996f)
        c += rgb8(200, 210, 255) * ((star - 0.996f) * 250 * smoothstep(0.12f, 0.4f, direction.z));
    return c;
}

V3 reflect(V3 incoming, V3 normal) { return incoming - normal * (2 * dot(incoming, normal)); }

Mesh hero_logo()
{
    std::vector<Contour> outline = text_contours(SANS_BOLD, 1.0f, "KESTLE/2", 0.05f);
    Mesh logo = extrude(outline, 0.3f, 0.06f);
    V3 c = logo.centre();
    logo.translate(-c);
    float width = 0;
    for (V3 v : logo.vertices)
        width = std::max(width, std::fabs(v.x) * 2);
    float scale = 420 / width;
    logo.scale({scale, scale, scale});
    logo.rotate_x(90);  // standing, its face toward -y
    float bottom = 1e9f;
    for (V3 v : logo.vertices)
        bottom = std::min(bottom, v.z);
    logo.translate({0, 0, 4 - bottom});
    return logo;
}

// The floor as a grid of small quads: the renderer drops triangles that reach behind the camera.
Mesh floor_grid()
{
    Mesh floor;
    constexpr int CELLS = 48;
    for (int j = 0; j <= CELLS; ++j)
        for (int i = 0; i <= CELLS; ++i)
            floor.vertices.push_back({-3000 + 6000.0f * i / CELLS, -300 + 6300.0f * j / CELLS, 0});
    for (int j = 0; j < CELLS; ++j)
        for (int i = 0; i < CELLS; ++i) {
            auto at = [&](int a, int b) { return static_cast<uint16_t>(b * (CELLS + 1) + a); };
            floor.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            floor.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return floor;
}

// The logo turned upside down under the floor, as the floor mirrors it.
Mesh mirrored(Mesh logo)
{
    for (V3& v : logo.vertices)
        v.z = -v.z;
    for (auto& f : logo.faces)
        std::swap(f[1], f[2]);
    return logo;
}

// The logo's faces in green marble, its sides and bevels in gold that reflects the sky.
Shader stone_and_gold_shader(const RgbImage& marble)
{
    const V3 key = normalised({-0.4f, -0.8f, 0.6f});
    return [&marble, key](const SurfacePoint& p) {
        V3 n = p.normal;
        V3 r = reflect(-p.to_eye, n);
        float specular = std::pow(std::max(0.0f, dot(r, key)), 30.0f);
        float diffuse = std::max(0.0f, dot(n, key));
        bool front = std::fabs(n.y) > 0.97f;
        if (front) {
            Rgb stone = marble.sample_wrapped(p.position.x * 1.1f, p.position.z * 1.1f);
            return stone * (0.35f + 0.75f * diffuse) + sky(r) * 0.18f + Rgb{1, 1, 1} * (0.5f * specular);
        }
        Rgb gold = rgb8(255, 190, 80);
        return gold * sky(r) * 1.3f + gold * (0.25f * diffuse) + rgb8(255, 240, 200) * (0.9f * specular);
    };
}

// The direction the camera looks through the screen point (x, y).
V3 view_direction(float x, float y)
{
    float focal = (H / 2.0f) / std::sin(HERO_CAMERA.fov_degrees * std::numbers::pi_v<float> / 360.0f);
    return normalised(HERO_CAMERA.forward() * focal + HERO_CAMERA.right() * (x - W / 2.0f) +
                      HERO_CAMERA.down() * (y - H / 2.0f));
}

// Pass 1: the mirror world (the logo upside down under the floor, and the sky), seen through the floor.
RgbImage render_mirror_world(const Mesh& logo, const Shader& stone_and_gold)
{
    Mesh upside_down = mirrored(logo);
    RgbImage sky_view(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            V3 d = view_direction(x + 0.5f, y + 0.5f);
            sky_view.at(x, y) = sky_with_stars(d.z < 0 ? V3{d.x, d.y, -d.z} : d, x, y);
        }
    return render({{&upside_down, stone_and_gold, true}}, HERO_CAMERA, sky_view, SAMPLES).image;
}

// Pass 2: the floor of polished black and green marble squares, mirroring pass 1, and the logo on it.
RgbImage render_floor_and_logo(const Mesh& logo, const Shader& stone_and_gold, const RgbImage& marble,
                               const RgbImage& mirror_world)
{
    Mesh floor = floor_grid();
    Shader polished = [&](const SurfacePoint& p) {
        int cx = static_cast<int>(std::floor(p.position.x / 90)), cy = static_cast<int>(std::floor(p.position.y / 90));
        Rgb stone = marble.sample_wrapped(p.position.x * 0.7f, p.position.y * 0.7f);
        Rgb tile = ((cx + cy) & 1) ? stone * 0.9f : Rgb{0.1f, 0.1f, 0.12f} + Rgb{1, 1, 1} * (stone.luma() * 0.25f);
        V3 s = project(HERO_CAMERA, p.position, W, H);
        int sx = std::clamp(static_cast<int>(s.x), 0, W - 1), sy = std::clamp(static_cast<int>(s.y), 0, H - 1);
        float fresnel = 0.25f + 0.45f * std::pow(1 - std::fabs(p.to_eye.z), 6.0f);
        float fog = smoothstep(1500, 5500, p.position.y);
        Rgb c = tile * (1 - fresnel) + mirror_world.at(sx, sy) * (0.8f * fresnel);
        return mix(c, sky({0, 1, 0.01f}), fog);
    };
    RgbImage backdrop(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            backdrop.at(x, y) = sky_with_stars(view_direction(x + 0.5f, y + 0.5f), x, y);
    return render({{&floor, polished, false}, {&logo, stone_and_gold, true}}, HERO_CAMERA, backdrop, SAMPLES).image;
}

// Finishing: a soft glow of the brightest parts, and a four-pointed glint on the logo's top corner.
RgbImage with_glow_and_glint(const RgbImage& scene, const Mesh& logo)
{
    RgbImage bright(W, H);
    for (size_t i = 0; i < bright.pixels.size(); ++i) {
        Rgb c = scene.pixels[i];
        float excess = std::max(0.0f, c.luma() - 0.75f);
        bright.pixels[i] = c * excess;
    }
    RgbImage glow = blur(bright, 4);
    RgbImage out(W, H);
    V3 corner = logo.vertices[0];
    for (V3 v : logo.vertices)
        if (v.z - 0.5f * v.x > corner.z - 0.5f * corner.x && v.y < 0)
            corner = v;
    V3 glint = project(HERO_CAMERA, corner, W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgb c = scene.at(x, y) + glow.at(x, y) * 1.2f;
            float dx = x + 0.5f - glint.x, dy = y + 0.5f - glint.y;
            float rays = std::exp(-std::fabs(dx) / 14) * std::exp(-std::fabs(dy) / 1.2f) +
                         std::exp(-std::fabs(dy) / 10) * std::exp(-std::fabs(dx) / 1.2f);
            c += rgb8(255, 240, 210) * (0.9f * rays + 0.8f * std::exp(-(dx * dx + dy * dy) / 8));
            out.at(x, y) = c;
        }
    return out;
}

// The subtitle, small and spaced, on the floor in front.
void letter_subtitle(RgbImage& image)
{
    Mask subtitle = render_text(SANS_BOLD, 10, "TECHNOLOGY DEMO", 3, 1);
    int sx = W / 2 - subtitle.width / 2, sy = 176;
    for (int y = 0; y < subtitle.height; ++y)
        for (int x = 0; x < subtitle.width; ++x) {
            float a = subtitle.at(x, y);
            Rgb& c = image.at(sx + x, sy + y);
            float shadow = subtitle.at(x - 1, y - 1);
            c = c * (1 - 0.5f * shadow);
            c = mix(c, mix(rgb8(255, 230, 170), rgb8(200, 140, 60), y / float(subtitle.height)), a);
        }
}

RgbImage render_hero()
{
    const RgbImage marble = paint_green_marble();
    const Mesh logo = hero_logo();
    const Shader stone_and_gold = stone_and_gold_shader(marble);
    const RgbImage mirror_world = render_mirror_world(logo, stone_and_gold);
    const RgbImage scene = render_floor_and_logo(logo, stone_and_gold, marble, mirror_world);
    RgbImage out = with_glow_and_glint(scene, logo);
    letter_subtitle(out);
    return out;
}

SceneArt make_hero_picture()
{
    SceneArt art;
    RgbImage hero = render_hero();
    Palette palette{};
    PaletteSource sources[] = {{&hero, nullptr, 1.0f}};
    design_palette(sources, palette, 0, 256);
    art.add_gif("kesrend.gif", quantise(hero, palette, 0, 255, 0.6f));
    return art;
}

const SceneRegistration registration("kestle.000", 25, "hero", make_hero_picture);

}  // namespace
}  // namespace forge
