// Shared set-up of the toolkit tests: a 320 x 200 screen of our own, a small VFN font written on the fly.
#pragma once

#include "toolkit/graphics.h"
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace toolkit_test {

// A glyph drawn as text: one string per row, 'X' for a set bit, anything else for a clear one.
struct GlyphArt {
    int16_t width;
    std::vector<std::string> rows;
};

inline void put16(std::vector<uint8_t>& out, size_t at, int16_t value)
{
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The bytes of a VFN font: 15 ignored bytes, the table offset, 128 glyph offsets, the glyphs. Codes without
// art share one empty glyph.
inline std::vector<uint8_t> make_vfn(const std::map<uint8_t, GlyphArt>& glyphs)
{
    constexpr size_t table = 17;
    std::vector<uint8_t> out(table + 256, 0);
    const char* signature = "test font file";
    std::copy(signature, signature + 14, out.begin());
    put16(out, 15, static_cast<int16_t>(table));
    size_t empty = out.size();
    out.resize(out.size() + 4, 0);
    for (int code = 0; code < 128; ++code)
        put16(out, table + 2 * code, static_cast<int16_t>(empty));
    for (const auto& [code, art] : glyphs) {
        size_t at = out.size();
        put16(out, table + 2 * code, static_cast<int16_t>(at));
        int row_bytes = (art.width + 7) / 8;
        out.resize(at + 4 + art.rows.size() * row_bytes, 0);
        put16(out, at, art.width);
        put16(out, at + 2, static_cast<int16_t>(art.rows.size()));
        for (size_t r = 0; r < art.rows.size(); ++r)
            for (size_t i = 0; i < art.rows[r].size(); ++i)
                if (art.rows[r][i] == 'X')
                    out[at + 4 + r * row_bytes + i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    return out;
}

inline Font font_from(std::vector<uint8_t> bytes) { return Font{std::move(bytes)}; }

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch directory per test process, made the current directory, holding a SYSTEM.VFN.
inline std::filesystem::path scratch_directory()
{
    // Kept alive past static destruction for the clean-up at exit.
    static const auto* directory = new std::filesystem::path([] {
        auto path = std::filesystem::temp_directory_path() / ("kestle_toolkit_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        write_file(path / "SYSTEM.VFN", make_vfn({{'A', {3, {"XXX", "X.X"}}}}));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_directory(), ignored);
        });
        return path;
    }());
    return *directory;
}

inline std::array<uint8_t, 320 * 200>& screen()
{
    static std::array<uint8_t, 320 * 200> pixels{};
    return pixels;
}

// Every toolkit test starts on the cleared 320 x 200 screen with the whole clip and colour 0.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool started = [] {
            std::filesystem::current_path(scratch_directory());
            init_graphics(screen().data(), 320, 200, VIDEO_WINDOWED);
            return true;
        }();
        (void)started;
        reset_draw_target();
        clear_target(0);
        set_color(0);
    }

    static uint8_t at(int x, int y) { return draw_target().pixels[y * draw_target().width + x]; }
};

// A block whose pixel (x, y) is 1 + x + 16 y (never 0 for small blocks).
inline BlockPtr numbered_block(int16_t width, int16_t height)
{
    BlockPtr block(new_block(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            block->pixels()[y * width + x] = static_cast<uint8_t>(1 + x + 16 * y);
    return block;
}

}  // namespace toolkit_test
