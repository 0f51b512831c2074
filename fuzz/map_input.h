// Any bytes as a tile map: the VMP magic put over the first two bytes, so that the input gets past the
// header check to the sizes, tile numbers, tile types and object records.
#pragma once

#include "toolkit/map.h"

#include <vector>

inline std::vector<uint8_t> map_input(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() < 2)
        bytes.resize(2);
    bytes[0] = MAP_MAGIC & 0xFF;
    bytes[1] = MAP_MAGIC >> 8;
    return bytes;
}
