// The program's resources, embedded when it is built (the data forge paints them): the product picture
// of the about dialog, 485 x 360 in 256 colours, and the window icon, both as 8-bit bitmaps.
#pragma once

#include <cstdint>
#include <span>

std::span<const uint8_t> product_picture_bmp();
std::span<const uint8_t> icon_bmp();
