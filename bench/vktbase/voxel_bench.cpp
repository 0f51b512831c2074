// One frame of the voxel landscape through the emulated VGA, beside a plain copy of a 320 x 200 screen:
// the course step, the 80 columns drawn into the back page, the page flip through the port gates and the
// picture the scan-out makes of it (without the wait for the retrace).
#include "bench/support/scene_bench.h"
#include "parts/opening_state.h"
#include "parts/voxel_scene.h"
#include "runtime/show.h"
#include "toolkit/graphics.h"
#include "vktbase/vktbase.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Rolling hills in a 256 x 256 map, colours by height, a fog table that keeps every colour.
void make_maps()
{
    OpeningPictures& p = opening_part().pictures;
    p.h256 = new_block(256, 256);
    p.g256 = new_block(256, 256);
    p.voxel = new_block(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double h = 100 + 60 * std::sin(x * 0.0491) * std::cos(y * 0.0736) + 40 * std::sin((x + y) * 0.147);
            p.h256->pixels()[y * 256 + x] = static_cast<uint8_t>(std::clamp(h, 0.0, 255.0));
            p.g256->pixels()[y * 256 + x] = static_cast<uint8_t>(h) & 0xFE;
            p.voxel->pixels()[y * 256 + x] = static_cast<uint8_t>(x);
        }
}

void set_up()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestle-voxel-bench";
    std::filesystem::create_directories(dir);
    write_empty_font(dir / "SYSTEM.VFN");
    std::filesystem::current_path(dir);
    set_show_program(SHOW_FULLSCREEN);
    init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);
    build_opening_tables();
    make_maps();
    start_voxel_scene();
}

void BM_VoxelFrame(benchmark::State& state)
{
    set_up();
    std::vector<uint8_t> picture(320 * 200);
    int frame = 0;
    for (auto _ : state) {
        update_voxel_course();
        voxel_state().flight.page = 1 - voxel_state().flight.page;
        draw_voxel_page(voxel_state().flight.page);
        show_page(200 * voxel_state().flight.page);
        VKTBASEScanOut(picture.data(), nullptr);
        benchmark::DoNotOptimize(picture.data());
        if (++frame % 2000 == 0)
            voxel_state().flight.cam_x = voxel_state().flight.cam_y = 25600;  // stay over the same kind of ground
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VoxelFrame);

// The flight as the show flies it in real time: each frame drawn, flipped and then held until the
// retrace of the real-clock 70 Hz display. Frames a second (items_per_second) is the rate on screen: 70
// when a frame is drawn within a refresh and no retrace is missed.
void BM_VoxelFlightPacedByTheRetrace(benchmark::State& state)
{
    set_up();
    VKTBASESetRetraceClock(nullptr, nullptr);  // the real clock
    int frame = 0;
    for (auto _ : state) {
        update_voxel_course();
        render_voxel_frame();
        if (++frame % 2000 == 0)
            voxel_state().flight.cam_x = voxel_state().flight.cam_y = 25600;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VoxelFlightPacedByTheRetrace)->UseRealTime()->MinTime(10.0);

void BM_CopyScreen(benchmark::State& state)
{
    std::vector<uint8_t> from(64000, 7), to(64000);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyScreen);

}  // namespace
