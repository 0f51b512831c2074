// Any bytes as a VFN font: every code drawn clipped into a small block, in every text mode.
#include "toolkit/graphics.h"
#include "toolkit/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly as many bytes as given, so that any read past the font's end is caught.
    Font font{std::vector<uint8_t>(data, data + size)};
    BlockPtr canvas(new_block(40, 24));
    set_draw_target(canvas.get());
    set_clip(3, 2, 33, 20);
    set_text_color(15);

    std::string all_codes;
    for (int code = 1; code < 256; ++code)
        all_codes.push_back(static_cast<char>(code));
    const TextMode modes[] = {TEXT_FOREGROUND, TEXT_BACKGROUND, TEXT_BOTH};
    for (TextMode mode : modes) {
        set_text_mode(mode);
        for (int code = 0; code < 256; ++code)
            draw_char(static_cast<uint8_t>(code), static_cast<int16_t>(code % 41 - 8), static_cast<int16_t>(code % 23 - 6),
                      &font);
        draw_string(-5, 4, &font, all_codes.c_str());
    }
    reset_draw_target();
    return 0;
}
