// Any bytes as the terminal's font file: read as a font, then the terminal's messages typed into the
// terminal window of a 320 x 200 screen, every code drawn along its edges, and the cursor flashed.
#include "parts/terminal_screens.h"
#include "toolkit/graphics.h"
#include "toolkit/text.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BlockPtr screen(new_block(320, 200));
    static const std::string all_codes = [] {
        std::string codes;
        for (int code = 1; code < 256; ++code)
            codes.push_back(static_cast<char>(code));
        return codes;
    }();

    Font* font = decode_font({data, size});
    set_draw_target(screen.get());
    set_clip(0, 0, 319, 199);
    set_text_color(TERMINAL_TEXT_COLOUR);
    set_text_mode(TEXT_FOREGROUND);
    print_text(TERMINAL_TEXT_X, TERMINAL_TEXT_Y, font, "%s", "Scanning planet for life forms");
    for (size_t line = 0; line < SCAN_RESULT_LINES.size(); ++line)
        print_text(TERMINAL_TEXT_X, static_cast<int16_t>(TERMINAL_TEXT_Y + TERMINAL_LINE_HEIGHT * line), font, "%s",
                   SCAN_RESULT_LINES[line]);
    const int16_t edges[][2] = {{-7, -5}, {300, 190}, {-300, 100}, {0, 195}};
    for (const auto& at : edges)
        draw_string(at[0], at[1], font, all_codes.c_str());
    set_text_cursor(TERMINAL_CURSOR_X, TERMINAL_CURSOR_Y);
    flash_text_cursor();
    reset_draw_target();
    free_font(font);
    return 0;
}
