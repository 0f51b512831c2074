// Writes uncompressed CEL pictures: a 32-byte header (magic 0x9119, sizes, 8 bits per pixel), the
// 6-bit palette and the pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The show reads pictures into blocks, whose sizes are 16-bit signed.
inline constexpr int MAX_CEL_SIDE = 32767;

// pixels: width x height indices, rows from the top; palette: 256 x (red, green, blue), 6-bit.
// Throws std::invalid_argument for sizes outside 0..MAX_CEL_SIDE or pixels that do not match them.
std::vector<uint8_t> encode_cel(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t, 768> palette);
