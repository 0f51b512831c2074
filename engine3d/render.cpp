/*
 * Turns a frame's draw list into pixels: entries are sorted by depth, the corners of a listed face
 * become a screen triangle, and the face's fill mode picks the lighting and the raster filler. The
 * corners' screen positions must have been projected beforehand, as they are read here as they
 * stand. Light scale, textures and table sit in one global state shared by all faces of a pass, so
 * they must be set before drawing.
 */
#include "engine3d/render.h"

#include <algorithm>

#include "engine3d/convert.h"
#include "engine3d/depth_sort.h"
#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "toolkit/graphics.h"

namespace {

RenderState the_render_state{64.0f, {}, nullptr};

// The fillers address 256 x 256 texels, byte (v * 256 + u) of a texture's pixels, whatever its shape. A
// smaller picture (a 320 x 200 one holds 64,000) is drawn from a copy of its bytes padded with zeros to the
// whole 64 KB, so that no texture coordinate reads past the picture; coordinates within it draw the same.
constexpr int16_t TEXTURE_SIDE = 256;
constexpr long long TEXTURE_TEXELS = TEXTURE_SIDE * TEXTURE_SIDE;
std::array<BlockPtr, MAX_TEXTURES> padded_textures;

// The result is either the caller's own block, which must then outlive its use in the slot, or a
// copy held in padded_textures. Later changes to a small picture's pixels do not reach the copy
// until the texture is set again.
const Block* whole_texture(int slot, const Block* texture)
{
    BlockPtr& padded = padded_textures[static_cast<size_t>(slot)];
    // Frees the slot's earlier copy; the render state may still point to it until set_texture
    // stores the result.
    padded.reset();
    if (texture == nullptr)
        return nullptr;
    const long long texels = std::max<long long>(texture->width, 0) * std::max<long long>(texture->height, 0);
    if (texels >= TEXTURE_TEXELS)
        return texture;
    padded.reset(new_block(TEXTURE_SIDE, TEXTURE_SIDE));
    if (!padded)
        return nullptr;
    std::fill_n(padded->pixels(), TEXTURE_TEXELS, uint8_t{0});
    std::copy_n(texture->pixels(), texels, padded->pixels());
    return padded.get();
}

// Light arriving on a surface whose normal has the term n . L: only fronts facing the light (term < 0).
float light_amount(float term) { return std::min(term, 0.0f); }

// A colour byte of 10 or more names no slot and gives null, and the textured modes then draw
// nothing.
const Block* texture_of(const Face3D& face)
{
    return face.colour < MAX_TEXTURES ? the_render_state.textures[face.colour] : nullptr;
}

void draw_wire(const Face3D& face, const PolyTriangle& t)
{
    set_color(face.colour);
    if (face.edge_flags & 4)
        draw_line(t[0].x, t[0].y, t[1].x, t[1].y);
    if (face.edge_flags & 2)
        draw_line(t[1].x, t[1].y, t[2].x, t[2].y);
    if (face.edge_flags & 1)
        draw_line(t[2].x, t[2].y, t[0].x, t[0].y);
}

void draw_face(const Face3D& face, int32_t index, const Vertex3D* corners[3], PolyTriangle& t)
{
    const RenderState& state = the_render_state;
    const float k = state.light_scale;
    const Vec3& light = light3d().unit;
    // A surface facing the light has a negative term: -0.5 at scale 64 gives 32, and one turned
    // away gives 0.
    auto face_light = [&] {
        float term = dot3(face.normal, light);
        return term < 0 ? truncate_to_int(double(-term * k)) : 0;
    };
    auto vertex_term = [&](int i) {
        return dot3(Vec3{corners[i]->nx, corners[i]->ny, corners[i]->nz}, light);
    };
    // Coordinates are looked up by face, not by vertex, so faces sharing a vertex can map it to
    // different texels.
    auto set_texcoords = [&] {
        const FaceTexcoords& row = face_texcoords()[static_cast<size_t>(index)];
        for (int i = 0; i < 3; ++i) {
            t[i].u = row.u[i];
            t[i].v = row.v[i];
        }
    };
    // The colour ramp above the face colour: shade of each vertex by its own lighting.
    auto set_colour_shades = [&] {
        // The light amount is zero or negative, so subtracting it raises the shade: colour 100
        // with term -0.5 at scale 64 gives 132.
        for (int i = 0; i < 3; ++i)
            t[i].shade = static_cast<int16_t>(
                truncate_to_int(double(float(face.colour) - k * light_amount(vertex_term(i)))));
    };
    switch (face.fill_mode) {
    case FILL_WIRE:
        draw_wire(face, t);
        break;
    case FILL_FLAT:
        // The cast wraps at 256: colour 240 raised by 32 becomes 16, so the ramp needs room above
        // the base colour.
        set_color(static_cast<uint8_t>(face.colour + face_light()));
        fill_flat_triangle(t);
        break;
    case FILL_GOURAUD:
        set_colour_shades();
        fill_gouraud_triangle(t);
        break;
    case FILL_TEXTURE:
        if (const Block* texture = texture_of(face)) {
            set_texcoords();
            fill_textured_triangle(t, texture);
        }
        break;
    case FILL_TEXTURE_FLAT:
        if (const Block* texture = texture_of(face); texture && state.table) {
            set_texcoords();
            // The table needs a row for every light level reached, 0 to 64 at scale 64.
            fill_flat_textured_triangle(t, texture, static_cast<int16_t>(face_light() & 0xFF), state.table);
        }
        break;
    case FILL_TEXTURE_GOURAUD:
        if (const Block* texture = texture_of(face); texture && state.table) {
            set_texcoords();
            // Shades start at 0 rather than at the face colour, which is a texture slot here.
            for (int i = 0; i < 3; ++i)
                t[i].shade = static_cast<int16_t>(truncate_to_int(double(-k * light_amount(vertex_term(i)))));
            fill_gouraud_textured_triangle(t, texture, state.table);
        }
        break;
    case FILL_TEXTURE_TRANSLUCENT:
        // The table is now read as [background][texel]; a pass has one table, so faces in modes 4
        // and 5 cannot share it with these.
        if (const Block* texture = texture_of(face); texture && state.table) {
            set_texcoords();
            fill_translucent_textured_triangle(t, texture, state.table);
        }
        break;
    case FILL_GOURAUD_TRANSLUCENT:
        if (state.table) {
            set_colour_shades();
            fill_gouraud_translucent_triangle(t, state.table);
        }
        break;
    default:
        break;
    }
}

void forget_loaded_projections(std::span<Vertex3D> vertices)
{
    const size_t loaded = std::min(vertices.size(), static_cast<size_t>(std::max(scene3d().vertex_count, 0)));
    for (size_t i = 0; i < loaded; ++i)
        vertices[i].projected = 0;
}

std::span<DrawListEntry> draw_list_entries(int32_t count)
{
    return {draw_list().data(), static_cast<size_t>(std::clamp(count, 0, MAX_FACES))};
}

}  // namespace

