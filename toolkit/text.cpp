/*
 * Finds glyphs in a font kept as raw file bytes and draws them to the current draw target, or sets
 * them in a caller's mask. Offsets read from the font are checked against its size before they are
 * followed. print_text formats and hands over to draw_string, which calls draw_char per character
 * and moves the shared cursor by each advance. Colour, mode and cursor are global and stay set
 * between calls; text_mask uses none of them.
 */
#include "toolkit/text.h"

#include "formats/le_bytes.h"
#include "formats/library.h"
#include "platform/clock.h"
#include "toolkit/graphics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint8_t BACKGROUND_COLOUR = 0;
constexpr int TABLE_OFFSET_AT = 15;
constexpr int GLYPH_HEADER_SIZE = 4;
constexpr int MAX_PRINT_TEXT = 251;

struct TextState {
    uint8_t colour = 0;
    TextMode mode = TEXT_FOREGROUND;
    int16_t cursor_x = 0;
    int16_t cursor_y = 0;
};

TextState g_text;

// Signed, so a stored offset above 32767 comes out negative and in_font refuses it. The caller
// checks the two bytes with in_font first.
int16_t read_int16(const std::vector<uint8_t>& bytes, long long at)
{
    return static_cast<int16_t>(le16_at(&bytes[static_cast<size_t>(at)]));
}

bool in_font(const Font& font, long long at, long long size)
{
    return at >= 0 && size >= 0 && at + size <= static_cast<long long>(font.bytes.size());
}

// Where the glyph of a code starts, or -1 when the offset table or the glyph header lies outside the font.
long long find_glyph(const Font& font, uint8_t code)
{
    if (!in_font(font, TABLE_OFFSET_AT, 2))
        return -1;
    // Two hops: with a table at 100, code 65 has its entry at 100 + 130 = 230, and the 16-bit
    // value there is the glyph's own offset from the start of the font.
    long long entry = read_int16(font.bytes, TABLE_OFFSET_AT) + 2LL * code;
    if (!in_font(font, entry, 2))
        return -1;
    long long glyph = read_int16(font.bytes, entry);
    if (!in_font(font, glyph, GLYPH_HEADER_SIZE))
        return -1;
    return glyph;
}

}  // namespace

Font* decode_font(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return nullptr;
    auto* font = new (std::nothrow) Font;
    if (!font)
        return nullptr;
    // The copy can throw after the Font itself was allocated, so the Font is deleted here before
    // null is returned.
    try {
        font->bytes.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        delete font;
        return nullptr;
    }
    return font;
}

Font* load_font(const char* name)
{
    DataFile file = open_data_file(name);
    if (!file || file.length() <= 0)
        return nullptr;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(file.length()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (file.read(bytes.data(), bytes.size()) != bytes.size())
        fatal_exit(true, "Read Failed.\n");
    return decode_font(bytes);
}

void free_font(Font* font) { delete font; }

void set_text_color(uint8_t colour) { g_text.colour = colour; }

void set_text_mode(TextMode mode) { g_text.mode = mode; }

// draw_string moves only the cursor's x, so the row flash_text_cursor uses is the one set here.
void set_text_cursor(int16_t x, int16_t y)
{
    g_text.cursor_x = x;
    g_text.cursor_y = y;
}

// A glyph whose header lies outside the font draws nothing and advances 0; one whose bitmap runs past the
// end of the font draws nothing but still advances by its stored width.
int text_mask(const Font& font, const char* text, uint8_t* mask, int mask_width, int mask_height)
{
    int x = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // char may be signed; as an unsigned value, codes from 128 up fail the test below instead
        // of passing as negative numbers.
        const uint8_t code = static_cast<uint8_t>(*c);
        const long long glyph = code < 128 ? find_glyph(font, code) : -1;
        if (glyph < 0)
            continue;
        const int width = read_int16(font.bytes, glyph);
        const int height = read_int16(font.bytes, glyph + 2);
        // Each bitmap row fills whole bytes: a glyph 9 pixels wide takes 2 per row.
        const int row_bytes = (width + 7) / 8;
        if (width <= 0 || height <= 0 || !in_font(font, glyph + GLYPH_HEADER_SIZE, 1LL * height * row_bytes)) {
            x += std::max(width, 0);
            continue;
        }
        const uint8_t* bitmap = font.bytes.data() + glyph + GLYPH_HEADER_SIZE;
        // Only set bits are written, so the caller clears the mask beforehand. Bits run from the
        // high end: column 10 is byte 1, shifted left by 2. Glyphs past the mask's right edge
        // still add to x, so the result is the full text width even when the mask is narrower.
        for (int row = 0; row < std::min(height, mask_height); ++row)
            for (int i = 0; i < width && x + i < mask_width; ++i)
                if ((bitmap[row * row_bytes + (i >> 3)] << (i & 7)) & 0x80)
                    mask[static_cast<ptrdiff_t>(row) * mask_width + x + i] = 1;
        x += width;
    }
    return x;
}

