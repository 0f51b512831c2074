#include "toolkit/sprites.h"

#include "formats/library.h"

#include <cstring>

namespace {

constexpr int SIGNATURE_SIZE = 13;

bool read_u16(DataFile& file, uint16_t& value)
{
    uint8_t bytes[2];
    if (file.read(bytes, 2) != 2)
        return false;
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

bool in_table(std::span<Block*> table, int number, int first, int last)
{
    return number >= first && number <= last && number >= 0 && static_cast<size_t>(number) < table.size();
}

}  // namespace

int load_sprites(Palette& palette, const char* name, std::span<Block*> table, int first, int last)
{
    DataFile file = open_data_file(name, PASSWORD_FAILURE_RESTORE_TEXT_MODE);
    if (!file)
        return -1;
    uint16_t version = 0;
    char signature[SIGNATURE_SIZE] = {};
    if (!read_u16(file, version) || file.read(signature, SIGNATURE_SIZE) != SIGNATURE_SIZE ||
        std::memcmp(signature, SPRITE_SIGNATURE, SIGNATURE_SIZE) != 0)
        return 0;
    file.read(palette.data(), palette.size());
    uint16_t highest = 0;
    read_u16(file, highest);
    for (int number = first; number <= last; ++number) {
        if (number >= 0 && static_cast<size_t>(number) < table.size())
            table[static_cast<size_t>(number)] = nullptr;
    }

    // Files up to version 3 number their sprites from 1, later ones from 0. Records stop at the end of
    // the data, whatever the highest number says.
    const int highest_number = static_cast<int16_t>(highest);
    uint16_t present = 0, width = 0, height = 0;
    for (int number = version <= 3 ? 1 : 0; number <= highest_number; ++number) {
        if (!read_u16(file, present))
            break;
        if (present != 1)
            continue;
        if (!read_u16(file, width) || !read_u16(file, height))
            break;
        size_t size = static_cast<size_t>(width) * height;
        Block* block = nullptr;
        if (in_table(table, number, first, last) && width <= INT16_MAX && height <= INT16_MAX)
            block = new_block(static_cast<int16_t>(width), static_cast<int16_t>(height));
        if (!block) {
            file.skip(size);
            continue;
        }
        file.read(block->pixels(), size);
        table[static_cast<size_t>(number)] = block;
    }
    return 0;
}

void free_sprites(std::span<Block*> table, int first, int last)
{
    for (int number = first; number <= last; ++number) {
        if (number < 0 || static_cast<size_t>(number) >= table.size())
            continue;
        Block*& entry = table[static_cast<size_t>(number)];
        if (entry) {
            free_block(entry);
            entry = nullptr;
        }
    }
}
