// Scene rendering: depth sort of the draw list, lighting from the one directional light, and a filler
// per face by its fill mode.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine3d/scene.h"

struct Block;

enum FillMode : int32_t {
    FILL_WIRE = 0,                 // visible edges as lines in the face colour
    FILL_FLAT = 1,                 // face colour raised by the face's lighting
    FILL_GOURAUD = 2,              // colour ramp from the vertex lighting
    FILL_TEXTURE = 3,              // unlit texture
    FILL_TEXTURE_FLAT = 4,         // texture through the shade-table row of the face's lighting
    FILL_TEXTURE_GOURAUD = 5,      // texture through shade-table rows from the vertex lighting
    FILL_TEXTURE_TRANSLUCENT = 6,  // texture blended with the background
    FILL_GOURAUD_TRANSLUCENT = 7,  // colour ramp blended with the background
};

constexpr int MAX_TEXTURES = 10;

struct RenderState {
    // Colour steps or shade rows between an unlit surface and one that faces the light squarely.
    float light_scale;
    // Slot k is the texture of faces whose colour byte is k in the textured modes.
    std::array<const Block*, MAX_TEXTURES> textures;
    // A shade table (modes 4 and 5) or a translucency table (modes 6 and 7).
    const uint8_t* table;
};

RenderState& render_state();
void set_light_scale(float light_scale);  // 64 at program start
void set_texture(int slot, const Block* texture);
void set_shade_table(const uint8_t* table);

// Sorts the first count entries of the draw list far to near and draws them. Leaves the count alone and
// clears every vertex's projected flag.
void render_scene(std::span<Vertex3D> vertices, int32_t count);
// What render_scene leaves besides its pixels, for a frame that no one sees: every vertex's projected
// flag cleared. The draw list is left unsorted (only render_scene reads it, and each frame's projection
// writes it afresh).
void render_scene_unseen(std::span<Vertex3D> vertices, int32_t count);
