/*
 * Resamples and blurs float images and converts between float colours and 6-bit palette entries.
 * The image functions build new images and leave their input alone, while set_entry writes into
 * the caller's palette.
 */
#include "tools/forge/art/kit/image.h"

namespace forge {

// Pixel values sit at whole coordinates. With width 4, x = -0.25 floors to -1 and wraps to column
// 3, with tx = 0.75, so column 0 supplies three quarters of the result. The image must not be
// empty, since wrap divides by its size.
Rgb RgbImage::sample_wrapped(float x, float y) const
{
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    int x0 = wrap(static_cast<int>(fx), width), y0 = wrap(static_cast<int>(fy), height);
    int x1 = (x0 + 1) % width, y1 = (y0 + 1) % height;
    return mix(mix(at(x0, y0), at(x1, y0), tx), mix(at(x0, y1), at(x1, y1), tx), ty);
}

RgbImage downsample(const RgbImage& image, int factor, int full_scale)
{
    // Integer division drops leftover columns and rows: 321 wide at factor 2 gives 160.
    RgbImage out(image.width / factor, image.height / factor);
    float weight = 1.0f / static_cast<float>(factor * factor * full_scale);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Rgb sum;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i)
                    sum += image.at(x * factor + i, y * factor + j);
            out.at(x, y) = sum * weight;
        }
    return out;
}

RgbImage blur(const RgbImage& image, float radius)
{
    // The kernel is cut at 2.5 radii, so radius 2 gives reach 5 and 11 weights. The radius must be
    // above zero because it is a divisor below.
    int reach = static_cast<int>(std::ceil(radius * 2.5f));
    std::vector<float> kernel(2 * reach + 1);
    float total = 0;
    for (int i = -reach; i <= reach; ++i)
        total += kernel[i + reach] = std::exp(-0.5f * i * i / (radius * radius));
    // Scaling the weights to a sum of 1 keeps flat areas at their brightness despite the cut
    // tails.
    for (float& k : kernel)
        k /= total;
    RgbImage across(image.width, image.height), out(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb sum;
            for (int i = -reach; i <= reach; ++i)
                sum += image.at(std::clamp(x + i, 0, image.width - 1), y) * kernel[i + reach];
            across.at(x, y) = sum;
        }
    // The second pass reads the finished horizontal result, so the two together equal a full
    // two-dimensional kernel.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb sum;
            for (int i = -reach; i <= reach; ++i)
                sum += across.at(x, std::clamp(y + i, 0, image.height - 1)) * kernel[i + reach];
            out.at(x, y) = sum;
        }
    return out;
}

void set_entry(Palette& palette, int index, Rgb colour)
{
    // Clamping first keeps each component within 0..63; 0.5 becomes 31.5 and rounds to 32.
    colour = clamp01(colour);
    palette[index * 3] = static_cast<uint8_t>(std::lround(colour.r * 63));
    palette[index * 3 + 1] = static_cast<uint8_t>(std::lround(colour.g * 63));
    palette[index * 3 + 2] = static_cast<uint8_t>(std::lround(colour.b * 63));
}

RgbImage to_rgb(const Picture& picture) { return to_rgb(picture, picture.palette); }

RgbImage to_rgb(const Picture& picture, const Palette& palette)
{
    RgbImage out(picture.width, picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        out.pixels[i] = entry_colour(palette, picture.pixels[i]);
    return out;
}

}  // namespace forge
