// The twelve portraits of the morph part, painted as relief: each subject gives, at every point of the
// picture, a height, a colour and a material; one key light from the upper left, a cool fill from the
// right and a rim light shade them all alike, so that a morph mixes like with like.
#include "tools/forge/art/kestle001/morph_faces.h"

#include <algorithm>
#include <cmath>

#include "tools/forge/art/kit/mesh.h"
#include "tools/forge/art/kit/noise.h"

namespace forge {
namespace {

constexpr int WIDTH = MORPH_PICTURE_WIDTH;
constexpr int HEIGHT = MORPH_PICTURE_HEIGHT;
constexpr int SUPERSAMPLE = 2;

// What a subject shows at one point.
struct Surface {
    bool covered = false;  // false: the background shows
    float height = 0;      // in pixels, toward the viewer
    Rgb albedo;
    float shine = 0.15f;   // specular strength
    float gloss = 12;      // specular exponent
    bool metal = false;    // the highlight takes the surface's colour
    float occlusion = 1;   // darkening of hollows
    Rgb emit;              // light of its own, added after shading
};

using Painter = Surface (*)(const FaceLayout&, float x, float y);

float square(float v) { return v * v; }
float gauss(float dx, float dy, float rx, float ry) { return std::exp(-(square(dx / rx) + square(dy / ry))); }
float ellipse(float dx, float dy, float rx, float ry) { return square(dx / rx) + square(dy / ry); }
// A hemisphere's height over a disc of radius r (0 outside).
float cap(float dx, float dy, float r)
{
    float d2 = dx * dx + dy * dy;
    return d2 < r * r ? std::sqrt(r * r - d2) : 0;
}
float noise(float x, float y, float scale, uint32_t seed, int octaves = 4)
{
    return fractal_noise(x / scale, y / scale, 0, octaves, 0.5f, seed);
}

// The offset of a point from the nearer eye, and which eye (-1 left, +1 right).
struct EyeOffset {
    float dx, dy;
    float side;
};
EyeOffset eye_offset(const FaceLayout& f, float x, float y)
{
    float side = x < f.cx ? -1.0f : 1.0f;
    return {x - (f.cx + side * f.eye_dx), y - f.eye_y, side};
}

// The rounded head: the outline's solid, as high in the middle as the outline is wide at that row.
// Squareness above 2 flattens the cheeks toward a block.
float dome(const FaceLayout& f, float x, float y, float squareness, float depth = 0.9f)
{
    float hw = outline_half_width(f, y);
    if (hw <= 0)
        return -1;
    float s = std::abs(x - f.cx) / hw;
    if (s >= 1)
        return -1;
    return hw * depth * std::sqrt(1 - std::pow(s, squareness));
}

// Lips around the mouth line: a raised band, parted by a dark line; open > 0 opens the mouth.
struct Lips {
    float height;
    float on_lips;  // 0..1
    float gap;      // 0..1, the dark line or opening
};
Lips lips(const FaceLayout& f, float x, float y, float thickness)
{
    float mx = (x - f.cx) / (f.mouth_dx * 1.15f);
    if (std::abs(mx) >= 1)
        return {0, 0, 0};
    float bow = 1 - mx * mx;
    float centre = f.mouth_y - 1.5f * bow;  // the corners sit a little lower than the middle
    float upper = centre - thickness * bow, lower = centre + thickness * 1.3f * bow;
    float on = (y > upper && y < lower) ? std::sqrt(bow) : 0;
    float height = on * thickness * 0.6f * std::sin(3.14159f * (y - upper) / std::max(lower - upper, 0.1f));
    float gap = std::max(0.0f, 1 - std::abs(y - centre) / 0.9f) * std::sqrt(bow);
    return {height, on, gap};
}

// The ridge of a nose down the face's middle: it starts `above_eyes` pixels above the eyes' row, rises to
// its full height over as many rows as lie between the eyes and the nostrils, and stops `below_nostrils`
// pixels below the nostrils' row.
struct NoseRidge {
    float height;
    float width;  // the radius of its Gaussian cross-section
    float above_eyes;
    float below_nostrils;
};
float nose_ridge(const FaceLayout& f, float x, float y, const NoseRidge& ridge)
{
    return ridge.height * gauss(x - f.cx, 0, ridge.width, 1) *
           std::clamp((y - f.eye_y + ridge.above_eyes) / (f.nose_y - f.eye_y), 0.0f, 1.0f) *
           (y < f.nose_y + ridge.below_nostrils ? 1.0f : 0.0f);
}

// ---- the subjects ----

Surface bronze_statue(const FaceLayout& f, float x, float y)
{
    Surface s;
    float h = dome(f, x, y, 2.3f);
    if (h < 0)
        return s;
    s.covered = true;
    EyeOffset e = eye_offset(f, x, y);
    h -= 9 * gauss(e.dx, e.dy + 2, 15, 11);                          // sockets
    h += cap(e.dx, e.dy, 9) * 0.7f;                                  // blank eyeballs
    h += 6 * gauss(e.dx, y - f.brow_y, 16, 4);                       // brow ridge
    h += nose_ridge(f, x, y, {14, 5.5f, 0, 4});
    h += 6 * gauss(x - f.cx, y - f.nose_y, 10, 6);                   // nose tip
    h -= 3 * gauss(std::abs(x - f.cx) - f.nose_dx * 0.8f, y - f.nose_y - 4, 3, 2);  // nostrils
    h += 5 * gauss(std::abs(x - f.cx) - f.half_width * 0.55f, y - f.nose_y, 14, 12);  // cheekbones
    h += 5 * gauss(x - f.cx, y - f.chin + 14, 16, 8);                // chin
    Lips l = lips(f, x, y, 5);
    h += l.height - 2 * l.gap;
    // Hair: tight curls over the top of the head, down to a line above the brows.
    const float hairline = f.brow_y - 12 + 0.01f * square(x - f.cx);
    if (y < hairline) {
        const Cells curls = cellular_noise(x / 6.5f, y / 6.5f, 0, 11);
        h += 5 * smoothstep(0, 6, hairline - y) * (1 - std::min(1.0f, curls.nearest * 1.6f));
    }
    float patina = smoothstep(0.1f, 0.6f, noise(x, y, 22, 12)) * 0.55f;
    s.albedo = mix(rgb8(190, 120, 60), rgb8(70, 140, 120), patina * smoothstep(0.3f, 0.9f, 1 - h / 70));
    s.height = h;
    s.shine = 0.9f;
    s.gloss = 22;
    s.metal = true;
    s.occlusion = 1 - 0.5f * gauss(e.dx, e.dy, 14, 10) - 0.6f * l.gap;
    return s;
}

Surface robot(const FaceLayout& f, float x, float y)
{
    Surface s;
    float h = dome(f, x, y, 6.0f, 0.6f);
    if (h < 0)
        return s;
    s.covered = true;
    float ax = std::abs(x - f.cx);
    s.albedo = rgb8(150, 165, 185);
    // Panel seams and rivets.
    bool seam = std::abs(y - (f.brow_y - 12)) < 1 || std::abs(ax - f.half_width * 0.72f) < 1 ||
                std::abs(y - (f.mouth_y + 22)) < 1;
    float rivets = 0;
    for (float ry : {f.brow_y - 20, f.mouth_y + 28})
        for (float rx : {0.35f, 0.6f})
            rivets = std::max(rivets, cap(ax - f.half_width * rx, y - ry, 3));
    h += rivets - (seam ? 2.0f : 0.0f);
    // Visor band and round eye lenses.
    EyeOffset e = eye_offset(f, x, y);
    float band = std::abs(y - f.eye_y) < 17 && ax < f.half_width * 0.88f ? 1.0f : 0.0f;
    h -= 4 * band;
    float lens = std::hypot(e.dx, e.dy);
    if (lens < 13) {
        h += cap(e.dx, e.dy, 13) * 0.4f;
        float glow = smoothstep(13, 3, lens);
        s.albedo = rgb8(20, 30, 40);
        s.emit = mix(rgb8(255, 40, 20), rgb8(255, 230, 150), glow * glow) * glow;
    } else if (lens < 16) {
        h += 3;  // bezel
        s.albedo = rgb8(200, 205, 215);
    } else if (band > 0) {
        s.albedo = rgb8(45, 55, 70);
    }
    // Nose: a small vent; mouth: a grille of slots.
    if (std::abs(y - f.nose_y) < 7 && ax < f.nose_dx + 2) {
        h += 3;
        if (static_cast<int>(std::floor(y)) % 3 == 0)
            s.albedo = rgb8(30, 35, 45);
    }
    if (std::abs(y - f.mouth_y) < 9 && ax < f.mouth_dx + 4) {
        h -= 3;
        bool slot = std::fmod(x - f.cx + 300, 7.0f) < 3.5f;
        s.albedo = slot ? rgb8(15, 18, 24) : rgb8(170, 180, 195);
        s.occlusion = slot ? 0.5f : 1.0f;
    }
    // Antenna bolts at the temples.
    h += 6 * gauss(ax - f.half_width * 0.95f, y - f.eye_y, 6, 10);
    s.albedo = s.albedo * (0.93f + 0.07f * noise(x, y, 3, 21, 2));
    s.height = h;
    s.shine = 1.0f;
    s.gloss = 30;
    s.metal = true;
    return s;
}

Surface human(const FaceLayout& f, float x, float y)
{
    Surface s;
    float ax = std::abs(x - f.cx);
    // Long dark hair framing the face, falling to the shoulders.
    float hair_hw = outline_half_width(f, std::min(y, f.eye_y)) * 1.22f + std::max(0.0f, y - f.eye_y) * 0.12f;
    bool in_hair = y > f.top - 6 && y < f.chin + 6 && ax < hair_hw;
    float face = dome(f, x, y, 2.0f);
    float hairline = f.brow_y - 14 + 0.012f * ax * ax;
    if (face < 0 && !in_hair)
        return s;
    s.covered = true;
    if (face < 0 || y < hairline) {
        float strands = noise(x * 3, y * 0.25f, 6, 31, 3);
        s.height = std::max(face, 0.0f) + 20 * std::sqrt(std::max(0.0f, 1 - square(ax / hair_hw))) + 4 * strands;
        s.albedo = mix(rgb8(60, 30, 18), rgb8(130, 70, 35), 0.5f + 0.5f * strands);
        s.shine = 0.5f;
        s.gloss = 30;
        return s;
    }
    float h = face;
    EyeOffset e = eye_offset(f, x, y);
    h -= 5 * gauss(e.dx, e.dy, 15, 10);
    float eye = ellipse(e.dx, e.dy, 11, 6);
    h += 4 * gauss(e.dx, y - f.brow_y, 14, 4);
    h += nose_ridge(f, x, y, {10, 4.5f, 4, 3});
    h += 5 * gauss(x - f.cx, y - f.nose_y, 8, 5);
    h -= 2.5f * gauss(ax - f.nose_dx * 0.7f, y - f.nose_y - 4, 2.5f, 1.8f);
    h += 4 * gauss(ax - f.half_width * 0.55f, y - f.nose_y + 4, 14, 12);
    Lips l = lips(f, x, y, 5);
    h += l.height - 1.5f * l.gap;
    Rgb skin = mix(rgb8(235, 180, 150), rgb8(225, 150, 130), 0.5f * gauss(ax - f.half_width * 0.55f, y - f.nose_y, 14, 10));
    s.albedo = skin;
    if (l.on_lips > 0)
        s.albedo = mix(skin, rgb8(190, 60, 70), std::min(1.0f, l.on_lips * 1.5f));
    if (std::abs(y - (f.brow_y - 1)) < 2.2f && std::abs(e.dx) < 14 && e.dy < 0)
        s.albedo = rgb8(80, 45, 30);  // eyebrows
    if (eye < 1) {
        float r = std::hypot(e.dx, e.dy);
        s.albedo = r < 5 ? (r < 2.2f ? rgb8(10, 10, 10) : rgb8(60, 120, 90)) : rgb8(235, 235, 228);
        s.shine = 0.8f;
        s.gloss = 60;
        h += 1;
    } else if (eye < 1.5f) {
        s.albedo = rgb8(90, 50, 40);  // lashes and lids
    }
    s.height = h;
    s.occlusion = 1 - 0.3f * gauss(e.dx, e.dy, 15, 10) - 0.7f * l.gap;
    return s;
}

Surface skull(const FaceLayout& f, float x, float y)
{
    Surface s;
    float h = dome(f, x, y, 2.2f);
    if (h < 0)
        return s;
    s.covered = true;
    float ax = std::abs(x - f.cx);
    EyeOffset e = eye_offset(f, x, y);
    float socket = ellipse(e.dx, e.dy, 17, 14);
    float nose = (y > f.nose_y - 16 && y < f.nose_y + 4) ? ax / (f.nose_dx * (y - (f.nose_y - 16)) / 20 + 0.5f) : 2;
    float cheek_hollow = gauss(ax - f.half_width * 0.7f, y - f.mouth_y + 6, 10, 14);
    h += 6 * gauss(e.dx, y - f.brow_y + 2, 18, 5) - 8 * cheek_hollow;
    s.albedo = mix(rgb8(235, 225, 195), rgb8(180, 160, 120), smoothstep(0.0f, 0.8f, noise(x, y, 10, 41)) * 0.6f);
    s.shine = 0.3f;
    if (socket < 1 || nose < 1) {
        h -= 18 * (1 - std::min(socket, nose));
        s.albedo = rgb8(25, 15, 12);
        s.occlusion = 0.3f;
    }
    // Teeth: a row of rounded blocks across the mouth, the jaw line under them.
    float teeth_top = f.mouth_y - 8, teeth_bottom = f.mouth_y + 8;
    if (y > teeth_top && y < teeth_bottom && ax < f.mouth_dx + 8) {
        float column = std::fmod(x - f.cx + 5.5f + 400, 11.0f);
        bool gap = column < 1.6f || std::abs(y - f.mouth_y) < 1.0f;
        h += gap ? -6 : 2 * std::sin(3.14159f * column / 11);
        s.albedo = gap ? rgb8(30, 20, 15) : rgb8(240, 230, 200);
        s.occlusion = gap ? 0.4f : 1.0f;
    }
    float crack = std::abs(x - f.cx - 18 - 6 * std::sin(y * 0.15f)) < 0.7f && y < f.brow_y - 6 && y > f.top + 12;
    if (crack > 0)
        s.albedo = rgb8(60, 45, 35);
    s.height = h;
    return s;
}

Surface alien(const FaceLayout& f, float x, float y)
{
    Surface s;
    float h = dome(f, x, y, 2.0f);
    if (h < 0)
        return s;
    s.covered = true;
    float ax = std::abs(x - f.cx);
    EyeOffset e = eye_offset(f, x, y);
    // Large almond eyes slanting up toward the temples.
    float slant = e.side * e.dx * 0.35f;
    float eye = ellipse(e.dx, e.dy + slant, 24, 12);
    s.albedo = mix(rgb8(120, 190, 110), rgb8(60, 140, 90), smoothstep(-0.3f, 0.6f, noise(x, y, 14, 51)));
    s.albedo = mix(s.albedo, rgb8(160, 220, 150), 0.4f * gauss(x - f.cx, y - f.top - 30, 30, 25));
    h += 4 * gauss(ax - f.half_width * 0.45f, y - f.top - 30, 10, 30);  // veins on the cranium
    if (eye < 1) {
        h += 4 * std::sqrt(1 - eye);
        s.albedo = rgb8(8, 10, 14);
        s.shine = 1.2f;
        s.gloss = 50;
        s.emit = rgb8(20, 40, 60) * gauss(e.dx - 6 * e.side, e.dy + 4, 8, 4);
    } else {
        h -= 3 * gauss(e.dx, e.dy, 28, 16);
    }
    h += 2 * gauss(x - f.cx, y - f.nose_y, 6, 4);
    if (ellipse(ax - f.nose_dx, y - f.nose_y - 1, 2, 1.2f) < 1) {
        s.albedo = rgb8(20, 30, 20);
        s.occlusion = 0.5f;
    }
    if (std::abs(y - f.mouth_y - 0.02f * ax * ax) < 1.1f && ax < f.mouth_dx + 4) {
        s.albedo = rgb8(30, 50, 30);
        h -= 1.5f;
    }
    s.height = h;
    s.shine = std::max(s.shine, 0.6f);
    return s;
}

// A cat's mouth line at a distance ax from the middle: from under the nose it dips and curls up at the
// corners, like a wide w.
float cat_mouth(const FaceLayout& f, float ax)
{
    const float t = std::min(ax / f.mouth_dx, 1.0f);
    return f.mouth_y - 4 + 5 * std::sin(3.14159f * t) - 3 * t;
}

// A mane or ruff of tapering locks around a face.
float mane(float x, float y, float cx, float cy, float radius, uint32_t seed, float& shade)
{
    float dx = x - cx, dy = y - cy;
    float angle = std::atan2(dy, dx), r = std::hypot(dx, dy);
    float edge = radius * (1 + 0.12f * noise(angle * 30, 0, 5, seed, 2) + 0.06f * std::sin(angle * 11));
    if (r > edge)
        return -1;
    float locks = 0.5f + 0.5f * std::sin(angle * 34 + 4 * noise(r * 0.2f, angle * 6, 3, seed + 1, 2));
    shade = locks;
    return (1 - r / edge) * 30 + 5 * locks;
}

Surface lion(const FaceLayout& f, float x, float y)
{
    Surface s;
    float ax = std::abs(x - f.cx);
    float face = dome(f, x, y, 2.4f, 0.7f);
    float locks = 0;
    float fur = mane(x, y, f.cx, (f.top + f.chin) / 2 + 4, f.half_width * 1.45f, 61, locks);
    if (face < 0 && fur < 0)
        return s;
    s.covered = true;
    if (face < 0) {
        s.height = fur;
        s.albedo = mix(rgb8(110, 55, 20), rgb8(220, 150, 60), locks);
        s.shine = 0.2f;
        return s;
    }
    float h = face + 20;
    EyeOffset e = eye_offset(f, x, y);
    h -= 6 * gauss(e.dx, e.dy, 13, 9);
    h += 5 * gauss(e.dx, y - f.brow_y, 14, 5);
    // Broad muzzle with a dark triangular nose pad.
    float muzzle = gauss(x - f.cx, y - (f.nose_y + f.mouth_y) / 2, f.mouth_dx * 1.2f, 22);
    h += 14 * muzzle + 10 * gauss(x - f.cx, 0, 9, 1) * std::clamp((y - f.eye_y) / (f.nose_y - f.eye_y), 0.0f, 1.0f) *
                           (y < f.nose_y + 4 ? 1.0f : 0.0f);
    s.albedo = mix(rgb8(205, 150, 80), rgb8(240, 215, 170), smoothstep(0.3f, 0.8f, muzzle));
    s.albedo = s.albedo * (0.92f + 0.08f * noise(x * 2, y * 0.5f, 3, 62, 2));
    float pad_w = f.nose_dx * 1.3f * std::clamp(1 - (y - (f.nose_y - 8)) / 16, 0.0f, 1.0f);
    if (y > f.nose_y - 8 && y < f.nose_y + 6 && ax < pad_w) {
        s.albedo = rgb8(70, 40, 35);
        s.shine = 0.6f;
    }
    if (std::abs(x - f.cx) < 1 && y > f.nose_y + 4 && y < f.mouth_y - 3)
        s.albedo = rgb8(70, 40, 35);
    if (std::abs(y - cat_mouth(f, ax)) < 1.3f && ax < f.mouth_dx) {
        s.albedo = rgb8(60, 35, 30);
        h -= 2;
    }
    // Whisker spots in rows on the muzzle.
    const float row_y = (y - (f.nose_y + 7)) / 5, column_x = (ax - 8) / 6;
    if (row_y > -0.5f && row_y < 2.5f && column_x > -0.5f && column_x < 2.5f &&
        square(row_y - std::round(row_y)) + square(column_x - std::round(column_x)) < 0.06f)
        s.albedo = rgb8(90, 55, 35);
    float eye = ellipse(e.dx, e.dy, 9, 6);
    if (eye < 1) {
        float r = std::hypot(e.dx, e.dy * 1.3f);
        s.albedo = std::abs(e.dx) < 1.5f ? rgb8(10, 8, 5) : mix(rgb8(230, 170, 40), rgb8(150, 90, 20), r / 9);
        s.shine = 0.9f;
        s.gloss = 50;
    } else if (eye < 1.5f) {
        s.albedo = rgb8(60, 35, 20);
    }
    s.height = h;
    s.occlusion = 1 - 0.3f * gauss(e.dx, e.dy, 13, 9);
    return s;
}

Surface owl(const FaceLayout& f, float x, float y)
{
    Surface s;
    float ax = std::abs(x - f.cx);
    // The body of feathers, with two ear tufts above the brows.
    float h = dome(f, x, y, 2.0f, 0.8f);
    float tuft = 0;
    for (float side : {-1.0f, 1.0f}) {
        float tx = x - (f.cx + side * f.half_width * 0.75f), ty = y - (f.top + 6);
        float along = -ty / 30, across = (tx + side * ty * 0.4f) / 9;
        if (along > -0.5f && along < 1 && std::abs(across) < 1 - along)
            tuft = std::max(tuft, 12 * (1 - along));
    }
    if (h < 0 && tuft <= 0)
        return s;
    s.covered = true;
    h = std::max(h, tuft);
    // Rows of overlapping feathers, each a scallop lit at its tip.
    const float fx = (x - f.cx) / 7, fy = y / 6 + (static_cast<int>(std::floor((x - f.cx) / 7 + 100)) % 2) * 0.5f;
    float feather = 1 - 2 * (fy - std::floor(fy));
    feather *= 0.6f + 0.4f * std::cos(3.14159f * (fx - std::floor(fx) - 0.5f));
    s.albedo = mix(rgb8(120, 80, 45), rgb8(180, 140, 95), 0.5f + 0.5f * noise(x, y, 6, 71));
    h += 0.8f * feather;
    s.albedo = s.albedo * (0.85f + 0.15f * feather);
    EyeOffset e = eye_offset(f, x, y);
    float disc_r = std::hypot(e.dx, e.dy);
    if (disc_r < 28) {  // the facial discs: fine radial feathers, pale
        float angle = std::atan2(e.dy, e.dx);
        s.albedo = mix(rgb8(225, 205, 170), rgb8(170, 140, 100), 0.5f + 0.5f * std::sin(angle * 24));
        s.albedo = mix(s.albedo, rgb8(100, 65, 40), smoothstep(24, 28, disc_r));
        h -= 6 * (1 - disc_r / 28);
    }
    if (disc_r < 13) {  // the great eyes
        h += cap(e.dx, e.dy, 13) * 0.5f;
        s.albedo = disc_r < 6 ? rgb8(5, 5, 5) : mix(rgb8(255, 200, 30), rgb8(230, 120, 10), (disc_r - 6) / 7);
        s.shine = 1.0f;
        s.gloss = 60;
    } else if (disc_r < 14.5f) {
        s.albedo = rgb8(30, 20, 15);
    }
    // The hooked beak from between the eyes down to the nose line, its tip at the mouth.
    float t = (y - (f.eye_y + 6)) / (f.mouth_y - 4 - (f.eye_y + 6));
    float beak_w = f.nose_dx * 1.1f * (1 - t * t);
    if (t > 0 && t < 1 && ax < beak_w) {
        h += 10 * std::sqrt(1 - square(ax / beak_w)) * (1 - 0.5f * t) + 4;
        s.albedo = mix(rgb8(90, 85, 70), rgb8(40, 38, 35), t);
        s.shine = 0.7f;
        s.gloss = 30;
    }
    if (std::abs(e.dx) < 16 && std::abs(y - (f.brow_y - 4 + 0.04f * square(e.dx))) < 2.5f && ax > 4)
        s.albedo = rgb8(70, 45, 30);  // brow feathers
    s.height = h;
    return s;
}

Surface stone_idol(const FaceLayout& f, float x, float y)
{
    Surface s;
    float h = dome(f, x, y, 8.0f, 0.45f);
    if (h < 0)
        return s;
    s.covered = true;
    float ax = std::abs(x - f.cx);
    EyeOffset e = eye_offset(f, x, y);
    // A heavy brow shelf over carved almond eyes, a long wedge of a nose and a pursed slab of lips.
    h += 14 * smoothstep(f.brow_y + 4, f.brow_y - 2, y) * smoothstep(f.brow_y - 20, f.brow_y - 8, y) *
         (ax < f.half_width * 0.85f ? 1.0f : 0.0f);
    h -= 10 * gauss(e.dx, e.dy, 15, 9);
    const float eye = ellipse(e.dx, e.dy, 14, 6);
    if (eye < 1)
        h -= 8 * (1 - eye);
    const float nose_t = (y - (f.brow_y - 4)) / (f.nose_y + 6 - (f.brow_y - 4));
    const float nose_w = f.nose_dx * (0.6f + 0.7f * nose_t);
    if (nose_t > 0 && nose_t < 1 && ax < nose_w)
        h += (20 + 10 * nose_t) * std::sqrt(1 - square(ax / nose_w)) * std::min(1.0f, (1 - nose_t) * 8);
    h += 8 * gauss(ax - f.nose_dx, y - f.nose_y, 6, 5);  // nostril flares
    const float lips_band = ellipse(x - f.cx, y - f.mouth_y, f.mouth_dx, 7);
    if (lips_band < 1)
        h += 8 * std::sqrt(1 - lips_band);
    const bool groove = std::abs(y - f.mouth_y) < 1.2f && ax < f.mouth_dx * 0.95f;
    if (groove)
        h -= 10;
    h += 8 * gauss(x - f.cx, y - f.chin + 16, f.jaw_half * 0.8f, 12);
    const float weather = noise(x, y, 9, 81);
    const float cracks = std::abs(ridged_noise(x / 40, y / 40, 0, 3, 0.5f, 82) - 0.9f) < 0.02f ? 1.0f : 0.0f;
    h += 1.2f * weather - 3 * cracks;
    s.albedo = mix(rgb8(125, 120, 110), rgb8(175, 168, 150), 0.5f + 0.5f * weather);
    s.albedo = mix(s.albedo, rgb8(90, 110, 60), 0.5f * smoothstep(0.45f, 0.75f, noise(x, y, 18, 83)));  // moss
    s.shine = 0.05f;
    s.occlusion = 1 - 0.5f * gauss(e.dx, e.dy, 13, 8);
    if (eye < 1)
        s.occlusion *= 0.35f + 0.4f * eye;
    if (groove)
        s.occlusion = 0.25f;
    s.height = h;
    return s;
}

Surface tiger(const FaceLayout& f, float x, float y)
{
    Surface s;
    float ax = std::abs(x - f.cx);
    float h = dome(f, x, y, 2.4f, 0.75f);
    // Ruff of fur beside the cheeks and rounded ears on top.
    float ruff = 0;
    float ruff_hw = outline_half_width(f, y) + 14 * gauss(0, y - f.mouth_y, 1, 26);
    if (ax < ruff_hw && y > f.eye_y)
        ruff = 8 * (1 - ax / ruff_hw) + 2;
    float ear = 0;
    for (float side : {-1.0f, 1.0f}) {
        float d = std::hypot(x - (f.cx + side * f.half_width * 0.78f), y - (f.top + 10));
        if (d < 18)
            ear = std::max(ear, cap(x - (f.cx + side * f.half_width * 0.78f), y - (f.top + 10), 18) * 0.6f);
    }
    if (h < 0 && ruff <= 0 && ear <= 0)
        return s;
    s.covered = true;
    h = std::max({h, ruff, ear});
    EyeOffset e = eye_offset(f, x, y);
    h -= 5 * gauss(e.dx, e.dy, 13, 9);
    float muzzle = gauss(x - f.cx, y - (f.nose_y + f.mouth_y) / 2, f.mouth_dx * 1.25f, 20);
    h += 12 * muzzle;
    // Stripes: dark bands that follow the head's curves, none on the white muzzle and eye patches.
    float stripe_field = std::sin(0.45f * (ax * 0.9f + 0.25f * square(y - f.eye_y) / 10) + 4 * noise(x, y, 20, 91, 2));
    float vertical = std::sin(0.5f * x + 3 * noise(x, y, 15, 92, 2));
    float stripes = y < f.brow_y ? vertical : stripe_field;
    Rgb coat = mix(rgb8(230, 120, 30), rgb8(250, 170, 70), 0.5f + 0.5f * noise(x, y, 8, 93));
    float white = std::max(smoothstep(0.35f, 0.7f, muzzle), gauss(e.dx, e.dy - 8, 14, 6));
    s.albedo = mix(coat, rgb8(245, 240, 225), white);
    if (stripes > 0.55f && white < 0.5f)
        s.albedo = rgb8(30, 20, 15);
    if (ear > 0 && h == ear && std::hypot(x - (f.cx + (x < f.cx ? -1 : 1) * f.half_width * 0.78f), y - (f.top + 10)) < 9)
        s.albedo = rgb8(60, 40, 35);
    float pad_w = f.nose_dx * 1.2f * std::clamp(1 - (y - (f.nose_y - 8)) / 16, 0.0f, 1.0f);
    if (y > f.nose_y - 8 && y < f.nose_y + 6 && ax < pad_w)
        s.albedo = rgb8(200, 110, 110);
    if ((std::abs(y - cat_mouth(f, ax)) < 1.3f && ax < f.mouth_dx) || (ax < 1 && y > f.nose_y + 5 && y < f.mouth_y - 3))
        s.albedo = rgb8(40, 25, 20);
    float eye = ellipse(e.dx, e.dy, 9, 6);
    if (eye < 1) {
        float r = std::hypot(e.dx, e.dy);
        s.albedo = r < 3 ? rgb8(5, 5, 5) : mix(rgb8(250, 210, 60), rgb8(150, 160, 40), r / 9);
        s.shine = 1;
        s.gloss = 60;
    } else if (eye < 1.6f) {
        s.albedo = rgb8(25, 18, 12);
    }
    s.height = h;
    return s;
}

Surface pumpkin(const FaceLayout& f, float x, float y)
{
    Surface s;
    float ax = std::abs(x - f.cx);
    float h = dome(f, x, y, 2.0f, 0.7f);
    bool stem = ax < 7 - (f.top - y) * 0.1f && y > f.top - 16 && y < f.top + 6 && x - f.cx > -5 + (f.top - y) * 0.3f;
    if (h < 0 && !stem)
        return s;
    s.covered = true;
    if (h < 0 || (stem && y < f.top + 4)) {
        s.height = 20 + 3 * std::sin(x);
        s.albedo = rgb8(90, 110, 50);
        return s;
    }
    // Ribs: the surface dips between lobes that run from the stem to the base.
    float lobe = (x - f.cx) / outline_half_width(f, y);
    h -= 6 * square(std::cos(lobe * 3.14159f * 2.5f));
    s.albedo = mix(rgb8(240, 120, 20), rgb8(200, 80, 10), square(std::cos(lobe * 3.14159f * 2.5f)));
    s.shine = 0.5f;
    s.gloss = 18;
    // Carved triangles for eyes and nose, a toothy grin; all glowing from the candle inside.
    EyeOffset e = eye_offset(f, x, y);
    bool carved = false;
    if (e.dy < 12 && e.dy > -14 && std::abs(e.dx) < (e.dy + 14) * 0.62f)
        carved = true;
    float ny = y - f.nose_y;
    if (ny > -14 && ny < 6 && ax < (ny + 14) * 0.55f)
        carved = true;
    // The grin's upper edge rises toward the corners; its lower edge rises faster, so it tapers.
    float grin = f.mouth_y - 4 - 0.006f * square(x - f.cx);
    float grin_bottom = f.mouth_y + 12 - 0.011f * square(x - f.cx);
    if (ax < f.mouth_dx * 1.1f && y > grin && y < grin_bottom) {
        bool tooth = (std::abs(x - f.cx - 14) < 5 && y < grin + 7) || (std::abs(x - f.cx + 14) < 5 && y > grin_bottom - 7);
        carved = carved || !tooth;
    }
    if (carved) {
        h -= 10;
        s.albedo = rgb8(60, 20, 0);
        s.emit = mix(rgb8(255, 120, 0), rgb8(255, 230, 120), 0.5f + 0.5f * noise(x, y, 5, 101, 2));
        s.shine = 0;
    }
    s.height = h;
    return s;
}

Surface pharaoh(const FaceLayout& f, float x, float y)
{
    Surface s;
    float ax = std::abs(x - f.cx);
    // The striped headdress: wider than the face, falling in lappets to the shoulders.
    float cloth_hw = y < f.eye_y ? outline_half_width(f, y) * 1.4f + 6 : f.half_width * 1.4f + 6 + (y - f.eye_y) * 0.15f;
    bool cloth = y > f.top - 4 && ax < cloth_hw && (y < f.chin || ax > f.jaw_half + 8);
    float face = dome(f, x, y, 2.3f);
    float band = f.brow_y - 10;  // the gold band over the brow
    const float collar_top = f.chin - 6 - 0.004f * ax * ax;
    const bool collar = y > collar_top && ax < f.half_width * 1.3f;
    if (face < 0 && !cloth && !collar)
        return s;
    s.covered = true;
    if (collar && (face < 0 || y > f.chin - 6) && !(ax < 7 && y < f.chin + 2)) {
        // The broad collar: bands of gold, lapis and carnelian.
        const int band_number = static_cast<int>((y - collar_top) / 3);
        const Rgb bands[] = {rgb8(230, 180, 50), rgb8(30, 60, 150), rgb8(230, 180, 50), rgb8(170, 50, 30)};
        s.albedo = bands[band_number % 4];
        s.height = 10 + 2 * std::sin(3.14159f * std::fmod(y - collar_top, 3.0f) / 3);
        s.metal = band_number % 2 == 0;
        s.shine = 0.9f;
        s.gloss = 30;
        return s;
    }
    if (face < 0 || y < band) {
        bool blue = static_cast<int>(std::floor((y - f.top + ax * 0.3f) / 7)) % 2 == 0;
        s.height = 16 * std::sqrt(std::max(0.0f, 1 - square(ax / cloth_hw))) + 2 + (blue ? -1.0f : 1.0f);
        s.albedo = blue ? rgb8(30, 60, 150) : rgb8(230, 180, 50);
        s.shine = blue ? 0.5f : 1.0f;
        s.gloss = 30;
        s.metal = !blue;
        if (y > band - 6 && ax < outline_half_width(f, y) * 0.9f) {
            s.albedo = rgb8(230, 180, 50);  // the band
            s.metal = true;
        }
        if (y < band && std::hypot(x - f.cx, y - (band - 12)) < 7) {  // the cobra at the brow
            s.height += 6;
            s.albedo = rgb8(240, 190, 60);
            s.metal = true;
        }
        return s;
    }
    float h = face;
    EyeOffset e = eye_offset(f, x, y);
    h -= 4 * gauss(e.dx, e.dy, 14, 9);
    h += 11 * gauss(x - f.cx, 0, 4.5f, 1) * std::clamp((y - f.eye_y + 4) / (f.nose_y - f.eye_y), 0.0f, 1.0f) *
         (y < f.nose_y + 3 ? 1.0f : 0.0f);
    h += 5 * gauss(x - f.cx, y - f.nose_y, 8, 5);
    Lips l = lips(f, x, y, 5);
    h += l.height - 1.5f * l.gap;
    s.albedo = rgb8(235, 175, 60);
    s.metal = true;
    s.shine = 1.1f;
    s.gloss = 26;
    // Kohl-lined eyes with the long painted line toward the temples.
    float eye = ellipse(e.dx, e.dy, 12, 6);
    bool liner = (eye < 1.5f && eye >= 1) || (e.side * e.dx > 8 && e.side * e.dx < 24 && std::abs(e.dy + 1 - 0.1f * e.side * e.dx) < 1.5f);
    if (eye < 1) {
        float r = std::hypot(e.dx, e.dy);
        s.albedo = r < 5 ? rgb8(15, 15, 20) : rgb8(240, 240, 230);
        s.metal = false;
        s.shine = 0.6f;
    } else if (liner || (std::abs(y - (f.brow_y - 1 + 0.02f * square(e.dx))) < 1.8f && std::abs(e.dx) < 16)) {
        s.albedo = rgb8(25, 40, 110);
        s.metal = false;
    }
    if (l.on_lips > 0)
        s.albedo = mix(s.albedo, rgb8(200, 120, 40), 0.5f);
    // The plaited false beard under the chin.
    if (ax < 7 && y > f.chin - 8) {
        s.albedo = static_cast<int>(y) % 4 < 2 ? rgb8(30, 60, 150) : rgb8(230, 180, 50);
        h += 4;
    }
    s.height = h;
    return s;
}

Surface ice_demon(const FaceLayout& f, float x, float y)
{
    Surface s;
    float ax = std::abs(x - f.cx);
    float h = dome(f, x, y, 2.2f);
    // Two horns curving up and out from the temples.
    float horn = 0;
    for (float side : {-1.0f, 1.0f}) {
        float bx = f.cx + side * f.half_width * 0.6f, by = f.brow_y - 22;
        for (int k = 0; k <= 20; ++k) {
            float t = k / 20.0f;
            float hx = bx + side * (34 * t + 10 * t * t), hy = by - 60 * t + 30 * t * t * t;
            float r = 11 * (1 - t) + 1.5f;
            const float c = cap(x - hx, y - hy, r);
            if (c > 0)
                horn = std::max(horn, c * 0.8f + 6 * (1 - t));
        }
    }
    if (h < 0 && horn <= 0)
        return s;
    s.covered = true;
    if (horn > std::max(h, 0.0f)) {
        s.height = horn + 20;
        s.albedo = mix(rgb8(230, 240, 255), rgb8(120, 150, 200), 0.5f + 0.5f * std::sin(y * 0.8f));
        s.shine = 0.9f;
        s.gloss = 40;
        return s;
    }
    EyeOffset e = eye_offset(f, x, y);
    h -= 7 * gauss(e.dx, e.dy, 14, 9);
    h += 7 * gauss(e.dx, y - f.brow_y - e.side * e.dx * 0.2f, 16, 4);  // scowling brow
    h += 9 * gauss(x - f.cx, 0, 5, 1) * std::clamp((y - f.eye_y) / (f.nose_y - f.eye_y), 0.0f, 1.0f) *
         (y < f.nose_y + 3 ? 1.0f : 0.0f);
    h += 6 * gauss(ax - f.half_width * 0.6f, y - f.nose_y + 2, 10, 14);  // sharp cheekbones
    float facets = std::abs(cellular_noise(x / 14, y / 14, 0, 111).second - cellular_noise(x / 14, y / 14, 0, 111).nearest);
    s.albedo = mix(rgb8(70, 120, 200), rgb8(160, 210, 250), smoothstep(0.0f, 0.4f, facets));
    h += 2 * smoothstep(0.0f, 0.3f, facets);
    s.shine = 1.0f;
    s.gloss = 40;
    float eye = ellipse(e.dx, e.dy + e.side * e.dx * 0.25f, 11, 4.5f);
    if (eye < 1) {
        s.albedo = rgb8(20, 30, 40);
        s.emit = mix(rgb8(80, 255, 255), rgb8(255, 255, 255), 1 - eye) * 0.9f;
    }
    // A wide mouth with fangs.
    float mouth = ellipse(x - f.cx, y - f.mouth_y, f.mouth_dx, 5);
    if (mouth < 1) {
        bool fang = (std::abs(ax - f.mouth_dx * 0.55f) < 3 && y < f.mouth_y + 4 - std::abs(ax - f.mouth_dx * 0.55f));
        s.albedo = fang ? rgb8(240, 245, 255) : rgb8(20, 10, 40);
        s.occlusion = fang ? 1.0f : 0.4f;
        h -= fang ? 0 : 5;
    }
    s.height = h;
    return s;
}

// One portrait of the chain: what it shows, where its features sit, how it is painted and the backdrop's
// colour near the head. The order is that of "mor1.gif" ... "mor12.gif".
struct Portrait {
    const char* name;
    FaceLayout layout;
    Painter paint;
    Rgb backdrop;
};

// The owl shares the statue's layout: the chain's mesh "mors33.dat" serves both.
constexpr std::array<Portrait, MORPH_PICTURES> PORTRAITS = {{
    // name, {cx, top, chin, half_width, jaw_half, brow_y, eye_y, eye_dx, nose_y, nose_dx, mouth_y, mouth_dx}
    {"bronze statue", {128, 14, 190, 68, 50, 66, 84, 29, 120, 11, 148, 22}, bronze_statue, rgb8(40, 60, 90)},
    {"robot", {128, 12, 188, 78, 74, 62, 82, 33, 114, 9, 148, 30}, robot, rgb8(30, 40, 70)},
    {"woman", {128, 18, 184, 62, 46, 72, 88, 26, 120, 10, 146, 19}, human, rgb8(70, 50, 60)},
    {"skull", {128, 10, 192, 74, 46, 68, 86, 31, 120, 10, 152, 24}, skull, rgb8(50, 30, 60)},
    {"alien", {128, 6, 186, 82, 34, 78, 98, 35, 130, 6, 154, 12}, alien, rgb8(20, 50, 60)},
    {"lion", {128, 26, 186, 72, 58, 70, 88, 32, 122, 14, 152, 24}, lion, rgb8(90, 60, 30)},
    {"owl", {128, 14, 190, 68, 50, 66, 84, 29, 120, 11, 148, 22}, owl, rgb8(30, 50, 40)},
    {"stone idol", {128, 8, 194, 64, 60, 62, 80, 26, 124, 14, 158, 26}, stone_idol, rgb8(50, 60, 50)},
    {"tiger", {128, 24, 186, 74, 56, 70, 86, 32, 120, 13, 148, 22}, tiger, rgb8(40, 60, 30)},
    {"pumpkin", {128, 24, 186, 92, 80, 66, 84, 36, 118, 10, 146, 40}, pumpkin, rgb8(40, 20, 50)},
    {"golden mask", {128, 28, 182, 58, 46, 74, 90, 25, 122, 10, 148, 18}, pharaoh, rgb8(80, 60, 30)},
    {"ice demon", {128, 40, 186, 64, 42, 78, 92, 29, 120, 10, 150, 25}, ice_demon, rgb8(20, 30, 70)},
}};

const Portrait& portrait(int number) { return PORTRAITS[static_cast<size_t>(number - 1)]; }

}  // namespace

const FaceLayout& subject_layout(int number) { return portrait(number).layout; }

float outline_half_width(const FaceLayout& f, float y)
{
    if (y <= f.top || y >= f.chin)
        return 0;
    if (y <= f.eye_y) {
        float t = (f.eye_y - y) / (f.eye_y - f.top);
        return f.half_width * std::sqrt(1 - t * t);
    }
    if (y <= f.mouth_y) {
        float t = (y - f.eye_y) / (f.mouth_y - f.eye_y);
        return f.half_width + (f.jaw_half - f.half_width) * t * t * (3 - 2 * t);
    }
    float t = (y - f.mouth_y) / (f.chin - f.mouth_y);
    return f.jaw_half * std::sqrt(1 - t * t);
}

MorphMesh mesh_of(const FaceLayout& f)
{
    const float rows[4] = {f.brow_y, f.eye_y, f.nose_y, f.mouth_y};
    const float inner[4] = {f.eye_dx, f.eye_dx, f.nose_dx, f.mouth_dx};
    MorphMesh mesh{};
    for (int r = 1; r <= 4; ++r) {
        const float y = rows[r - 1];
        const float outline = outline_half_width(f, y);
        const float xs[4] = {f.cx - outline, f.cx - inner[r - 1], f.cx + inner[r - 1], f.cx + outline};
        for (int c = 1; c <= 4; ++c)
            mesh[mesh_point(r, c)] = {static_cast<int32_t>(std::lround(xs[c - 1])), static_cast<int32_t>(std::lround(y))};
        mesh[mesh_point(r, 0)] = {0, static_cast<int32_t>(std::lround(y))};
        mesh[mesh_point(r, 5)] = {MORPH_PICTURE_WIDTH - 1, static_cast<int32_t>(std::lround(y))};
    }
    for (int c = 0; c < MESH_SIDE; ++c) {
        mesh[mesh_point(0, c)] = {mesh[mesh_point(1, c)].x, 0};
        mesh[mesh_point(5, c)] = {mesh[mesh_point(4, c)].x, MORPH_PICTURE_HEIGHT - 1};
    }
    return mesh;
}

namespace {

// The woman's expressions: surprise (brows up, mouth open, eyes wide) and a glance to the side (the face
// turns a little to her left and tilts).
MorphMesh surprised(MorphMesh mesh)
{
    for (int c = 1; c <= 4; ++c)
        mesh[mesh_point(1, c)].y -= 9;
    mesh[mesh_point(2, 2)].y -= 2;
    mesh[mesh_point(2, 3)].y -= 2;
    for (int c = 1; c <= 4; ++c)
        mesh[mesh_point(4, c)].y += 10;
    mesh[mesh_point(4, 2)].x += 4;
    mesh[mesh_point(4, 3)].x -= 4;
    return mesh;
}

MorphMesh turned(MorphMesh mesh)
{
    const int shift[MESH_SIDE] = {0, 6, 12, 13, 7, 0};
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) {
            mesh[mesh_point(r, c)].x += shift[c];
            mesh[mesh_point(r, c)].y += (c - 2) * 2 - 1;
        }
    for (int c = 1; c <= 4; ++c) {
        mesh[mesh_point(0, c)].x += shift[c];
        mesh[mesh_point(5, c)].x += shift[c];
    }
    return mesh;
}

}  // namespace

