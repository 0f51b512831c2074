// Writes uncompressed CEL pictures: a 32-byte header (magic 0x9119, sizes, 8 bits per pixel), the
// 6-bit palette and the pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// pixels: width x height indices, rows from the top; palette: 256 x (red, green, blue), 6-bit.
std::vector<uint8_t> encode_cel(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t, 768> palette);
