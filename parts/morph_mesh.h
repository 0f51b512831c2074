// The morph part's grid, its chain of morphs, and the warp and blend of one redraw. Header-only, so that
// the part that plays the morphs and the generator that forges their pictures and meshes (and previews
// them) share one geometry and one drawing code.
//
// A mesh is a 6 x 6 grid of points in pixels of a 256 x 200 picture, row by row (point (r, c) is
// number r x 6 + c). A morph moves the grid from a source mesh on picture A's features to a destination
// mesh on picture B's in 16 steps, warping both pictures along with it and cross-dissolving them through
// the blend table: level L of the table mixes L/15 of colour b into colour a.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine3d/raster.h"
#include "toolkit/graphics.h"

constexpr int MESH_SIDE = 6;
constexpr int MESH_POINTS = MESH_SIDE * MESH_SIDE;
constexpr int MESH_CELLS = MESH_SIDE - 1;
constexpr int MORPH_TRIANGLES = 2 * MESH_CELLS * MESH_CELLS;
constexpr int MESH_FILE_SIZE = MESH_POINTS * 8;
constexpr int MORPH_STEPS = 16;
constexpr int MORPH_PICTURES = 12;
constexpr int MORPH_MESH_FILES = 42;
constexpr int MORPH_COUNT = 35;
constexpr int16_t MORPH_PICTURE_WIDTH = 256;
constexpr int16_t MORPH_PICTURE_HEIGHT = 200;
constexpr int MORPH_PICTURE_PIXELS = MORPH_PICTURE_WIDTH * MORPH_PICTURE_HEIGHT;

// The blend table: 16 levels of 128 x 128 colour pairs; level L, pair (a, b) at L x 16,384 + a x 128 + b.
constexpr int BLEND_COLOURS = 128;
constexpr int BLEND_LEVELS = MORPH_STEPS;
constexpr int BLEND_LEVEL_SIZE = BLEND_COLOURS * BLEND_COLOURS;
constexpr int BLEND_TABLE_SIZE = BLEND_LEVELS * BLEND_LEVEL_SIZE;
// The look-up reaches up to 16,383 bytes further when warp A holds a colour of 128 or more at level 15.
constexpr int BLEND_TABLE_REACH = (BLEND_LEVELS - 1) * BLEND_LEVEL_SIZE + 256 * 128;

struct MeshPoint {
    int32_t x, y;
};
using MorphMesh = std::array<MeshPoint, MESH_POINTS>;

constexpr int mesh_point(int row, int column) { return row * MESH_SIDE + column; }

// One morph of the chain: picture numbers ("morN.gif") and mesh numbers ("morsN.dat"), from 1.
struct MorphEntry {
    int picture_a, picture_b;
    int source_mesh, destination_mesh;
};

inline constexpr std::array<MorphEntry, MORPH_COUNT> MORPH_TABLE = {{
    {1, 2, 1, 2},     {2, 3, 3, 4},     {3, 3, 5, 6},     {3, 3, 7, 8},     {3, 4, 9, 10},
    {4, 3, 10, 9},    {3, 2, 11, 12},   {2, 5, 13, 14},   {5, 6, 15, 16},   {6, 7, 17, 18},
    {7, 8, 19, 20},   {8, 1, 21, 22},   {1, 9, 23, 24},   {9, 2, 25, 26},   {2, 4, 27, 28},
    {4, 5, 29, 30},   {5, 1, 31, 32},   {1, 2, 1, 2},     {2, 3, 3, 4},     {3, 4, 9, 10},
    {4, 5, 29, 30},   {5, 6, 15, 16},   {6, 11, 35, 36},  {11, 12, 37, 38}, {12, 8, 39, 40},
    {8, 2, 41, 42},   {2, 4, 27, 28},   {4, 3, 10, 9},    {3, 2, 11, 12},   {2, 1, 2, 1},
    {1, 5, 32, 31},   {5, 6, 15, 16},   {6, 7, 17, 18},   {7, 10, 33, 34},  {10, 1, 34, 33},
}};

// The pictures after the first two, in the order the part loads them.
inline constexpr std::array<int, MORPH_PICTURES - 2> LATER_PICTURE_ORDER = {3, 4, 5, 6, 7, 8, 9, 11, 12, 10};

// Corner point numbers of the 50 triangles. Cell (r, c) gives triangles 2(5r + c) and 2(5r + c) + 1; cells
// whose r and c are both even or both odd are split by the diagonal from (r, c) to (r + 1, c + 1), the
// others by the one from (r, c + 1) to (r + 1, c), so that the diagonals alternate like a chequerboard.
using MorphTriangle = std::array<int, 3>;
constexpr std::array<MorphTriangle, MORPH_TRIANGLES> make_morph_triangles()
{
    std::array<MorphTriangle, MORPH_TRIANGLES> triangles{};
    for (int r = 0; r < MESH_CELLS; ++r)
        for (int c = 0; c < MESH_CELLS; ++c) {
            const int p = mesh_point(r, c), right = mesh_point(r, c + 1);
            const int below = mesh_point(r + 1, c), diagonal = mesh_point(r + 1, c + 1);
            const int t = 2 * (MESH_CELLS * r + c);
            if (r % 2 == c % 2) {
                triangles[t] = {p, diagonal, below};
                triangles[t + 1] = {p, right, diagonal};
            } else {
                triangles[t] = {p, right, below};
                triangles[t + 1] = {right, diagonal, below};
            }
        }
    return triangles;
}
inline constexpr std::array<MorphTriangle, MORPH_TRIANGLES> MORPH_TRIANGLE_CORNERS = make_morph_triangles();

