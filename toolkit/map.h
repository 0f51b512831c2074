// Tile maps: grids of 16-bit tile numbers in numbered map slots, each cell covered by one tile image.
#pragma once

#include <cstdint>
#include <span>

constexpr uint16_t MAP_MAGIC = 0x230F;
constexpr int MAP_SLOTS = 50;
constexpr int MAP_TILE_TYPE_BYTES = 512;
constexpr int MAP_OBJECT_RECORD_BYTES = 7;

// Loads a VMP map into the slot: its tile numbers (row by row; owned by the caller, freed with free_map),
// the tile type table into tile_types and as many of its object records as fit into objects. Gives
// none when the file cannot be opened or the tile array cannot be had. A file of another format is fatal.
uint16_t* load_map(int slot, const char* name, std::span<uint8_t, MAP_TILE_TYPE_BYTES> tile_types,
                   std::span<uint8_t> objects);
void set_map_tile_size(int slot, int16_t tile_width, int16_t tile_height);
// The tile number under a pixel position (columns and rows truncated toward zero), or -1 outside the map.
int32_t get_map_tile(int slot, int16_t x, int16_t y);
void free_map(uint16_t* tiles);