// Writing a texture straight into this state skips the padding done by set_texture.
RenderState& render_state() { return the_render_state; }
void set_light_scale(float light_scale) { the_render_state.light_scale = light_scale; }

void set_texture(int slot, const Block* texture)
{
    if (slot >= 0 && slot < MAX_TEXTURES)
        the_render_state.textures[static_cast<size_t>(slot)] = whole_texture(slot, texture);
}

// Keeps the pointer without copying, so the table must stay alive while faces are drawn with it.
void set_shade_table(const uint8_t* table) { the_render_state.table = table; }

void render_scene(std::span<Vertex3D> vertices, int32_t count)
{
    const Scene3D& scene = scene3d();
    forget_loaded_projections(vertices);
    std::span<DrawListEntry> entries = draw_list_entries(count);
    // Near faces must come last to cover far ones, and the translucent modes blend with what is
    // already drawn.
    sort_far_to_near(entries);
    for (const DrawListEntry& entry : entries) {
        const Face3D& face = scene.faces[static_cast<size_t>(entry.face)];
        Vertex3D* corners[3] = {&vertices[static_cast<size_t>(face.a)], &vertices[static_cast<size_t>(face.b)],
                                &vertices[static_cast<size_t>(face.c)]};
        PolyTriangle triangle{};
        for (int i = 0; i < 3; ++i) {
            triangle[i].x = static_cast<int16_t>(corners[i]->sx);
            triangle[i].y = static_cast<int16_t>(corners[i]->sy);
            // Also reaches corners past the loaded vertex count, which forget_loaded_projections
            // leaves out.
            corners[i]->projected = 0;
        }
        const Vertex3D* seen[3] = {corners[0], corners[1], corners[2]};
        draw_face(face, entry.face, seen, triangle);
    }
}

void render_scene_unseen(std::span<Vertex3D> vertices, int32_t count)
{
    const Scene3D& scene = scene3d();
    forget_loaded_projections(vertices);
    // Walks the same faces as render_scene, so that the flags end up the same.
    for (const DrawListEntry& entry : draw_list_entries(count)) {
        const Face3D& face = scene.faces[static_cast<size_t>(entry.face)];
        for (int32_t corner : {face.a, face.b, face.c})
            vertices[static_cast<size_t>(corner)].projected = 0;
    }
}
