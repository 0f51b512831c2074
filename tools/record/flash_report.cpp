/*
 * Turns a stream of pictures into a per-second table of flashes. A report holds a cursor over the
 * show's frame slots; both flash_report_until overloads advance it through take_slots, which feeds
 * the analyser one picture per slot and samples the song position. Finishing joins the analyser's
 * seconds with those positions by index. Calls must come in time order, since the cursor never
 * goes back.
 */
#include "tools/record/flash_report.h"

#include "platform/music.h"
#include "platform/png/png_file.h"
#include "platform/show_constants.h"
#include "tools/flash/flash_analyser.h"

#include <cstdio>
#include <vector>

namespace {

struct SongAt {
    int order = -1, row = -1;
};

}  // namespace

struct FlashReport {
    std::string path;
    std::unique_ptr<flash::FlashAnalyser> analyser;
    uint64_t next_slot = 0;    // the next frame slot of the show to take
    std::vector<SongAt> song;  // per second of the report, from the first
    int64_t first_second = 0;
};

// Defined here because FlashReport is a complete type only in this file.
void FlashReportDeleter::operator()(FlashReport* report) const { delete report; }

namespace {

// Gives every slot before until_ms to add_frame, noting the song position at each new second.
template <typename AddFrame>
void take_slots(FlashReport& report, uint64_t until_ms, AddFrame add_frame)
{
    // The end is exclusive: slot 70 falls at 1000 ms, so a call until 1000 stops at slot 69 and
    // leaves 70 to the next picture.
    while (slot_time_ms(report.next_slot) < until_ms) {
        const size_t second = static_cast<size_t>(static_cast<int64_t>(report.next_slot / SHOW_FPS) - report.first_second);
        // True only for the first slot of a second, so later slots don't overwrite its position.
        if (second >= report.song.size()) {
            const MusicPosition position = heard_music_position();
            report.song.resize(second + 1);
            report.song[second] = {position.order, position.row};
        }
        add_frame();
        ++report.next_slot;
    }
}

}  // namespace

FlashReportPtr start_flash_report(const std::string& path, uint64_t start_ms)
{
    // Finds an unwritable path before the recording rather than after it; an existing file is
    // emptied.
    std::FILE* probe = std::fopen(path.c_str(), "w");
    if (probe == nullptr)
        return nullptr;
    std::fclose(probe);
    FlashReportPtr report(new FlashReport);
    report->path = path;
    // Rounds up to the first slot not before start_ms: 101 ms gives 8069 / 1000 = slot 8, at 114
    // ms.
    report->next_slot = (start_ms * SHOW_FPS + 999) / 1000;
    report->analyser = std::make_unique<flash::FlashAnalyser>(SCREEN_WIDTH, SCREEN_HEIGHT, SHOW_FPS,
                                                              static_cast<int64_t>(report->next_slot));
    report->first_second = static_cast<int64_t>(report->next_slot / SHOW_FPS);
    return report;
}

void flash_report_until(FlashReport& report, uint64_t until_ms, std::span<const uint8_t> pixels,
                        std::span<const uint8_t, 768> palette)
{
    // Spares widening the palette when no slot is due.
    if (slot_time_ms(report.next_slot) >= until_ms)
        return;
    const PngPalette colours = widen_palette(palette);
    take_slots(report, until_ms, [&] { report.analyser->add_frame(pixels, colours); });
}

void flash_report_until(FlashReport& report, uint64_t until_ms, std::span<const uint32_t> picture)
{
    take_slots(report, until_ms, [&] { report.analyser->add_frame(picture); });
}

bool finish_flash_report(FlashReport& report)
{
    std::FILE* file = std::fopen(report.path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "second,time,flashes,red_flashes,largest_area,transitions,red_transitions,order,row\n");
    for (const flash::FlashSecond& s : report.analyser->seconds()) {
        // A second before first_second would wrap to a huge index, and so gets the -1 position
        // too.
        const size_t index = static_cast<size_t>(s.second - report.first_second);
        const SongAt song = index < report.song.size() ? report.song[index] : SongAt{};
        std::fprintf(file, "%d,%d:%02d,%d,%d,%.3f,%d,%d,%d,%d\n", s.second, s.second / 60, s.second % 60, s.flashes(),
                     s.red_flashes(), s.largest_area, s.transitions, s.red_transitions, song.order, song.row);
    }
    // Buffered rows may reach the disk only on closing, so a full disk can show up here.
    return std::fclose(file) == 0;
}
