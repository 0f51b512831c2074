// Palette file writer: 768 bytes, 256 entries of (red, green, blue) with 6-bit components.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/palette.h"

// Throws std::invalid_argument when a component exceeds 63 (the reader would clamp it silently).
std::vector<uint8_t> encode_palette_file(const Palette& palette);
