// Any bytes as the landscape's height map "lands2.cel": read as a CEL picture, then the 10 x 10 sample grid
// built from it at sample windows all over and beyond the map, at every turn of the grid.
#include "formats/pictures.h"
#include "parts/landscape_scan.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool tables = (build_land_tables(), true);
    (void)tables;
    Palette palette{};
    Block* map = decode_cel({data, size}, palette);
    std::span<const uint8_t> height_map;
    if (map != nullptr)
        height_map = {map->pixels(), static_cast<size_t>(map->width) * static_cast<size_t>(map->height)};
    LandScanState& s = land_scan();
    const int16_t corners[] = {-20, -1, 0, 32, 150, 199, 311, 320, 400};
    for (int16_t y : corners)
        for (int16_t x : corners) {
            s.map_x = x;
            s.map_y = y;
            s.land_angle = static_cast<int16_t>((x * 7 + y * 13 + 360 * 4) % 360);
            build_land_grid(height_map);
        }
    free_block(map);
    return 0;
}
