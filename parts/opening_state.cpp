// The opening part's shared state: palette slots, pictures, tables and the scene's vertex array.
#include "parts/opening_state.h"

#include "engine3d/objects.h"
#include "engine3d/render.h"
#include "formats/gif.h"
#include "platform/show_constants.h"

#include <cmath>

namespace {

// The two sine tables turn with the show's own approximations of pi (platform/show_constants.h).
constexpr double ANGLE_1280_STEP = 0.0015625 * ANGLE_TABLE_PI;
constexpr double ANGLE_360_STEP = (1.0 / 180.0) * SHOW_PI;
constexpr int TABLE_AMPLITUDE = 256;
constexpr int RECIPROCAL_NUMERATOR = 2024;

OpeningPart g_part;
OpeningTables g_tables;
std::vector<Vertex3D> g_vertices;

}  // namespace

OpeningPart& opening_part()
{
    return g_part;
}

OpeningTables& opening_tables()
{
    return g_tables;
}

void load_shade_table_picture(const char* name)
{
    g_part.shade_table_picture = load_gif(name, g_part.texture_palette);
    // The assignment above has already replaced the previous picture, so the renderer's pointer is
    // set again even when the load fails; null then leaves it without a table.
    set_shade_table(g_part.shade_table_picture != nullptr ? g_part.shade_table_picture->pixels() : nullptr);
}

void free_shade_table_picture()
{
    // The renderer lets go of the pixels before the picture that owns them is freed.
    set_shade_table(nullptr);
    g_part.shade_table_picture.reset();
}

void allocate_opening_vertices()
{
    g_vertices.assign(MAX_SCENE_VERTICES, Vertex3D{});
}

void free_opening_vertices()
{
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    // Spans taken earlier from opening_vertices() are invalid afterwards.
    std::vector<Vertex3D>().swap(g_vertices);
}

std::span<Vertex3D> opening_vertices()
{
    return g_vertices;
}

Object3D& opening_object(int index)
{
    // The index is not checked, so callers must stay within the objects of the loaded scene.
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

void build_opening_tables()
{
    OpeningTables& t = opening_tables();
    for (int i = 0; i < ANGLES_1280; ++i) {
        t.sine_1280[i] = static_cast<int>(TABLE_AMPLITUDE * std::sin(i * ANGLE_1280_STEP));
        t.cosine_1280[i] = static_cast<int>(TABLE_AMPLITUDE * std::cos(i * ANGLE_1280_STEP));
    }
    // The divisor is k + 1, so entry 0 divides by 1: the entries fall from 2024 at k = 0 to 1 at k
    // = 1023.
    for (int k = 0; k < RECIPROCALS; ++k)
        t.reciprocal_1024[k] = RECIPROCAL_NUMERATOR / (k + 1);
    for (int a = 0; a < ANGLES_1280; ++a) {
        // Reads the cosines filled above, so this loop must follow the first one. Multiplying
        // before dividing keeps the fraction: 256 x 24 / 64 = 96 at angle 0, where 24 / 64 alone
        // would be 0.
        t.ray_step_x[a] = t.cosine_1280[a] * (VOXEL_FAR - VOXEL_NEAR) / VOXEL_STEPS;
        t.ray_step_y[a] = t.sine_1280[a] * (VOXEL_FAR - VOXEL_NEAR) / VOXEL_STEPS;
    }
    for (int i = 0; i < ANGLES_360; ++i) {
        t.sine_360[i] = static_cast<int>(TABLE_AMPLITUDE * std::sin(i * ANGLE_360_STEP));
        t.cosine_360[i] = static_cast<int>(TABLE_AMPLITUDE * std::cos(i * ANGLE_360_STEP));
    }
}
