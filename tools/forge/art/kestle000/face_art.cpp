// The face scene: a smooth human head, Gouraud-shaded through the flesh ramp the scene computes.
#include <cmath>

#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/head.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/tds_scene.h"

namespace forge {
namespace {

// The face looks toward -y; the scene swings the camera about 185 units to each side and 50 closer.
const SceneCamera FACE_CAMERA{{0, -380, 30}, {0, 0, 0}, 85};

// The ramp the face scene computes for itself, so the preview shows the face as the show will.
Palette flesh_ramp()
{
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        double d = 25.2 * std::pow(std::sin(i * 1.570758 * 0.00390625) + 0.001, 60);
        int r = static_cast<int>(d + (57 * i) / 256), g = static_cast<int>(d + (15 * i) / 256);
        int b = static_cast<int>(d + (16 * i) / 256);
        palette[i * 3] = static_cast<uint8_t>(std::min(r, 63));
        palette[i * 3 + 1] = static_cast<uint8_t>(std::min(g, 63));
        palette[i * 3 + 2] = static_cast<uint8_t>(std::min(b, 63));
    }
    palette[0] = palette[1] = palette[2] = 0;
    return palette;
}

Picture preview_face(const std::vector<uint8_t>& scene, float swing)
{
    EngineStage stage(scene);
    set_object_colour(0, 0);
    set_object_fill_mode(0, FILL_GOURAUD);
    set_light_scale(256);
    ViewCamera camera = stage.loaded_camera();
    V3 origin = camera.position;
    camera.position = origin + V3{swing, 50, 10};
    V3 light = origin + V3{250 * std::cos(swing / 60), 0, 250 * std::sin(swing / 60)};
    return stage.draw(camera, light, flesh_ramp(), nullptr, {0});
}

SceneArt make_face_scene()
{
    SceneArt art;
    Mesh head = head_mesh(76, 60);
    std::vector<uint8_t> scene = encode_scene({{"Head", head}}, FACE_CAMERA);
    art.preview("face.3ds", to_rgb(preview_face(scene, -140)));
    art.preview("face.3ds turned", to_rgb(preview_face(scene, 120)));
    art.add("face.3ds", std::move(scene));
    return art;
}

const SceneRegistration registration("kestle.000", 70, "face", make_face_scene);

}  // namespace
}  // namespace forge
