// The face scene: a smooth human head, Gouraud-shaded through the flesh ramp the scene computes.
#include "tools/forge/art/head.h"
#include "tools/forge/art/render.h"
#include "tools/forge/art/scene_art.h"

namespace art {
namespace {

SceneArt make_face_scene()
{
    SceneArt art;
    Mesh head = head_mesh(76, 60);
    ViewCamera camera{{-60, -330, 20}, {0, 0, -5}, 46};
    V3 light = normalised({-0.5f, -0.8f, 0.4f});
    Shader flesh = [&](const SurfacePoint& p) {
        float diffuse = std::max(0.0f, dot(p.normal, light));
        float spec = std::pow(std::max(0.0f, dot(normalised(light + p.to_eye), p.normal)), 30.0f);
        Rgb base = rgb8(230, 150, 150);
        return base * (0.12f + 0.85f * diffuse) + Rgb{1, 1, 1} * (0.35f * spec);
    };
    Rendering view = render({{&head, flesh, true}}, camera, RgbImage(320, 200), 2);
    art.preview("face.3ds", view.image);
    return art;
}

const SceneRegistration registration("kestle.000", 70, "face", make_face_scene);

}  // namespace
}  // namespace art
