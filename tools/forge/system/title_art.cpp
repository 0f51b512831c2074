/*
 * Paints the product picture and the icon from noise, simple light models and font glyphs, with no
 * source images. Each scene is built on an enlarged canvas in layers that blend over or add to
 * what is already there, so the order of the painters decides what covers what. Text is first
 * drawn into a coverage mask, whose blurred copies then supply shadow, outline and bevel. All
 * randomness comes from a hash with fixed seeds, so a run repeats the same picture. The icon also
 * yields a coverage map for its transparent surround.
 */
#include "tools/forge/system/title_art.h"

#include "tools/forge/system/freetype_face.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace forge {
namespace {

// Painting works in 8-bit units (0..255 per component) and hands over 0..1 colours at the end.
constexpr int FULL_SCALE = 255;

// ---- small maths ----

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

struct Vec3 {
    float x, y, z;
};
// Divides by the length, so the vector must not be zero; the callers here pass a z component that
// is never 0.
Vec3 normalise(Vec3 v)
{
    float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Deterministic hash of a lattice point, 0..1.
float hash(int x, int y, uint32_t seed)
{
    // Unsigned arithmetic wraps, so negative lattice coordinates are fine here.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the result can reach 0 but stays below 1.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Blends the hashes of the four lattice points around (x, y). The weights are eased so that the
// slope is zero at lattice lines and no creases show: a fraction of 0.25 becomes 0.0625 * 2.5 =
// 0.156. floor, unlike a plain cast, keeps the fraction in 0..1 for negative input: -0.3 gives
// cell -1 and fraction 0.7.
float value_noise(float x, float y, uint32_t seed)
{
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float top = hash(xi, yi, seed) + (hash(xi + 1, yi, seed) - hash(xi, yi, seed)) * fx;
    float bottom = hash(xi, yi + 1, seed) + (hash(xi + 1, yi + 1, seed) - hash(xi, yi + 1, seed)) * fx;
    return top + (bottom - top) * fy;
}

float fbm(float x, float y, int octaves, uint32_t seed)
{
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += value_noise(x, y, seed + static_cast<uint32_t>(i)) * amplitude;
        norm += amplitude;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f - 9.7f;
        amplitude *= 0.5f;
    }
    return sum / norm;
}

// ---- coverage masks ----

struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> a;

    Mask(int w, int h) : width(w), height(h), a(static_cast<size_t>(w) * h, 0.f) {}
    // Reads outside the mask give 0, which lets the blur, the slopes and the shifted shadow look
    // past the edges. ref has no such check, so its callers must stay inside.
    float at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0.f;
        return a[static_cast<size_t>(y) * width + x];
    }
    float& ref(int x, int y) { return a[static_cast<size_t>(y) * width + x]; }
};

// Box blur of radius r along rows then columns; three passes come close to a Gaussian.
Mask blur(const Mask& source, int radius, int passes = 3)
{
    Mask out = source;
    // Each direction needs a separate target: the running sum later subtracts the value radius + 1
    // places back, which writing in place would already have replaced.
    Mask temp(source.width, source.height);
    float norm = 1.f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < out.height; ++y) {
            float sum = 0;
            // Starting at -radius - 1 fills the window before the first pixel is written. With
            // radius 1, the sum at x = 0 is a[0] + a[1], divided by 3; the missing neighbour
            // counts as 0, so ink fades toward the mask's edge. Each step adds one value and drops
            // one, so the cost does not grow with the radius.
            for (int x = -radius - 1; x < out.width; ++x) {
                sum += out.at(x + radius, y) - out.at(x - radius - 1, y);
                if (x >= 0)
                    temp.ref(x, y) = sum * norm;
            }
        }
        for (int x = 0; x < out.width; ++x) {
            float sum = 0;
            for (int y = -radius - 1; y < out.height; ++y) {
                sum += temp.at(x, y + radius) - temp.at(x, y - radius - 1);
                if (y >= 0)
                    out.ref(x, y) = sum * norm;
            }
        }
    }
    return out;
}

// The font path is held by reference, so a style must not outlive it; the callers build the style
// inside the draw_text call itself.
struct TextStyle {
    const std::filesystem::path& font;
    int pixel_size;
    float slant;    // horizontal shear, as a fraction of the height
    float stretch;  // vertical scale
    int tracking;   // extra pixels between letters
};

