#include "tools/forge/art/kestle002/planet_ship.h"

#include <cmath>
#include <functional>
#include <numbers>

#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/shapes.h"

namespace forge {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

struct UvPoint {
    float u, v;
};
// Texture position of a point of a lofted surface: s runs around the section (0..1), t along the loft.
using UvMap = std::function<UvPoint(float s, float t)>;

V3 ring_centre(const std::vector<V3>& ring)
{
    V3 sum;
    for (V3 p : ring)
        sum += p;
    return sum * (1.0f / static_cast<float>(ring.size()));
}

// Adds a triangle wound counter-clockwise seen from the side `outward` points to.
void add_face(TexturedMesh& out, std::array<uint16_t, 3> face, std::array<UvPoint, 3> uv, V3 outward)
{
    const auto& v = out.mesh.vertices;
    V3 normal = cross(v[face[1]] - v[face[0]], v[face[2]] - v[face[0]]);
    if (dot(normal, outward) < 0) {
        std::swap(face[1], face[2]);
        std::swap(uv[1], uv[2]);
    }
    out.mesh.faces.push_back(face);
    out.uv.push_back({{uv[0].u, uv[1].u, uv[2].u}, {uv[0].v, uv[1].v, uv[2].v}});
}

// A closed surface through rings of equal size (each a closed section), with a fan closing each end.
// `around` gives each ring point's s (size + 1 values, the last for the closing point); empty: evenly.
TexturedMesh loft(const std::vector<std::vector<V3>>& rings, const UvMap& side, const UvMap& first_cap,
                  const UvMap& last_cap, std::vector<float> around = {})
{
    TexturedMesh out;
    const size_t n = rings[0].size();
    if (around.empty())
        for (size_t i = 0; i <= n; ++i)
            around.push_back(static_cast<float>(i) / static_cast<float>(n));
    for (const auto& ring : rings)
        for (V3 p : ring)
            out.mesh.vertices.push_back(p);
    auto index = [n](size_t ring, size_t i) { return static_cast<uint16_t>(ring * n + i % n); };
    const float last = static_cast<float>(rings.size() - 1);
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        V3 axis_point = (ring_centre(rings[r]) + ring_centre(rings[r + 1])) * 0.5f;
        float t0 = static_cast<float>(r) / last, t1 = static_cast<float>(r + 1) / last;
        for (size_t i = 0; i < n; ++i) {
            uint16_t a = index(r, i), b = index(r, i + 1), c = index(r + 1, i + 1), d = index(r + 1, i);
            UvPoint ua = side(around[i], t0), ub = side(around[i + 1], t0), uc = side(around[i + 1], t1),
                    ud = side(around[i], t1);
            V3 mid = (out.mesh.vertices[a] + out.mesh.vertices[c]) * 0.5f;
            add_face(out, {a, b, c}, {ua, ub, uc}, mid - axis_point);
            add_face(out, {a, c, d}, {ua, uc, ud}, mid - axis_point);
        }
    }
    // End caps: a centre point fanned to the ring; cap coordinates put the ring on a circle.
    auto cap = [&](size_t r, V3 outward, const UvMap& map) {
        V3 centre = ring_centre(rings[r]);
        uint16_t c = static_cast<uint16_t>(out.mesh.vertices.size());
        out.mesh.vertices.push_back(centre);
        auto on_circle = [&](size_t i) {
            float angle = 2 * PI * around[i];
            return map(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle));
        };
        for (size_t i = 0; i < n; ++i)
            add_face(out, {c, index(r, i), index(r, i + 1)}, {map(0.5f, 0.5f), on_circle(i), on_circle(i + 1)},
                     outward);
    };
    cap(0, ring_centre(rings[0]) - ring_centre(rings[1]), first_cap);
    cap(rings.size() - 1, ring_centre(rings.back()) - ring_centre(rings[rings.size() - 2]), last_cap);
    return out;
}

UvMap rect_map(float u0, float v0, float width, float height)
{
    return [=](float s, float t) { return UvPoint{u0 + s * width, v0 + t * height}; };
}

