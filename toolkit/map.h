// Tile maps: grids of 16-bit tile numbers in numbered map slots, each cell covered by one tile image.
#pragma once

#include <cstdint>
#include <span>

constexpr uint16_t MAP_MAGIC = 0x230F;
constexpr int MAP_SLOTS = 50;
constexpr int MAP_TILE_TYPE_BYTES = 512;
constexpr int MAP_OBJECT_RECORD_BYTES = 7;

// Why bytes gave no map: another format (an earlier VKT map, or no map at all), or fewer tile numbers
// than its sizes ask for.
enum class MapFault { none, other_format, short_tiles };

struct MapRead {
    uint16_t* tiles = nullptr;  // row by row; owned by the caller, freed with free_map; null when none
    MapFault fault = MapFault::none;
    uint16_t magic = 0;  // as stored, for the message about a map of another format
};

// Reads a VMP map into the slot: its tile numbers, the tile type table into tile_types and as many of its
// object records as fit into objects; a table or record list the bytes end inside is filled as far as
// they go. No tiles, and no fault, for a slot that does not exist, negative sizes or no memory.
MapRead decode_map(int slot, std::span<const uint8_t> bytes, std::span<uint8_t, MAP_TILE_TYPE_BYTES> tile_types,
                   std::span<uint8_t> objects);
// The map file or member of that name, read as decode_map reads it; none when the file cannot be opened
// or the bytes give no tiles. A map of another format ("Invalid map header: ...") or with its tile numbers
// cut short ("Read Failed (MAP).") ends the show.
uint16_t* load_map(int slot, const char* name, std::span<uint8_t, MAP_TILE_TYPE_BYTES> tile_types,
                   std::span<uint8_t> objects);
void set_map_tile_size(int slot, int16_t tile_width, int16_t tile_height);
// The tile number under a pixel position (columns and rows truncated toward zero), or -1 outside the map.
int32_t get_map_tile(int slot, int16_t x, int16_t y);
void free_map(uint16_t* tiles);
