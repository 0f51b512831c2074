// load_gif against giflib's DGifSlurp on the same files, a 320 x 200 and a 1024 x 1024 picture.
#include "formats/gif.h"
#include "tests/formats/gif_fixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// A picture with the mix of the show's pictures: runs of a few colours over a noisy background.
std::string make_picture(int width, int height)
{
    // The size is part of the name, so the two pictures do not overwrite each other.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("kestle-bench-" + std::to_string(width) + "x" + std::to_string(height) + ".gif"))
                           .string();
    std::mt19937 random(1);
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
    // About one pixel in eight is random. The rest change every 13 pixels and by row, with at most
    // 31 + 63 = 94: at width 320, pixel 330 gives 25 + 1 = 26.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = random() % 8 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>((i / 13) % 32 + (i / static_cast<size_t>(width)) % 64);
    gif_fixture::write_with_giflib(path, width, height, pixels, gif_fixture::colour_table(8));
    return path;
}

// The first call writes both files, whichever is asked for. Any width other than 320 selects the
// large one.
const std::string& picture(int width)
{
    static std::string small = make_picture(320, 200);
    static std::string large = make_picture(1024, 1024);
    return width == 320 ? small : large;
}

void load_gif_bench(benchmark::State& state)
{
    const std::string& path = picture(static_cast<int>(state.range(0)));
    Palette palette;
    for (auto _ : state) {
        // The block belongs to the caller, so each pass frees it; opening the file, decoding and
        // freeing are all timed.
        Block* block = load_gif(path.c_str(), palette);
        benchmark::DoNotOptimize(block);
        free_block(block);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

void giflib_slurp_bench(benchmark::State& state)
{
    const std::string& path = picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) {
            state.SkipWithError("giflib cannot read the picture");
            return;
        }
        // DGifSlurp has decoded the whole file into SavedImages by now. DGifCloseFile frees that
        // memory together with gif, so the pixels must be used before it.
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

}  // namespace

// Only the width selects the picture; the height just completes the pixel count, so each pair must
// match a size that picture() makes.
BENCHMARK(load_gif_bench)->Args({320, 200})->Args({1024, 1024});
BENCHMARK(giflib_slurp_bench)->Args({320, 200})->Args({1024, 1024});
