// Sprite file writer: version, " Sprite File ", a 768-byte palette, the highest number, one record per number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/palette.h"

struct SpriteImage {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;  // width x height, row by row
};

// The first sprite number of a file: 1 for versions up to 3, 0 from version 4 on.
inline int first_sprite_number(uint16_t version) { return version <= 3 ? 1 : 0; }

// sprites[k] is sprite number first_sprite_number(version) + k; an empty entry writes a record without an
// image. The palette is stored as it is (the reader copies it unchanged). Throws std::invalid_argument when
// an image's pixel count differs from its size or the highest number does not fit 16 bits.
std::vector<uint8_t> encode_sprite_file(uint16_t version, const Palette& palette,
                                        std::span<const std::optional<SpriteImage>> sprites);
