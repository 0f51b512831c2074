// Palettes: 256 entries of (red, green, blue), 6-bit components 0..63, ranges of inclusive entry numbers.
#pragma once

#include "platform/palette_record.h"

#include <array>
#include <cstdint>

// Where palette output goes in the windowed video type.
using PaletteHook = void (*)(int start, int end, const Palette& palette);

void set_palette_hook(PaletteHook hook);
PaletteHook palette_hook();
void set_palette_range(int start, int end, const Palette& palette);
void read_palette_range(int start, int end, Palette& palette);
void set_rgb(int index, uint8_t red, uint8_t green, uint8_t blue, Palette& palette);
void fade_step_down(int start, int end, Palette& palette);
void fade_step_up(int start, int end, const Palette& target, Palette& working);
void fade_step_toward(int start, int end, Palette& working, const Palette& target);
void fade_in(int start, int end, uint32_t delay_ms, Palette& palette);
