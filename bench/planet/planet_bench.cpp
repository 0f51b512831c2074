// Frames of the planet-scan part's scenes, drawn headless as fast as they go, one tick per frame, no frame
// lock, no pause, each beside a plain copy of a 320 x 200 screen. Reads the forged "kestle.002" from the
// folder named by KESTLE_DATA (else the current folder); without it the scenes are skipped.
#include "bench/support/scene_bench.h"
#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "formats/pictures.h"
#include "parts/clone_scene.h"
#include "parts/globe_scene.h"
#include "parts/landscape_scan.h"
#include "parts/planet_scan_part.h"
#include "parts/planet_scan_state.h"
#include "parts/ship_scene.h"
#include "platform/show_constants.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {


std::vector<uint8_t> g_screen(SCREEN_WIDTH * SCREEN_HEIGHT);

// The part's shared data as its set-up loads it, without the music; once per run.
bool load_part_data()
{
    static const bool loaded = [] {
        start_graphics_in_data_folder("kestle-planet-bench", g_screen);
        if (!std::filesystem::exists(PLANET_SCAN_LIBRARY))
            return false;
        open_library_file(PLANET_SCAN_LIBRARY);
        PlanetScanPart& p = planet_scan();
        p.vertices.assign(MAX_SCENE_VERTICES, Vertex3D{});
        p.work = new_block(SCREEN_WIDTH, SCREEN_HEIGHT);
        p.earth = load_gif("earth.gif", p.palette);
        p.texture = load_pcx("texture.pcx", p.palette);
        set_texture(0, p.texture);
        p.shade_table = read_shade_table_file();
        set_shade_table(p.shade_table.data());
        alloc_edge_tables(SCREEN_HEIGHT);
        set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        return p.earth != nullptr && p.texture != nullptr && !p.shade_table.empty();
    }();
    return loaded;
}

bool ready(benchmark::State& state)
{
    if (!load_part_data()) {
        state.SkipWithError("forged data missing: set KESTLE_DATA to the forge's output");
        return false;
    }
    return true;
}

// The reference: one screen's worth of bytes copied.
void BM_CopyScreen(benchmark::State& state)
{
    std::vector<uint8_t> from(SCREEN_WIDTH * SCREEN_HEIGHT, 7), to(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyScreen);

// Stars, the Earth and the textured ship, through the cruise and the turns (the fade is left out, so
// that every frame draws).
void BM_GlobeFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    clear_scene();
    load_3ds("ship2.3ds", planet_vertices());
    for (int i = 0; i < scene3d().object_count; ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_TEXTURE_GOURAUD);
    }
    load_face_texcoords("face.txt", 0);
    place_stars();
    set_light_scale(64);
    const LoadedCamera start = scene3d().camera;
    scene3d().camera.position.x += 700;
    scene3d().camera.position.y += 800;
    const LoadedCamera moved = scene3d().camera;
    stage = 0;
    stage_ticks = 0;
    run_frames(state, [&] {
        if (stage_ticks >= 2000) {
            scene3d().camera = moved;
            stage_ticks = 0;
        }
        globe_frame();
    });
    scene3d().camera = start;
}
BENCHMARK(BM_GlobeFrame);

void BM_LandscapeScanFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    Palette colours{};
    BlockPtr map(load_cel("lands2.cel", colours));
    if (!map) {
        state.SkipWithError("no \"lands2.cel\"");
        return;
    }
    const std::span<const uint8_t> heights(map->pixels(), static_cast<size_t>(map->width) * map->height);
    start_landscape_scan();
    run_frames(state, [&] { landscape_scan_frame(heights); });
}
BENCHMARK(BM_LandscapeScanFrame);

// The landscape and the ship over it, through the script's turns and cruise.
void BM_FlyByFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    set_up_ship_scene();
    run_frames(state, ship_frame);
    set_shade_table(planet_scan().shade_table.data());
}
BENCHMARK(BM_FlyByFrame);

// The whole figure: every visible face drawn.
void BM_CloningFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    set_up_clone_scene();
    stage_ticks = MAX_FACES;
    run_frames(state, clone_frame);
    set_light_scale(64);
}
BENCHMARK(BM_CloningFrame);

}  // namespace
