// The project's one PNG writer: 8-bit indexed pictures with their palette, and 8-bit RGB pictures.
// Used by the tools (pictures, recorded frames, previews, spectrograms) and by the programs' screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// 256 entries of (red, green, blue), 8 bits each.
using PngPalette = std::array<uint8_t, 768>;

struct PngOptions {
    // Quick compression without row filters, for long runs of frames.
    bool fast = false;
    // An entry drawn as fully transparent (indexed pictures only); -1 for none.
    int transparent_index = -1;
};

// A palette of 6-bit components as the display shows it: each component shifted left by 2 and kept in a
// byte (63 becomes 252).
PngPalette widen_palette(std::span<const uint8_t, 768> palette);

// Writes width x height palette indices, row by row from the top. False when the size is not at least
// 1 x 1, the pixels are too few, or the file cannot be written (no file is left behind then).
bool write_indexed_png(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                       const PngPalette& palette, const PngOptions& options = {});
// Writes width x height pixels of (red, green, blue) bytes, row by row from the top. False as above.
bool write_rgb_png(const std::string& path, int width, int height, std::span<const uint8_t> rgb,
                   const PngOptions& options = {});
