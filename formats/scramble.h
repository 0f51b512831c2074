// The scramble sequence of library files: a seeded linear congruential generator whose outputs are added
// to the bytes of member names and of the password. The reader and the packer share these constants; a
// library packed with other constants reads as garbage names.
#pragma once

#include <cstdint>

constexpr int32_t SCRAMBLE_M = 1103515245;
constexpr int32_t SCRAMBLE_A = 12345;
constexpr int32_t SCRAMBLE_N = 2147483647;
constexpr int32_t SCRAMBLE_S = 256;

struct ScrambleSequence {
    int32_t state;

    // One step in signed 32-bit arithmetic: the product wraps, the remainder takes the sign of the
    // dividend, so a negative seed gives negative outputs.
    int32_t next()
    {
        uint32_t product = static_cast<uint32_t>(state) * static_cast<uint32_t>(SCRAMBLE_M);
        int32_t wrapped = static_cast<int32_t>(product + static_cast<uint32_t>(SCRAMBLE_A));
        state = wrapped % SCRAMBLE_N;
        return static_cast<int32_t>(static_cast<int64_t>(state) * SCRAMBLE_S / SCRAMBLE_N);
    }
};

// Byte k of a field is stored as plain + output k and read back as stored - output k (both mod 256),
// with the sequence set to the seed before the field.
inline void scramble_bytes(int32_t seed, uint8_t* bytes, int count)
{
    ScrambleSequence sequence{seed};
    for (int k = 0; k < count; ++k)
        bytes[k] = static_cast<uint8_t>(bytes[k] + sequence.next());
}

inline void unscramble_bytes(int32_t seed, uint8_t* bytes, int count)
{
    ScrambleSequence sequence{seed};
    for (int k = 0; k < count; ++k)
        bytes[k] = static_cast<uint8_t>(bytes[k] - sequence.next());
}
