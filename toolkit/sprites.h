// Sprite files: a palette and a numbered set of small images, each loaded into a caller-owned table of
// blocks indexed by sprite number.
#pragma once

#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <span>

constexpr char SPRITE_SIGNATURE[] = " Sprite File ";

// Reads the images numbered first..last of a sprite file's bytes into table[first..last] (entries without
// an image, and numbers past the table, stay none) and its palette unchanged; bytes that are no sprite
// file change nothing. Images the bytes end inside keep zeros where they stop.
void decode_sprites(std::span<const uint8_t> bytes, Palette& palette, std::span<Block*> table, int first, int last);
// Loads the images numbered first..last into table[first..last] (entries without an image, and numbers
// past the table, stay none) and the file's palette unchanged. Gives 0 when the file was opened, sprite
// file or not, and -1 when it could not be opened.
int load_sprites(Palette& palette, const char* name, std::span<Block*> table, int first, int last);
// Frees the blocks of table[first..last] and sets those entries to none.
void free_sprites(std::span<Block*> table, int first, int last);
