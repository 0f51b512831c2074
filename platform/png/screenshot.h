// Screenshots of the 320 x 200 picture on show (the F12 key of both programs): PNG files kestle0001.png,
// kestle0002.png ... in the folder the program was started from, taken from the colours the presentation
// shows (the screen's indices through the palette on show).
#pragma once

#include "platform/png/png_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

// The folder the process was started from, taken as the program loads: the programs may later enter
// their data folder, and screenshots still land where the user started them.
const std::filesystem::path& screenshot_folder();

// "kestle0001.png" for 1; numbers run from 1 to 9999.
std::string screenshot_name(int number);

// Writes 320 x 200 pixels of 0xAARRGGBB (alpha ignored) as the first free kestleNNNN.png of `folder` and
// prints one line naming it on standard output. Gives the file written; nothing when it cannot be
// written (a line on standard error says why).
std::optional<std::filesystem::path> write_screenshot(std::span<const uint32_t> pixels,
                                                      const std::filesystem::path& folder = screenshot_folder());