// A rounded box section: half width w, half height h, centre height z, at position y.
std::vector<V3> hull_section(float y, float w, float h, float z, int n)
{
    std::vector<V3> ring;
    for (int i = 0; i < n; ++i) {
        float angle = 2 * PI * static_cast<float>(i) / static_cast<float>(n);
        float c = std::cos(angle), s = std::sin(angle);
        ring.push_back({w * std::copysign(std::pow(std::fabs(c), 0.6f), c), y,
                        z + h * std::copysign(std::pow(std::fabs(s), 0.6f), s)});
    }
    return ring;
}

TexturedMesh fuselage()
{
    struct Station {
        float y, w, h, z;
    };
    const Station stations[] = {{-160, 2, 2, -2},   {-140, 12, 9, -1},  {-115, 22, 16, 0}, {-85, 30, 22, 1},
                                {-45, 36, 27, 2},   {0, 39, 29, 2},     {45, 40, 29, 2},   {90, 36, 26, 2},
                                {118, 30, 22, 2}};
    std::vector<std::vector<V3>> rings;
    for (const Station& s : stations)
        rings.push_back(hull_section(s.y, s.w, s.h, s.z, 16));
    const HullAtlas a;
    // The hull wraps once around the full texture width; the exhaust glows at the rear.
    return loft(rings, rect_map(0, 0, 256, a.HULL_V - 1), rect_map(a.GLOW_U0 + 20, a.GLOW_V0 + 20, 24, 24),
                rect_map(a.GLOW_U0, a.GLOW_V0, 63, 63));
}

// A swept wing from the root at |x| = 34 to the tip at |x| = 150, thin at the tip; `side` is +1 or -1.
TexturedMesh wing(float side)
{
    auto section = [side](float x, float leading, float trailing, float thickness, float z) {
        float chord = trailing - leading;
        std::vector<V3> ring;
        const float fractions[6] = {0, 0.25f, 0.62f, 1, 0.62f, 0.25f};
        const float tops[6] = {0, 1, 0.75f, 0, -0.75f, -1};
        for (int i = 0; i < 6; ++i)
            ring.push_back({side * x, leading + chord * fractions[i], z + tops[i] * thickness * 0.5f});
        return ring;
    };
    std::vector<std::vector<V3>> rings = {section(34, -30, 92, 12, -4), section(92, 22, 102, 7, -10),
                                          section(150, 66, 108, 3, -16)};
    // Chord position of each section point, top then bottom, for the texture's v.
    std::vector<float> around = {0, 0.125f, 0.31f, 0.5f, 0.69f, 0.875f, 1};
    const HullAtlas a;
    UvMap side_map = [a](float s, float t) {
        float chord = 1 - std::fabs(2 * s - 1);
        return UvPoint{2 + t * (a.WING_U - 5), a.WING_V0 + chord * 62};
    };
    UvMap tip = [a](float, float) { return UvPoint{a.WING_U - 3, a.WING_V0 + 31}; };
    return loft(rings, side_map, tip, tip, around);
}

TexturedMesh engine_pod(float side)
{
    std::vector<std::vector<V3>> rings;
    const float stations[][2] = {{-4, 8}, {6, 14}, {40, 16}, {100, 16}, {124, 13}};
    for (const auto& s : stations) {
        std::vector<V3> ring;
        for (int i = 0; i < 12; ++i) {
            float angle = 2 * PI * static_cast<float>(i) / 12;
            ring.push_back({side * 78 + s[1] * std::cos(angle), s[0], -8 + s[1] * std::sin(angle)});
        }
        rings.push_back(ring);
    }
    const HullAtlas a;
    return loft(rings, rect_map(a.POD_U0 + 1, a.POD_V0, 125, 63), rect_map(a.GLOW_U0 + 24, a.GLOW_V0 + 24, 16, 16),
                rect_map(a.GLOW_U0, a.GLOW_V0, 63, 63));
}

TexturedMesh tail_fin()
{
    auto section = [](float z, float leading, float trailing, float thickness) {
        float chord = trailing - leading;
        std::vector<V3> ring;
        const float fractions[6] = {0, 0.25f, 0.62f, 1, 0.62f, 0.25f};
        const float sides[6] = {0, 1, 0.75f, 0, -0.75f, -1};
        for (int i = 0; i < 6; ++i)
            ring.push_back({sides[i] * thickness * 0.5f, leading + chord * fractions[i], z});
        return ring;
    };
    std::vector<std::vector<V3>> rings = {section(20, 40, 118, 9), section(76, 96, 126, 3)};
    std::vector<float> around = {0, 0.125f, 0.31f, 0.5f, 0.69f, 0.875f, 1};
    const HullAtlas a;
    UvMap side_map = [a](float s, float t) {
        float chord = 1 - std::fabs(2 * s - 1);
        return UvPoint{a.FIN_U0 + 2 + chord * 122, a.FIN_V0 + 2 + t * 58};
    };
    return loft(rings, side_map, side_map, side_map, around);
}

