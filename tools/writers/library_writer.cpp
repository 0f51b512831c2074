/*
 * Builds library files in memory and writes byte buffers to disk. build_library starts with
 * library_header, then checks each member name and lets append_library_entry add it. One seed,
 * stored unscrambled in the header, scrambles the password and the names, so it must be the same
 * for all calls that build one library.
 */
#include "tools/writers/library_writer.h"

#include "formats/library.h"
#include "formats/scramble.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

void append_u32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> library_header(int32_t seed, std::string_view password)
{
    if (password.size() > LIBRARY_PASSWORD_SIZE)
        throw std::invalid_argument("a library password has at most 15 characters");
    std::vector<uint8_t> header{'K', 'L'};
    append_u32(header, static_cast<uint32_t>(seed));
    uint8_t field[LIBRARY_PASSWORD_SIZE];
    // Padding goes in before scrambling, so the spaces are scrambled along with the password.
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, password.data(), password.size());
    scramble_bytes(seed, field, LIBRARY_PASSWORD_SIZE);
    header.insert(header.end(), field, field + LIBRARY_PASSWORD_SIZE);
    return header;
}

void append_library_entry(std::vector<uint8_t>& library, int32_t seed, std::string_view name,
                          std::span<const uint8_t> data)
{
    uint8_t field[LIBRARY_NAME_FIELD_SIZE] = {};
    // A name longer than the field is cut here, while the length byte below still comes from the
    // full name. Only the stored characters are scrambled; the rest of the field stays zero.
    size_t stored = std::min(name.size(), sizeof field);
    std::memcpy(field, name.data(), stored);
    scramble_bytes(seed, field, static_cast<int>(stored));
    library.push_back(static_cast<uint8_t>(name.size()));
    library.insert(library.end(), field, field + sizeof field);
    append_u32(library, static_cast<uint32_t>(data.size()));
    library.insert(library.end(), data.begin(), data.end());
}

std::vector<uint8_t> build_library(std::span<const LibraryMemberData> members, int32_t seed,
                                   std::string_view password)
{
    std::vector<uint8_t> library = library_header(seed, password);
    for (const LibraryMemberData& member : members) {
        if (member.name.empty() || member.name.size() > MAX_MEMBER_NAME)
            throw std::invalid_argument("member name \"" + member.name + "\" is not 1 to 12 characters long");
        append_library_entry(library, seed, member.name, member.data);
    }
    return library;
}

void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered data, so the single test below catches failures to open, write and
    // flush.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}
