// The mode table of the modes above 320 x 200: what the display offers, and the choice of one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct SvgaMode {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    int refresh_hz = 0;  // ANY_REFRESH when the display does not say
};

constexpr int ANY_REFRESH = 255;
constexpr int SVGA_BITS_PER_PIXEL = 8;
constexpr int PREFERRED_REFRESH = 60;

// The first entry of 8 bits per pixel and the requested size; among the entries of that kind the first
// with a refresh rate of 60 Hz or "any" is taken when there is one. Empty when none has that size.
std::optional<SvgaMode> choose_svga_mode(std::span<const SvgaMode> table, int width, int height);
