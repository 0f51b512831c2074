// One redraw of the morph part on one core: both pictures warped onto the grid (100 textured triangles),
// the blend look-up over 51,200 pixels, and the copy to the screen; beside them a plain copy of 51,200
// bytes, the floor any redraw stands on. Reads the forged "kestle.001" of this build (run kestle-forge
// into <build>/data first, or point KESTLE_DATA at a folder that holds it).
#include "formats/gif.h"
#include "formats/library.h"
#include "parts/morph_part.h"
#include "toolkit/graphics.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

uint8_t g_screen[320 * 200];

// What the redraw benchmarks share. Textures and meshes are stored from index 0 while their files
// are numbered from 1, so users subtract 1. The warp and output blocks are scratch space that each
// pass overwrites.
struct Fixture {
    std::vector<BlockPtr> textures;
    std::vector<MorphMesh> meshes;
    std::vector<uint8_t> blend_table;
    BlockPtr warp_a, warp_b, output;
};

const Fixture* load_fixture()
{
    // The lambda runs once, and its result is kept even when it is null, so all benchmarks that
    // need the data skip after one failed try. The fixture is never deleted and lives until the
    // process ends.
    static const Fixture* fixture = []() -> Fixture* {
        const char* env = std::getenv("KESTLE_DATA");
        const std::string dir = env != nullptr ? env : KESTLE_BENCH_DATA;
        // This changes the working directory of the whole process, because the library and the
        // files in it are opened by bare names.
        if (chdir(dir.c_str()) != 0 || !std::filesystem::exists("kestle.001"))
            return nullptr;
        // The graphics and the library are set up before the loads below, which depend on them.
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        open_library_file("kestle.001");
        auto* f = new Fixture;
        Palette palette{};
        for (int n = 1; n <= MORPH_PICTURES; ++n) {
            BlockPtr picture(load_gif(("mor" + std::to_string(n) + ".gif").c_str(), palette));
            f->textures.emplace_back(texture_copy(picture.get()));
        }
        for (int m = 1; m <= MORPH_MESH_FILES; ++m) {
            MorphMesh mesh;
            load_mesh(("mors" + std::to_string(m) + ".dat").c_str(), mesh);
            f->meshes.push_back(mesh);
        }
        BlockPtr table(load_gif("light.lzw", palette));
        // The blend table is stored as a picture, and its pixel bytes are the entries. The resize
        // then fills the places past BLEND_TABLE_SIZE with 0, so that a look-up there stays inside
        // the vector.
        f->blend_table.assign(table->pixels(), table->pixels() + BLEND_TABLE_SIZE);
        f->blend_table.resize(BLEND_TABLE_REACH, 0);
        f->warp_a.reset(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
        f->warp_b.reset(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
        f->output.reset(new_block(MORPH_PICTURE_WIDTH, MORPH_PICTURE_HEIGHT));
        alloc_edge_tables(MORPH_PICTURE_HEIGHT);
        return f;
    }();
    return fixture;
}

// The grids of one morph at each of its 16 steps.
std::vector<MorphGrid> steps_of(const Fixture& f, int index)
{
    // The mesh numbers in the table count from 1.
    const MorphEntry& e = MORPH_TABLE[static_cast<size_t>(index)];
    MorphGrid grid = begin_morph_grid(f.meshes[static_cast<size_t>(e.source_mesh - 1)],
                                      f.meshes[static_cast<size_t>(e.destination_mesh - 1)]);
    std::vector<MorphGrid> grids;
    for (int step = 0; step < MORPH_STEPS; ++step) {
        // The grid is stored before it is stepped, so entry 0 is the untouched start and the last
        // of 16 has had 15 steps.
        grids.push_back(grid);
        step_morph_grid(grid);
    }
    return grids;
}

void BM_Redraw(benchmark::State& state)
{
    const Fixture* f = load_fixture();
    if (f == nullptr) {
        state.SkipWithError("no forged kestle.001: run kestle-forge into the build's data folder");
        return;
    }
    const int index = static_cast<int>(state.range(0));
    const MorphEntry& e = MORPH_TABLE[static_cast<size_t>(index)];
    // The grids are prepared outside the loop, so the time covers warping, blending and copying
    // but not the stepping of the grid.
    const std::vector<MorphGrid> grids = steps_of(*f, index);
    int step = 0;
    for (auto _ : state) {
        warp_grid(grids[static_cast<size_t>(step)], f->textures[static_cast<size_t>(e.picture_a - 1)].get(),
                  f->textures[static_cast<size_t>(e.picture_b - 1)].get(), f->warp_a.get(), f->warp_b.get());
        // The same step selects the grid and the blend, so the shape and the mix of the two
        // pictures move together.
        blend_warps({f->warp_a->pixels(), MORPH_PICTURE_PIXELS}, {f->warp_b->pixels(), MORPH_PICTURE_PIXELS},
                    f->blend_table.data(), step, {f->output->pixels(), MORPH_PICTURE_PIXELS});
        // The draw target goes back to the screen first, because put_block() draws into the
        // current one. The 51,200 pixels are 256 x 200, so a left edge of 32 centres them: (320 -
        // 256) / 2.
        reset_draw_target();
        put_block(32, 0, f->output.get(), BLOCK_OPAQUE);
        benchmark::DoNotOptimize(g_screen);
        // After the last step the morph starts again, so a long run averages over all steps.
        step = (step + 1) % MORPH_STEPS;
    }
    state.counters["redraws/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The arguments are indices into MORPH_TABLE, so three different morphs are timed.
BENCHMARK(BM_Redraw)->Arg(0)->Arg(12)->Arg(33);

void BM_WarpOnly(benchmark::State& state)
{
    const Fixture* f = load_fixture();
    if (f == nullptr) {
        state.SkipWithError("no forged kestle.001");
        return;
    }
    // Uses the grids of morph 0 but always the first two pictures, whichever ones the table names
    // for that morph.
    const std::vector<MorphGrid> grids = steps_of(*f, 0);
    int step = 0;
    for (auto _ : state) {
        warp_grid(grids[static_cast<size_t>(step)], f->textures[0].get(), f->textures[1].get(), f->warp_a.get(),
                  f->warp_b.get());
        benchmark::ClobberMemory();
        step = (step + 1) % MORPH_STEPS;
    }
}
BENCHMARK(BM_WarpOnly);

void BM_BlendOnly(benchmark::State& state)
{
    const Fixture* f = load_fixture();
    if (f == nullptr) {
        state.SkipWithError("no forged kestle.001");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        // No warp runs here: the inputs are whatever the warp blocks hold, either the last warp of
        // an earlier benchmark or, when this one runs alone, the blocks as they were allocated.
        blend_warps({f->warp_a->pixels(), MORPH_PICTURE_PIXELS}, {f->warp_b->pixels(), MORPH_PICTURE_PIXELS},
                    f->blend_table.data(), step, {f->output->pixels(), MORPH_PICTURE_PIXELS});
        benchmark::ClobberMemory();
        step = (step + 1) % MORPH_STEPS;
    }
}
BENCHMARK(BM_BlendOnly);

void BM_Memcpy51200(benchmark::State& state)
{
    // The source is filled with a constant, since the cost of a copy does not depend on the
    // values.
    std::vector<uint8_t> from(MORPH_PICTURE_PIXELS, 7), to(MORPH_PICTURE_PIXELS);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.counters["copies/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Memcpy51200);

}  // namespace
