// What a viewer sees of an indexed picture: the colours on show, as a palette hook copies them, and a hash
// over those colours rather than the indices, so that the same picture hashes alike whatever entries
// draw it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

using ShownColours = std::array<uint8_t, 768>;

// Copies entries start..end (inclusive) of `from` into `to`, as a palette hook receives them.
inline void copy_shown_entries(ShownColours& to, int start, int end, const ShownColours& from)
{
    std::memcpy(&to[static_cast<size_t>(start) * 3], &from[static_cast<size_t>(start) * 3],
                static_cast<size_t>(end - start + 1) * 3);
}

// FNV-1a over the three components of each pixel's colour, pixel by pixel.
inline uint64_t shown_colours_hash(std::span<const uint8_t> pixels, const ShownColours& colours)
{
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t index : pixels)
        for (int k = 0; k < 3; ++k) {
            hash ^= colours[index * 3 + k];
            hash *= 1099511628211ull;
        }
    return hash;
}