int16_t draw_char(uint8_t code, int16_t x, int16_t y, const Font* font)
{
    if (code >= 128 || !font)
        return 0;
    long long glyph = find_glyph(*font, code);
    if (glyph < 0)
        return 0;
    const int16_t width = read_int16(font->bytes, glyph);
    const int height = read_int16(font->bytes, glyph + 2);
    const int row_bytes = (width + 7) / 8;
    if (height > 0 && row_bytes > 0 && !in_font(*font, glyph + GLYPH_HEADER_SIZE, 1LL * height * row_bytes))
        return width;

    const DrawTarget& t = draw_target();
    int px = x, py = y;
    int cols = width;
    // Clip edges are inclusive, hence the + 1: at x 315 with clip right 319, a glyph 8 wide keeps
    // 5 columns, 315 to 319.
    if (px + width > t.clip_right)
        cols = t.clip_right - px + 1;
    int rows = height;
    if (py + height > t.clip_bottom)
        rows = t.clip_bottom - py + 1;
    int skipped_rows = 0;
    // Rows above the clip are dropped from the bitmap as well as from the count: at y -3 with clip
    // top 0, a glyph 8 high starts at its fourth row and draws 5. This follows the bottom clip, so
    // both cuts add up.
    if (py < t.clip_top) {
        skipped_rows = t.clip_top - py;
        rows -= skipped_rows;
        py = t.clip_top;
    }
    if (cols < 0 || rows <= 0)
        return width;

    const uint8_t* bitmap = font->bytes.data() + glyph + GLYPH_HEADER_SIZE;
    const int first = std::max(0, t.clip_left - px);  // columns left of clip left are skipped
    // TEXT_FOREGROUND paints the set bits and leaves the rest of the cell as it was,
    // TEXT_BACKGROUND paints only the clear bits, and TEXT_BOTH covers the whole cell.
    const bool paint_set = g_text.mode != TEXT_BACKGROUND;
    const bool paint_clear = g_text.mode != TEXT_FOREGROUND;
    const uint8_t colour = g_text.colour;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* bits = bitmap + static_cast<ptrdiff_t>(skipped_rows + row) * row_bytes;
        // Stands for glyph column 0, which may lie left of the clip; writing starts at column
        // first.
        uint8_t* target = t.pixels + static_cast<ptrdiff_t>(py + row) * t.width + px;
        for (int i = first; i < cols; ++i) {
            bool set = (bits[i >> 3] << (i & 7)) & 0x80;
            if (set ? paint_set : paint_clear)
                target[i] = set ? colour : BACKGROUND_COLOUR;
        }
    }
    return width;
}

int draw_string(int16_t x, int16_t y, const Font* font, const char* text)
{
    // Only here does a null font mean the system font; draw_char draws nothing for one.
    if (!font)
        font = system_font();
    g_text.cursor_x = x;
    int count = 0;
    for (; text[count] != '\0'; ++count) {
        int16_t advance = draw_char(static_cast<uint8_t>(text[count]), g_text.cursor_x, y, font);
        g_text.cursor_x = static_cast<int16_t>(g_text.cursor_x + advance);
    }
    // The number of characters gone through, including those that drew nothing, not a width in
    // pixels.
    return count;
}

int print_text(int16_t x, int16_t y, const Font* font, const char* format, ...)
{
    char text[MAX_PRINT_TEXT + 1];
    va_list values;
    va_start(values, format);
    // Longer text is cut to 251 characters plus the terminator, and the returned count is that of
    // the cut text.
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return draw_string(x, y, font, text);
}

void flash_text_cursor(uint32_t hold_ms)
{
    const int16_t x = g_text.cursor_x, y = g_text.cursor_y;
    // Saved before the bar is drawn, one column wider than the coordinates given to fill_bar, so
    // that put_block can restore all of it after the sleep.
    Block* saved = new_block_from_target(x, y, static_cast<int16_t>(x + 8), y);
    fill_bar(x, y, static_cast<int16_t>(x + 7), y);
    if (hold_ms > 0)
        clock_sleep_ms(hold_ms);
    put_block(x, y, saved, BLOCK_OPAQUE);
    free_block(saved);
}
