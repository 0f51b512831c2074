// The road part's credits: the dissolve that brings each pair in and takes it away, and the
// sprite-font text that draws it.
#include "parts/road_credits.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// The upper line of the last pair: 48 for 50 lines.
constexpr int CREDITS_LAST_LINE_INDEX = CREDITS_LINES - 2;
constexpr int DISSOLVE_ROW_LIMIT = 199;
constexpr int TEXT_BUFFER = 256;

// The fixed start of the order, then the other cells in a shuffled order of their own.
constexpr std::array<DissolveOffset, 8> DISSOLVE_START = {
    {{0, 0}, {9, 8}, {3, 11}, {15, 12}, {12, 2}, {4, 2}, {9, 14}, {0, 9}}};

// Places the eight fixed cells first and marks them used, then appends the cells not yet used in
// the order of the walk, so that no cell occurs twice and the table ends exactly full.
constexpr std::array<DissolveOffset, DISSOLVE_STEPS> make_dissolve_table()
{
    std::array<DissolveOffset, DISSOLVE_STEPS> table{};
    std::array<bool, DISSOLVE_STEPS> used{};
    int count = 0;
    for (const DissolveOffset& cell : DISSOLVE_START) {
        table[count++] = cell;
        used[cell.dy * DISSOLVE_CELL + cell.dx] = true;
    }
    // An odd multiplier walks every residue modulo 256 once; the nibble swap spreads neighbours apart.
    for (int k = 0; k < DISSOLVE_STEPS; ++k) {
        // The walk, the nibble swap and the XOR are each one-to-one, so 256 values of k reach 256
        // different cells. k = 0 walks to 89 and gives cell 207, offset (15, 12), which the fixed
        // start already holds; k = 1 walks to 0 and gives cell 90, offset (10, 5), the first one
        // appended.
        const int walked = (k * 167 + 89) % DISSOLVE_STEPS;
        const int cell = ((walked & 15) << 4 | walked >> 4) ^ 0x5A;
        if (used[cell])
            continue;
        used[cell] = true;
        table[count++] = {static_cast<int16_t>(cell % DISSOLVE_CELL), static_cast<int16_t>(cell / DISSOLVE_CELL)};
    }
    return table;
}

size_t block_pixels(const Block* block)
{
    // A negative size counts as 0; cast directly to size_t it would become a huge pixel count.
    return static_cast<size_t>(std::max<int16_t>(block->width, 0)) * static_cast<size_t>(std::max<int16_t>(block->height, 0));
}

const Block* glyph(SpriteFont font, char character)
{
    // Through unsigned char, a character above 127 becomes a positive code that fails the range
    // test instead of a negative index.
    const auto code = static_cast<unsigned char>(character);
    return code < font.size() ? font[code] : nullptr;
}

// Expects a source that draw_credits has just cleared. It leaves the source as the drawing target,
// so the caller has to select the overlay again before dissolving.
void draw_next_pair(Credits& credits)
{
    set_draw_target(credits.overlay);
    clear_target(0);
    set_draw_target(credits.source);
    draw_sprite_text_centred(CREDITS_CENTRE_X, CREDITS_UPPER_Y, credits.font, "%s", credits_text[credits.line_index]);
    draw_sprite_text_centred(CREDITS_CENTRE_X, CREDITS_LOWER_Y, credits.font, "%s",
                             credits_text[credits.line_index + 1]);
    credits.line_index += 2;
    if (credits.line_index > CREDITS_LAST_LINE_INDEX)
        credits.line_index = 0;
    ++credits.pairs_shown;
}

}  // namespace

const std::array<DissolveOffset, DISSOLVE_STEPS> dissolve_table = make_dissolve_table();

void draw_credits(Credits& credits, int ticks)
{
    for (int step = 0; step < CREDITS_STEPS_PER_TICK * ticks; ++step) {
        if (++credits.counter > CREDITS_PHASE_LAST_STEP) {
            credits.counter = 0;
            credits.phase ^= 1;
            // A cleared source is what takes a pair away: in phase 0 the dissolve copies colour 0
            // over the old text.
            set_draw_target(credits.source);
            clear_target(0);
            if (credits.phase == 1) {
                // The list has come round: the last pair has just dissolved away.
                if (credits.pairs_shown > 0 && credits.line_index == 0)
                    credits.last_pair_gone = true;
                if (!(credits.once && credits.last_pair_gone))
                    draw_next_pair(credits);
            }
        }
        // The limit follows the counter, so the dissolve spreads from the left edge. It reaches
        // column 319 at step 319, and the 358 steps from there to 676 are more than the 256 table
        // entries, so each cell offset is still copied once across the full width.
        credits.column_limit = std::min(credits.counter, CREDITS_WIDTH - 1);
        set_draw_target(credits.overlay);
        dissolve_step(credits, credits.source);
    }
}

void dissolve_step(Credits& credits, const Block* source)
{
    const DissolveOffset offset = dissolve_table[static_cast<size_t>(credits.dissolve_index)];
    // The index moves on before the checks below, so the order advances even when nothing can be
    // copied.
    credits.dissolve_index = (credits.dissolve_index + 1) % DISSOLVE_STEPS;
    const DrawTarget& target = draw_target();
    if (!source || !target.pixels)
        return;
    // The copy stays inside the smaller of the two blocks and the 32,000 pixels of the overlay.
    const size_t target_pixels = static_cast<size_t>(std::max<int16_t>(target.width, 0)) *
                                 static_cast<size_t>(std::max<int16_t>(target.height, 0));
    const size_t limit = std::min({target_pixels, block_pixels(source), static_cast<size_t>(DISSOLVE_PIXEL_LIMIT)});
    const uint8_t* from = source->pixels();
    for (int y = 0; y < target.height; y += DISSOLVE_CELL) {
        const int row = y + offset.dy;
        if (row > DISSOLVE_ROW_LIMIT)
            break;
        for (int x = 0; x < target.width; x += DISSOLVE_CELL) {
            const int column = x + offset.dx;
            if (column > credits.column_limit)
                break;
            // One index serves both blocks, so source and target must have the same width. In a
            // 320 x 100 overlay the bottom cells reach past the block: row 100 starts at index
            // 32,000, which the limit rejects.
            const size_t index = static_cast<size_t>(row) * static_cast<size_t>(target.width) + static_cast<size_t>(column);
            if (index < limit)
                target.pixels[index] = from[index];
        }
    }
}

int sprite_text_width(const char* text, SpriteFont font)
{
    int width = 0;
    for (const char* c = text; *c != '\0'; ++c)
        if (const Block* g = glyph(font, *c))
            width += g->width;
    return width;
}

void draw_sprite_text(int16_t x, int16_t y, const char* text, SpriteFont font)
{
    for (const char* c = text; *c != '\0'; ++c) {
        const Block* g = glyph(font, *c);
        if (!g)
            continue;
        put_block(x, y, g, BLOCK_OPAQUE);
        x = static_cast<int16_t>(x + g->width);
    }
}

void draw_sprite_text_centred(int16_t x, int16_t y, SpriteFont font, const char* format, ...)
{
    char text[TEXT_BUFFER];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    draw_sprite_text(static_cast<int16_t>(x - sprite_text_width(text, font) / 2), y, text, font);
}
