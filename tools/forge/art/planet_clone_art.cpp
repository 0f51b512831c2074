// The specimen of the cloning scene: a standing human figure, smooth limbs and torso around a head, whose
// faces run from the feet up to the crown. The scene draws the first faces of its draw list, which keeps
// this order, so the clone builds up from the ground.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/forge/art/engine_view.h"
#include "tools/forge/art/head.h"
#include "tools/forge/art/scene_art.h"
#include "tools/forge/art/tds_scene.h"

namespace art {
namespace {

constexpr float PI = 3.14159265f;

// The figure faces -y and stands on z = 0, about 182 units tall. The scene swings the camera up to 45
// units sideways, 20 to 40 closer and 35 up and down; from every point of that swing the figure is whole.
const SceneCamera CLONE_CAMERA{{0, -245, 100}, {0, 0, 96}, 50};

struct Joint {
    V3 at;
    float rx, ry;  // half widths of the section across and front to back
};

// A smooth tube through the joints with elliptical sections (the section's x axis stays horizontal), closed
// by a small cap at each end.
Mesh tube(const std::vector<Joint>& joints, int around, int steps_per_bone)
{
    Mesh mesh;
    std::vector<Joint> path;
    for (size_t b = 0; b + 1 < joints.size(); ++b)
        for (int s = 0; s < steps_per_bone; ++s) {
            float t = static_cast<float>(s) / static_cast<float>(steps_per_bone);
            // Radii ease smoothly between the joints.
            float e = t * t * (3 - 2 * t);
            const Joint &a = joints[b], &c = joints[b + 1];
            path.push_back({a.at + (c.at - a.at) * t, a.rx + (c.rx - a.rx) * e, a.ry + (c.ry - a.ry) * e});
        }
    path.push_back(joints.back());
    int rings = static_cast<int>(path.size());
    for (int r = 0; r < rings; ++r) {
        V3 dir = normalised(path[std::min(r + 1, rings - 1)].at - path[std::max(r - 1, 0)].at);
        V3 side = std::fabs(dir.z) > 0.9f ? V3{1, 0, 0} : normalised(cross(dir, V3{0, 0, 1}));
        if (side.x < 0 || (side.x == 0 && side.y < 0))
            side = -side;
        V3 front = normalised(cross(dir, side));
        for (int a = 0; a < around; ++a) {
            float angle = 2 * PI * static_cast<float>(a) / static_cast<float>(around);
            mesh.vertices.push_back(path[r].at + side * (path[r].rx * std::cos(angle)) +
                                    front * (path[r].ry * std::sin(angle)));
        }
    }
    auto at = [around](int r, int a) { return static_cast<uint16_t>(r * around + a % around); };
    for (int r = 0; r + 1 < rings; ++r)
        for (int a = 0; a < around; ++a) {
            mesh.faces.push_back({at(r, a), at(r, a + 1), at(r + 1, a + 1)});
            mesh.faces.push_back({at(r, a), at(r + 1, a + 1), at(r + 1, a)});
        }
    // Caps on their own copies of the end rings: sharing them would bend the sides' smooth normals
    // toward the cap and draw a dark band where a tube meets the body.
    for (int end : {0, rings - 1}) {
        uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
        for (int a = 0; a < around; ++a)
            mesh.vertices.push_back(mesh.vertices[at(end, a)]);
        uint16_t c = static_cast<uint16_t>(mesh.vertices.size());
        mesh.vertices.push_back(path[end].at);
        for (int a = 0; a < around; ++a)
            mesh.faces.push_back({c, static_cast<uint16_t>(first + a), static_cast<uint16_t>(first + (a + 1) % around)});
    }
    // Wind every face counter-clockwise seen from outside: away from the path's nearest point.
    for (auto& face : mesh.faces) {
        V3 p = (mesh.vertices[face[0]] + mesh.vertices[face[1]] + mesh.vertices[face[2]]) * (1.0f / 3);
        float best = 1e30f;
        V3 centre;
        for (const Joint& j : path)
            if (length(p - j.at) < best)
                best = length(p - j.at), centre = j.at;
        V3 n = cross(mesh.vertices[face[1]] - mesh.vertices[face[0]], mesh.vertices[face[2]] - mesh.vertices[face[0]]);
        if (dot(n, p - centre) < 0)
            std::swap(face[1], face[2]);
    }
    return mesh;
}

Mesh figure()
{
    Mesh body;
    for (float s : {1.0f, -1.0f}) {
        // Leg from the hip down to the ankle, then the foot from the heel to the toes.
        // The leg's top end lies inside the hips, so that no cap shows.
        body.append(tube({{{s * 8.5f, 0, 110}, 7.5f, 8.5f},
                          {{s * 9.5f, 0, 94}, 9.5f, 10},
                          {{s * 10.5f, -0.5f, 74}, 7.5f, 8},
                          {{s * 11, -1, 51}, 5.5f, 6},
                          {{s * 11, 1, 36}, 5.5f, 6.5f},
                          {{s * 11, 2, 9}, 3.2f, 3.5f}},
                         14, 4));
        body.append(tube({{{s * 11, 6, 4}, 3.5f, 3}, {{s * 11.5f, -4, 3.5f}, 4.5f, 3}, {{s * 12, -15, 2.5f}, 4, 2}}, 12, 3));
        // Arm from the shoulder, held a little away from the body and bent at the elbow, to the hand.
        body.append(tube({{{s * 21, 1, 146}, 6, 6},
                          {{s * 28, 3, 121}, 4.6f, 4.6f},
                          {{s * 33, 1, 98}, 3.6f, 3.4f},
                          {{s * 34.5f, 0, 93}, 2.4f, 3.8f},
                          {{s * 37, -1, 80}, 2, 3.6f}},
                         12, 4));
    }
    // Torso from the hips to the shoulders and the neck.
    body.append(tube({{{0, 0, 97}, 16.5f, 10},
                      {{0, 0, 102}, 17.5f, 10.5f},
                      {{0, 0.5f, 112}, 14.5f, 9},
                      {{0, 0, 128}, 17, 10.5f},
                      {{0, 0.5f, 143}, 22, 9.5f},
                      {{0, 1, 149}, 14, 7.5f},
                      {{0, 1, 156}, 6, 6},
                      {{0, 0, 162}, 5.5f, 5.5f}},
                     18, 3));
    // The head, scaled from the shared head model (chin to crown about 200 units, facing -y).
    Mesh head = head_mesh(22, 16);
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (V3 v : head.vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    float k = 26 / (hi.z - lo.z);
    head.translate({-(lo.x + hi.x) / 2, -(lo.y + hi.y) / 2, -lo.z});
    head.scale({k, k, k});
    head.translate({0, -0.5f, 158});
    body.append(head);
    body.edge_flags.clear();

    // From the feet up: faces in order of their lowest corner, then of their middle.
    std::vector<size_t> order(body.faces.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](size_t f) {
        const auto& face = body.faces[f];
        float low = std::min({body.vertices[face[0]].z, body.vertices[face[1]].z, body.vertices[face[2]].z});
        float mid = (body.vertices[face[0]].z + body.vertices[face[1]].z + body.vertices[face[2]].z) / 3;
        return std::pair{low, mid};
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    Mesh sorted;
    sorted.vertices = body.vertices;
    for (size_t f : order)
        sorted.faces.push_back(body.faces[f]);
    return sorted;
}

// The scene's own copper-grey ramp, so the preview shows the figure as the show will.
Palette clone_palette()
{
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        double d = 25.2 * std::pow(std::sin(i * 1.570758 / 256) + 0.001, 60);
        palette[i * 3] = static_cast<uint8_t>(std::min(static_cast<int>((63 * i) / 256 + d), 63));
        palette[i * 3 + 1] = static_cast<uint8_t>(std::min(static_cast<int>((40 * i) / 256 + d), 63));
        palette[i * 3 + 2] = static_cast<uint8_t>(std::min(static_cast<int>((37 * i) / 256 + d), 63));
    }
    palette[0] = palette[1] = palette[2] = 0;
    palette[255 * 3] = 0, palette[255 * 3 + 1] = 48, palette[255 * 3 + 2] = 0;
    return palette;
}

// The scene's camera after `ticks` ticks, and the figure built up to `faces` visible faces.
Picture clone_frame(const std::vector<uint8_t>& scene, int ticks, int faces)
{
    EngineStage stage(scene);
    set_object_colour(0, 0);
    set_object_fill_mode(0, FILL_GOURAUD);
    set_light_scale(254);
    ViewCamera camera = stage.loaded_camera();
    float theta = ticks * 3.1415f / 360;
    camera.position = camera.position + V3{45 * std::sin(theta), 30 + 10 * std::sin(theta), 35 * std::cos(theta)};
    BlockPtr frame(new_block(320, 200));
    std::fill(frame->pixels(), frame->pixels() + 320 * 200, 0);
    set_draw_target(frame.get());
    set_camera_position(camera.position.x, camera.position.y, camera.position.z);
    set_camera_target(camera.target.x, camera.target.y, camera.target.z);
    set_light(camera.position.x, camera.position.y, camera.position.z);
    update_camera();
    int32_t count = 0;
    project_object(stage.object(0), count, stage.vertices());
    render_scene(stage.vertices(), std::min(count, faces));
    Picture out(320, 200);
    std::copy(frame->pixels(), frame->pixels() + 320 * 200, out.pixels.begin());
    out.palette = clone_palette();
    reset_draw_target();
    return out;
}

SceneArt make_clone_scene()
{
    SceneArt art;
    std::vector<uint8_t> scene = encode_scene({{"Specimen", figure()}}, CLONE_CAMERA);
    art.preview("cman.3ds building", to_rgb(clone_frame(scene, 500, 500)));
    art.preview("cman.3ds", to_rgb(clone_frame(scene, 1200, 10000)));
    art.preview("cman.3ds turned", to_rgb(clone_frame(scene, 200, 10000)));
    art.add("cman.3ds", std::move(scene));
    return art;
}

const SceneRegistration registration("kestle.002", 30, "clone", make_clone_scene);

}  // namespace
}  // namespace art
