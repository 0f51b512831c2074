// Indexed PNG output of kestle-lib, over the project's PNG writer.
#pragma once

#include "toolkit/palette.h"

#include <cstdint>
#include <span>
#include <string>

// Writes an 8-bit indexed PNG of the pixels with a 256-entry palette whose 6-bit components are widened
// as the display widens them; throws std::runtime_error when it cannot.
void write_picture_png(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                       const Palette& palette);
