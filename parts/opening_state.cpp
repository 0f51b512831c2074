// The opening part's shared state: palette slots, pictures, tables and the scene's vertex array.
#include "parts/opening_part.h"

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "formats/gif.h"

std::array<Palette, PALETTE_SLOTS> palette_slots{};
Palette texture_palette{};
OpeningPictures opening_pictures{};
std::array<std::vector<uint8_t>, RUN_LENGTH_PICTURES> run_length_pictures;
Block* shade_table_picture = nullptr;

std::array<int, ANGLES_1280> sine_1280{};
std::array<int, ANGLES_1280> cosine_1280{};
std::array<int, ANGLES_360> sine_360{};
std::array<int, ANGLES_360> cosine_360{};
std::array<int, RECIPROCALS> reciprocal_1024{};
std::array<int, ANGLES_1280> ray_step_x{};
std::array<int, ANGLES_1280> ray_step_y{};

int zoom = 0;
int zoom_speed = 1;

void load_shade_table_picture(const char* name)
{
    shade_table_picture = load_gif(name, texture_palette);
    set_shade_table(shade_table_picture != nullptr ? shade_table_picture->pixels() : nullptr);
}

void free_shade_table_picture()
{
    set_shade_table(nullptr);
    free_block(shade_table_picture);
    shade_table_picture = nullptr;
}

namespace {

std::vector<Vertex3D> g_vertices;

}  // namespace

void allocate_opening_vertices()
{
    g_vertices.assign(MAX_SCENE_VERTICES, Vertex3D{});
}

void free_opening_vertices()
{
    std::vector<Vertex3D>().swap(g_vertices);
}

std::span<Vertex3D> opening_vertices()
{
    return g_vertices;
}

Object3D& opening_object(int index)
{
    return scene3d().objects[index];
}

void move_opening_object(int index, float dz)
{
    move_object(opening_object(index), opening_vertices(), 0, 0, dz);
}

void turn_opening_object(int index, float ax, float ay, float az)
{
    Object3D& o = opening_object(index);
    rotate_object(o, opening_vertices(), ax, ay, az, o.position.x, o.position.y, o.position.z);
}

