// Writes library files that open_library_file reads: a 21-byte header with the seed and the scrambled
// password, then each member as a 19-byte entry header (name length, scrambled name, data length) and
// its data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct LibraryMemberData {
    std::string name;  // 1 to 12 characters, stored as given (the reader compares in upper case)
    std::vector<uint8_t> data;
};

// The blank password: fifteen spaces, which opens with the program's empty password.
constexpr std::string_view BLANK_LIBRARY_PASSWORD = "               ";

// A whole library file; throws std::invalid_argument for a name of 0 or more than 12 characters or a
// password longer than 15 characters (a shorter one is padded with spaces).
std::vector<uint8_t> build_library(std::span<const LibraryMemberData> members, int32_t seed = 1,
                                   std::string_view password = BLANK_LIBRARY_PASSWORD);

// The 21-byte header alone.
std::vector<uint8_t> library_header(int32_t seed, std::string_view password = BLANK_LIBRARY_PASSWORD);
// Appends one entry (header and data) to a library under construction. The name length byte is the
// name's length, so tests can write entries that the packer itself refuses.
void append_library_entry(std::vector<uint8_t>& library, int32_t seed, std::string_view name,
                          std::span<const uint8_t> data);

// Writes bytes to a file; throws std::runtime_error when it cannot.
void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);
