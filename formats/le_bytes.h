// Reading the bytes of a file held in memory: little-endian values (every file the show reads stores
// its numbers so) and a cursor that reads as a file does. (The writing side, tools/writers/le_bytes.h,
// belongs to the forge and the tools.)
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

// The unsigned 16-bit value stored at bytes[0..1].
inline uint16_t le16_at(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The unsigned 32-bit value stored at bytes[0..3].
inline uint32_t le32_at(const uint8_t* bytes)
{
    return static_cast<uint32_t>(le16_at(bytes)) | static_cast<uint32_t>(le16_at(bytes + 2)) << 16;
}

// Reads bytes in order, as from a file: a read that passes the end gives what is left and says how much.
struct ByteCursor {
    std::span<const uint8_t> bytes;
    size_t position = 0;

    size_t remaining() const { return bytes.size() - position; }
    // Copies up to size bytes; returns how many arrived.
    size_t read(void* into, size_t size)
    {
        size = std::min(size, remaining());
        if (size > 0)
            std::memcpy(into, bytes.data() + position, size);
        position += size;
        return size;
    }
    // Moves up to size bytes on; returns how many were passed.
    size_t skip(size_t size)
    {
        size = std::min(size, remaining());
        position += size;
        return size;
    }
};
