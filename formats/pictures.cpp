#include "formats/pictures.h"

#include "formats/library.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int PCX_HEADER_SIZE = 128;
constexpr int PCX_MANUFACTURER = 10;
constexpr int CEL_MAGIC = 0x9119;
constexpr int CEL_HEADER_SIZE = 32;

int read_u16(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }

bool block_size_fits(int width, int height)
{
    return width >= 0 && height >= 0 && width <= INT16_MAX && height <= INT16_MAX;
}

// Decodes run-length lines of exactly the block's width. A run that passes the end of a line is cut
// there; data that ends early leaves the rest of the block as it is.
void decode_pcx_lines(const uint8_t*& in, const uint8_t* end, Block* block)
{
    uint8_t* out = block->pixels();
    const int width = block->width;
    for (int line = 0; line < block->height; ++line, out += width) {
        int column = 0;
        while (column < width) {
            if (in == end)
                return;
            uint8_t byte = *in++;
            if ((byte & 0xC0) != 0xC0) {
                out[column++] = byte;
                continue;
            }
            if (in == end)
                return;
            int count = std::min(byte & 0x3F, width - column);
            std::memset(out + column, *in++, static_cast<size_t>(count));
            column += count;
        }
    }
}

}  // namespace

void load_palette_file(const char* name, Palette& palette)
{
    DataFile file = open_data_file(name, PASSWORD_FAILURE_RESTORE_TEXT_MODE);
    if (!file) {
        if (selected_library())
            fatal_exit(true, "\nCannot find library file: %s\n", selected_library());
        fatal_exit(true, "\nCould not find palette file.\n");
    }
    uint8_t bytes[768];
    std::memset(bytes, 63, sizeof bytes);
    file.read(bytes, sizeof bytes);
    for (int entry = 0; entry < 256; ++entry)
        set_rgb(entry, bytes[entry * 3], bytes[entry * 3 + 1], bytes[entry * 3 + 2], palette);
}

Block* load_pcx(const char* name, Palette& palette)
{
    DataFile file = open_data_file(name, PASSWORD_FAILURE_RESTORE_TEXT_MODE);
    if (!file)
        return nullptr;
    std::vector<uint8_t> bytes = file.read_rest();
    file.close();
    if (bytes.size() < PCX_HEADER_SIZE || bytes[0] != PCX_MANUFACTURER || bytes[3] != 8)
        return nullptr;
    int width = read_u16(&bytes[8]) - read_u16(&bytes[4]) + 1;
    int height = read_u16(&bytes[10]) - read_u16(&bytes[6]) + 1;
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
    size_t palette_bytes = std::min<size_t>(palette.size(), static_cast<size_t>(end - in));
    for (size_t i = 0; i < palette_bytes; ++i)
        palette[i] = static_cast<uint8_t>(in[i] >> 2);
    return block;
}

Block* load_cel(const char* name, Palette& palette)
{
    DataFile file = open_data_file(name, PASSWORD_FAILURE_RESTORE_TEXT_MODE);
    if (!file)
        return nullptr;
    uint8_t header[CEL_HEADER_SIZE] = {};
    if (file.read(header, 2) != 2 || read_u16(header) != CEL_MAGIC)
        return nullptr;
    file.read(header + 2, CEL_HEADER_SIZE - 2);
    int width = read_u16(header + 2);
    int height = read_u16(header + 4);
    file.read(palette.data(), palette.size());
    if (!block_size_fits(width, height))
        return nullptr;
    Block* block = new_block(static_cast<int16_t>(width), static_cast<int16_t>(height));
    if (!block)
        return nullptr;
    file.read(block->pixels(), static_cast<size_t>(width) * static_cast<size_t>(height));
    return block;
}
