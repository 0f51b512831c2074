// The planet-scan part: set-up, the scenes in order, tear-down, and what the scenes share.
#include "parts/planet_scan_part.h"

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/tables.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "formats/pictures.h"
#include "formats/tables.h"
#include "parts/clone_scene.h"
#include "parts/cues.h"
#include "parts/globe_scene.h"
#include "parts/landscape_scan.h"
#include "parts/planet_scan_state.h"
#include "parts/ship_scene.h"
#include "parts/terminal_screens.h"
#include "platform/show_constants.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr float PART_LIGHT_SCALE = 64.0f;
constexpr int PART_VOLUME = 100;
// The loaded camera is moved away from the ship, so that it starts far out among the stars.
constexpr float CAMERA_START_DX = 700.0f;
constexpr float CAMERA_START_DY = 800.0f;

bool library_has_member(const char* name)
{
    std::string wanted(name);
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::vector<LibraryEntry>& directory = library_directory();
    return std::any_of(directory.begin(), directory.end(), [&](const LibraryEntry& e) { return e.name == wanted; });
}

// The first `size` bytes of a plain file; empty when the file is missing or shorter.
std::vector<uint8_t> read_plain_file(const char* name, size_t size)
{
    std::ifstream file(name, std::ios::binary);
    if (!file)
        return {};
    std::vector<uint8_t> data(size, 0);
    file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    if (static_cast<size_t>(file.gcount()) != size)
        return {};
    return data;
}

// The first `size` bytes of a member of the selected library; empty when the member is shorter.
std::vector<uint8_t> read_whole_member(const char* name, size_t size)
{
    DataFile file = open_data_file(name);
    std::vector<uint8_t> data(size, 0);
    if (!file || file.read(data.data(), size) != size)
        return {};
    return data;
}

}  // namespace

std::vector<uint8_t> read_shade_table_file()
{
    // A selected library without the member would end the program in the loader; the table written by
    // an earlier run is then the plain file beside the program. A file or member shorter than a whole
    // table (a write cut short) counts as missing: padded, it would draw the ship partly black.
    if (selected_library() != nullptr && library_has_member(SHADE_TABLE_FILE)) {
        std::vector<uint8_t> member = read_whole_member(SHADE_TABLE_FILE, SHADE_TABLE_BYTES);
        if (!member.empty())
            return member;
    }
    return read_plain_file(SHADE_TABLE_FILE, SHADE_TABLE_BYTES);
}

std::vector<uint8_t> read_or_build_shade_table(const Palette& palette)
{
    std::vector<uint8_t> table = read_shade_table_file();
    if (!table.empty())
        return table;
    std::unique_ptr<ShadeTable> built = build_shade_table(SHADE_LEVELS, palette);
    table.assign(built->begin(), built->end());
    save_raw_file(SHADE_TABLE_FILE, table);
    return table;
}

void set_up_planet_scan_part()
{
    PlanetScanPart& p = planet_scan();
    reset_draw_target();
    clear_target(0);
    FrameLockGuard lock;
    set_light_scale(PART_LIGHT_SCALE);

    open_library_file(PLANET_SCAN_LIBRARY);
    p.vertices.assign(MAX_SCENE_VERTICES, Vertex3D{});
    clear_scene();
    load_3ds("ship2.3ds", planet_vertices());
    place_stars();
    for (int i = 0; i < scene3d().object_count; ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_TEXTURE_GOURAUD);
    }

    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    alloc_edge_tables(SCREEN_HEIGHT);
    p.work = new_block(SCREEN_WIDTH, SCREEN_HEIGHT);
    set_two_sided(0);

    p.earth = load_gif("earth.gif", p.palette);
    p.texture = load_pcx("texture.pcx", p.palette);
    set_texture(0, p.texture);
    set_palette_range(0, 255, p.palette);

    p.shade_table = read_or_build_shade_table(p.palette);
    set_shade_table(p.shade_table.data());

    set_draw_target(p.work);
    load_face_texcoords("face.txt", 0);

    LoadedCamera& camera = scene3d().camera;
    camera.position.x += CAMERA_START_DX;
    camera.position.y += CAMERA_START_DY;

    SDISetVolume(PART_VOLUME);
    stop_module();
    start_module(PLANET_SCAN_MODULE, 0);
    SDISetVolume(PART_VOLUME);

    start_stage(0);
}

void end_globe_scene()
{
    planet_scan().earth.reset();
}

void run_later_planet_scenes()
{
    show_terminal_intro();
    show_scanning();
    run_landscape_scan();
    show_scan_results();
    run_ship_scene();
    show_capture_order();
    run_clone_scene();
}

void tear_down_planet_scan_part()
{
    FrameLockGuard lock;
    release_planet_scan_part();
}

void release_planet_scan_part()
{
    PlanetScanPart& p = planet_scan();
    reset_draw_target();
    free_edge_tables();
    p.work.reset();
    p.earth.reset();
    set_texture(0, nullptr);
    p.texture.reset();
    set_shade_table(nullptr);
    std::vector<uint8_t>().swap(p.shade_table);
    std::vector<Vertex3D>().swap(p.vertices);
    clear_scene();
}

void run_planet_scan_part()
{
    set_up_planet_scan_part();
    run_globe_scene();
    end_globe_scene();
    run_later_planet_scenes();
    tear_down_planet_scan_part();
}
