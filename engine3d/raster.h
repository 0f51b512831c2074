// Scan-line triangle fillers into the current DrawTarget (toolkit/graphics.h), clipped to its clip
// rectangle on whole rows and spans.
//
// Fixed point: edge x is 16.16, shades and texture coordinates 8.8. Textures are addressed as 256 x 256
// texels whatever the block's size (texel (u, v) is byte (v & 255) * 256 + (u & 255)), so a texture block
// must hold at least 65,536 pixels. Tables are given as a pointer to their first byte: a shade table's
// row r starts at r * 256, a translucency table's entry [background][foreground] is at
// background * 256 + foreground.
#pragma once

#include <array>
#include <cstdint>

struct Block;

struct PolyVertex {
    int16_t x, y;  // pixels
    int32_t u, v;  // texels
    int16_t shade;  // 0..255
};

using PolyTriangle = std::array<PolyVertex, 3>;

// The current colour (set_color).
void fill_flat_triangle(const PolyTriangle& triangle);
// The integer part of the interpolated shade.
void fill_gouraud_triangle(const PolyTriangle& triangle);
// translucency[background][shade]; leaves out the last row and the right-most column of each span.
void fill_gouraud_translucent_triangle(const PolyTriangle& triangle, const uint8_t* translucency);
// The texel.
void fill_textured_triangle(const PolyTriangle& triangle, const Block* texture);
// Row shade of the shade table, indexed by the texel.
void fill_flat_textured_triangle(const PolyTriangle& triangle, const Block* texture, int16_t shade,
                                 const uint8_t* shade_table);
// Row (interpolated shade) of the shade table, indexed by the texel.
void fill_gouraud_textured_triangle(const PolyTriangle& triangle, const Block* texture,
                                    const uint8_t* shade_table);
// translucency[background][texel]; leaves out the last row and the right-most column of each span.
void fill_translucent_textured_triangle(const PolyTriangle& triangle, const Block* texture,
                                        const uint8_t* translucency);

// The per-row edge tables shared by the fillers: rows must cover every row the clip rectangle allows.
void alloc_edge_tables(int16_t rows);
void free_edge_tables();
