// Reading module files for the sound library: the whole file, and a check that an S3M or MTM file
// holds everything its header points to (the decoder would play a cut-off file as far as it goes).
// Internal to platform/.
#pragma once

#include <cstdint>
#include <vector>

// False when the file cannot be opened or read (a missing file, a folder).
bool read_module_file(const char* file_name, std::vector<uint8_t>& bytes);
// False for an S3M or MTM file that is cut short; true for every other file.
bool module_file_is_complete(const std::vector<uint8_t>& bytes);
