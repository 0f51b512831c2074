// The credits of the road part: 50 lines shown as 25 pairs, dissolved in and out pair by pair over the top
// of the picture in a sprite font. The lines are shared by the part and the data forge, which makes sure
// its font has a glyph for every character and that every line fits the screen.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/show_constants.h"
#include "toolkit/graphics.h"

constexpr int CREDITS_LINES = 50;

// Pairs of lines, upper then lower. The lines stay within 15 characters so that they fit the screen's
// width in the credits font.
inline constexpr std::array<const char*, CREDITS_LINES> credits_text = {
    "Kestle/2",      "Technology Demo",  //
    "Sound by",      "libopenmpt",       //
    "Coding:",       "C++20 on Linux",   //
    "Software 3D",   "and palettes",     //
    "3D System:",    "Kestle engine",    //
    "Hello from",    "the seaside!",     //
    "Song 1:",       "MIXOLOG.MTM",      //
    "Song 2:",       "THINGS.S3M",       //
    "Song 3:",       "ZT-KEL.S3M",       //
    "Song 4:",       "NAX.S3M",          //
    "Design:",       "The data forge",   //
    "Libraries",     "Used:",            //
    "SDL2  libpng",  "FreeType giflib",  //
    "The forge",     "Greets",           //
    "The demoscene", "everywhere",       //
    "Tracker",       "musicians",        //
    "Everyone on",   "IRC",              //
    "libopenmpt",    "and SDL2 folks",   //
    "FreeType and",  "DejaVu fonts",     //
    "libpng and",    "giflib keepers",   //
    "Free software", "communities",      //
    "Demo parties",  "worldwide",        //
    "Archivists of", "old demos",        //
    "Everyone else", "Greets",           //
    "Thank you",     "for watching",     //
};

constexpr int CREDITS_WIDTH = SCREEN_WIDTH;
constexpr int CREDITS_HEIGHT = 100;
constexpr int CREDITS_PHASE_LAST_STEP = 676;  // a phase lasts 677 steps, four a tick
constexpr int CREDITS_STEPS_PER_TICK = 4;
constexpr int16_t CREDITS_CENTRE_X = 160;
constexpr int16_t CREDITS_UPPER_Y = 5;
constexpr int16_t CREDITS_LOWER_Y = 45;

constexpr int DISSOLVE_CELL = 16;
constexpr int DISSOLVE_STEPS = DISSOLVE_CELL * DISSOLVE_CELL;
constexpr int DISSOLVE_PIXEL_LIMIT = 32000;
struct DissolveOffset {
    int16_t dx, dy;
};
// Every cell of a 16 x 16 square once, in a fixed shuffled order.
extern const std::array<DissolveOffset, DISSOLVE_STEPS> dissolve_table;

constexpr int CREDITS_FONT_GLYPHS = 128;
using SpriteFont = std::span<Block* const>;

struct Credits {
    Block* source = nullptr;   // 320 x 100: the next text is drawn here
    Block* overlay = nullptr;  // 320 x 100: what is shown, colour 0 transparent
    SpriteFont font;
    int counter = 0;         // 0-676, steps into the phase
    int phase = 0;           // 1 while a pair dissolves in, 0 while it dissolves away
    int line_index = 0;      // the upper line of the next pair, even, 0-48
    int column_limit = 0;    // dissolve_step copies columns up to this
    int dissolve_index = 0;  // the next entry of the dissolve table
    int pairs_shown = 0;
    bool last_pair_gone = false;  // the last pair has dissolved away once
    // The list runs once: no pair comes after the last one, and the overlay stays clear (the road part's
    // finale). Otherwise the list starts again.
    bool once = false;
};

// Moves the credits on by 4 steps a tick: each phase clears the source, every other one draws the next pair
// into it (none after the last pair when the list runs once), and every step dissolves one pixel of each
// 16 x 16 cell from the source into the overlay.
void draw_credits(Credits& credits, int ticks);
// Copies the pixels of the next dissolve-table cell offset from the source into the current drawing
// target, in every 16 x 16 cell whose column is within the column limit.
void dissolve_step(Credits& credits, const Block* source);
// The width of the text in the font: the widths of the glyphs of its characters that have one.
int sprite_text_width(const char* text, SpriteFont font);
// Draws the text with the font's glyphs (opaque) from (x, y); characters without a glyph are skipped
// without advancing.
void draw_sprite_text(int16_t x, int16_t y, const char* text, SpriteFont font);
// Formats the text (up to 255 characters) and draws it centred on x.
void draw_sprite_text_centred(int16_t x, int16_t y, SpriteFont font, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
