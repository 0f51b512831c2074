/*
 * Serialises a palette and a run of consecutively numbered sprites into one byte buffer, checking
 * each image just before its record is written.
 */
#include "tools/writers/sprite_writer.h"

#include <stdexcept>

#include "tools/writers/le_bytes.h"

std::vector<uint8_t> encode_sprite_file(uint16_t version, const Palette& palette,
                                        std::span<const std::optional<SpriteImage>> sprites)
{
    // Three sprites end at number 3 in version 3 but at 2 in version 4; an empty version 4 list
    // gives -1.
    int highest = first_sprite_number(version) + static_cast<int>(sprites.size()) - 1;
    if (highest > 32767)
        throw std::invalid_argument("sprite file: too many sprites");
    LittleEndianBytes out;
    out.u16(version);
    out.text(" Sprite File ", 13);
    out.raw(palette);
    out.i16(static_cast<int16_t>(highest));
    for (const auto& sprite : sprites) {
        if (!sprite) {
            out.u16(0);
            continue;
        }
        // The cast makes the product a size_t; two 16-bit sizes multiplied as int could overflow.
        if (sprite->pixels.size() != static_cast<size_t>(sprite->width) * sprite->height)
            throw std::invalid_argument("sprite file: pixel count differs from width x height");
        out.u16(1);
        out.u16(sprite->width);
        out.u16(sprite->height);
        out.raw(sprite->pixels);
    }
    return std::move(out.bytes);
}
