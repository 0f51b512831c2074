// Any bytes as a sprite file, loaded into a table of 128 entries.
#include "fuzz/fuzz_file.h"
#include "toolkit/sprites.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz_input_file("spr", data, size);
    Palette palette{};
    std::array<Block*, 128> table{};
    load_sprites(palette, path.c_str(), table, 0, 200);
    free_sprites(table, 0, 127);
    return 0;
}
