/*
 * Turns palette, PCX and CEL bytes into blocks and palettes. The load functions fetch a whole file
 * through read_picture_file and pass it to the matching decoder, which checks the header,
 * allocates the block and fills it; the caller receives that block. Data that ends early is not an
 * error once the header has been accepted: what arrived is used.
 */
#include "formats/pictures.h"

#include "formats/le_bytes.h"
#include "formats/library.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int PCX_HEADER_SIZE = 128;
constexpr int PCX_MANUFACTURER = 10;
constexpr int CEL_MAGIC = 0x9119;
constexpr int CEL_HEADER_SIZE = 32;

// Sizes are computed as int but new_block takes int16_t, so this must come before the casts, which
// would change a larger value. Zero is let through.
bool block_size_fits(int width, int height)
{
    return width >= 0 && height >= 0 && width <= INT16_MAX && height <= INT16_MAX;
}

// Decodes run-length lines of exactly the block's width. A run that passes the end of a line is cut
// there; data that ends early leaves the rest of the block as it is.
void decode_pcx_lines(const uint8_t*& in, const uint8_t* end, Block* block)
{
    // The read position is the caller's own, so decode_pcx finds it just behind the pixels
    // afterwards.
    uint8_t* out = block->pixels();
    const int width = block->width;
    for (int line = 0; line < block->height; ++line, out += width) {
        int column = 0;
        while (column < width) {
            if (in == end)
                return;
            uint8_t byte = *in++;
            // A byte with both top bits set is a run count of 0 to 63 and the next byte is its
            // colour: C5 07 writes five pixels of 7. Any lower byte is one pixel.
            if ((byte & 0xC0) != 0xC0) {
                out[column++] = byte;
                continue;
            }
            if (in == end)
                return;
            // At column 318 of 320 a run of 5 writes 2 pixels and drops 3.
            int count = std::min(byte & 0x3F, width - column);
            std::memset(out + column, *in++, static_cast<size_t>(count));
            column += count;
        }
    }
}

// The bytes of a whole file or member, or none when it cannot be opened.
std::optional<std::vector<uint8_t>> read_picture_file(const char* name)
{
    DataFile file = open_data_file(name, PASSWORD_FAILURE_RESTORE_TEXT_MODE);
    if (!file)
        return std::nullopt;
    return file.read_rest();
}

}  // namespace

void decode_palette(std::span<const uint8_t> bytes, Palette& palette)
{
    uint8_t components[768];
    std::memset(components, 63, sizeof components);
    ByteCursor{bytes}.read(components, sizeof components);
    for (int entry = 0; entry < 256; ++entry)
        set_rgb(entry, components[entry * 3], components[entry * 3 + 1], components[entry * 3 + 2], palette);
}

void load_palette_file(const char* name, Palette& palette)
{
    const std::optional<std::vector<uint8_t>> bytes = read_picture_file(name);
    if (!bytes) {
        // A missing member has already ended the process in open_data_file, so with a library
        // selected the library file itself could not be opened.
        if (selected_library())
            fatal_exit(true, "\nCannot find library file: %s\n", selected_library());
        fatal_exit(true, "\nCould not find palette file.\n");
    }
    decode_palette(*bytes, palette);
}

Block* decode_pcx(std::span<const uint8_t> bytes, Palette& palette)
{
    if (bytes.size() < PCX_HEADER_SIZE || bytes[0] != PCX_MANUFACTURER || bytes[3] != 8)
        return nullptr;
    // Both corners are inclusive, hence the 1: columns 0 to 319 make 320. Corners in the wrong
    // order can give a negative size, which is refused below.
    int width = le16_at(&bytes[8]) - le16_at(&bytes[4]) + 1;
    int height = le16_at(&bytes[10]) - le16_at(&bytes[6]) + 1;
    if (!block_size_fits(width, height))
        return nullptr;
    Block* block = new_block(static_cast<int16_t>(width), static_cast<int16_t>(height));
    if (!block)
        return nullptr;
    const uint8_t* in = bytes.data() + PCX_HEADER_SIZE;
    const uint8_t* end = bytes.data() + bytes.size();
    decode_pcx_lines(in, end, block);
    if (in != end)
        ++in;  // the palette marker, not tested
    // A short palette sets only the entries it reaches and leaves the others as they were. The
    // shift takes 255 to 63.
    size_t palette_bytes = std::min<size_t>(palette.size(), static_cast<size_t>(end - in));
    for (size_t i = 0; i < palette_bytes; ++i)
        palette[i] = static_cast<uint8_t>(in[i] >> 2);
    return block;
}

Block* load_pcx(const char* name, Palette& palette)
{
    const std::optional<std::vector<uint8_t>> bytes = read_picture_file(name);
    return bytes ? decode_pcx(*bytes, palette) : nullptr;
}

Block* decode_cel(std::span<const uint8_t> bytes, Palette& palette)
{
    ByteCursor in{bytes};
    uint8_t header[CEL_HEADER_SIZE] = {};
    if (in.read(header, 2) != 2 || le16_at(header) != CEL_MAGIC)
        return nullptr;
    // A short header leaves zeros, so missing sizes read as 0.
    in.read(header + 2, CEL_HEADER_SIZE - 2);
    int width = le16_at(header + 2);
    int height = le16_at(header + 4);
    in.read(palette.data(), palette.size());
    if (!block_size_fits(width, height))
        return nullptr;
    Block* block = new_block(static_cast<int16_t>(width), static_cast<int16_t>(height));
    if (!block)
        return nullptr;
    in.read(block->pixels(), static_cast<size_t>(width) * static_cast<size_t>(height));
    return block;
}

Block* load_cel(const char* name, Palette& palette)
{
    const std::optional<std::vector<uint8_t>> bytes = read_picture_file(name);
    return bytes ? decode_cel(*bytes, palette) : nullptr;
}
