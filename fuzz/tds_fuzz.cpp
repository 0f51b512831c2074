// Any bytes as a 3DS scene: loaded, then drawn from its own camera in every fill mode, so that whatever
// the reader lets into the tables is also projected, sorted and filled. The same bytes then serve as the
// scene's face texture coordinates (as "face.txt" serves the ship), drawn textured once more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "toolkit/graphics.h"

namespace {

std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
// Tables and textures of 256 rows: any row index a fill mode can form is inside them.
std::vector<uint8_t> table(256 * 256, 1);
BlockPtr texture(new_block(256, 256));
BlockPtr canvas(new_block(64, 40));

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);  // the reader's messages
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly as many bytes as given, so that any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    load_3ds_memory(bytes, vertices);

    set_draw_target(canvas.get());
    alloc_edge_tables(40);
    set_texture(0, texture.get());
    set_shade_table(table.data());
    set_two_sided(size & 1);
    const LoadedCamera& loaded = scene3d().camera;
    set_light(loaded.position.x, loaded.position.y, loaded.position.z);
    set_camera_position(loaded.position.x, loaded.position.y, loaded.position.z);
    set_camera_target(loaded.target.x, loaded.target.y, loaded.target.z);
    update_camera();
    for (int mode = FILL_WIRE; mode <= FILL_GOURAUD_TRANSLUCENT; ++mode) {
        int32_t count = 0;
        for (int i = 0; i < scene3d().object_count; ++i) {
            set_object_fill_mode(i, mode);
            map_object_planar(i, vertices, 2);
            project_object(scene3d().objects[static_cast<size_t>(i)], count, vertices);
        }
        render_scene(vertices, count);
    }
    decode_face_texcoords(bytes, 0);
    {
        int32_t count = 0;
        for (int i = 0; i < scene3d().object_count; ++i) {
            set_object_fill_mode(i, FILL_TEXTURE);
            project_object(scene3d().objects[static_cast<size_t>(i)], count, vertices);
        }
        render_scene(vertices, count);
    }
    free_edge_tables();
    reset_draw_target();
    return 0;
}
