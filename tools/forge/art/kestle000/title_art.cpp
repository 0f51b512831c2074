// The title scene: the word "presents" under the group's logo, on the palette whose first 65 entries
// light the logo's faces.
#include <cmath>

#include "tools/forge/art/kestle000/emblem.h"
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/lettering.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/tds_scene.h"

namespace forge {
namespace {

constexpr int LIT_RAMP = 0;        // entries 0..64: the logo from unlit (black) to facing the light
constexpr int LETTERING = 65;      // entries 65..128: the lettering's gold, darkest first
constexpr int LETTERING_COUNT = 64;

Palette title_palette()
{
    Palette palette{};
    put_ramp(palette, LIT_RAMP, 65,
             {rgb8(0, 0, 0), rgb8(8, 14, 48), rgb8(24, 52, 120), rgb8(60, 110, 190), rgb8(150, 195, 240),
              rgb8(255, 255, 255)});
    put_ramp(palette, LETTERING, LETTERING_COUNT,
             {rgb8(0, 0, 0), rgb8(50, 24, 6), rgb8(140, 80, 20), rgb8(225, 165, 50), rgb8(255, 230, 140),
              rgb8(255, 255, 240)});
    return palette;
}

// Gold chrome lettering: a bright top, a dark band under the middle, a warm lower half, a bevel lit from
// the upper left and a dark rim, all as one intensity on the gold ramp.
Picture paint_presents(const Palette& palette)
{
    // The largest size that fits the 292 x 36 space under the logo.
    Mask text;
    for (int size = 40; size > 10; --size) {
        text = render_text(SANS_BOLD, size, "presents", 7, 2);
        if (text.width <= 292 && text.height <= 36)
            break;
    }
    // Drawn at x 28: a blank left margin puts the word's middle under the screen's middle.
    const int pad = std::max(0, 160 - 28 - text.width / 2);
    Picture out(std::min(292, pad + text.width), text.height);
    out.palette = palette;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            float a = text.at(x, y);
            float rim = 0;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i)
                    if (i * i + j * j <= 5)
                        rim = std::max(rim, text.at(x + i, y + j));
            if (rim <= 0.02f)
                continue;
            float t = float(y) / float(text.height - 1);
            float body = t < 0.52f ? 0.95f - 0.5f * t : 0.35f + 0.9f * (t - 0.52f);
            float gx = text.at(x + 1, y) - text.at(x - 1, y), gy = text.at(x, y + 1) - text.at(x, y - 1);
            float bevel = std::clamp(0.5f - 0.45f * (gx + gy), 0.0f, 1.0f);
            float intensity = a * std::clamp(body * 0.8f + bevel * 0.35f - 0.1f, 0.0f, 1.0f) + (rim - a) * 0.12f;
            int level = static_cast<int>(std::lround(std::clamp(intensity, 0.0f, 1.0f) * (LETTERING_COUNT - 1)));
            if (pad + x < out.width)
                out.at(pad + x, y) = static_cast<uint8_t>(level == 0 ? 0 : LETTERING + level);
        }
    return out;
}

// The title scene's final frame: the emblem assembled, "presents" under it.
Picture preview_title(const std::vector<uint8_t>& scene, const Picture& presents, const Palette& palette)
{
    EngineStage stage(scene);
    for (int i = 0; i < stage.object_count(); ++i) {
        stage.move(i, {0, 0, -EMBLEM_FALL});
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_FLAT);
        stage.spin(i, 0, 0, EMBLEM_TURN);
    }
    ViewCamera camera = stage.loaded_camera();
    Picture frame = stage.draw(camera, camera.position, palette);
    for (int y = 0; y < presents.height; ++y)
        for (int x = 0; x < presents.width; ++x)
            frame.at(28 + x, 164 + y) = presents.at(x, y);
    return frame;
}

SceneArt make_title_scene()
{
    SceneArt art;
    Palette palette = title_palette();
    Picture presents = paint_presents(palette);
    if (presents.width > 292 || presents.height > 36)
        throw std::runtime_error("presents.gif is larger than 292 x 36");
    art.add_gif("presents.gif", presents);
    std::vector<uint8_t> scene = encode_scene(emblem_pieces(), EMBLEM_CAMERA);
    art.preview("dovaopen.3ds", to_rgb(preview_title(scene, presents, palette)));
    art.add("dovaopen.3ds", std::move(scene));
    return art;
}

const SceneRegistration registration("kestle.000", 10, "title", make_title_scene);

}  // namespace
}  // namespace forge