// The text's anti-aliased coverage, drawn into a mask of the given size with the text centred horizontally
// and its baseline at `baseline`. Returns the ink's top and bottom rows through top/bottom.
void draw_text(Mask& mask, const std::string& text, const TextStyle& style, int baseline, int* top, int* bottom)
{
    FreeTypeFace face(style.font, style.pixel_size);
    // FreeType matrices are 16.16 fixed point, with 0x10000 as 1. A slant of 0.2 becomes 13107 and
    // moves each point right by a fifth of its height above the baseline.
    FT_Matrix matrix{0x10000, static_cast<FT_Fixed>(style.slant * 0x10000), 0,
                     static_cast<FT_Fixed>(style.stretch * 0x10000)};
    FT_Set_Transform(face.face(), &matrix, nullptr);
    // The first pass only measures, since the starting pen position depends on the full width.
    // Advances are in 1/64 pixel, hence the shift by 6, and the tracking after the last letter is
    // taken off again. Both passes must add up advances in the same way or the text will sit off
    // centre.
    int text_width = 0;
    for (char c : text) {
        face.render(static_cast<unsigned char>(c), false);
        text_width += static_cast<int>(face.face()->glyph->advance.x >> 6) + style.tracking;
    }
    text_width -= style.tracking;
    int pen = (mask.width - text_width) / 2;
    *top = mask.height;
    *bottom = 0;
    for (char c : text) {
        face.render(static_cast<unsigned char>(c), false);
        const FT_GlyphSlot glyph = face.face()->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                int x = pen + glyph->bitmap_left + static_cast<int>(column);
                int y = baseline - glyph->bitmap_top + static_cast<int>(row);
                float coverage = bitmap.buffer[row * bitmap.pitch + column] / 255.f;
                if (x < 0 || y < 0 || x >= mask.width || y >= mask.height || coverage <= 0)
                    continue;
                // Slanted neighbours can overlap; taking the maximum keeps the denser ink and
                // never exceeds 1. Only ink inside the mask moves top and bottom, and both name
                // rows that hold ink. If nothing is drawn, top ends up below bottom, which the
                // painters absorb by using a text height of at least 1.
                mask.ref(x, y) = std::max(mask.at(x, y), coverage);
                *top = std::min(*top, y);
                *bottom = std::max(*bottom, y);
            }
        pen += static_cast<int>(glyph->advance.x >> 6) + style.tracking;
    }
}

// ---- painting ----

// The colours a polished chrome surface reflects: sky above the horizon, dark then glowing ground below.
Rgb chrome_environment(float t)
{
    // The two branches do not meet at 0: the pale sky just above the horizon jumps to near black
    // just below it, which gives the hard line across the letters.
    if (t < 0) {
        float k = smoothstep(0.f, 1.f, -t);
        return mix(Rgb{240, 248, 255}, Rgb{36, 70, 178}, std::pow(k, 0.7f));
    }
    float k = clamp01(t);
    return mix(Rgb{40, 22, 34}, Rgb{255, 168, 76}, std::pow(k, 1.4f));
}

