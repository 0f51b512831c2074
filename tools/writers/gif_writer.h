// GIF writer: one image with a global colour table, LZW-compressed, as the show's GIF reader expects.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/palette.h"

struct GifOptions {
    bool interlaced = false;  // rows stored in the four-pass interlaced order
};

// Encodes width x height indices (row by row) with a colour table of 8-bit (red, green, blue) triplets.
// The table is padded to a power of two of at least 2 entries; every index must lie inside it.
// Throws std::invalid_argument on sizes outside 1..65535, a short pixel span or an index past the table.
std::vector<uint8_t> encode_gif(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t> colours8, GifOptions options = {});

// The same with a show palette of 6-bit components, widened so that the reader's shift by 2 restores it.
std::vector<uint8_t> encode_gif(int width, int height, std::span<const uint8_t> pixels, const Palette& palette,
                                GifOptions options = {});

// 6-bit component to the 8-bit value stored in files: (v << 2) | (v >> 4), so that v8 >> 2 == v.
inline uint8_t widen_component(uint8_t v6) { return static_cast<uint8_t>((v6 << 2) | (v6 >> 4)); }
