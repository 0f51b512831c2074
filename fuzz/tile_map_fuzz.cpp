// Any bytes as the road's ground map (see map_input.h): loaded into its slot with the road's tables, then
// drawn with tiles of assorted sizes (and gaps) into the 1024 x 1024 ground texture as the road part
// builds it.
#include "fuzz/map_input.h"
#include "parts/road_part.h"

#include <array>
#include <vector>

namespace {

std::array<Block*, ROAD_TILES> assorted_tiles()
{
    std::array<Block*, ROAD_TILES> tiles{};
    for (int i = 0; i < ROAD_TILES; ++i) {
        if (i % 5 == 0)
            continue;
        const auto width = static_cast<int16_t>(i % 3 == 0 ? ROAD_TILE_SIZE : i % 45 + 1);
        const auto height = static_cast<int16_t>(i % 3 == 0 ? ROAD_TILE_SIZE : i % 41 + 1);
        tiles[static_cast<size_t>(i)] = new_block(width, height);
        for (int p = 0; p < width * height; ++p)
            tiles[static_cast<size_t>(i)]->pixels()[p] = static_cast<uint8_t>(i + p);
    }
    return tiles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::array<Block*, ROAD_TILES> tiles = assorted_tiles();
    static BlockPtr ground(new_block(GROUND_SIZE, GROUND_SIZE));
    static std::vector<uint8_t> objects(65535u * MAP_OBJECT_RECORD_BYTES);

    std::array<uint8_t, MAP_TILE_TYPE_BYTES> tile_types{};
    uint16_t* map = decode_map(0, map_input(data, size), tile_types, objects).tiles;
    set_map_tile_size(0, ROAD_TILE_SIZE, ROAD_TILE_SIZE);
    build_road_texture(ground.get(), tiles);
    reset_draw_target();
    free_map(map);
    return 0;
}