// Paints chrome letters with a dark outline and a soft drop shadow. Units are pixels of the image.
void paint_chrome(RgbImage& image, const Mask& letters, int top, int bottom, float shadow_offset, float bevel)
{
    // Sizes are given for a picture 485 pixels wide; on a 970 pixel canvas the factor is 2 and the
    // shadow radius 10. The radii below are held to at least 1 because the cast to int would drop
    // small ones to 0.
    float scale_px = static_cast<float>(image.width) / 485.f;
    Mask shadow = blur(letters, std::max(1, static_cast<int>(5 * scale_px)));
    Mask outline = blur(letters, std::max(1, static_cast<int>(1.5f * scale_px)), 2);
    // The blurred mask serves as a height map: it slopes near the edges of the strokes and levels
    // off inside wide ones.
    Mask height = blur(letters, std::max(1, static_cast<int>(bevel * scale_px)));
    int offset = static_cast<int>(shadow_offset * scale_px);
    const Vec3 light = normalise({-0.45f, -0.75f, 0.55f});
    float text_height = static_cast<float>(std::max(1, bottom - top));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb& pixel = image.at(x, y);
            // Reading the shadow up and to the left drops it down and to the right. It must darken
            // the background before the outline and the letter cover it; at full strength 30% of
            // the colour remains.
            pixel = pixel * (1.f - 0.7f * shadow.at(x - offset, y - offset));
            float rim = clamp01(outline.at(x, y) * 2.5f);
            pixel = mix(pixel, Rgb{6, 6, 20}, rim);
            float cover = letters.at(x, y);
            if (cover <= 0)
                continue;
            float gx = (height.at(x + 1, y) - height.at(x - 1, y)) * 0.5f;
            float gy = (height.at(x, y + 1) - height.at(x, y - 1)) * 0.5f;
            // The surface tilts away from rising height, so an upper edge faces up. The factor 9
            // exaggerates the shallow slopes of the blurred mask.
            Vec3 normal = normalise({-gx * 9.f, -gy * 9.f, 1.f});
            // Mirrors the view direction (0, 0, 1) about the normal. A flat spot gives (0, 0, 1)
            // again, so its colour depends on its row alone.
            Vec3 reflected = {2 * normal.z * normal.x, 2 * normal.z * normal.y, 2 * normal.z * normal.z - 1};
            // Puts the horizon 56% of the way down the text: the top row gives about -1.0, the
            // bottom row about 0.8. Slopes then push the lookup toward the sky or the ground.
            float across = (static_cast<float>(y - top) / text_height - 0.56f) * 1.8f;
            Rgb colour = chrome_environment(across + reflected.y * 1.3f + reflected.x * 0.15f);
            float highlight = std::pow(std::max(0.f, dot(reflected, light)), 24.f);
            colour += Rgb{255, 255, 255} * (highlight * 0.9f);
            pixel = mix(pixel, colour, cover);
        }
}

// Gold lettering: a warm vertical gradient with a lit upper bevel and a dark outline.
void paint_gold(RgbImage& image, const Mask& letters, int top, int bottom)
{
    float scale_px = static_cast<float>(image.width) / 485.f;
    Mask outline = blur(letters, std::max(1, static_cast<int>(1.2f * scale_px)), 2);
    Mask height = blur(letters, std::max(1, static_cast<int>(1.f * scale_px)));
    float text_height = static_cast<float>(std::max(1, bottom - top));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb& pixel = image.at(x, y);
            pixel = mix(pixel, Rgb{10, 6, 16}, clamp01(outline.at(x, y) * 2.5f));
            float cover = letters.at(x, y);
            if (cover <= 0)
                continue;
            float t = static_cast<float>(y - top) / text_height;
            // Both halves use the same middle colour at t = 0.5, so the gradient has no step
            // there.
            Rgb colour = t < 0.5f ? mix(Rgb{255, 246, 180}, Rgb{246, 190, 64}, t * 2)
                                  : mix(Rgb{246, 190, 64}, Rgb{150, 78, 18}, (t - 0.5f) * 2);
            float lit = (height.at(x - 1, y - 1) - height.at(x + 1, y + 1)) * 2.5f;
            colour = colour * std::clamp(1.f + lit, 0.6f, 1.4f);
            pixel = mix(pixel, colour, cover);
        }
}

// Overwrites every pixel, so it has to run before the other painters.
void paint_space(RgbImage& image, uint32_t seed)
{
    float unit = 485.f / static_cast<float>(image.width);  // noise is laid out in final-picture pixels
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float fx = static_cast<float>(x) * unit, fy = static_cast<float>(y) * unit;
            float v = fy / 360.f;
            Rgb colour = mix(Rgb{2, 3, 12}, Rgb{16, 10, 38}, v);
            float cloud = fbm(fx * 0.0075f, fy * 0.011f, 5, seed);
            // The second factor is 0 at the top edge and full from 35% of the height down, which
            // keeps the upper sky dark.
            float density = smoothstep(0.42f, 0.8f, cloud) * smoothstep(0.0f, 0.35f, v);
            float hue = fbm(fx * 0.004f + 3.1f, fy * 0.004f, 3, seed + 11);
            Rgb tint = mix(Rgb{40, 70, 170}, Rgb{150, 36, 120}, smoothstep(0.35f, 0.65f, hue));
            colour += tint * (density * density * 0.9f);
            image.at(x, y) = colour;
        }
}

