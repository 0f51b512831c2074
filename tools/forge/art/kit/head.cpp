#include "tools/forge/art/kit/head.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace forge {
namespace {

float ellipsoid(V3 p, V3 centre, V3 radii)
{
    V3 q = p - centre;
    V3 scaled{q.x / radii.x, q.y / radii.y, q.z / radii.z};
    float k = length(scaled);
    return (k - 1) * std::min({radii.x, radii.y, radii.z});
}

float capsule(V3 p, V3 a, V3 b, float ra, float rb)
{
    V3 ab = b - a, ap = p - a;
    float t = std::clamp(dot(ap, ab) / dot(ab, ab), 0.0f, 1.0f);
    return length(ap - ab * t) - (ra + (rb - ra) * t);
}

// Polynomial smooth union and subtraction.
float blend(float a, float b, float k)
{
    float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1 - h);
}
float carve(float a, float b, float k) { return -blend(-a, b, k); }

V3 mirror(V3 p) { return {std::fabs(p.x), p.y, p.z}; }

constexpr V3 EYE = HEAD_EYE;
constexpr float EYE_RADIUS = HEAD_EYE_RADIUS;

}  // namespace

namespace {

float smoothstep(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The head without its hair.
float skin_distance(V3 p)
{
    V3 m = mirror(p);
    float d = ellipsoid(p, {0, 10, 30}, {62, 80, 76});                      // cranium
    d = blend(d, ellipsoid(p, {0, -18, -8}, {52, 56, 68}), 14);             // face
    d = blend(d, ellipsoid(p, {0, -14, -50}, {46, 48, 38}), 12);            // jaw
    d = blend(d, capsule(m, {40, -10, -56}, {16, -46, -80}, 8, 8), 18);    // jaw line
    d = blend(d, ellipsoid(p, {0, -53, -82}, {22, 17, 15}), 10);            // chin
    d = blend(d, ellipsoid(m, {37, -45, -5}, {17, 14, 11}), 7);             // cheekbones
    d = carve(d, ellipsoid(m, {44, -58, -34}, {9, 6, 11}), 14);             // hollow cheeks
    d = blend(d, capsule(m, {6, -66, 23}, {38, -57, 25}, 9, 5), 5);         // brow ridge
    d = blend(d, ellipsoid(p, {0, -68, 21}, {9, 6, 6}), 5);                 // between the brows
    d = carve(d, capsule(p, {0, -72, 36}, {0, -70, 52}, 1.2f, 1.2f), 2);    // a furrow above them
    d = blend(d, capsule(p, {0, -62, 16}, {0, -87, -20}, 4, 7), 6);         // nose bridge
    d = blend(d, ellipsoid(p, {0, -86, -23}, {8, 8, 7}), 4);                // nose tip
    d = blend(d, ellipsoid(m, {7, -79, -25}, {5, 4.5f, 4}), 4);             // nostril wings
    d = carve(d, ellipsoid(m, {5, -82, -30}, {2.5f, 3, 1.5f}), 1.5f);       // nostrils
    d = carve(d, ellipsoid(m, {24, -66, 8}, {15, 14, 11}), 5);              // eye sockets
    d = blend(d, length(m - EYE) - EYE_RADIUS, 1.5f);                       // eyes
    d = blend(d, ellipsoid(m, {24, -56, 17}, {15, 8, 4.5f}), 2);            // upper lids
    d = carve(d, ellipsoid(m, {24, -58, 22.5f}, {15, 7, 1.2f}), 1.5f);      // the fold above them
    d = blend(d, ellipsoid(m, {24, -54, -1}, {13, 6, 3}), 2.5f);            // lower lids
    d = carve(d, capsule(m, {13, -77, -28}, {21, -68, -52}, 1.4f, 1.4f), 3);  // folds from nose to mouth
    d = blend(d, ellipsoid(m, {5, -66, -45}, {10, 6, 4.5f}), 6);            // upper lip, its bow
    d = carve(d, ellipsoid(p, {0, -71, -39}, {2.5f, 4, 6}), 2);             // the groove above it
    d = blend(d, ellipsoid(p, {0, -63, -56}, {13, 7, 5.5f}), 6);            // lower lip
    d = carve(d, ellipsoid(p, {0, -74, -51}, {16, 9, 1.2f}), 1.5f);         // mouth
    d = carve(d, ellipsoid(m, {17, -66, -51}, {3, 4, 3}), 2);               // its corners
    d = carve(d, ellipsoid(p, {0, -70, -65}, {14, 5, 2.5f}), 5);            // under the lip
    // Ears: a rim around a hollow.
    d = blend(d, ellipsoid(m, {64, 6, 2}, {8, 15, 23}), 5);
    d = carve(d, ellipsoid(m, {71, 3, 0}, {4, 9, 14}), 2);
    // Neck: the muscles from behind the ears to the breastbone, and the larynx.
    d = blend(d, capsule(p, {0, 18, -60}, {0, 24, -150}, 42, 46), 16);
    d = blend(d, capsule(m, {44, 14, -42}, {9, -30, -142}, 8, 9), 10);
    d = blend(d, ellipsoid(p, {0, -31, -100}, {7, 8, 10}), 8);
    return d;
}

// Hair combed back from the forehead: a shell over the cranium above the hairline, with locks that run
// from the front over the crown to the nape.
float hair_distance(V3 p)
{
    float shell = ellipsoid(p, {0, 13, 33}, {67, 87, 81});
    float angle = std::atan2(p.x, p.z + 10);  // about the front-to-back axis through the head
    float wave = std::fabs(std::sin(14 * angle + 0.03f * p.y + 0.5f * std::sin(0.045f * p.y)));
    shell += 3.5f * std::pow(1 - wave, 3.0f);
    float hairline = 62 - 108 * smoothstep(-30, 85, p.y) + 6 * smoothstep(20, 50, std::fabs(p.x));
    return carve(shell, p.z - hairline, 4);
}

}  // namespace

float head_distance(V3 p)
{
    float d = std::min(skin_distance(p), hair_distance(p));
    return std::max(d, -150 - p.z);  // cut below the neck
}

HeadPart head_part(V3 p)
{
    V3 m = mirror(p);
    if (length(m - EYE) - EYE_RADIUS < 0.8f && m.y < -52)
        return HeadPart::EYE;
    if (ellipsoid(p, {0, -65, -46}, {15, 7, 5}) < 1 || ellipsoid(p, {0, -62, -56}, {13, 7, 5.5f}) < 1)
        return HeadPart::LIPS;
    if (capsule(m, {8, -62, 22}, {40, -52, 24}, 9, 6) < 1.5f)
        return HeadPart::BROW;
    return HeadPart::SKIN;
}

Mesh head_mesh(int around, int rings)
{
    const V3 centre{0, 4, -10};
    const float pi = std::numbers::pi_v<float>;
    auto surface = [&](float theta, float phi) {
        V3 dir{std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
        // March in from outside to the first point inside, then bisect.
        float outer = 260, t = outer, hi = outer;
        for (float d = head_distance(centre + dir * t); t > 0 && d > 0; d = head_distance(centre + dir * t)) {
            hi = t;
            t -= std::clamp(d * 0.5f, 0.4f, 6.0f);
        }
        float lo = std::max(t, 0.0f);
        // lo is inside (or the centre), hi outside: tighten.
        while (hi - lo > 0.05f) {
            float mid = (lo + hi) / 2;
            if (head_distance(centre + dir * mid) > 0)
                hi = mid;
            else
                lo = mid;
        }
        return centre + dir * ((lo + hi) / 2);
    };
    // Samples crowd toward the face (-y) and toward the height of the features: an odd cubic warp of the
    // parameter keeps the spacing there at `dense` times the mean.
    auto warp = [](float s, float dense) { return s * (dense + (1 - dense) * s * s); };
    auto theta = [&](int a) { return -pi / 2 + pi * warp(2.0f * a / around - 1, 0.45f); };
    auto phi = [&](int r) {
        float face = 1.75f;  // the features' height on the sphere of rays, in radians from the crown
        float s = static_cast<float>(r) / rings;
        return s < face / pi ? face * (1 - warp(1 - s * pi / face, 0.5f))
                             : face + (pi - face) * warp((s * pi - face) / (pi - face), 0.5f);
    };
    Mesh mesh;
    mesh.vertices.push_back(surface(0, 0));
    for (int r = 1; r < rings; ++r)
        for (int a = 0; a < around; ++a)
            mesh.vertices.push_back(surface(theta(a), phi(r)));
    mesh.vertices.push_back(surface(0, pi));
    auto at = [&](int r, int a) { return static_cast<uint16_t>(1 + (r - 1) * around + (a % around)); };
    uint16_t south = static_cast<uint16_t>(mesh.vertices.size() - 1);
    for (int a = 0; a < around; ++a) {
        mesh.faces.push_back({0, at(1, a), at(1, a + 1)});
        mesh.faces.push_back({south, at(rings - 1, a + 1), at(rings - 1, a)});
    }
    for (int r = 1; r < rings - 1; ++r)
        for (int a = 0; a < around; ++a) {
            mesh.faces.push_back({at(r, a), at(r + 1, a), at(r + 1, a + 1)});
            mesh.faces.push_back({at(r, a), at(r + 1, a + 1), at(r, a + 1)});
        }
    return mesh;
}

}  // namespace forge