TexturedMesh canopy()
{
    TexturedMesh out;
    const V3 radii{15, 40, 13}, centre{0, -78, 22};
    out.mesh = ellipsoid(radii, 16, 8);
    out.mesh.translate(centre);
    const HullAtlas a;
    for (const auto& face : out.mesh.faces) {
        FaceUv uv;
        for (int k = 0; k < 3; ++k) {
            V3 p = out.mesh.vertices[face[k]] - centre;
            uv.u[k] = a.GLASS_U0 + 2 + (p.x / radii.x * 0.5f + 0.5f) * 59;
            uv.v[k] = a.GLASS_V0 + 2 + (p.y / radii.y * 0.5f + 0.5f) * 59;
        }
        out.uv.push_back(uv);
    }
    return out;
}

// Distance to the nearest multiple of `period`, for panel lines.
float line_distance(float x, float period) { return std::fabs(x - period * std::round(x / period)); }

Rgb hull_plates(int x, int y)
{
    // u wraps the fuselage once: 0 on the right flank, 64 on top, 128 on the left flank, 192 underneath.
    float u = x + 0.5f, v = y + 0.5f;
    float grain = fractal_noise(u / 32, v / 32, 8, 4, 0.5f, 901);
    float plate_tone = hash_unit(static_cast<int>(u / 32), static_cast<int>(v / 16), 902);
    float top = 0.5f + 0.5f * std::sin((u / 256) * 2 * PI);  // 1 on top, 0 underneath
    Rgb light = rgb8(206, 210, 218), dark = rgb8(86, 94, 110);
    Rgb c = mix(dark, light, smoothstep(0.25f, 0.6f, top));
    c = c * (0.9f + 0.12f * plate_tone + 0.06f * grain);
    // Panel lines every 32 texels around and 16 along, staggered on alternate bands.
    float offset = (static_cast<int>(v / 16) & 1) ? 16.0f : 0.0f;
    float seam = std::min(line_distance(u + offset, 32), line_distance(v, 16));
    c = c * (0.55f + 0.45f * smoothstep(0.3f, 1.3f, seam));
    // Rivets along the panel edges.
    if (line_distance(v, 16) > 1.5f && line_distance(v, 16) < 2.6f && line_distance(u, 4) < 0.8f)
        c = c * 0.75f;
    // A red stripe down each flank and a thinner orange one below it.
    float flank = std::min(line_distance(u, 128), 128.0f);
    c = mix(c, rgb8(190, 34, 28), 1 - smoothstep(5, 6.5f, std::fabs(flank - 10)));
    c = mix(c, rgb8(240, 150, 30), 1 - smoothstep(1.2f, 2.2f, std::fabs(flank - 20)));
    // Dark vents near the tail and a black anti-glare panel on the nose.
    bool vent = v > 100 && v < 118 && std::fabs(u - 64) < 22 && line_distance(u, 6) < 1.6f;
    if (vent)
        c = c * 0.35f;
    if (v < 22 && std::fabs(u - 64) < 20 + v)
        c = mix(c, rgb8(30, 34, 44), 0.85f);
    return c;
}

Rgb wing_plates(int x, int y)
{
    float span = (x + 0.5f) / 128, chord = (y - 128 + 0.5f) / 64;  // 0..1 root to tip, leading to trailing
    float grain = fractal_noise(x / 16.0f, y / 16.0f, 16, 3, 0.5f, 903);
    Rgb c = rgb8(176, 182, 194) * (0.92f + 0.08f * grain);
    float seam = std::min(line_distance(x + 0.5f, 21.3f), line_distance(y + 0.5f, 16));
    c = c * (0.6f + 0.4f * smoothstep(0.3f, 1.2f, seam));
    // Dark leading edge, red chevron toward the tip, a flap line near the trailing edge.
    c = mix(c, rgb8(54, 58, 70), 1 - smoothstep(0.08f, 0.13f, chord));
    float chevron = std::fabs(span - 0.72f - 0.12f * chord);
    c = mix(c, rgb8(190, 34, 28), 1 - smoothstep(0.04f, 0.055f, chevron));
    if (std::fabs(chord - 0.82f) < 0.015f)
        c = c * 0.5f;
    return c;
}

