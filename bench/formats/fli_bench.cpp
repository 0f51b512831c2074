// FLI/FLC frames decoded per second for a 320 x 200 animation: a scrolling picture with a moving bar, so
// that every frame changes most lines (the heavy case of the opening animation).
#include "toolkit/fli.h"
#include "toolkit/graphics.h"
#include "tools/writers/fli_writer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string make_animation(FliFormat format)
{
    FliAnimation animation{.format = format, .width = 320, .height = 200, .delay_ms = 40};
    for (int f = 0; f < 60; ++f) {
        FliFrame frame;
        frame.pixels.resize(320 * 200);
        // The background moves 3 pixels a frame and the 40-pixel bar 5 the other way. Adding 320
        // keeps the bar's modulo from going negative: at x = 0 in frame 59 it is -295 + 320 = 25.
        // Values reach at most 95 + 128 = 223.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                frame.pixels[static_cast<size_t>(y * 320 + x)] =
                    static_cast<uint8_t>(((x + f * 3) / 4 + (y * y) / 64) % 96 + ((x - f * 5 + 320) % 320 < 40 ? 128 : 0));
        // The palette shifts by one step per frame, so each frame brings new colours as well as
        // new pixels.
        for (size_t i = 0; i < frame.palette.size(); ++i)
            frame.palette[i] = static_cast<uint8_t>((i + static_cast<size_t>(f)) % 64);
        animation.frames.push_back(std::move(frame));
    }
    std::string path = (std::filesystem::temp_directory_path() /
                        (format == FliFormat::fli ? "kestle-bench.fli" : "kestle-bench.flc")).string();
    std::vector<uint8_t> bytes = encode_fli(animation);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void fli_frames(benchmark::State& state)
{
    const FliFormat format = state.range(0) ? FliFormat::flc : FliFormat::fli;
    // Both files are made once, on the first call, and the benchmark's argument is the index: 0
    // for FLI, 1 for FLC.
    static const std::string paths[2] = {make_animation(FliFormat::fli), make_animation(FliFormat::flc)};
    BlockPtr screen(new_block(320, 200));
    set_draw_target(screen.get());
    if (open_fli(paths[state.range(0)].c_str()) != FLI_OK) {
        state.SkipWithError("cannot open the animation");
        return;
    }
    for (auto _ : state) {
        int result = next_fli_frame();
        // FLI_RING_FRAME is accepted beside FLI_OK, and any other result ends the run.
        if (result != FLI_OK && result != FLI_RING_FRAME) {
            state.SkipWithError("a frame cannot be decoded");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    close_fli();
    // The draw target must be reset before screen is freed at the end of the function, or it would
    // point to a dead block.
    reset_draw_target();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(format == FliFormat::fli ? "FLI byte deltas" : "FLC word deltas");
}

}  // namespace

BENCHMARK(fli_frames)->Arg(0)->Arg(1);