// A texture's corners for one triangle: u, v of its three corners.
struct TriangleTexels {
    std::array<int32_t, 3> u, v;
};
using TexelTable = std::array<TriangleTexels, MORPH_TRIANGLES>;

// The moving grid of one morph. Positions are 24.8 fixed point; the arithmetic wraps like the 32-bit
// registers it was written for, so that no mesh, however wild, is undefined behaviour.
struct MorphGrid {
    MorphMesh current{};  // 24.8
    MorphMesh delta{};    // 24.8, per step
    TexelTable texels_a{};
    TexelTable texels_b{};
};

inline int32_t wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

inline TexelTable texels_of(const MorphMesh& mesh)
{
    TexelTable table{};
    for (int t = 0; t < MORPH_TRIANGLES; ++t)
        for (int k = 0; k < 3; ++k) {
            const MeshPoint& p = mesh[MORPH_TRIANGLE_CORNERS[t][k]];
            table[t].u[k] = p.x;
            table[t].v[k] = p.y;
        }
    return table;
}

// The grid at step 0 of a morph from source to destination: each point goes 1/16 of the way per step,
// the division truncating toward zero, so the grid stops just short of the destination at step 15.
inline MorphGrid begin_morph_grid(const MorphMesh& source, const MorphMesh& destination)
{
    MorphGrid grid;
    for (int i = 0; i < MESH_POINTS; ++i) {
        grid.current[i] = {wrap32(int64_t{source[i].x} * 256), wrap32(int64_t{source[i].y} * 256)};
        grid.delta[i] = {wrap32(wrap32((int64_t{destination[i].x} - source[i].x) * 256) / MORPH_STEPS),
                         wrap32(wrap32((int64_t{destination[i].y} - source[i].y) * 256) / MORPH_STEPS)};
    }
    grid.texels_a = texels_of(source);
    grid.texels_b = texels_of(destination);
    return grid;
}

inline void step_morph_grid(MorphGrid& grid)
{
    for (int i = 0; i < MESH_POINTS; ++i) {
        grid.current[i].x = wrap32(int64_t{grid.current[i].x} + grid.delta[i].x);
        grid.current[i].y = wrap32(int64_t{grid.current[i].y} + grid.delta[i].y);
    }
}

// The pixel of a 24.8 grid point (arithmetic shift).
inline int16_t grid_pixel(int32_t fixed) { return static_cast<int16_t>(fixed >> 8); }

// Draws both pictures warped onto the current grid: picture A into warp A, picture B into warp B. The
// texture blocks must hold 256 x 256 texels (the fillers address them so); the drawing target is left
// on warp B.
inline void warp_grid(const MorphGrid& grid, const Block* picture_a, const Block* picture_b, Block* warp_a,
                      Block* warp_b)
{
    for (int t = 0; t < MORPH_TRIANGLES; ++t) {
        PolyTriangle triangle{};
        for (int k = 0; k < 3; ++k) {
            const MeshPoint& p = grid.current[MORPH_TRIANGLE_CORNERS[t][k]];
            triangle[k].x = grid_pixel(p.x);
            triangle[k].y = grid_pixel(p.y);
        }
        for (int k = 0; k < 3; ++k) {
            triangle[k].u = grid.texels_a[t].u[k];
            triangle[k].v = grid.texels_a[t].v[k];
        }
        set_draw_target(warp_a);
        fill_textured_triangle(triangle, picture_a);
        for (int k = 0; k < 3; ++k) {
            triangle[k].u = grid.texels_b[t].u[k];
            triangle[k].v = grid.texels_b[t].v[k];
        }
        set_draw_target(warp_b);
        fill_textured_triangle(triangle, picture_b);
    }
}

// The blend table's index of a colour pair; a x 128 + b for colours below 128.
inline uint32_t blend_index(uint8_t a, uint8_t b)
{
    return (uint32_t{a} >> 1) * 256 + (((uint32_t{a} & 1) * 128 + b) & 0xFF);
}

// Mixes warp A and warp B pixel by pixel through one level of the blend table into the output. The table
// must hold BLEND_TABLE_REACH bytes.
inline void blend_warps(std::span<const uint8_t> warp_a, std::span<const uint8_t> warp_b,
                        const uint8_t* blend_table, int level, std::span<uint8_t> output)
{
    const uint8_t* mix = blend_table + static_cast<ptrdiff_t>(level) * BLEND_LEVEL_SIZE;
    for (size_t i = 0; i < output.size(); ++i)
        output[i] = mix[blend_index(warp_a[i], warp_b[i])];
}

// A picture as the fillers' texture: a copy with room for 256 rows of 256 texels, so that no texture
// coordinate can address a byte outside it. The rows below the picture repeat its last row; the copy
// keeps the picture's own size (at most 256 x 256) as its width and height. Null stays null.
inline Block* texture_copy(const Block* picture)
{
    if (picture == nullptr)
        return nullptr;
    constexpr int16_t SIDE = 256;
    Block* texture = new_block(SIDE, SIDE);
    if (texture == nullptr)
        return nullptr;
    const int width = std::min<int>(std::max<int>(picture->width, 0), SIDE);
    const int height = std::min<int>(std::max<int>(picture->height, 0), SIDE);
    uint8_t* texels = texture->pixels();
    std::memset(texels, 0, static_cast<size_t>(SIDE) * SIDE);
    for (int y = 0; y < height; ++y)
        std::memcpy(texels + y * SIDE, picture->pixels() + static_cast<ptrdiff_t>(y) * picture->width,
                    static_cast<size_t>(width));
    for (int y = std::max(height, 1); y < SIDE; ++y)
        std::memcpy(texels + y * SIDE, texels + (y - 1) * SIDE, SIDE);
    texture->width = static_cast<int16_t>(width);
    texture->height = static_cast<int16_t>(height);
    return texture;
}
