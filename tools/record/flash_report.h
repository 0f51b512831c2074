// The recorder's flash report (--flash-report FILE): the picture on show taken at every frame slot of the
// show's 70 frames a second, whatever rate the recorder writes frames at, given to the flash analyser,
// and its count written per second of show as a table:
//   second,time,flashes,red_flashes,largest_area,transitions,red_transitions,order,row
// (time as m:ss; order and row: the song position heard at the second's first frame, -1 when none).
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Starts the report; the show's frames are taken from start_ms on. False when the file cannot be written.
bool start_flash_report(const std::string& path, uint64_t start_ms);

// Gives the analyser every frame slot before until_ms not yet given, all showing this picture and palette
// (6-bit components, as the show sets them).
void flash_report_until(uint64_t until_ms, std::span<const uint8_t> pixels, std::span<const uint8_t, 768> palette);

// Writes the report; false when it could not be written. Does nothing when no report was started.
bool finish_flash_report();
