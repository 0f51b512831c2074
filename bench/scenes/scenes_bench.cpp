// Frames of the opening part's later scenes, drawn headless as fast as they go: one tick per frame, no
// frame lock, no pause. Reads the forged "kestle.000" from the folder named by KESTLE_DATA (else the
// current folder); a scene whose data is missing is skipped.
#include "bench/support/scene_bench.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "formats/tables.h"
#include "parts/face_scene.h"
#include "parts/ice_scene.h"
#include "parts/opening_state.h"
#include "parts/rubber_scene.h"
#include "parts/trails_scene.h"
#include "platform/show_constants.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <vector>

namespace {


std::vector<uint8_t> g_screen(SCREEN_WIDTH * SCREEN_HEIGHT);

bool has_members(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        bool found = false;
        for (const LibraryEntry& entry : library_directory())
            found = found || strcasecmp(entry.name.c_str(), name) == 0;
        if (!found)
            return false;
    }
    return true;
}

Block* load_if_there(const char* name, Palette& palette)
{
    return has_members({name}) ? load_gif(name, palette) : nullptr;
}

// The part's data as its set-up loads it, without the music; once per run.
bool load_opening_data()
{
    static const bool loaded = [] {
        start_graphics_in_data_folder("kestle-scenes-bench", g_screen);
        if (!std::filesystem::exists("kestle.000"))
            return false;
        open_library_file("kestle.000");

        OpeningPictures& p = opening_part().pictures;
        p.arn = load_if_there("arn.gif", opening_part().palette_slots[5]);
        p.crush = load_if_there("crush.gif", opening_part().palette_slots[4]);
        p.mo = load_if_there("mo.gif", opening_part().palette_slots[7]);
        p.yocheck = load_if_there("yocheck.gif", opening_part().palette_slots[7]);
        p.winter = load_if_there("winter.gif", opening_part().palette_slots[9]);
        p.green = load_if_there("green.gif", opening_part().palette_slots[1]);
        p.yellow = load_if_there("yellow.gif", opening_part().palette_slots[7]);
        p.ice = load_if_there("ice.gif", opening_part().palette_slots[8]);
        for (int i = 0; i < RUN_LENGTH_PICTURES; ++i)
            if (has_members({RUN_LENGTH_PICTURE_NAMES[i]}))
                opening_part().run_length_pictures[i] = load_member(RUN_LENGTH_PICTURE_NAMES[i]).value_or(std::vector<uint8_t>{});
        set_texture(0, p.green);
        set_texture(1, p.yellow);
        set_texture(2, p.ice);
        build_opening_tables();
        alloc_edge_tables(SCREEN_HEIGHT);
        allocate_opening_vertices();
        work_block = new_block(SCREEN_WIDTH, SCREEN_HEIGHT);
        return true;
    }();
    return loaded;
}

bool ready(benchmark::State& state, std::initializer_list<const char*> members)
{
    if (!load_opening_data() || !has_members(members)) {
        state.SkipWithError("forged data missing: set KESTLE_DATA to the forge's output");
        return false;
    }
    return true;
}

void BM_RubberPictureFrame(benchmark::State& state)
{
    if (!ready(state, {"arn.gif", "crush.gif"}))
        return;
    rubber_motion().wobble_mode = static_cast<int>(state.range(0));
    stage = 5;
    start_rubber_picture_scene();
    run_frames(state, rubber_picture_frame);
}
BENCHMARK(BM_RubberPictureFrame)->Arg(0)->Arg(2);

// Object 0 in its last fill mode (textured Gouraud), the sprite sweeping, cue pictures drawn now and then.
void BM_TrailsFrame(benchmark::State& state)
{
    if (!ready(state, {"ellip.3ds", "fuzzy.lzw", "mo.gif", "yocheck.gif", "yellow.gif"}))
        return;
    start_trails_scene();
    stage = 7;
    stage_ticks = 300;
    advance_trails_scene(0, 1160);
    int frame = 0;
    run_frames(state, [&] {
        if (++frame % 16 == 0)
            draw_cue_picture(4 + frame / 16 % 11);
        if (trails_state().mo_count >= MO_SWEEP_STEPS)
            trails_state().mo_count = 0;
        trails_frame();
    });
    free_shade_table_picture();
}
BENCHMARK(BM_TrailsFrame);

// The whole timeline of the scene, over and over: fly-ins, orbit, drift, the large pair.
void BM_IceFrame(benchmark::State& state)
{
    if (!ready(state, {"ice.3ds", "icetrans.lzw", "winter.gif", "ice.gif"}))
        return;
    auto start = [] {
        stage = ICE_FIRST_STAGE;
        set_up_ice_scene();
    };
    start();
    run_frames(state, [&] {
        if (stage >= ICE_END_STAGE) {
            free_shade_table_picture();
            start();
        }
        ice_frame();
    });
    free_shade_table_picture();
}
BENCHMARK(BM_IceFrame);

void BM_FaceFrame(benchmark::State& state)
{
    if (!ready(state, {"face.3ds"}))
        return;
    stage = FACE_STAGE;
    set_up_face_scene();
    run_frames(state, face_frame);
}
BENCHMARK(BM_FaceFrame);

}  // namespace
