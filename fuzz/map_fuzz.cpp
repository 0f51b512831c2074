// Any bytes as a tile map (see map_input.h), then tile lookups all over it.
#include "fuzz/map_input.h"
#include "toolkit/map.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::array<uint8_t, MAP_TILE_TYPE_BYTES> tile_types{};
    std::array<uint8_t, 70> objects{};
    uint16_t* tiles = decode_map(1, map_input(data, size), tile_types, objects).tiles;
    const int16_t tile_size = static_cast<int16_t>(size % 7 == 0 ? 0 : size % 64 - 20);
    set_map_tile_size(1, tile_size, static_cast<int16_t>(tile_size + 1));
    for (int y = -40; y < 300; y += 13)
        for (int x = -40; x < 300; x += 11)
            get_map_tile(1, static_cast<int16_t>(x * 97), static_cast<int16_t>(y * 89));
    free_map(tiles);
    return 0;
}