// Adds light to what is there, so overlapping stars grow brighter. The centre may lie outside the
// image, as each pixel is checked. With rays at 0 the spikes are skipped, which also avoids
// dividing by it.
void splat_star(RgbImage& image, float cx, float cy, float radius, const Rgb& colour, float rays)
{
    // At three radii the round glow has dropped to exp(-9), about 0.0001, so cutting it off there
    // does not show.
    int reach = static_cast<int>(radius * 3 + rays) + 1;
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y)
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            float k = std::exp(-(dx * dx + dy * dy) / (radius * radius));
            if (rays > 0) {
                float across = radius * 0.35f;
                k += std::exp(-std::fabs(dx) / rays * 2.5f) * std::exp(-dy * dy / (across * across)) * 0.8f;
                k += std::exp(-std::fabs(dy) / rays * 2.5f) * std::exp(-dx * dx / (across * across)) * 0.8f;
            }
            image.at(x, y) += colour * k;
        }
}

void paint_stars(RgbImage& image, uint32_t seed)
{
    float unit = static_cast<float>(image.width) / 485.f;
    const int cell = 7;
    for (int gy = 0; gy < 360 / cell + 1; ++gy)
        for (int gx = 0; gx < 485 / cell + 1; ++gx) {
            // Each 7 pixel cell holds at most one star, and about 30% of them get one. The
            // position, brightness and warmth use seeds of their own, otherwise they would be tied
            // to the low values that pass this test.
            if (hash(gx, gy, seed) > 0.3f)
                continue;
            float x = (static_cast<float>(gx) + hash(gx, gy, seed + 1)) * cell * unit;
            float y = (static_cast<float>(gy) + hash(gx, gy, seed + 2)) * cell * unit;
            // The cube makes most stars faint: 0.5 becomes 0.125. Only hashes above about 0.91
            // pass the 0.75 limit for rays.
            float brightness = std::pow(hash(gx, gy, seed + 3), 3.f);
            float warmth = hash(gx, gy, seed + 4);
            Rgb colour = mix(Rgb{170, 200, 255}, Rgb{255, 225, 190}, warmth);
            bool big = brightness > 0.75f;
            splat_star(image, x, y, (0.55f + brightness * 0.6f) * unit, colour * (0.25f + brightness * 0.9f),
                       big ? 5.f * unit : 0.f);
        }
}

struct Planet {
    float cx, cy, radius;
    // In image pixels, like the centre; sun_depth is in planet radii, since paint_planet divides
    // the other two offsets by the radius.
    float sun_x, sun_y;
    float sun_depth;  // toward the viewer is positive; a sun behind the planet lights only its rim
};

