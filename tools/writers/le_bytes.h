// Little-endian byte output shared by the format writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

struct LittleEndianBytes {
    std::vector<uint8_t> bytes;

    void u8(uint8_t value) { bytes.push_back(value); }
    void u16(uint16_t value)
    {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    void i16(int16_t value) { u16(static_cast<uint16_t>(value)); }
    void u32(uint32_t value)
    {
        u16(static_cast<uint16_t>(value));
        u16(static_cast<uint16_t>(value >> 16));
    }
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void f32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        u32(bits);
    }
    void raw(std::span<const uint8_t> data)
    {
        // Byte by byte: GCC 12 at -O3 reports false overflows in vector::insert and resize here.
        bytes.reserve(bytes.size() + data.size());
        for (uint8_t byte : data)
            bytes.push_back(byte);
    }
    void text(const char* characters, size_t count)
    {
        raw({reinterpret_cast<const uint8_t*>(characters), count});
    }
};

// The same appends for writers that build a plain byte vector and patch fields in place afterwards;
// each value keeps only its low 8, 16 or 32 bits.
inline void put_u8(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value));
}

inline void put_u16(std::vector<uint8_t>& out, unsigned value)
{
    put_u8(out, value & 0xFF);
    put_u8(out, (value >> 8) & 0xFF);
}

inline void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}
