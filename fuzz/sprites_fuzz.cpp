// Any bytes as a sprite file, loaded into a table of 128 entries.
#include "toolkit/sprites.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Palette palette{};
    std::array<Block*, 128> table{};
    decode_sprites({data, size}, palette, table, 0, 200);
    free_sprites(table, 0, 127);
    return 0;
}