// Treats each pixel within the disc as a point on a unit sphere facing the viewer. The disc
// replaces what was painted before, while outside it only glow is added, so stars must come
// earlier and the flare later.
void paint_planet(RgbImage& image, const Planet& p, uint32_t seed)
{
    const Vec3 sun = normalise({(p.sun_x - p.cx) / p.radius, (p.sun_y - p.cy) / p.radius, p.sun_depth});
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - p.cx) / p.radius;
            float dy = (static_cast<float>(y) + 0.5f - p.cy) / p.radius;
            float d = std::sqrt(dx * dx + dy * dy);
            float near_sun = std::exp(-std::fabs(static_cast<float>(x) - p.sun_x) / (p.radius * 0.3f));
            Rgb& pixel = image.at(x, y);
            if (d >= 1.f) {
                // The atmosphere's glow above the limb, strongest toward the sun.
                float glow = std::exp(-(d - 1.f) / 0.012f) * (0.25f + 0.9f * near_sun);
                pixel += Rgb{110, 170, 255} * glow;
                continue;
            }
            // Real because d is below 1 here: d = 0.6 gives 0.8. It is the normal's part toward
            // the viewer, 1 in the middle and near 0 at the limb.
            float nz = std::sqrt(1.f - d * d);
            Vec3 normal = {dx, dy, nz};
            float longitude = std::atan2(dx, nz), latitude = std::asin(-dy);
            float land = fbm(longitude * 2.6f + 4.f, latitude * 5.2f, 6, seed);
            Rgb surface = land < 0.5f ? mix(Rgb{8, 26, 70}, Rgb{20, 60, 120}, land * 2)
                                      : mix(Rgb{90, 84, 46}, Rgb{150, 120, 80}, smoothstep(0.5f, 0.75f, land));
            // Latitude is scaled four times as much as longitude, which draws the clouds out into
            // bands along the parallels.
            float cloud = smoothstep(0.5f, 0.78f, fbm(longitude * 4.f, latitude * 16.f, 5, seed + 40));
            surface = mix(surface, Rgb{230, 236, 245}, cloud * 0.85f);
            float lit = std::max(0.f, dot(normal, sun));
            // Day gives way to dusk away from the sunrise.
            float dusk = 0.35f + 0.65f * std::exp(-std::fabs(static_cast<float>(x) - p.sun_x) / (p.radius * 0.45f));
            Rgb colour = surface * ((0.05f + 1.1f * lit) * dusk);
            // Grows steeply toward the limb: nz = 0.8 gives 0.008, nz = 0.1 gives 0.73.
            float haze = std::pow(1.f - nz, 3.f);
            colour += Rgb{90, 150, 255} * (haze * (0.15f + 0.9f * lit));
            pixel = colour;
        }
}

void paint_flare(RgbImage& image, float sx, float sy)
{
    float unit = static_cast<float>(image.width) / 485.f;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float dx = (static_cast<float>(x) - sx) / unit, dy = (static_cast<float>(y) - sy) / unit;
            float d = std::sqrt(dx * dx + dy * dy);
            Rgb& pixel = image.at(x, y);
            // A tight core and a wide halo, followed by a streak that is thin vertically and long
            // horizontally. Distances were divided by unit, so the fall-offs hold at any canvas
            // size.
            pixel += Rgb{255, 236, 200} * (std::exp(-d / 9.f) * 1.6f + std::exp(-d / 40.f) * 0.35f);
            pixel += Rgb{170, 200, 255} * (std::exp(-std::fabs(dy) / 1.3f) * std::exp(-std::fabs(dx) / 150.f) * 0.9f);
        }
    // Ghosts of the lens along the line from the sun through the middle of the picture.
    const float middle_x = static_cast<float>(image.width) / 2, middle_y = static_cast<float>(image.height) / 2;
    struct Ghost {
        float along, radius;
        Rgb colour;
        float strength;
    };
    const Ghost ghosts[] = {{0.55f, 9, {120, 255, 160}, 0.10f},
                            {0.9f, 18, {255, 140, 90}, 0.08f},
                            {1.35f, 6, {140, 170, 255}, 0.14f},
                            {1.7f, 28, {200, 120, 255}, 0.06f}};
    for (const Ghost& ghost : ghosts) {
        // along is 0 at the sun and 1 at the middle of the picture; larger values land on the far
        // side. With the sun at x = 700 and the middle at 500, 1.7 gives 360.
        float gx = sx + (middle_x - sx) * ghost.along, gy = sy + (middle_y - sy) * ghost.along;
        float r = ghost.radius * unit;
        for (int y = std::max(0, static_cast<int>(gy - r - 2)); y < std::min(image.height, static_cast<int>(gy + r + 2)); ++y)
            for (int x = std::max(0, static_cast<int>(gx - r - 2)); x < std::min(image.width, static_cast<int>(gx + r + 2)); ++x) {
                float d = std::hypot(static_cast<float>(x) - gx, static_cast<float>(y) - gy) / r;
                float ring = smoothstep(1.05f, 0.9f, d) * (0.5f + 0.5f * d);
                image.at(x, y) += ghost.colour * (ring * ghost.strength);
            }
    }
}

// The layers add 0, 100 and 200 to this, far enough apart that the seeds they derive do not
// collide. Both pictures use the same planet seed.
constexpr uint32_t ART_SEED = 1995;

}  // namespace

