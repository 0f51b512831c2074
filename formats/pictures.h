// Palette files, PCX and CEL pictures.
#pragma once

#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <span>

// Each reader has two forms: one over the bytes of a file, and one that reads the file or member of a
// name and hands its bytes to the first.

// Reads 256 entries of 6-bit red, green, blue; components above 63 become 63, and so does every
// component past the end of the data.
void decode_palette(std::span<const uint8_t> bytes, Palette& palette);
// decode_palette of a palette file; a missing file is fatal.
void load_palette_file(const char* name, Palette& palette);
// An 8-bit run-length PCX picture and its palette shifted to 6 bits; null when the bytes are not such
// a picture (or the file is missing).
Block* decode_pcx(std::span<const uint8_t> bytes, Palette& palette);
Block* load_pcx(const char* name, Palette& palette);
// An uncompressed CEL picture and its 6-bit palette as stored; null when the bytes are not a CEL picture
// (or the file is missing). The palette takes what the bytes hold of it even then.
Block* decode_cel(std::span<const uint8_t> bytes, Palette& palette);
Block* load_cel(const char* name, Palette& palette);
