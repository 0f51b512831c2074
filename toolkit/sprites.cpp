/*
 * Turns a sprite file into blocks in the caller's table: a version, a signature, the palette and
 * the highest number, then one record per sprite. A cursor walks the bytes once from front to
 * back, so each record must be consumed whole, wanted or not, for the next to be read in the right
 * place. The blocks belong to the caller, who releases them with free_sprites.
 */
#include "toolkit/sprites.h"

#include "formats/le_bytes.h"
#include "formats/library.h"

#include <cstring>
#include <vector>

namespace {

constexpr int SIGNATURE_SIZE = 13;

bool read_u16(ByteCursor& in, uint16_t& value)
{
    uint8_t bytes[2];
    if (in.read(bytes, 2) != 2)
        return false;
    value = le16_at(bytes);
    return true;
}

bool in_table(std::span<Block*> table, int number, int first, int last)
{
    return number >= first && number <= last && number >= 0 && static_cast<size_t>(number) < table.size();
}

}  // namespace

void decode_sprites(std::span<const uint8_t> bytes, Palette& palette, std::span<Block*> table, int first, int last)
{
    ByteCursor in{bytes};
    uint16_t version = 0;
    char signature[SIGNATURE_SIZE] = {};
    if (!read_u16(in, version) || in.read(signature, SIGNATURE_SIZE) != SIGNATURE_SIZE ||
        std::memcmp(signature, SPRITE_SIGNATURE, SIGNATURE_SIZE) != 0)
        return;
    in.read(palette.data(), palette.size());
    uint16_t highest = 0;
    read_u16(in, highest);
    // Old entries are overwritten, not freed, so blocks from an earlier load must go through
    // free_sprites first.
    for (int number = first; number <= last; ++number) {
        if (number >= 0 && static_cast<size_t>(number) < table.size())
            table[static_cast<size_t>(number)] = nullptr;
    }

    // Files up to version 3 number their sprites from 1, later ones from 0. Records stop at the end of
    // the data, whatever the highest number says.
    const int highest_number = static_cast<int16_t>(highest);
    uint16_t present = 0, width = 0, height = 0;
    // The highest number is included and signed: 5 gives sprites 1..5 up to version 3 and 0..5
    // later, while 0xFFFF is -1 and gives none.
    for (int number = version <= 3 ? 1 : 0; number <= highest_number; ++number) {
        if (!read_u16(in, present))
            break;
        // An absent sprite is its flag word alone, with no size or pixels to pass over.
        if (present != 1)
            continue;
        if (!read_u16(in, width) || !read_u16(in, height))
            break;
        size_t size = static_cast<size_t>(width) * height;
        Block* block = nullptr;
        // new_block takes signed 16-bit sizes; a width of 40000 would turn negative in the cast.
        if (in_table(table, number, first, last) && width <= INT16_MAX && height <= INT16_MAX)
            block = new_block(static_cast<int16_t>(width), static_cast<int16_t>(height));
        // Also reached when new_block gives none. The pixels are still passed over: a 10 x 4
        // sprite skips 40 bytes.
        if (!block) {
            in.skip(size);
            continue;
        }
        in.read(block->pixels(), size);
        table[static_cast<size_t>(number)] = block;
    }
}

int load_sprites(Palette& palette, const char* name, std::span<Block*> table, int first, int last)
{
    DataFile file = open_data_file(name, PASSWORD_FAILURE_RESTORE_TEXT_MODE);
    if (!file)
        return -1;
    const std::vector<uint8_t> bytes = file.read_rest();
    file.close();
    decode_sprites(bytes, palette, table, first, last);
    return 0;
}

void free_sprites(std::span<Block*> table, int first, int last)
{
    for (int number = first; number <= last; ++number) {
        if (number < 0 || static_cast<size_t>(number) >= table.size())
            continue;
        // A reference, so that the null lands in the table and a second call finds nothing to
        // free.
        Block*& entry = table[static_cast<size_t>(number)];
        if (entry) {
            free_block(entry);
            entry = nullptr;
        }
    }
}
