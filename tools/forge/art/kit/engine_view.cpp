/*
 * Drives the engine's global scene, textures and tables as one object and returns each rendered
 * frame as an indexed picture. A constructor takes the process-wide lock and resets the engine,
 * then the caller adds textures and texture coordinates, poses objects and calls draw. Moves and
 * spins work on the stage's own vertex array, so they carry over from one draw to the next.
 */
#include "tools/forge/art/kit/engine_view.h"

#include <cstring>

#include "platform/show_constants.h"

namespace forge {
namespace {

std::mutex& engine_mutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

// lock_ is declared before vertices_, so the mutex is held before the first engine call. The array
// gets its full size here because the loader fills it in place.
EngineStage::EngineStage(std::span<const uint8_t> scene_file) : lock_(engine_mutex()), vertices_(MAX_SCENE_VERTICES)
{
    clear_scene();
    load_3ds_memory(scene_file, vertices_);
    set_two_sided(0);
    set_light_scale(64);
    alloc_edge_tables(SCREEN_HEIGHT);
}

EngineStage::EngineStage() : lock_(engine_mutex())
{
    clear_scene();
    set_two_sided(0);
    set_light_scale(64);
    alloc_edge_tables(SCREEN_HEIGHT);
}

// The slots hold raw pointers into textures_, so they are emptied here, before the members are
// destroyed. lock_ goes last, which keeps other stages waiting until the blocks are freed.
EngineStage::~EngineStage()
{
    free_edge_tables();
    for (int slot = 0; slot < MAX_TEXTURES; ++slot)
        set_texture(slot, nullptr);
    set_shade_table(nullptr);
    clear_scene();
}

ViewCamera EngineStage::loaded_camera() const
{
    const LoadedCamera& c = scene3d().camera;
    return {{c.position.x, c.position.y, c.position.z}, {c.target.x, c.target.y, c.target.z}, c.fov};
}

// Copies the pixels into a toolkit block. textures_ keeps every block until the stage ends, even
// when its slot is set again.
void EngineStage::set_texture_picture(int slot, const Picture& texture)
{
    BlockPtr block(new_block(static_cast<int16_t>(texture.width), static_cast<int16_t>(texture.height)));
    std::memcpy(block->pixels(), texture.pixels.data(), texture.pixels.size());
    set_texture(slot, block.get());
    textures_.push_back(std::move(block));
}

void EngineStage::load_texcoords(std::span<const uint8_t> records, int object)
{
    auto& table = face_texcoords();
    size_t first = static_cast<size_t>(scene3d().objects[object].first_face);
    // Each record is 24 bytes. A partial one at the end is dropped, so 50 bytes give two records,
    // and copying also stops at the end of the table.
    for (size_t i = 0; i * 24 + 24 <= records.size() && first + i < table.size(); ++i)
        std::memcpy(&table[first + i], &records[i * 24], 24);
}

void EngineStage::move(int index, V3 offset) { move_object(object(index), vertices_, offset.x, offset.y, offset.z); }

void EngineStage::spin(int index, float ax, float ay, float az)
{
    Object3D& o = object(index);
    rotate_object(o, vertices_, ax, ay, az, o.position.x, o.position.y, o.position.z);
}

Picture EngineStage::draw(const ViewCamera& camera, V3 light, const Palette& palette, const Picture* background,
                          const std::vector<int>& objects)
{
    BlockPtr frame(new_block(SCREEN_WIDTH, SCREEN_HEIGHT));
    if (background)
        std::memcpy(frame->pixels(), background->pixels.data(), SCREEN_PIXELS);
    else
        std::memset(frame->pixels(), 0, SCREEN_PIXELS);
    set_draw_target(frame.get());
    set_camera_position(camera.position.x, camera.position.y, camera.position.z);
    set_camera_target(camera.target.x, camera.target.y, camera.target.z);
    set_light(light.x, light.y, light.z);
    update_camera();
    // Shared by all the project_object calls and then handed to render_scene, so it starts from
    // zero in each draw.
    int32_t count = 0;
    if (objects.empty())
        for (int i = 0; i < object_count(); ++i)
            project_object(object(i), count, vertices_);
    else
        for (int i : objects)
            project_object(object(i), count, vertices_);
    render_scene(vertices_, count);
    Picture out(SCREEN_WIDTH, SCREEN_HEIGHT);
    std::memcpy(out.pixels.data(), frame->pixels(), SCREEN_PIXELS);
    out.palette = palette;
    // The draw target still points at the local frame block, which is freed on return.
    reset_draw_target();
    return out;
}

}  // namespace forge
