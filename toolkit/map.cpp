#include "toolkit/map.h"

#include "formats/library.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

struct MapSlot {
    int16_t width = 0;
    int16_t height = 0;
    uint16_t* tiles = nullptr;
    int16_t tile_width = 0;
    int16_t tile_height = 0;
};

std::array<MapSlot, MAP_SLOTS> g_slots;

bool valid_slot(int slot) { return slot >= 0 && slot < MAP_SLOTS; }

int16_t read_i16(DataFile& file)
{
    uint8_t bytes[2] = {};
    file.read(bytes, 2);
    return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

uint16_t* load_map(int slot, const char* name, std::span<uint8_t, MAP_TILE_TYPE_BYTES> tile_types,
                   std::span<uint8_t> objects)
{
    if (!valid_slot(slot))
        return nullptr;
    DataFile file = open_data_file(name, PASSWORD_FAILURE_RESTORE_TEXT_MODE);
    if (!file)
        return nullptr;
    const int magic = static_cast<uint16_t>(read_i16(file));
    if (magic != MAP_MAGIC) {
        const bool earlier = magic >= 0x230C && magic <= 0x230E;
        fatal_exit(true, "Invalid map header: %i\n%s", magic,
                   earlier ? "This is an earlier VKT map file (not 5.0). Please use the Tilewright to\n"
                             "convert it to 5.0 format.\n"
                           : "");
    }
    MapSlot& map = g_slots[static_cast<size_t>(slot)];
    map.width = read_i16(file);
    map.height = read_i16(file);
    if (map.width < 0 || map.height < 0)
        return nullptr;  // no allocation of a negative size succeeds
    const size_t count = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
    uint16_t* tiles = new (std::nothrow) uint16_t[count];
    if (!tiles)
        return nullptr;
    std::vector<uint8_t> bytes(count * 2);
    if (file.read(bytes.data(), bytes.size()) != bytes.size()) {
        delete[] tiles;
        fatal_exit(true, "Read Failed (MAP).\n");
    }
    for (size_t i = 0; i < count; ++i)
        tiles[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);

    file.read(tile_types.data(), tile_types.size());
    const size_t object_bytes = static_cast<size_t>(static_cast<uint16_t>(read_i16(file))) * MAP_OBJECT_RECORD_BYTES;
    file.read(objects.data(), std::min(object_bytes, objects.size()));
    map.tiles = tiles;
    return tiles;
}

void set_map_tile_size(int slot, int16_t tile_width, int16_t tile_height)
{
    if (!valid_slot(slot))
        return;
    g_slots[static_cast<size_t>(slot)].tile_width = tile_width;
    g_slots[static_cast<size_t>(slot)].tile_height = tile_height;
}

int32_t get_map_tile(int slot, int16_t x, int16_t y)
{
    if (!valid_slot(slot))
        return -1;
    const MapSlot& map = g_slots[static_cast<size_t>(slot)];
    if (!map.tiles || map.tile_width == 0 || map.tile_height == 0)
        return -1;
    const int column = x / map.tile_width;
    const int row = y / map.tile_height;
    if (column >= map.width || row >= map.height || column < 0 || row < 0)
        return -1;
    return map.tiles[static_cast<size_t>(row) * static_cast<size_t>(map.width) + static_cast<size_t>(column)];
}

void free_map(uint16_t* tiles)
{
    if (!tiles)
        return;
    for (MapSlot& map : g_slots) {
        if (map.tiles == tiles)
            map.tiles = nullptr;
    }
    delete[] tiles;
}
