// Tile map writer (VMP): magic 0x230F, width and height in tiles, the tile numbers, a 256-entry tile type
// table and 7-byte object records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

constexpr uint16_t VMP_MAGIC = 0x230F;

struct TileMap {
    int16_t width = 0;             // in tiles
    int16_t height = 0;            // in tiles
    std::vector<uint16_t> tiles;   // width x height tile numbers, row by row from the top
    std::array<uint16_t, 256> tile_types{};
    std::vector<std::array<uint8_t, 7>> objects;
};

// Throws std::invalid_argument when the tile count differs from width x height or a size is negative.
std::vector<uint8_t> encode_tile_map(const TileMap& map);
