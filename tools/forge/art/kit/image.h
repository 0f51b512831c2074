// Images of the art generators: linear-light-free RGB in floats (0..1) for painting and rendering, and
// indexed pictures with a show palette (6-bit components) for the files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/palette.h"

namespace forge {

struct Rgb {
    float r = 0, g = 0, b = 0;

    Rgb operator+(Rgb o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator-(Rgb o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator*(float k) const { return {r * k, g * k, b * k}; }
    Rgb operator*(Rgb o) const { return {r * o.r, g * o.g, b * o.b}; }
    Rgb& operator+=(Rgb o) { return *this = *this + o; }
    float luma() const { return 0.30f * r + 0.59f * g + 0.11f * b; }
};

inline Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
inline Rgb clamp01(Rgb c)
{
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}
// A colour from 8-bit components, as art is usually specified.
constexpr Rgb rgb8(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }
inline float smoothstep(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    RgbImage() = default;
    RgbImage(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Bilinear sample with wrapping coordinates in pixels.
    Rgb sample_wrapped(float x, float y) const;
};

// Mean of each factor x factor square: the supersampled render to its final size. `full_scale` is a full
// component of the image (255 for art painted in 8-bit units); the result is in 0..1.
RgbImage downsample(const RgbImage& image, int factor, int full_scale = 1);
// Separable Gaussian blur (edges clamped); used for glows.
RgbImage blur(const RgbImage& image, float radius);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    Palette palette{};

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The colour of a palette entry (6-bit components) as a float colour.
inline Rgb entry_colour(const Palette& palette, int index)
{
    return {palette[index * 3] / 63.0f, palette[index * 3 + 1] / 63.0f, palette[index * 3 + 2] / 63.0f};
}
// Stores a float colour into a palette entry, rounded to 6 bits.
void set_entry(Palette& palette, int index, Rgb colour);
// The picture seen through a palette (its own unless another is given).
RgbImage to_rgb(const Picture& picture);
RgbImage to_rgb(const Picture& picture, const Palette& palette);

}  // namespace forge
