// Raw tables and whole members: byte buffers read from the selected library (or plain files), and the
// one file the show writes back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The first size bytes of a member or plain file (zeros where the data is shorter), or none when
// nothing could be opened.
std::optional<std::vector<uint8_t>> load_raw_member(const char* name, int32_t size);
// Creates or replaces the plain file in the current directory; nothing happens when it cannot be created.
void save_raw_file(const char* name, std::span<const uint8_t> data);
// A whole member of the selected library, or none when no library is selected. A library file that
// has gone missing is fatal.
std::optional<std::vector<uint8_t>> load_member(const char* name);
