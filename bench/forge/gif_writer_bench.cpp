// The forge's GIF encoder beside giflib's on the same pictures: a smooth 320 x 200 picture (long runs and
// repeats, like the show's art) and 256 x 256 noise (the worst case: the code table fills again and again).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/writers/gif_writer.h"

namespace {

// The two waves add at most 120 to or take 120 from 128, so values stay within 8 to 248 and the
// cast never wraps.
std::vector<uint8_t> smooth_picture(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(128 + 60 * std::sin(x * 0.05) + 60 * std::cos(y * 0.07 + x * 0.01));
    return pixels;
}

std::vector<uint8_t> noise_picture(int width, int height)
{
    // A fixed seed, so that the file_bytes of different runs can be compared.
    std::mt19937 random(5);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (uint8_t& p : pixels)
        p = static_cast<uint8_t>(random());
    return pixels;
}

// A grey ramp of 256 RGB triples: bytes 0 to 2 are 0, bytes 3 to 5 are 1, and the last three are
// 255.
std::vector<uint8_t> colours()
{
    std::vector<uint8_t> table(768);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i / 3);
    return table;
}

void encode_ours(benchmark::State& state, const std::vector<uint8_t>& pixels, int width, int height)
{
    std::vector<uint8_t> table = colours();
    size_t bytes = 0;
    for (auto _ : state) {
        // The output vector is new in each pass, as it is in encode_giflib(), so both timings
        // include growing and freeing it.
        std::vector<uint8_t> file = encode_gif(width, height, pixels, table);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * width * height);
}

// giflib hands its output to this callback in pieces, and UserData is the pointer given to
// EGifOpen. Returning the full length reports success; a smaller count would count as a write
// error.
int append(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

void encode_giflib(benchmark::State& state, const std::vector<uint8_t>& pixels, int width, int height)
{
    std::vector<uint8_t> table = colours();
    // GifMakeMapObject copies the colours into a map of its own, which must be freed by hand. One
    // map serves all passes because EGifPutScreenDesc takes a copy of it.
    ColorMapObject* map = GifMakeMapObject(256, reinterpret_cast<const GifColorType*>(table.data()));
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file;
        int error = 0;
        GifFileType* gif = EGifOpen(&file, append, &error);
        EGifPutScreenDesc(gif, width, height, 8, 0, map);
        // The null map means that the picture uses the screen's global colours.
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        // EGifPutLine takes a non-const pointer, hence the cast on the shared picture.
        for (int y = 0; y < height; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(&pixels[static_cast<size_t>(y) * width]), width);
        // Closing writes the end of the file and frees gif, so the size can be read only after it.
        EGifCloseFile(gif, &error);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    GifFreeMapObject(map);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Both pictures are built before main, outside the timings, and shared by the two encoders.
const std::vector<uint8_t> smooth = smooth_picture(320, 200);
const std::vector<uint8_t> noise = noise_picture(256, 256);

void BM_Ours_Smooth320x200(benchmark::State& s) { encode_ours(s, smooth, 320, 200); }
void BM_Giflib_Smooth320x200(benchmark::State& s) { encode_giflib(s, smooth, 320, 200); }
void BM_Ours_Noise256x256(benchmark::State& s) { encode_ours(s, noise, 256, 256); }
void BM_Giflib_Noise256x256(benchmark::State& s) { encode_giflib(s, noise, 256, 256); }

BENCHMARK(BM_Ours_Smooth320x200);
BENCHMARK(BM_Giflib_Smooth320x200);
BENCHMARK(BM_Ours_Noise256x256);
BENCHMARK(BM_Giflib_Noise256x256);

}  // namespace
