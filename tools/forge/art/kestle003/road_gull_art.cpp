// The seagull: a white body and head with a yellow beak, long grey wings with black tips and white
// spots, a white tail. It flies toward +y; its two halves (x below and above 0) each turn about the
// ridge of its back, so that the wings beat while the back stays whole.
//
// The texture is the bird seen from above, folded along its centre line: u grows with the distance from
// the centre line, v runs from the beak (top) to the tail; the upper half of the texture is the top side,
// the lower half the underside.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/forge/art/kestle003/road_art.h"
#include "tools/forge/art/kit/noise.h"

namespace forge {
namespace {

constexpr float BODY_HALF_WIDTH = 14;
constexpr float BODY_HALF_LENGTH = 62;
constexpr float BODY_HALF_HEIGHT = 13;
constexpr float WING_THICKNESS = 3;

// Texture placement: u = U0 + |x| * U_SCALE, v = V0 - y * V_SCALE (+ 128 for the underside).
constexpr float U0 = 4, U_SCALE = 1.2f;
constexpr float V0 = 64, V_SCALE = 0.72f;
constexpr int UNDERSIDE = 128;

// The right wing's outline seen from above: leading edge out to the tip, then the trailing edge back.
const Contour WING_OUTLINE = {
    {8, 16},    {50, 24},   {100, 24},  {128, 20},  {165, 6},   {192, -10}, {212, -30},
    {196, -36}, {160, -30}, {128, -24}, {100, -24}, {60, -28},  {8, -22},
};

// The wing's trailing edge at a distance from the centre line (for painting).
float trailing_edge(float x)
{
    const size_t first = 7;
    for (size_t i = first; i + 1 < WING_OUTLINE.size(); ++i) {
        const Point2 a = WING_OUTLINE[i], b = WING_OUTLINE[i + 1];
        if (x <= a.x && x >= b.x)
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }
    return -22;
}

// Gulls' wings arch: up from the body to the wrist, then down to the tip.
float wing_arch(float x) { return 10 * std::sin(std::min(x, 200.0f) / 200.0f * std::numbers::pi_v<float> * 0.9f) - 0.05f * x; }

Mesh right_wing()
{
    Mesh wing = extrude({WING_OUTLINE}, WING_THICKNESS, 0);
    for (V3& v : wing.vertices)
        v.z += BODY_HALF_HEIGHT * 0.55f + wing_arch(v.x);
    return wing;
}

Mesh body()
{
    Mesh m = ellipsoid({BODY_HALF_WIDTH, BODY_HALF_LENGTH, BODY_HALF_HEIGHT}, 16, 10);
    // A fuller chest and a slimmer tail.
    for (V3& v : m.vertices) {
        const float t = v.y / BODY_HALF_LENGTH;
        const float girth = 1.0f + 0.15f * t - 0.25f * std::max(0.0f, -t - 0.3f);
        v.x *= girth;
        v.z *= girth;
    }
    Mesh head = ellipsoid({10, 13, 10}, 12, 8);
    head.translate({0, BODY_HALF_LENGTH - 6, 8});
    m.append(head);
    // The beak: a narrow wedge.
    Mesh beak = ellipsoid({3.2f, 11, 3.2f}, 8, 5);
    beak.translate({0, BODY_HALF_LENGTH + 12, 7});
    m.append(beak);
    // The tail: a flat fan.
    Mesh tail = ellipsoid({16, 20, 2.5f}, 10, 5);
    tail.translate({0, -BODY_HALF_LENGTH - 8, 2});
    m.append(tail);
    return m;
}

// The half of a mesh on one side of the centre line: the other side is pressed flat onto it.
Mesh side_of(const Mesh& whole, float side)
{
    Mesh half = whole;
    for (V3& v : half.vertices)
        v.x = side > 0 ? std::max(v.x, 0.0f) : std::min(v.x, 0.0f);
    // Faces pressed to lines or points would have no normal.
    std::vector<std::array<uint16_t, 3>> kept;
    for (const auto& f : half.faces) {
        const V3 a = half.vertices[f[0]], b = half.vertices[f[1]], c = half.vertices[f[2]];
        if (length(cross(b - a, c - a)) > 1e-2f)
            kept.push_back(f);
    }
    half.faces = kept;
    half.edge_flags.clear();
    return half;
}

Mesh mirrored(const Mesh& mesh)
{
    Mesh m = mesh;
    for (V3& v : m.vertices)
        v.x = -v.x;
    for (auto& f : m.faces)
        std::swap(f[1], f[2]);
    return m;
}

FaceUv face_uv(const Mesh& mesh, size_t face)
{
    const bool underside = mesh.face_normal(face).z < -0.3f;
    FaceUv uv{};
    for (int k = 0; k < 3; ++k) {
        const V3 p = mesh.vertices[mesh.faces[face][k]];
        uv.u[k] = std::clamp(U0 + std::fabs(p.x) * U_SCALE, 0.0f, 255.0f);
        uv.v[k] = std::clamp(V0 - p.y * V_SCALE, 0.0f, 127.0f) + (underside ? UNDERSIDE : 0);
    }
    return uv;
}

// The bird folded along its centre line at (distance from it, position along the body).
Rgb gull_colour(float x, float y, bool underside)
{
    const Rgb white = rgb8(246, 246, 242), mantle = rgb8(150, 162, 178), black = rgb8(34, 34, 40);
    const Rgb yellow = rgb8(246, 200, 52);
    if (y > BODY_HALF_LENGTH + 2 && x < 5) {
        // The beak, with the red spot near its tip.
        const bool spot = y > BODY_HALF_LENGTH + 14 && y < BODY_HALF_LENGTH + 19 && underside;
        return spot ? rgb8(210, 60, 40) : yellow;
    }
    if (x < BODY_HALF_WIDTH + 2) {
        // Body: white head and underside, the grey mantle on the back between the wings.
        if (!underside && std::hypot(x - 7, y - (BODY_HALF_LENGTH - 4)) < 2.4f)
            return rgb8(20, 20, 24);  // the eye
        if (underside || y > 34 || y < -40)
            return white;
        return mix(white, mantle, smoothstep(-40.0f, -28.0f, y) * (1 - smoothstep(24.0f, 34.0f, y)) * smoothstep(2.0f, 9.0f, x));
    }
    // Wings: grey above with white trailing edge; white below; black tips with white spots either way.
    Rgb c = underside ? rgb8(226, 228, 230) : mix(mantle, mantle * 0.92f, smoothstep(40.0f, 140.0f, x));
    const float trailing = trailing_edge(x);
    if (!underside)
        c = mix(c, white, 1 - smoothstep(trailing + 3, trailing + 8, y));
    const float tip = smoothstep(148.0f, 160.0f, x - 0.25f * y);
    c = mix(c, black, tip);
    const float mirror = 1 - smoothstep(5.0f, 7.0f, std::hypot(x - 192, y + 20));
    return mix(c, white, mirror);
}

RgbImage paint_gull_texture()
{
    RgbImage texture(256, 256);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) {
            const bool underside = v >= UNDERSIDE;
            const float x = (u + 0.5f - U0) / U_SCALE;
            const float y = (V0 - (v % UNDERSIDE + 0.5f)) / V_SCALE;
            // Soft shading so that the flat texture reads as a rounded body and arched wings.
            Rgb c = gull_colour(std::max(x, 0.0f), y, underside);
            const float round = x < BODY_HALF_WIDTH ? 1.0f - 0.12f * (x / BODY_HALF_WIDTH) : 1.0f - 0.08f * std::sin(x / 60.0f);
            texture.at(u, v) = clamp01(c * round);
        }
    return texture;
}

}  // namespace

GullArt make_gull()
{
    GullArt art;
    art.texture = paint_gull_texture();
    const Mesh whole_body = body();
    Mesh right = side_of(whole_body, 1);
    right.append(right_wing());
    Mesh left = side_of(whole_body, -1);
    left.append(mirrored(right_wing()));
    // Both halves turn about the ridge of the back, which the two share.
    const V3 hinge{0, 0, BODY_HALF_HEIGHT};
    art.halves = {{"GullLeft", left}, {"GullRight", right}};
    art.pivots = {hinge, hinge};
    for (const SceneObject& half : art.halves)
        for (size_t f = 0; f < half.mesh.faces.size(); ++f)
            art.uv.push_back(face_uv(half.mesh, f));
    // Above and behind the bird, looking at a point above it so that the bird flies below the credits.
    art.camera = SceneCamera{{0, -300, 450}, {0, 0, 75}, 50};
    return art;
}

}  // namespace forge