RgbImage paint_product_picture()
{
    constexpr int S = 2;  // painted at twice the size, then averaged down for smooth edges
    RgbImage image(PRODUCT_PICTURE_WIDTH * S, PRODUCT_PICTURE_HEIGHT * S);
    paint_space(image, ART_SEED);
    paint_stars(image, ART_SEED + 100);
    // In final pixels the centre lies 900 below row 282, so only the top of a very large disc
    // shows as a gentle arc. sun_y depends on the other fields and is filled in next.
    Planet planet{242.f * S, (282.f + 900.f) * S, 900.f * S, 352.f * S, 0, -0.42f};
    // Finds the limb's height at the sun's column by Pythagoras and goes 3 final pixels above it:
    // 1182 - 893.3 - 3, about row 285.7.
    planet.sun_y = planet.cy - std::sqrt(planet.radius * planet.radius - std::pow(planet.sun_x - planet.cx, 2.f)) - 3.f * S;
    paint_planet(image, planet, ART_SEED + 200);
    paint_flare(image, planet.sun_x, planet.sun_y);

    Mask logo(image.width, image.height);
    int top = 0, bottom = 0;
    draw_text(logo, "KESTLE/2", {DEJAVU_SANS_BOLD, 74 * S, 0.2f, 1.4f, 2 * S}, 140 * S, &top, &bottom);
    paint_chrome(image, logo, top, bottom, 6.f, 3.f);
    // Both sparkles are placed from the logo's top row, so they must be painted before the
    // subtitle's draw_text overwrites top and bottom.
    splat_star(image, 70.f * S, static_cast<float>(top) + 4.f * S, 1.6f * S, Rgb{255, 255, 255}, 16.f * S);
    splat_star(image, 404.f * S, static_cast<float>(top) + 26.f * S, 1.2f * S, Rgb{255, 250, 235}, 10.f * S);

    Mask subtitle(image.width, image.height);
    draw_text(subtitle, "TECHNOLOGY DEMO", {DEJAVU_SANS_BOLD, 24 * S, 0.2f, 1.f, 5 * S}, 182 * S, &top, &bottom);
    paint_gold(image, subtitle, top, bottom);
    return downsample(image, S, FULL_SCALE);
}

// Returns the icon and replaces the contents of coverage with one value in 0..1 per icon pixel,
// row by row. icon_picture in system_resources.cpp turns pixels below 0.5 transparent.
RgbImage paint_icon(std::vector<float>& coverage)
{
    constexpr int S = 4;
    const int size = ICON_SIZE * S;
    RgbImage image(size, size);
    Planet planet{size * 0.5f, size * 0.5f, size * 0.47f, size * 0.2f, size * 0.1f, 1.2f};
    paint_planet(image, planet, ART_SEED + 200);
    // Hard-edged on purpose: the averaging over S x S samples at the end supplies the soft edge.
    Mask disc(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            disc.ref(x, y) = std::hypot(x + 0.5f - planet.cx, y + 0.5f - planet.cy) < planet.radius ? 1.f : 0.f;
    Mask letter(size, size);
    int top = 0, bottom = 0;
    draw_text(letter, "K", {DEJAVU_SANS_BOLD, 25 * S, 0.15f, 1.1f, 0}, 26 * S, &top, &bottom);
    paint_chrome(image, letter, top, bottom, 0.f, 0.6f);
    // Widens the letter so that its dark rim still counts as covered where it reaches beyond the
    // disc.
    Mask outline = blur(letter, S, 1);

    RgbImage icon = downsample(image, S, FULL_SCALE);
    coverage.assign(static_cast<size_t>(ICON_SIZE) * ICON_SIZE, 0.f);
    for (int y = 0; y < ICON_SIZE; ++y)
        for (int x = 0; x < ICON_SIZE; ++x) {
            float sum = 0;
            for (int sy = 0; sy < S; ++sy)
                for (int sx = 0; sx < S; ++sx)
                    sum += std::max(disc.at(x * S + sx, y * S + sy), clamp01(outline.at(x * S + sx, y * S + sy) * 3));
            // The mean of 16 samples, each the larger of disc and widened letter: a pixel with 4
            // samples fully covered and the rest empty gets 0.25.
            coverage[static_cast<size_t>(y) * ICON_SIZE + x] = sum / (S * S);
        }
    return icon;
}

}  // namespace forge
