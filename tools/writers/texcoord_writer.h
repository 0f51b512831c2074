// Face texture-coordinate writer: one 24-byte record per face, in face order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Texture coordinates in texels of a face's corners a, b, c.
struct TexcoordRecord {
    int32_t u[3];
    int32_t v[3];
};

// The show's face texture-coordinate table has a row for each of its 10,000 faces.
inline constexpr size_t MAX_TEXCOORD_FACES = 10000;

// Each record is u of corners 1, 2, 3 then v of corners 1, 2, 3, signed 32-bit little-endian.
// Throws std::length_error for more than MAX_TEXCOORD_FACES records.
std::vector<uint8_t> encode_face_texcoords(std::span<const TexcoordRecord> faces);
