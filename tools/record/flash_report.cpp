#include "tools/record/flash_report.h"

#include "platform/music.h"
#include "platform/png/png_file.h"
#include "platform/show_constants.h"
#include "tools/flash/flash_analyser.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int SHOW_FPS = 70;  // the rate the show draws at

struct SongAt {
    int order = -1, row = -1;
};

struct FlashReport {
    std::string path;
    std::unique_ptr<flash::FlashAnalyser> analyser;
    uint64_t next_slot = 0;          // the next frame slot of the show to take
    std::vector<SongAt> song;        // per second of the report, from the first
    int64_t first_second = 0;
};

FlashReport* g_report = nullptr;

uint64_t slot_time_ms(uint64_t slot) { return slot * 1000 / SHOW_FPS; }

}  // namespace

bool start_flash_report(const std::string& path, uint64_t start_ms)
{
    std::FILE* probe = std::fopen(path.c_str(), "w");
    if (probe == nullptr)
        return false;
    std::fclose(probe);
    static FlashReport report;
    report.path = path;
    report.next_slot = (start_ms * SHOW_FPS + 999) / 1000;
    report.analyser = std::make_unique<flash::FlashAnalyser>(SCREEN_WIDTH, SCREEN_HEIGHT, SHOW_FPS, static_cast<int64_t>(report.next_slot));
    report.first_second = static_cast<int64_t>(report.next_slot / SHOW_FPS);
    g_report = &report;
    return true;
}

void flash_report_until(uint64_t until_ms, std::span<const uint8_t> pixels, std::span<const uint8_t, 768> palette)
{
    if (g_report == nullptr || slot_time_ms(g_report->next_slot) >= until_ms)
        return;
    const PngPalette colours = widen_palette(palette);
    while (slot_time_ms(g_report->next_slot) < until_ms) {
        const size_t second = static_cast<size_t>(static_cast<int64_t>(g_report->next_slot / SHOW_FPS) - g_report->first_second);
        if (second >= g_report->song.size()) {
            const MusicPosition position = heard_music_position();
            g_report->song.resize(second + 1);
            g_report->song[second] = {position.order, position.row};
        }
        g_report->analyser->add_frame(pixels, colours);
        ++g_report->next_slot;
    }
}

bool finish_flash_report()
{
    if (g_report == nullptr)
        return true;
    std::FILE* file = std::fopen(g_report->path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "second,time,flashes,red_flashes,largest_area,transitions,red_transitions,order,row\n");
    for (const flash::FlashSecond& s : g_report->analyser->seconds()) {
        const size_t index = static_cast<size_t>(s.second - g_report->first_second);
        const SongAt song = index < g_report->song.size() ? g_report->song[index] : SongAt{};
        std::fprintf(file, "%d,%d:%02d,%d,%d,%.3f,%d,%d,%d,%d\n", s.second, s.second / 60, s.second % 60, s.flashes(),
                     s.red_flashes(), s.largest_area, s.transitions, s.red_transitions, song.order, song.row);
    }
    return std::fclose(file) == 0;
}
