// Palette files, PCX and CEL pictures.
#pragma once

#include "toolkit/graphics.h"
#include "toolkit/palette.h"

// Reads 256 entries of 6-bit red, green, blue; components above 63 become 63, and so does every
// component past the end of the data. A missing file is fatal.
void load_palette_file(const char* name, Palette& palette);
// An 8-bit run-length PCX picture and its palette shifted to 6 bits; null when the file is missing or
// is not such a picture.
Block* load_pcx(const char* name, Palette& palette);
// An uncompressed CEL picture and its 6-bit palette as stored; null when the file is missing or is not
// a CEL picture.
Block* load_cel(const char* name, Palette& palette);
