// GIF pictures (GIF87a and GIF89a), and the ".lzw" tables stored as GIF files.
#pragma once

#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <span>

// Reads the first image of a GIF picture's bytes into a new block, rows top to bottom, and its colour
// table into the palette from entry 0 on; then every component of all 256 entries is shifted to 6 bits.
// Gives null when the bytes are not a GIF picture this reader can decode.
Block* decode_gif(std::span<const uint8_t> bytes, Palette& palette);
// decode_gif of a GIF member (or plain file); null, without a message, when the file is missing.
Block* load_gif(const char* name, Palette& palette);
