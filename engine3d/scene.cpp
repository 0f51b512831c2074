/*
 * Holds the single scene as one global object that callers change through a reference, and adds a
 * point rotation and a record sort that work on whatever they are handed.
 */
#include "engine3d/scene.h"

#include <utility>

#include "engine3d/rotation.h"

namespace {

Scene3D the_scene{};

// Every object starts without parent, children or keys.
[[maybe_unused]] const bool objects_emptied = [] {
    // Zero would name object 0 as parent or child, so a missing link is stored as -1.
    for (Object3D& object : the_scene.objects) {
        object.level = -1;
        object.last_child = -1;
        object.parent = -1;
        object.last_key = -1;
    }
    return true;
}();

}  // namespace

Scene3D& scene3d() { return the_scene; }

void clear_scene()
{
    // Resets these counts alone: old records, links and the vertex count stay in the tables.
    the_scene.object_count = 0;
    the_scene.face_count = 0;
}

void rotate_point(float& x, float& y, float& z, float ax, float ay, float az, float px, float py, float pz)
{
    Rotation(ax, ay, az).turn(x, y, z, px, py, pz);
}

void shell_sort(void* base, int32_t count, int32_t size, CompareFn compare)
{
    auto* bytes = static_cast<uint8_t*>(base);
    // For 10 records the gap climbs 1, 4, 13, and the passes then use 4 and 1.
    int32_t gap = 1;
    while (gap < count)
        gap = 3 * gap + 1;
    for (gap /= 3; gap > 0; gap /= 3) {
        for (int32_t i = gap; i < count; ++i) {
            for (int32_t j = i; j >= gap; j -= gap) {
                uint8_t* first = bytes + static_cast<ptrdiff_t>(j - gap) * size;
                uint8_t* second = bytes + static_cast<ptrdiff_t>(j) * size;
                if (compare(first, second) <= 0)
                    break;
                for (int32_t k = 0; k < size; ++k)
                    std::swap(first[k], second[k]);
            }
        }
    }
}
