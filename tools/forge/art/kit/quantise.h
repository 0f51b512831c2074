// Palette design and colour reduction: ramps, median cut refined by k-means, nearest entries, dithering.
#pragma once

#include <initializer_list>
#include <span>

#include "tools/forge/art/kit/image.h"

namespace forge {

// A colour ramp through evenly spaced key colours into entries first .. first + count - 1.
void put_ramp(Palette& palette, int first, int count, std::initializer_list<Rgb> keys);

// Chooses count colours for entries first .. first + count - 1 from the colours of the images (median cut
// refined by k-means). Pixels the mask skips are ignored (mask values below 0.5); masks may be empty.
struct PaletteSource {
    const RgbImage* image;
    const std::vector<float>* mask = nullptr;
    float weight = 1.0f;
};
void design_palette(std::span<const PaletteSource> sources, Palette& palette, int first, int count);
// The same into the listed entries, darkest first.
void design_palette(std::span<const PaletteSource> sources, Palette& palette, const std::vector<int>& entries);

// The entry among first..last whose colour is nearest (weighted RGB distance).
int nearest_entry(const Palette& palette, Rgb colour, int first = 0, int last = 255);

// Maps the image onto entries first..last with serpentine Floyd-Steinberg error diffusion; dither 0 gives
// plain nearest colours, 1 full diffusion.
Picture quantise(const RgbImage& image, const Palette& palette, int first, int last, float dither);
// The same onto any set of entries.
Picture quantise(const RgbImage& image, const Palette& palette, const std::vector<int>& allowed, float dither);

}  // namespace forge
