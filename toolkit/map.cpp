/*
 * Loads tile maps into numbered slots and looks up the tile under a pixel position. load_map reads
 * a file and hands its bytes to decode_map, which fills the slot and returns the tile array; a
 * reported fault ends the program. set_map_tile_size must give a slot nonzero tile sizes before
 * get_map_tile can find anything. The slot only borrows the array, which has to be released
 * through free_map.
 */
#include "toolkit/map.h"

#include "formats/le_bytes.h"
#include "formats/library.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

// A null tiles pointer means the slot has no usable map. decode_map leaves the tile sizes alone,
// so they carry over to the next map loaded into the slot.
struct MapSlot {
    int16_t width = 0;
    int16_t height = 0;
    uint16_t* tiles = nullptr;
    int16_t tile_width = 0;
    int16_t tile_height = 0;
};

std::array<MapSlot, MAP_SLOTS> g_slots;

bool valid_slot(int slot) { return slot >= 0 && slot < MAP_SLOTS; }

// A 16-bit value; where the data ends inside it, the missing bytes read as zeros.
int16_t read_i16(ByteCursor& in)
{
    uint8_t bytes[2] = {};
    in.read(bytes, 2);
    return static_cast<int16_t>(le16_at(bytes));
}

constexpr uint16_t EARLIER_MAP_MAGIC_FIRST = 0x230C;
constexpr uint16_t EARLIER_MAP_MAGIC_LAST = 0x230E;

// The show's end on a map it cannot use, with the message for the fault.
[[noreturn]] void map_fault_exit(const MapRead& read)
{
    if (read.fault == MapFault::short_tiles)
        fatal_exit(true, "Read Failed (MAP).\n");
    const bool earlier = read.magic >= EARLIER_MAP_MAGIC_FIRST && read.magic <= EARLIER_MAP_MAGIC_LAST;
    fatal_exit(true, "Invalid map header: %i\n%s", read.magic,
               earlier ? "This is an earlier VKT map file (not 5.0). Please use the Tilewright to\n"
                         "convert it to 5.0 format.\n"
                       : "");
}

}  // namespace

// Expects the magic, width, height, 16-bit tiles, tile types, an object count and the object
// records, in that order. Replacing a slot's map does not free the earlier array.
MapRead decode_map(int slot, std::span<const uint8_t> bytes, std::span<uint8_t, MAP_TILE_TYPE_BYTES> tile_types,
                   std::span<uint8_t> objects)
{
    if (!valid_slot(slot))
        return {};
    ByteCursor in{bytes};
    const uint16_t magic = static_cast<uint16_t>(read_i16(in));
    if (magic != MAP_MAGIC)
        return {nullptr, MapFault::other_format, magic};
    MapSlot& map = g_slots[static_cast<size_t>(slot)];
    map.width = read_i16(in);
    map.height = read_i16(in);
    if (map.width < 0 || map.height < 0)
        return {};  // no allocation of a negative size succeeds
    const size_t count = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
    // Checked before allocating, so sizes the data cannot back up cost no memory: 100 x 50 tiles
    // need 10000 bytes.
    if (in.remaining() < count * 2) {
        map.tiles = nullptr;  // the slot's sizes are the new map's, so no earlier map's tiles stay under them
        return {nullptr, MapFault::short_tiles, magic};
    }
    uint16_t* tiles = new (std::nothrow) uint16_t[count];
    if (!tiles)
        return {};
    for (size_t i = 0; i < count; ++i)
        tiles[i] = le16_at(&bytes[in.position + 2 * i]);
    in.skip(count * 2);

    in.read(tile_types.data(), tile_types.size());
    // The count is unsigned: 40000 arrives from read_i16 as -25536 and the cast restores it.
    // Records beyond the caller's buffer are not copied.
    const size_t object_bytes = static_cast<size_t>(static_cast<uint16_t>(read_i16(in))) * MAP_OBJECT_RECORD_BYTES;
    in.read(objects.data(), std::min(object_bytes, objects.size()));
    map.tiles = tiles;
    return {tiles, MapFault::none, magic};
}

uint16_t* load_map(int slot, const char* name, std::span<uint8_t, MAP_TILE_TYPE_BYTES> tile_types,
                   std::span<uint8_t> objects)
{
    if (!valid_slot(slot))
        return nullptr;
    DataFile file = open_data_file(name, PASSWORD_FAILURE_RESTORE_TEXT_MODE);
    if (!file)
        return nullptr;
    const std::vector<uint8_t> bytes = file.read_rest();
    // Closed before decoding, since map_fault_exit does not return.
    file.close();
    const MapRead read = decode_map(slot, bytes, tile_types, objects);
    if (read.fault != MapFault::none)
        map_fault_exit(read);
    return read.tiles;
}

void set_map_tile_size(int slot, int16_t tile_width, int16_t tile_height)
{
    if (!valid_slot(slot))
        return;
    g_slots[static_cast<size_t>(slot)].tile_width = tile_width;
    g_slots[static_cast<size_t>(slot)].tile_height = tile_height;
}

// x and y are in pixels. With 16 x 16 tiles and a map 10 wide, (40, 20) is column 2, row 1, index
// 12. The 32-bit result keeps -1 distinct from tile 65535.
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
    // Clears the slots first, so a later get_map_tile returns -1 instead of reading freed memory.
    for (MapSlot& map : g_slots) {
        if (map.tiles == tiles)
            map.tiles = nullptr;
    }
    delete[] tiles;
}
