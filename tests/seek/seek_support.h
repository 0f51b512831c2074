// What the seek tests share: the reference made from whole shows (tests/whole_show/CMakeLists.txt), and the
// show run in this process as a program runs it, on the virtual clock.
#pragma once

#include "parts/show_seek.h"
#include "platform/show_constants.h"
#include "runtime/chapters.h"
#include "tests/parts/show_support.h"
#include "tests/support/formats_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The pictures and song positions of a whole show at chosen moments and at each chapter's start.
struct ReferenceMoment {
    uint64_t ms = 0;
    int order = -1;
    int row = -1;
    std::string scene;
    int song_position() const { return order * 64 + row; }
};

inline std::filesystem::path reference_dir(ShowProgram program)
{
    return std::filesystem::path(KESTLE_TEST_RECORDINGS_DIR) / (program == SHOW_FULLSCREEN ? "fullscreen" : "windowed");
}

inline std::vector<ReferenceMoment> reference_moments(ShowProgram program)
{
    std::vector<ReferenceMoment> moments;
    std::ifstream in(reference_dir(program) / "moments.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        ReferenceMoment m;
        unsigned long long ms = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%llu,%d,%d,%n", &ms, &m.order, &m.row, &used) < 3)
            continue;
        m.ms = ms;
        m.scene = line.substr(static_cast<size_t>(used));
        moments.push_back(m);
    }
    return moments;
}

inline std::optional<ReferenceMoment> reference_moment(ShowProgram program, uint64_t ms)
{
    for (const ReferenceMoment& m : reference_moments(program))
        if (m.ms == ms)
            return m;
    return std::nullopt;
}

inline ShowChapters chapter_list(ShowProgram program)
{
    std::string problem;
    std::optional<ShowChapters> chapters =
        read_chapter_file((forged_data_dir() / chapter_file_name(program)).string(), problem);
    if (!chapters) {
        ADD_FAILURE() << problem;
        return {};
    }
    return *chapters;
}

// The pixels in which two pictures differ (by the colour a viewer sees).
inline int differing_pixels(const RecordedFrame& recorded, const uint8_t* pixels, const Palette& palette)
{
    if (recorded.width != SCREEN_WIDTH || recorded.height != SCREEN_HEIGHT)
        return -1;
    int differing = 0;
    for (int i = 0; i < SCREEN_PIXELS; ++i)
        for (int k = 0; k < 3; ++k)
            if (recorded.colours[recorded.pixels[i] * 3 + k] != static_cast<uint8_t>(palette[pixels[i] * 3 + k] << 2)) {
                ++differing;
                break;
            }
    return differing;
}

inline std::string file_text_of(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