Rgb pod_metal(int x, int y)
{
    float around = (x - 128 + 0.5f) / 128, along = (y - 128 + 0.5f) / 64;  // front to rear
    float grain = fractal_noise(x / 12.0f, y / 12.0f, 0, 3, 0.5f, 904);
    Rgb c = rgb8(120, 126, 140) * (0.9f + 0.1f * grain);
    // Cooling rings toward the rear, an orange band at the intake.
    if (along > 0.6f && line_distance(along * 64, 4) < 1.0f)
        c = c * 0.45f;
    c = mix(c, rgb8(240, 150, 30), 1 - smoothstep(0.02f, 0.035f, std::fabs(along - 0.14f)));
    c = c * (0.85f + 0.15f * std::sin(around * 2 * PI * 6) * 0.5f);
    return c;
}

Rgb exhaust_glow(int x, int y)
{
    float d = std::hypot(x - 32 + 0.5f, y - 224 + 0.5f) / 32;
    Rgb c = mix(rgb8(255, 250, 220), rgb8(255, 200, 80), smoothstep(0.0f, 0.35f, d));
    c = mix(c, rgb8(230, 90, 20), smoothstep(0.3f, 0.7f, d));
    c = mix(c, rgb8(60, 30, 30), smoothstep(0.75f, 0.95f, d));
    return c;
}

Rgb canopy_glass(int x, int y)
{
    float u = (x - 64 + 0.5f) / 64, v = (y - 192 + 0.5f) / 64;
    Rgb c = mix(rgb8(20, 40, 80), rgb8(60, 110, 170), smoothstep(0.2f, 0.9f, v));
    // A reflection streak and the frame struts.
    float streak = std::fabs(u - 0.35f - 0.3f * v);
    c = mix(c, rgb8(210, 235, 255), (1 - smoothstep(0.02f, 0.07f, streak)) * 0.8f);
    if (std::fabs(v - 0.42f) < 0.025f || std::fabs(u - 0.5f) < 0.02f)
        c = rgb8(70, 74, 86);
    return c;
}

Rgb fin_plates(int x, int y)
{
    float chord = (x - 128 + 0.5f) / 128, span = (y - 192 + 0.5f) / 64;
    Rgb c = rgb8(196, 200, 210);
    float seam = line_distance(y + 0.5f, 16);
    c = c * (0.65f + 0.35f * smoothstep(0.3f, 1.2f, seam));
    // A red upper half with a white band, and a dark leading edge.
    if (span > 0.55f)
        c = rgb8(180, 30, 26);
    c = mix(c, rgb8(240, 240, 240), 1 - smoothstep(0.03f, 0.045f, std::fabs(span - 0.5f)));
    c = mix(c, rgb8(54, 58, 70), 1 - smoothstep(0.05f, 0.1f, chord));
    return c;
}

}  // namespace

void TexturedMesh::append(const TexturedMesh& other)
{
    mesh.append(other.mesh);
    uv.insert(uv.end(), other.uv.begin(), other.uv.end());
}

TexturedMesh ship_mesh()
{
    TexturedMesh ship = fuselage();
    ship.append(canopy());
    for (float side : {1.0f, -1.0f}) {
        ship.append(wing(side));
        ship.append(engine_pod(side));
    }
    ship.append(tail_fin());
    return ship;
}

RgbImage paint_hull_texture()
{
    const HullAtlas a;
    RgbImage image(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            Rgb c;
            if (y < a.HULL_V)
                c = hull_plates(x, y);
            else if (y < a.GLOW_V0)
                c = x < a.WING_U ? wing_plates(x, y) : pod_metal(x, y);
            else if (x < a.GLASS_U0)
                c = exhaust_glow(x, y);
            else if (x < a.FIN_U0)
                c = canopy_glass(x, y);
            else
                c = fin_plates(x, y);
            image.at(x, y) = clamp01(c);
        }
    return image;
}

}  // namespace forge
