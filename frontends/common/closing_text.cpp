/*
 * Draws one centred line on a black screen. The text is first drawn into a scratch block to find
 * its inked size, then drawn again on the real target at the position worked out from it, and the
 * palette is set last.
 */
#include "frontends/common/closing_text.h"

#include "platform/indexed_image.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr const char* CLOSING_TEXT = "Thank you for watching Kestle/2";
constexpr uint8_t CLOSING_TEXT_COLOUR = 15;
constexpr uint8_t WHITE = 63;
constexpr int16_t MEASURE_HEIGHT = 32;

struct TextExtent {
    int width = 0;
    int height = 0;
};

// The inked extent of the text in the system font: drawn once into a scratch block and measured there.
TextExtent measure_text(const char* text)
{
    TextExtent extent;
    BlockPtr scratch(new_block(SCREEN_WIDTH, MEASURE_HEIGHT));
    if (!scratch)
        return extent;
    set_draw_target(scratch.get());
    clear_target(0);
    draw_string(0, 0, nullptr, text);
    for (int y = 0; y < MEASURE_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (scratch->pixels()[y * SCREEN_WIDTH + x] != 0) {
                // Counts from column 0, so blank columns before the first ink are part of the
                // width.
                extent.width = std::max(extent.width, x + 1);
                extent.height = std::max(extent.height, y + 1);
            }
    reset_draw_target();
    return extent;
}

}  // namespace

void draw_closing_text()
{
    Palette palette{};
    set_rgb(CLOSING_TEXT_COLOUR, WHITE, WHITE, WHITE, palette);
    const TextExtent extent = measure_text(CLOSING_TEXT);
    reset_draw_target();
    clear_target(0);
    set_text_color(CLOSING_TEXT_COLOUR);
    // Half the spare room goes on each side: text 20 pixels narrower than the screen starts at
    // column 10. If measuring failed, the extent is zero and the text starts at the centre.
    draw_string(static_cast<int16_t>((SCREEN_WIDTH - extent.width) / 2),
                static_cast<int16_t>((SCREEN_HEIGHT - extent.height) / 2), nullptr, CLOSING_TEXT);
    set_palette_range(0, 255, palette);
}
