// Any bytes as one of the new parts' libraries: every member the password opens is read, through the
// library, by each reader those parts use - picture, mesh, texture coordinates, 3DS scene, sprites, font
// and, when its header and tile numbers are whole, tile map - so that each reader meets members that end
// where the library says, with more of the file after them. (A member that is not found, a password that
// does not open, or a map whose magic or tile numbers are wrong ends the process by design, so those are
// not asked for.) The last picture read is the texture of the scenes read after it, as the parts set
// their pictures as textures, and each scene is drawn textured with the texture coordinates read.
#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "formats/pictures.h"
#include "fuzz/fuzz_file.h"
#include "parts/morph_part.h"
#include "toolkit/map.h"
#include "toolkit/sprites.h"
#include "toolkit/text.h"

#include <array>
#include <vector>

namespace {

std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
std::vector<uint8_t> shades(256 * 256, 1);
BlockPtr texture;

void keep_as_texture(Block* picture)
{
    if (picture == nullptr)
        return;
    set_texture(0, nullptr);
    texture.reset(picture);
    set_texture(0, texture.get());
}

void draw_textured_scene()
{
    BlockPtr canvas(new_block(64, 40));
    set_draw_target(canvas.get());
    alloc_edge_tables(40);
    set_shade_table(shades.data());
    view_from_loaded_camera();
    int32_t count = 0;
    for (int i = 0; i < scene3d().object_count; ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_TEXTURE);
        project_object(scene3d().objects[static_cast<size_t>(i)], count, vertices);
    }
    render_scene(vertices, count);
    free_edge_tables();
    reset_draw_target();
}

// Whether the member is a map load_map reads to its end: its magic, a size, and all its tile numbers.
bool whole_map(const char* name)
{
    DataFile file = open_data_file(name);
    uint8_t header[6] = {};
    if (file.read(header, sizeof header) != sizeof header || (header[0] | header[1] << 8) != MAP_MAGIC)
        return false;
    const auto width = static_cast<int16_t>(header[2] | header[3] << 8);
    const auto height = static_cast<int16_t>(header[4] | header[5] << 8);
    return width < 0 || height < 0 ||
           static_cast<size_t>(file.remaining()) >= static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
}

void read_member(const char* name)
{
    Palette palette{};
    keep_as_texture(load_gif(name, palette));
    keep_as_texture(load_pcx(name, palette));
    keep_as_texture(load_cel(name, palette));

    MorphMesh mesh{};
    load_mesh(name, mesh);

    load_3ds(name, vertices);
    load_face_texcoords(name, 0);
    draw_textured_scene();

    std::array<Block*, 256> sprites{};
    load_sprites(palette, name, sprites, 0, 255);
    free_sprites(sprites, 0, 255);

    if (Font* font = load_font(name)) {
        BlockPtr canvas(new_block(32, 16));
        set_draw_target(canvas.get());
        draw_string(-3, 2, font, "Scanning planet");
        reset_draw_target();
        free_font(font);
    }

    if (whole_map(name)) {
        std::array<uint8_t, MAP_TILE_TYPE_BYTES> tile_types{};
        std::vector<uint8_t> objects(65535u * MAP_OBJECT_RECORD_BYTES);
        free_map(load_map(0, name, tile_types, objects));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);  // the 3DS reader's messages
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_input_file("members", data, size);
    open_library_file(path.c_str());
    if (library_password_ok(program_password())) {
        const std::vector<LibraryEntry> directory = library_directory();
        for (const LibraryEntry& entry : directory)
            read_member(entry.name.c_str());
    }
    close_library_file();
    set_texture(0, nullptr);
    texture.reset();
    return 0;
}
