// The logo scene: the green marble texture of the rising logo and its shade table.
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/lettering.h"
#include "tools/forge/art/kit/marble.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/tables.h"
#include "tools/forge/art/kit/tds_scene.h"
#include "tools/writers/gif_writer.h"

namespace forge {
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
    Picture marble = quantise(paint_green_marble(), palette, 1, 255, 0.7f);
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
}  // namespace forge
