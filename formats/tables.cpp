/*
 * Moves whole buffers between memory and files; the loaders go through open_data_file, while
 * saving writes a plain file even with a library selected.
 */
#include "formats/tables.h"

#include "formats/library.h"

#include <cstdio>

std::optional<std::vector<uint8_t>> load_raw_member(const char* name, int32_t size)
{
    DataFile file = open_data_file(name);
    if (!file || size < 0)
        return std::nullopt;
    std::vector<uint8_t> data(static_cast<size_t>(size), 0);
    file.read(data.data(), data.size());
    return data;
}

void save_raw_file(const char* name, std::span<const uint8_t> data)
{
    std::FILE* file = std::fopen(name, "wb");
    if (!file)
        return;
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
}

std::optional<std::vector<uint8_t>> load_member(const char* name)
{
    if (!selected_library())
        return std::nullopt;
    DataFile file = open_data_file(name);
    // An unknown member has already ended the process inside open_data_file, so an empty result
    // means the library file could not be opened.
    if (!file)
        fatal_exit(false, "\nCannot find library file: %s\n", selected_library());
    return file.read_rest();
}
