#pragma once

#include <string>

// Records `seconds` of the default source into sound_path (raw s16le stereo 44.1 kHz) and, per block
// read, "frame wall_seconds" lines into stamps_path. 0 on success.
int record_sound(const std::string& sound_path, const std::string& stamps_path, double seconds);
