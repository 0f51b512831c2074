// The specimen of the cloning scene: a standing human figure, smooth limbs and torso around a head, whose
// faces run from the feet up to the crown. The scene draws the first faces of its draw list, which keeps
// this order, so the clone builds up from the ground.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "platform/show_constants.h"
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/head.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/art/kit/tds_scene.h"

namespace forge {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The figure faces -y and stands on z = 0, about 182 units tall. The scene swings the camera up to 45
// units sideways, 20 to 40 closer and 35 up and down; from every point of that swing the figure is whole.
const SceneCamera CLONE_CAMERA{{0, -245, 100}, {0, 0, 96}, 50};

struct Joint {
    V3 at;
    float rx, ry;  // half widths of the section across and front to back
};

// A muscle, bone or hollow under the skin of a tube: the section's radius grows by `amount` times itself
// (shrinks, when negative) around the place `at` (0..1 along the tube) within about `spread`, on the side
// that faces `toward`; `focus` narrows it around the tube.
struct Bulge {
    float at, spread;
    V3 toward;
    float focus, amount;
};

// A tube through the joints with elliptical sections (the section's x axis stays horizontal) shaped by its
// bulges, closed by a small cap at each end.
Mesh tube(const std::vector<Joint>& joints, int around, int steps_per_bone, const std::vector<Bulge>& bulges = {})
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
    // Each ring's place along the tube, as a fraction of the tube's length.
    std::vector<float> along(path.size(), 0.0f);
    for (size_t r = 1; r < path.size(); ++r)
        along[r] = along[r - 1] + length(path[r].at - path[r - 1].at);
    for (float& a : along)
        a /= along.back();
    for (int r = 0; r < rings; ++r) {
        V3 dir = normalised(path[std::min(r + 1, rings - 1)].at - path[std::max(r - 1, 0)].at);
        V3 side = std::fabs(dir.z) > 0.9f ? V3{1, 0, 0} : normalised(cross(dir, V3{0, 0, 1}));
        if (side.x < 0 || (side.x == 0 && side.y < 0))
            side = -side;
        V3 front = normalised(cross(dir, side));
        for (int a = 0; a < around; ++a) {
            float angle = 2 * PI * static_cast<float>(a) / static_cast<float>(around);
            V3 out = side * std::cos(angle) + front * std::sin(angle);
            float grow = 1;
            for (const Bulge& b : bulges) {
                float facing = std::max(0.0f, dot(out, normalised(b.toward)));
                float u = (along[r] - b.at) / b.spread;
                grow += b.amount * std::exp(-u * u) * std::pow(facing, b.focus);
            }
            mesh.vertices.push_back(path[r].at + side * (path[r].rx * grow * std::cos(angle)) +
                                    front * (path[r].ry * grow * std::sin(angle)));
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
    const V3 FRONT{0, -1, 0}, BACK{0, 1, 0};
    for (float s : {1.0f, -1.0f}) {
        const V3 OUT{s, 0, 0}, IN{-s, 0, 0};
        // Leg from the hip down to the ankle, then the foot from the heel to the toes. The leg's top end
        // lies inside the hips, so that no cap shows. Along it: the thigh's muscles, the kneecap at 0.58,
        // the calf behind the shin, the ankle's bones.
        body.append(tube({{{s * 8.5f, 0, 110}, 7.5f, 8.5f},
                          {{s * 9.5f, 0, 94}, 10, 10.5f},
                          {{s * 10.5f, -0.5f, 74}, 7.5f, 8},
                          {{s * 10.8f, -0.8f, 58}, 6, 6.5f},
                          {{s * 11, -1, 51}, 5.5f, 6},
                          {{s * 11, -0.5f, 44}, 5.2f, 6},
                          {{s * 11, 1, 36}, 5.8f, 6.5f},
                          {{s * 11, 2, 9}, 3.2f, 3.5f}},
                         12, 3,
                         {{0.28f, 0.12f, FRONT + OUT * 0.4f, 2, 0.22f},
                          {0.48f, 0.05f, FRONT + IN, 2, 0.3f},
                          {0.3f, 0.14f, BACK, 2, 0.14f},
                          {0.585f, 0.025f, FRONT, 4, 0.4f},
                          {0.65f, 0.06f, BACK + OUT * 0.4f, 1.5f, 0.45f},
                          {0.69f, 0.05f, BACK + IN * 0.6f, 1.5f, 0.3f},
                          {0.8f, 0.08f, FRONT, 4, 0.08f},
                          {0.97f, 0.025f, OUT, 6, 0.3f},
                          {0.96f, 0.025f, IN, 6, 0.3f}}));
        body.append(tube({{{s * 11, 6, 4}, 3.5f, 3}, {{s * 11.5f, -4, 3.5f}, 4.5f, 3}, {{s * 12, -15, 2.5f}, 4, 2}}, 8, 3));
        // Arm from the shoulder, held a little away from the body and bent at the elbow, to the wrist: the
        // shoulder's cap, biceps and triceps, the point of the elbow, the forearm's swell.
        body.append(tube({{{s * 21, 1, 146}, 6.5f, 6.5f},
                          {{s * 28, 3, 121}, 5, 5},
                          {{s * 33, 1, 98}, 3.6f, 3.4f},
                          {{s * 34.5f, 0, 93}, 2.4f, 3.8f},
                          {{s * 37, -1, 80}, 2, 3.6f}},
                         9, 4,
                         {{0.08f, 0.09f, OUT, 1, 0.6f},
                          {0.34f, 0.09f, FRONT, 1.5f, 0.45f},
                          {0.28f, 0.11f, BACK, 1.5f, 0.3f},
                          {0.5f, 0.025f, BACK, 6, 0.3f},
                          {0.6f, 0.07f, FRONT + OUT * 0.6f, 1.5f, 0.4f}}));
        // Hand: the palm half turned from the thigh toward the front, four fingers hanging from it and the
        // thumb in front; made about the wrist, turned, then hung from the arm.
        Mesh hand = tube({{{0, 0, 0}, 2, 3.4f}, {{0.6f, -0.2f, -6}, 2, 4.4f}, {{1, -0.4f, -10.5f}, 1.7f, 4.2f}}, 8, 2);
        const float finger_y[4] = {-3.4f, -1.3f, 0.7f, 2.6f}, finger_length[4] = {7, 7.8f, 7.4f, 6};
        for (int f = 0; f < 4; ++f)
            hand.append(tube({{{1, finger_y[f], -9}, 1.2f, 1.1f},
                              {{1.4f, finger_y[f] - 0.3f, -9 - finger_length[f] * 0.55f}, 1.1f, 1},
                              {{0.8f, finger_y[f] - 0.6f, -9 - finger_length[f]}, 0.85f, 0.85f}},
                             4, 1));
        hand.append(tube({{{0.2f, -2.2f, -3}, 1.5f, 1.5f}, {{1, -5, -7.5f}, 1.3f, 1.3f}, {{0.4f, -5.8f, -11}, 1, 1}}, 4, 1));
        if (s < 0)
            for (V3& v : hand.vertices)
                v.x = -v.x;
        hand.rotate_z(s * 40);
        hand.translate({s * 37, -1, 81});
        if (s < 0)
            for (auto& face : hand.faces)
                std::swap(face[1], face[2]);  // mirrored: keep the winding outward
        body.append(hand);
    }
    // Torso from the hips to the shoulders, sloping to the neck: buttocks, the belly's muscles and navel,
    // the breast, the ribs' flare, the shoulder blades either side of the spine's groove.
    std::vector<Bulge> torso;
    for (float s : {1.0f, -1.0f}) {
        torso.push_back({0.07f, 0.07f, V3{s * 0.55f, 1, 0}, 2, 0.35f});
        torso.push_back({0.61f, 0.055f, V3{s * 0.5f, -1, 0}, 2, 0.45f});
        torso.push_back({0.55f, 0.1f, V3{s, 0, 0}, 3, 0.1f});
        torso.push_back({0.68f, 0.06f, V3{s * 0.55f, 1, 0}, 3, 0.16f});
        for (float at : {0.3f, 0.38f, 0.46f})
            torso.push_back({at, 0.025f, V3{s * 0.22f, -1, 0}, 24, 0.22f});
    }
    torso.push_back({0.45f, 0.2f, V3{0, -1, 0}, 120, -0.1f});
    torso.push_back({0.24f, 0.016f, V3{0, -1, 0}, 60, -0.14f});
    torso.push_back({0.5f, 0.3f, V3{0, 1, 0}, 40, -0.12f});
    body.append(tube({{{0, 0, 97}, 16.5f, 10},
                      {{0, 0, 102}, 17.5f, 10.5f},
                      {{0, 0.5f, 112}, 14.5f, 9},
                      {{0, 0, 128}, 18.5f, 11},
                      {{0, 0.5f, 143}, 22.5f, 10},
                      {{0, 1, 148}, 18, 8.5f},
                      {{0, 1, 153}, 10, 6.5f},
                      {{0, 0.5f, 158}, 6.2f, 5.8f},
                      {{0, 0, 162}, 5.5f, 5.5f}},
                     16, 3, torso));
    // The head, scaled from the shared head model (chin to crown about 200 units, facing -y).
    Mesh head = head_mesh(18, 14);
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (V3 v : head.vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    float k = 28 / (hi.z - lo.z);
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
    float theta = ticks * SHOW_PI_F / 360;
    camera.position = camera.position + V3{45 * std::sin(theta), 30 + 10 * std::sin(theta), 35 * std::cos(theta)};
    BlockPtr frame(new_block(SCREEN_WIDTH, SCREEN_HEIGHT));
    std::fill(frame->pixels(), frame->pixels() + SCREEN_PIXELS, 0);
    set_draw_target(frame.get());
    set_camera_position(camera.position.x, camera.position.y, camera.position.z);
    set_camera_target(camera.target.x, camera.target.y, camera.target.z);
    set_light(camera.position.x, camera.position.y, camera.position.z);
    update_camera();
    int32_t count = 0;
    project_object(stage.object(0), count, stage.vertices());
    render_scene(stage.vertices(), std::min(count, faces));
    Picture out(SCREEN_WIDTH, SCREEN_HEIGHT);
    std::copy(frame->pixels(), frame->pixels() + SCREEN_PIXELS, out.pixels.begin());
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
}  // namespace forge
