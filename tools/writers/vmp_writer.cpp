/*
 * Serialises a tile map after checking its counts; a 2 x 1 map with one object takes 6 + 4 + 512 +
 * 2 + 7 = 531 bytes.
 */
#include "tools/writers/vmp_writer.h"

#include <stdexcept>

#include "tools/writers/le_bytes.h"

std::vector<uint8_t> encode_tile_map(const TileMap& map)
{
    // Signs are tested first: as size_t, -1 x -1 wraps to 1 and would match a single tile.
    if (map.width < 0 || map.height < 0 ||
        map.tiles.size() != static_cast<size_t>(map.width) * static_cast<size_t>(map.height))
        throw std::invalid_argument("tile map: tile count differs from width x height");
    if (map.objects.size() > 32767)
        throw std::invalid_argument("tile map: too many object records");
    LittleEndianBytes out;
    out.u16(VMP_MAGIC);
    out.i16(map.width);
    out.i16(map.height);
    for (uint16_t tile : map.tiles)
        out.u16(tile);
    for (uint16_t type : map.tile_types)
        out.u16(type);
    out.i16(static_cast<int16_t>(map.objects.size()));
    for (const auto& object : map.objects)
        out.raw(object);
    return std::move(out.bytes);
}
