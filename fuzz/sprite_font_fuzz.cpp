// Any bytes as the credits' sprite font: loaded into a table of 128 glyphs as the road part loads it,
// then every credits line and every character code drawn centred into the 320 x 100 credits block.
#include "parts/road_part.h"
#include "toolkit/sprites.h"

#include <array>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BlockPtr credits(new_block(CREDITS_WIDTH, CREDITS_HEIGHT));
    static const std::string all_codes = [] {
        std::string codes;
        for (int code = 1; code < 256; ++code)
            codes.push_back(static_cast<char>(code));
        return codes;
    }();

    Palette palette{};
    std::array<Block*, CREDITS_FONT_GLYPHS> glyphs{};
    decode_sprites({data, size}, palette, glyphs, 0, CREDITS_FONT_GLYPHS - 1);
    const SpriteFont font = glyphs;

    set_draw_target(credits.get());
    for (size_t line = 0; line < credits_text.size(); ++line)
        draw_sprite_text_centred(CREDITS_CENTRE_X, line % 2 == 0 ? CREDITS_UPPER_Y : CREDITS_LOWER_Y, font, "%s",
                                 credits_text[line]);
    draw_sprite_text_centred(CREDITS_CENTRE_X, CREDITS_UPPER_Y, font, "%s", all_codes.c_str());
    draw_sprite_text(-20, -10, all_codes.c_str(), font);
    reset_draw_target();
    free_sprites(glyphs, 0, CREDITS_FONT_GLYPHS - 1);
    return 0;
}
