// Writer of VFN bitmap fonts: 15 bytes of description, the 16-bit offset of the glyph offset table at
// byte 15, 128 glyph offsets (codes 0..127), then the glyphs: width, height, and height rows of
// ceil(width / 8) bytes, most significant bit leftmost. Numbers are 16-bit little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct VfnGlyph {
    int width = 0;  // also the advance to the next character, 0..64
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height, row by row from the top; non-zero is a set pixel
};

struct VfnFont {
    std::string description;  // up to 15 bytes are kept, padded with zeros
    std::array<VfnGlyph, 128> glyphs;  // codes without a glyph keep width and height 0
};

// The file's bytes. Glyphs with identical bitmaps share one copy. Throws std::invalid_argument for a glyph
// whose pixels do not match its size or whose width is outside 0..64, std::length_error when the file
// would outgrow the 16-bit offsets.
std::vector<uint8_t> write_vfn(const VfnFont& font);
void save_vfn(const std::filesystem::path& path, const VfnFont& font);
