/*
 * Flattens face records into little-endian bytes, 24 per face, so a record's offset is its face
 * index x 24. The limit is tested first; an empty span gives an empty result.
 */
#include "tools/writers/texcoord_writer.h"

#include <stdexcept>
#include <string>

#include "tools/writers/le_bytes.h"

std::vector<uint8_t> encode_face_texcoords(std::span<const TexcoordRecord> faces)
{
    if (faces.size() > MAX_TEXCOORD_FACES)
        throw std::length_error("face texture coordinates: more than " + std::to_string(MAX_TEXCOORD_FACES) +
                                " faces");
    LittleEndianBytes out;
    for (const TexcoordRecord& face : faces) {
        for (int32_t u : face.u)
            out.i32(u);
        for (int32_t v : face.v)
            out.i32(v);
    }
    return std::move(out.bytes);
}
