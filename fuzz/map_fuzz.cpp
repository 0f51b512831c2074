// Any bytes after the VMP magic as a tile map, then tile lookups all over it. A file of another magic,
// or whose tile numbers the data does not hold, ends the process by design, so those are not fed.
#include "fuzz/fuzz_file.h"
#include "toolkit/map.h"

#include <array>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    if (file.size() < 6)
        return 0;
    file[0] = MAP_MAGIC & 0xFF;
    file[1] = MAP_MAGIC >> 8;
    const int16_t width = static_cast<int16_t>(file[2] | file[3] << 8);
    const int16_t height = static_cast<int16_t>(file[4] | file[5] << 8);
    if (width >= 0 && height >= 0 && file.size() - 6 < static_cast<size_t>(width) * static_cast<size_t>(height) * 2)
        return 0;
    std::string path = fuzz_input_file("vmp", file.data(), file.size());
    std::array<uint8_t, MAP_TILE_TYPE_BYTES> tile_types{};
    std::array<uint8_t, 70> objects{};
    uint16_t* tiles = load_map(1, path.c_str(), tile_types, objects);
    const int16_t tile_size = static_cast<int16_t>(size % 7 == 0 ? 0 : size % 64 - 20);
    set_map_tile_size(1, tile_size, static_cast<int16_t>(tile_size + 1));
    for (int y = -40; y < 300; y += 13)
        for (int x = -40; x < 300; x += 11)
            get_map_tile(1, static_cast<int16_t>(x * 97), static_cast<int16_t>(y * 89));
    free_map(tiles);
    return 0;
}
