// Text output with VFN bitmap fonts.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A VFN font file held whole in memory, byte for byte.
struct Font {
    std::vector<uint8_t> bytes;
};

enum TextMode : int16_t {
    TEXT_FOREGROUND = 0,
    TEXT_BACKGROUND = 1,
    TEXT_BOTH = 2,
};

// A font of the bytes (copied), or null when there are none or no memory for them.
Font* decode_font(std::span<const uint8_t> bytes);
// The font file or member of that name, or null when it cannot be opened or is empty. A file that gives
// fewer bytes than it holds is fatal ("Read Failed.").
Font* load_font(const char* name);
void free_font(Font* font);
Font* system_font();
void set_text_color(uint8_t colour);
void set_text_mode(TextMode mode);
void set_text_cursor(int16_t x, int16_t y);
// Returns the advance, the glyph width. A glyph whose data lies outside the font's bytes draws nothing: it
// advances 0 when its header cannot be read, its stored width when only its bitmap runs past the end.
int16_t draw_char(uint8_t code, int16_t x, int16_t y, const Font* font);
int draw_string(int16_t x, int16_t y, const Font* font, const char* text);
int print_text(int16_t x, int16_t y, const Font* font, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Draws the cursor bar (8 pixels wide, 1 high, in the current colour) at the text cursor, keeps it there
// for hold_ms (a sleep of the clock seam; none by default) and restores what was under it: the target is
// as it was when the call returns.
void flash_text_cursor(uint32_t hold_ms = 0);
// The text's glyphs as 1s in a mask of mask_width x mask_height bytes (row by row, from its top left
// corner), touching no drawing state: for a note that another thread shows. Returns the text's width.
int text_mask(const Font& font, const char* text, uint8_t* mask, int mask_width, int mask_height);