std::array<MorphMesh, MORPH_MESH_FILES> morph_meshes()
{
    std::array<MorphMesh, MORPH_MESH_FILES> meshes{};
    std::array<bool, MORPH_MESH_FILES> made{};
    auto layout_mesh = [](int picture) { return mesh_of(subject_layout(picture)); };
    // Every mesh that the chain names lies on the features of the picture it is named with.
    for (const MorphEntry& entry : MORPH_TABLE) {
        meshes[static_cast<size_t>(entry.source_mesh - 1)] = layout_mesh(entry.picture_a);
        meshes[static_cast<size_t>(entry.destination_mesh - 1)] = layout_mesh(entry.picture_b);
        made[static_cast<size_t>(entry.source_mesh - 1)] = made[static_cast<size_t>(entry.destination_mesh - 1)] = true;
    }
    // The two expression morphs of the woman: from her features to surprise, and to a turn of the head.
    const MorphMesh woman = layout_mesh(3);
    meshes[5 - 1] = woman;
    meshes[6 - 1] = surprised(woman);
    meshes[7 - 1] = woman;
    meshes[8 - 1] = turned(woman);
    return meshes;
}

RgbImage paint_subject(int number)
{
    const Portrait& subject = portrait(number);
    const FaceLayout& f = subject.layout;
    const int w = WIDTH * SUPERSAMPLE, h = HEIGHT * SUPERSAMPLE;
    std::vector<Surface> surfaces(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            surfaces[static_cast<size_t>(j) * w + i] =
                subject.paint(f, (i + 0.5f) / SUPERSAMPLE, (j + 0.5f) / SUPERSAMPLE);
    auto height_at = [&](int i, int j) {
        i = std::clamp(i, 0, w - 1);
        j = std::clamp(j, 0, h - 1);
        const Surface& s = surfaces[static_cast<size_t>(j) * w + i];
        return s.covered ? s.height : 0.0f;
    };
    const V3 key = normalised({-0.5f, -0.6f, 0.65f});
    const V3 fill = normalised({0.7f, 0.1f, 0.5f});
    const V3 half = normalised(key + V3{0, 0, 1});
    RgbImage fine(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const Surface& s = surfaces[static_cast<size_t>(j) * w + i];
            const float x = (i + 0.5f) / SUPERSAMPLE, y = (j + 0.5f) / SUPERSAMPLE;
            if (!s.covered) {
                // A studio backdrop: the subject's colour behind the head, darkening to the corners, and a
                // soft shadow down and to the right of the head.
                float r = std::hypot((x - f.cx) / 150, (y - 90) / 120);
                Rgb back = mix(subject.backdrop, subject.backdrop * 0.12f, smoothstep(0.2f, 1.1f, r));
                float shadow = outline_half_width(f, y - 8) > std::abs(x - f.cx - 10) ? 0.55f : 1.0f;
                fine.at(i, j) = back * shadow;
                continue;
            }
            const float dx = (height_at(i + 1, j) - height_at(i - 1, j)) * SUPERSAMPLE / 2;
            const float dy = (height_at(i, j + 1) - height_at(i, j - 1)) * SUPERSAMPLE / 2;
            const V3 n = normalised({-dx, -dy, 1});
            const float diffuse = std::max(0.0f, dot(n, key));
            const float cool = std::max(0.0f, dot(n, fill));
            const float specular = std::pow(std::max(0.0f, dot(n, half)), s.gloss) * s.shine;
            const float rim = std::pow(1 - std::max(0.0f, n.z), 2.5f) * (0.15f + 0.35f * smoothstep(-0.3f, 0.3f, n.x));
            Rgb colour = s.albedo * ((0.1f + 0.85f * diffuse) * s.occlusion) + s.albedo * rgb8(90, 110, 150) * (0.35f * cool);
            colour += (s.metal ? s.albedo * 1.3f : rgb8(255, 250, 240)) * specular;
            colour += rgb8(150, 180, 255) * rim;
            fine.at(i, j) = clamp01(colour + s.emit);
        }
    return downsample(fine, SUPERSAMPLE);
}

}  // namespace forge
