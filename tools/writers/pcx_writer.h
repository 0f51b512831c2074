// Writes 8-bit PCX pictures: one plane, run-length lines of exactly the picture's width, and the
// 256-entry palette after the marker byte 12.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The show reads pictures into blocks, whose sizes are 16-bit signed.
inline constexpr int MAX_PCX_SIDE = 32767;

// pixels: width x height indices, rows from the top; palette_rgb8: 256 x (red, green, blue), 8-bit.
// Throws std::invalid_argument for sizes outside 1..MAX_PCX_SIDE or pixels that do not match them.
std::vector<uint8_t> encode_pcx(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t, 768> palette_rgb8);
