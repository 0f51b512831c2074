// Helpers of the show tests: the forged data, running the recorder, reading its frames.
#pragma once

#include <png.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "toolkit/palette.h"

inline std::filesystem::path program_path(const char* name)
{
    return programs_dir() / name;
}

// Runs a shell command; its exit code (or -1 when it did not exit normally).
inline int run_command(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs kestle-record on the forged data into outdir with the given options; its exit code.
inline int run_recorder(const std::filesystem::path& outdir, const std::string& options)
{
    return run_command("'" + program_path("kestle-record").string() + "' '" + outdir.string() + "' --data '" +
                       forged_data_dir().string() + "' " + options + " >/dev/null 2>&1");
}

// One recorded frame: palette indices and the palette as written (8-bit components).
struct RecordedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 768> colours{};

    std::array<uint8_t, 3> rgb(int x, int y) const
    {
        const uint8_t index = pixels[static_cast<size_t>(y) * width + x];
        return {colours[index * 3], colours[index * 3 + 1], colours[index * 3 + 2]};
    }
};

inline bool read_recorded_frame(const std::filesystem::path& path, RecordedFrame& frame)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    frame.width = static_cast<int>(png_get_image_width(png, info));
    frame.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count && i < 256; ++i) {
        frame.colours[i * 3] = colours[i].red;
        frame.colours[i * 3 + 1] = colours[i].green;
        frame.colours[i * 3 + 2] = colours[i].blue;
    }
    frame.pixels.assign(static_cast<size_t>(frame.width) * frame.height, 0);
    for (int y = 0; y < frame.height; ++y)
        png_read_row(png, frame.pixels.data() + static_cast<size_t>(y) * frame.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

// FNV-1a over the colours a viewer sees, pixel by pixel: the same picture gives the same hash whatever
// palette indices draw it.
inline uint64_t picture_hash(const RecordedFrame& frame)
{
    uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (uint8_t component : frame.rgb(x, y)) {
                hash ^= component;
                hash *= 1099511628211ull;
            }
    return hash;
}

// One row of frames.csv.
struct FrameRow {
    int frame;
    long long ms;
    int order;
    int row;
    int stage;
    int stage_ticks;
};

// The rows of frames.csv; header receives its first line.
inline std::vector<FrameRow> read_frames_csv(const std::filesystem::path& path, std::string* header = nullptr)
{
    std::vector<FrameRow> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    if (header != nullptr)
        *header = line;
    while (std::getline(in, line)) {
        FrameRow r{};
        if (std::sscanf(line.c_str(), "%d,%lld,%d,%d,%d,%d", &r.frame, &r.ms, &r.order, &r.row, &r.stage,
                        &r.stage_ticks) == 6)
            rows.push_back(r);
    }
    return rows;
}

inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
