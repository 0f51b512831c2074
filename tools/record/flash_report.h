// The recorder's flash reports (--flash-report FILE, --gentle-flash-report FILE): the picture on show
// taken at every frame slot of the show's 70 frames a second, whatever rate the recorder writes frames
// at, given to the flash analyser, and its count written per second of show as a table:
//   second,time,flashes,red_flashes,largest_area,transitions,red_transitions,order,row
// (time as m:ss; order and row: the song position heard at the second's first frame, -1 when none).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

constexpr int SHOW_FPS = 70;  // the rate the show draws at

// The time of a frame slot of the show.
inline uint64_t slot_time_ms(uint64_t slot) { return slot * 1000 / SHOW_FPS; }

struct FlashReport;
struct FlashReportDeleter {
    void operator()(FlashReport* report) const;
};
using FlashReportPtr = std::unique_ptr<FlashReport, FlashReportDeleter>;

// Starts a report; the show's frames are taken from start_ms on. Null when the file cannot be written.
FlashReportPtr start_flash_report(const std::string& path, uint64_t start_ms);

// Gives the analyser every frame slot before until_ms not yet given, all showing this picture and palette
// (6-bit components, as the show sets them).
void flash_report_until(FlashReport& report, uint64_t until_ms, std::span<const uint8_t> pixels,
                        std::span<const uint8_t, 768> palette);
// The same for a picture of colours (0xAARRGGBB), as the gentle presentation shows it.
void flash_report_until(FlashReport& report, uint64_t until_ms, std::span<const uint32_t> picture);

// Writes the report; false when it could not be written.
bool finish_flash_report(FlashReport& report);
