#include "tools/record/song_rows_maker.h"

#include "parts/cues.h"
#include "runtime/song_rows.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// The decoder reads this many frames at a time; a read that changes the position is found again
// frame by frame on a second decoder that follows one read behind.
constexpr int STEP_FRAMES = 64;

MusicPosition position_of(openmpt::module& module)
{
    return {module.get_current_order(), module.get_current_row()};
}

bool same(const MusicPosition& a, const MusicPosition& b)
{
    return a.order == b.order && a.row == b.row;
}

std::ostream& quiet_log()
{
    static std::ostream log(nullptr);
    return log;
}

// The sound library's decoder as the windowed show plays a module: no dither, ending at the end,
// played once, 44.1 kHz stereo.
std::unique_ptr<openmpt::module> open_module(const std::vector<char>& bytes)
{
    auto module = std::make_unique<openmpt::module>(bytes, quiet_log());
    module->ctl_set_integer("dither", 0);
    module->ctl_set_text("play.at_end", "stop");
    module->set_repeat_count(0);
    module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    return module;
}

// The position after each number of frames made is the one the player reports after a read that ends
// there, however the reads before were cut.
bool module_rows(const char* file_name, ModuleRows& rows)
{
    std::ifstream in(file_name, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "kestle-record: cannot read %s\n", file_name);
        return false;
    }
    try {
        const std::unique_ptr<openmpt::module> ahead_module = open_module(bytes);
        const std::unique_ptr<openmpt::module> exact_module = open_module(bytes);
        openmpt::module& ahead = *ahead_module;
        openmpt::module& exact = *exact_module;
        rows = {file_name, {{0, position_of(exact)}}, 0};
        std::vector<int16_t> samples(2 * STEP_FRAMES);
        for (;;) {
            const MusicPosition before = position_of(ahead);
            const size_t made = ahead.read_interleaved_stereo(SONG_ROWS_RATE, STEP_FRAMES, samples.data());
            if (same(before, position_of(ahead))) {
                exact.read_interleaved_stereo(SONG_ROWS_RATE, made, samples.data());
            } else {
                for (size_t frame = 1; frame <= made; ++frame) {
                    exact.read_interleaved_stereo(SONG_ROWS_RATE, 1, samples.data());
                    const MusicPosition now = position_of(exact);
                    if (!same(now, rows.changes.back().position))
                        rows.changes.push_back({rows.end_frames + frame, now});
                }
            }
            rows.end_frames += made;
            if (made < static_cast<size_t>(STEP_FRAMES))
                return true;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestle-record: cannot decode %s: %s\n", file_name, error.what());
        return false;
    }
}

}  // namespace

bool make_song_rows(const std::string& path)
{
    SongRows rows;
    for (const char* file_name : {OPENING_MODULE, MORPH_MODULE, PLANET_SCAN_MODULE, ROAD_MODULE}) {
        rows.modules.emplace_back();
        if (!module_rows(file_name, rows.modules.back()))
            return false;
    }
    if (!write_song_rows(path, rows)) {
        std::fprintf(stderr, "kestle-record: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
