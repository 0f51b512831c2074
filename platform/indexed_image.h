// Showing a 320 x 200 image of palette indices on a true-colour display: widening 6-bit palette entries,
// expanding indices through a colour table, and placing the picture on the output.
// Shared by the windowed presentation and the full-screen library's scan-out.
#pragma once

#include "platform/show_constants.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// 0xAARRGGBB, the layout of SDL_PIXELFORMAT_ARGB8888 in memory order of a uint32_t.
using ColourTable = std::array<uint32_t, 256>;

// A 6-bit (red, green, blue) entry as an opaque 8-bit colour: each component shifted left by 2, kept in a
// byte as the display's palette entries were (63 becomes 252; an out-of-range 64 wraps to 0).
inline uint32_t widen_colour(uint8_t red, uint8_t green, uint8_t blue)
{
    auto widen = [](uint8_t component) { return static_cast<uint32_t>(static_cast<uint8_t>(component << 2)); };
    return 0xFF000000u | widen(red) << 16 | widen(green) << 8 | widen(blue);
}

// out[i] = table[indices[i]] for count pixels.
inline void expand_indices(const uint8_t* indices, size_t count, const ColourTable& table, uint32_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = table[indices[i]];
}

struct ScreenRect {
    int x;
    int y;
    int width;
    int height;
};

// The largest 4:3 rectangle centred in an output of width x height: a 320 x 200 display filled a 4:3
// screen, so full-screen output keeps that shape and leaves black bars at the sides or top and bottom.
inline ScreenRect letterbox_4_3(int width, int height)
{
    if (width * 3 > height * 4) {
        int inner = height * 4 / 3;
        return {(width - inner) / 2, 0, inner, height};
    }
    int inner = width * 3 / 4;
    return {0, (height - inner) / 2, width, inner};
}

// The whole factor by which a window shows the 320 x 200 picture at first: the largest that keeps the
// window within about two thirds of a desktop of the given size, and at least 1.
inline int window_scale_for_desktop(int desktop_width, int desktop_height)
{
    int scale = std::min(desktop_width * 2 / 3 / SCREEN_WIDTH, desktop_height * 2 / 3 / SCREEN_HEIGHT);
    return std::max(scale, 1);
}
