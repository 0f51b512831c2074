// The logo scene: the green marble texture of the rising logo and its shade table.
#include "tools/forge/art/engine_view.h"
#include "tools/forge/art/lettering.h"
#include "tools/forge/art/noise.h"
#include "tools/forge/art/tds_scene.h"
#include "tools/forge/art/quantise.h"
#include "tools/forge/art/scene_art.h"
#include "tools/forge/art/tables.h"
#include "tools/writers/gif_writer.h"

namespace art {
namespace {

// Slot 1: black for the background, a long jade ramp for the stone and a gold ramp for its veins; every
// colour has darker relatives, so the shade table finds good matches at every light level.
Palette marble_palette()
{
    Palette palette{};
    put_ramp(palette, 1, 191,
             {rgb8(2, 8, 5), rgb8(6, 34, 20), rgb8(14, 70, 42), rgb8(40, 120, 76), rgb8(120, 190, 150),
              rgb8(225, 250, 235)});
    put_ramp(palette, 192, 64, {rgb8(40, 26, 6), rgb8(120, 84, 20), rgb8(210, 160, 50), rgb8(255, 240, 170)});
    return palette;
}

// Distance in noise units to the zero line of a fractal noise: thin veins of even width.
float line_distance(float x, float y, int period, int octaves, uint32_t seed)
{
    constexpr float E = 0.002f;
    float n = fractal_noise(x, y, period, octaves, 0.5f, seed);
    float gx = (fractal_noise(x + E, y, period, octaves, 0.5f, seed) - n) / E;
    float gy = (fractal_noise(x, y + E, period, octaves, 0.5f, seed) - n) / E;
    return std::fabs(n) / std::max(std::hypot(gx, gy), 0.2f) / float(period);
}

RgbImage paint_marble()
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
            stone = mix(stone, rgb8(210, 245, 220), (1 - smoothstep(0.0f, 0.004f, white_line)) * 0.7f);
            float g = 1 - smoothstep(0.001f, 0.0045f, gold_line);
            stone = mix(stone, rgb8(235, 185, 70), g);
            image.at(x, y) = stone;
        }
    return image;
}

// The logo lies flat in the x-y plane, its face up (+z) toward a camera that looks steeply down, so that
// the scene's moves along +y carry it up the screen. It is stored where it starts after the scene's
// first move (0, -160, -50) would be undone, so that the rise of 290 brings it to the middle.
const V3 LOGO_HOME{0, -130, 50};
const SceneCamera LOGO_CAMERA{{0, -90, 330}, {0, 0, 0}, 50};
constexpr float TEXELS_PER_UNIT = 0.55f;

Mesh logo_mesh()
{
    std::vector<Contour> outline = text_contours(SANS_BOLD, 1.0f, "KESTLE/2", 0.04f);
    Mesh logo = extrude(outline, 0.28f, 0.045f);
    V3 centre = logo.centre();
    logo.translate(-centre);
    float width = 0;
    for (V3 v : logo.vertices)
        width = std::max(width, std::fabs(v.x) * 2);
    float scale = 500 / width;
    logo.scale({scale, scale, scale});
    logo.translate(LOGO_HOME);
    return logo;
}

// The marble laid across the logo from above: every face takes its texels from its corners' x and y.
std::vector<FaceUv> logo_texcoords(const Mesh& logo)
{
    std::vector<FaceUv> faces;
    for (const auto& face : logo.faces) {
        FaceUv uv;
        for (int k = 0; k < 3; ++k) {
            V3 v = logo.vertices[face[k]] - LOGO_HOME;
            uv.u[k] = 128 + v.x * TEXELS_PER_UNIT;
            uv.v[k] = 128 - v.y * TEXELS_PER_UNIT;
        }
        faces.push_back(uv);
    }
    return faces;
}

// The logo where it stops rising, as the logo scene shows it before it tilts.
Picture preview_logo(const std::vector<uint8_t>& scene, const std::vector<uint8_t>& texcoords,
                     const Picture& marble, const Picture& shades)
{
    EngineStage stage(scene);
    stage.set_texture_picture(0, marble);
    set_shade_table(shades.pixels.data());
    stage.load_texcoords(texcoords, 0);
    set_object_colour(0, 0);
    set_object_fill_mode(0, FILL_TEXTURE_GOURAUD);
    stage.move(0, {0, -160 + 290, -50});
    stage.spin(0, -20, 0, 0);
    ViewCamera camera = stage.loaded_camera();
    return stage.draw(camera, camera.position, marble.palette);
}

SceneArt make_logo_scene()
{
    SceneArt art;
    Palette palette = marble_palette();
    Picture marble = quantise(paint_marble(), palette, 1, 255, 0.7f);
    art.add_gif("green.gif", marble);

    Picture shades(256, 65);
    shades.pixels = shade_rows(palette, 64);
    shades.palette = palette;
    art.add_gif("green.lzw", shades);

    Mesh logo = logo_mesh();
    std::vector<uint8_t> scene = encode_scene({{"Logo", logo}}, LOGO_CAMERA);
    std::vector<uint8_t> texcoords = encode_texcoords(logo_texcoords(logo));
    art.preview("kes.3ds", to_rgb(preview_logo(scene, texcoords, marble, shades)));
    art.add("kes.3ds", std::move(scene));
    art.add("title.dat", std::move(texcoords));
    return art;
}

const SceneRegistration registration("kestle.000", 20, "logo", make_logo_scene);

}  // namespace
}  // namespace art
