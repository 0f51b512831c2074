// Any bytes as a tile map: the VMP magic put in front, and only files that hold all their tile numbers
// (a shorter one, or one of another magic, ends the process by design, so it is not fed).
#pragma once

#include "fuzz/fuzz_file.h"
#include "toolkit/map.h"

#include <optional>
#include <string>
#include <vector>

// The scratch file of a whole map made of the input, or nothing when the input cannot be one.
inline std::optional<std::string> map_input_file(const char* kind, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    if (file.size() < 6)
        return std::nullopt;
    file[0] = MAP_MAGIC & 0xFF;
    file[1] = MAP_MAGIC >> 8;
    const int16_t width = static_cast<int16_t>(file[2] | file[3] << 8);
    const int16_t height = static_cast<int16_t>(file[4] | file[5] << 8);
    if (width >= 0 && height >= 0 && file.size() - 6 < static_cast<size_t>(width) * static_cast<size_t>(height) * 2)
        return std::nullopt;
    return fuzz_input_file(kind, file.data(), file.size());
}
