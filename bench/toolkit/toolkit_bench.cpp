// The toolkit's hot loops, each beside a plain 64,000-byte memcpy measured in the same run.
#include "toolkit/graphics.h"
#include "platform/show_constants.h"
#include "toolkit/text.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {


// A 320 x 200 block as the draw target for the whole run.
Block* screen_block()
{
    // The static keeps one block for every benchmark and every repeat run of it, so the allocation
    // happens once and callers must not free the pointer they get.
    static Block* block = [] {
        Block* b = new_block(SCREEN_WIDTH, SCREEN_HEIGHT);
        set_draw_target(b);
        return b;
    }();
    // The initialiser runs only on the first call, so the target is set here again in case
    // something else has redirected drawing since.
    set_draw_target(block);
    return block;
}

// A picture whose pixels are about one in four transparent, in runs, like a sprite.
BlockPtr picture(int16_t width, int16_t height)
{
    BlockPtr block(new_block(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Holes are cells 5 pixels wide and 3 high. On row 0 columns 0 to 4 are holes, then 20
            // to 24; on row 3 the hole moves to columns 15 to 19, which gives slanted bands.
            bool hole = ((x / 5 + y / 3) % 4) == 0;
            // Adding 1 after the remainder keeps solid pixels within 1 to 250, so 0 marks holes
            // alone. At x = 5, y = 0 the value is 16.
            block->pixels()[y * width + x] = hole ? 0 : static_cast<uint8_t>(1 + (x * 3 + y) % 250);
        }
    return block;
}

// A proportional font for codes 32..126, 8 rows high, 4 to 9 pixels wide.
Font bench_font()
{
    std::vector<uint8_t> bytes(17 + 256, 0);
    bytes[15] = 17;
    for (int code = 0; code < 128; ++code) {
        // The glyph starts at the current end, so this must be read before the resize. The first
        // one lands at 273 (17 + 256), stored low byte first as 0x11, 0x01.
        size_t at = bytes.size();
        // Code 65 gives 4 + 5 = 9 pixels, so its rows take two bytes and the glyph 4 + 8 * 2 = 20.
        // Codes outside 32..126 get zero width and height and keep just their four-byte header.
        int width = code >= 32 && code < 127 ? 4 + code % 6 : 0;
        int height = width ? 8 : 0;
        bytes[17 + 2 * code] = static_cast<uint8_t>(at & 0xFF);
        bytes[17 + 2 * code + 1] = static_cast<uint8_t>(at >> 8);
        bytes.resize(at + 4 + height * ((width + 7) / 8));
        bytes[at] = static_cast<uint8_t>(width);
        bytes[at + 2] = static_cast<uint8_t>(height);
        // Only the first byte of a row gets a pattern; the second byte of a nine-pixel row stays
        // zero from the resize.
        for (int row = 0; row < height; ++row)
            bytes[at + 4 + row * ((width + 7) / 8)] = static_cast<uint8_t>(0x5A ^ (code + row));
    }
    return Font{bytes};
}

void BM_memcpy_64000(benchmark::State& state)
{
    std::vector<uint8_t> from(64000, 7), to(64000);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), 64000);
        // Without these two barriers the compiler could drop a copy whose result is never read.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_memcpy_64000);

void BM_put_block(benchmark::State& state)
{
    screen_block();
    const int16_t size_w = static_cast<int16_t>(state.range(0)), size_h = static_cast<int16_t>(state.range(1));
    const int mode = static_cast<int>(state.range(2));
    // Built before the timed loop, so that only the blit is measured.
    BlockPtr block = picture(size_w, size_h);
    for (auto _ : state) {
        put_block(0, 0, block.get(), mode);
        benchmark::ClobberMemory();
    }
    // Transparent pixels count as well, so a 320 x 200 case reports 64,000 bytes per pass,
    // directly comparable with the memcpy.
    state.SetBytesProcessed(state.iterations() * size_w * size_h);
}
BENCHMARK(BM_put_block)
    ->ArgNames({"w", "h", "transparent"})
    ->Args({320, 200, BLOCK_OPAQUE})
    ->Args({320, 200, BLOCK_TRANSPARENT})
    ->Args({64, 64, BLOCK_OPAQUE})
    ->Args({64, 64, BLOCK_TRANSPARENT});

void BM_put_block_scaled(benchmark::State& state)
{
    screen_block();
    const int16_t source_w = static_cast<int16_t>(state.range(0)), source_h = static_cast<int16_t>(state.range(1));
    const int mode = static_cast<int>(state.range(2));
    BlockPtr block = picture(source_w, source_h);
    for (auto _ : state) {
        put_block_scaled(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, block.get(), mode);
        benchmark::ClobberMemory();
    }
    // Counted by destination pixels, so enlarging and shrinking cases share one scale whatever the
    // source size.
    state.SetBytesProcessed(state.iterations() * SCREEN_WIDTH * SCREEN_HEIGHT);
}
// Up: 160 x 100 stretched over the screen; down: 640 x 400 shrunk onto it.
BENCHMARK(BM_put_block_scaled)
    ->ArgNames({"w", "h", "transparent"})
    ->Args({160, 100, BLOCK_OPAQUE})
    ->Args({160, 100, BLOCK_TRANSPARENT})
    ->Args({640, 400, BLOCK_OPAQUE})
    ->Args({640, 400, BLOCK_TRANSPARENT});

void BM_fill_bar(benchmark::State& state)
{
    screen_block();
    set_color(9);
    for (auto _ : state) {
        fill_bar(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_WIDTH * SCREEN_HEIGHT);
}
BENCHMARK(BM_fill_bar);

// A fan of 64 lines from the centre to the edges, a mix of shallow and steep slopes, some clipped.
void BM_draw_line(benchmark::State& state)
{
    screen_block();
    // The line ends below lie outside the screen, so the clip rectangle must be in place before
    // drawing.
    set_clip(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    set_color(12);
    for (auto _ : state) {
        // Sixteen passes of four lines make the 64 items reported per iteration.
        for (int i = 0; i < 16; ++i) {
            int16_t t = static_cast<int16_t>(i * 20);
            int16_t u = static_cast<int16_t>(i * 12);
            draw_line(160, 100, t, -10);
            draw_line(160, 100, t, 210);
            draw_line(160, 100, -10, u);
            draw_line(160, 100, 330, u);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_draw_line);

// A screenful of text: 25 lines of 50 characters.
void BM_draw_string(benchmark::State& state)
{
    screen_block();
    // Static, so the second text mode and repeat runs reuse the same glyphs.
    static const Font font = bench_font();
    set_text_color(15);
    set_text_mode(static_cast<TextMode>(state.range(0)));
    const char* line = "The quick brown fox jumps over the lazy dog 0123456";
    for (auto _ : state) {
        for (int16_t y = 0; y < SCREEN_HEIGHT; y += 8)
            draw_string(0, y, &font, line);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 25 * 50);
}
BENCHMARK(BM_draw_string)->ArgName("mode")->Arg(TEXT_FOREGROUND)->Arg(TEXT_BOTH);

}  // namespace
