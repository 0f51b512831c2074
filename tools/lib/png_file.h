// Indexed PNG output of kestle-lib.
#pragma once

#include "toolkit/palette.h"

#include <cstdint>
#include <span>
#include <string>

// Writes an 8-bit indexed PNG of the pixels with a 256-entry palette whose 6-bit components are widened
// as value x 4; throws std::runtime_error when it cannot.
void write_indexed_png(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                       const Palette& palette);
