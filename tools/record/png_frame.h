// One recorded frame as an 8-bit palette PNG.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "toolkit/palette.h"

// Writes width x height palette indices with their palette (6-bit components, widened to 8 bits as the
// windowed display widens them). False when the file cannot be written.
bool write_png_frame(const std::string& path, std::span<const uint8_t> pixels, int width, int height,
                     const Palette& palette);
