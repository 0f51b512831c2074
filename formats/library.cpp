/*
 * Serves named data from one selected archive, or from plain files when none is selected.
 * Selecting a library reads its header and directory into g_library. Each open_data_file call then
 * opens the archive again, rereads the header, looks the name up in the stored directory, seeks to
 * the member and checks the password. The caller gets a DataFile that owns the handle and counts
 * down the member's bytes. The header has to come first on both paths, because its seed
 * unscrambles the names and the password.
 */
#include "formats/library.h"

#include "formats/le_bytes.h"
#include "formats/scramble.h"

#include <algorithm>
#include <cstring>

namespace {

// The selected library: its name and directory, and the seed and scrambled password of the header as
// read last (by the selection or by the latest member load).
struct SelectedLibrary {
    bool selected = false;
    std::string name;
    std::vector<LibraryEntry> directory;
    int32_t seed = 0;
    uint8_t password[LIBRARY_PASSWORD_SIZE] = {};
};

SelectedLibrary g_library;

char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_cased(const char* text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upper_case);
    return result;
}

// Gives -1 on failure and otherwise rewinds, since a plain file is read from its first byte right
// after this call.
long file_size(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size;
}

// Reads the 21-byte header into the selected library's seed and password; a short header reads as zeros.
void read_library_header(std::FILE* file)
{
    uint8_t header[LIBRARY_HEADER_SIZE] = {};
    std::fseek(file, 0, SEEK_SET);
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        std::memset(header, 0, sizeof header);
    // Bytes 0 and 1 are passed over; the seed fills 2 to 5 and the password 6 to 20, which makes
    // up the 21.
    g_library.seed = static_cast<int32_t>(le32_at(header + 2));
    std::memcpy(g_library.password, header + 6, LIBRARY_PASSWORD_SIZE);
}

// Entries follow each other up to the end of the file; the directory ends at the first entry whose
// header or data the file does not hold whole.
std::vector<LibraryEntry> read_directory(std::FILE* file, long size, int32_t seed)
{
    std::vector<LibraryEntry> directory;
    long position = LIBRARY_HEADER_SIZE;
    uint8_t entry[LIBRARY_ENTRY_HEADER_SIZE];
    // Steps from entry header to entry header: the first sits at 21 and its data at 40, so with
    // 100 bytes of data the next header is at 140. A size of -1 gives no entries.
    while (size - position >= LIBRARY_ENTRY_HEADER_SIZE) {
        if (std::fseek(file, position, SEEK_SET) != 0 || std::fread(entry, 1, sizeof entry, file) != sizeof entry)
            break;
        long offset = position + LIBRARY_ENTRY_HEADER_SIZE;
        uint32_t length = le32_at(entry + 1 + LIBRARY_NAME_FIELD_SIZE);
        // The loop condition keeps size - offset at zero or more, so the unsigned cast cannot turn
        // a negative room into a huge one.
        if (length > static_cast<unsigned long>(size - offset))
            break;
        // Names longer than a directory entry holds keep their first twelve characters.
        int name_length = std::min<int>(entry[0], MAX_MEMBER_NAME);
        unscramble_bytes(seed, entry + 1, name_length);
        // The name is a C string: a zero byte ends it.
        std::string name(reinterpret_cast<const char*>(entry + 1),
                         strnlen(reinterpret_cast<const char*>(entry + 1), static_cast<size_t>(name_length)));
        std::transform(name.begin(), name.end(), name.begin(), upper_case);
        directory.push_back({std::move(name), static_cast<int32_t>(offset), static_cast<int32_t>(length)});
        position = offset + static_cast<long>(length);
    }
    return directory;
}

}  // namespace

DataFile& DataFile::operator=(DataFile&& other) noexcept
{
    // Without this test a self-assignment would close the very file it is meant to keep.
    if (this != &other) {
        close();
        file_ = other.file_;
        length_ = other.length_;
        remaining_ = other.remaining_;
        // Ownership has moved; a handle left here would be closed twice.
        other.file_ = nullptr;
    }
    return *this;
}

size_t DataFile::read(void* into, size_t size)
{
    if (!file_)
        return 0;
    // Cuts the request to the data left, taking a negative count as zero before the unsigned cast:
    // 16 bytes asked with 10 left reads 10.
    size = std::min(size, static_cast<size_t>(std::max(remaining_, 0)));
    size_t got = std::fread(into, 1, size, file_);
    remaining_ -= static_cast<int32_t>(got);
    return got;
}

size_t DataFile::skip(size_t size)
{
    if (!file_)
        return 0;
    size = std::min(size, static_cast<size_t>(std::max(remaining_, 0)));
    if (std::fseek(file_, static_cast<long>(size), SEEK_CUR) != 0)
        return 0;
    remaining_ -= static_cast<int32_t>(size);
    return size;
}

std::vector<uint8_t> DataFile::read_rest()
{
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(remaining_, 0)));
    bytes.resize(read(bytes.data(), bytes.size()));
    return bytes;
}

void DataFile::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void open_library_file(const char* name)
{
    g_library = SelectedLibrary{};
    g_library.selected = true;
    g_library.name = name;
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        fatal_exit(true, "\nCannot find library file: %s\n", name);
    long size = file_size(file);
    read_library_header(file);
    g_library.directory = read_directory(file, size, g_library.seed);
    std::fclose(file);
}

void close_library_file() { g_library = SelectedLibrary{}; }

const char* selected_library() { return g_library.selected ? g_library.name.c_str() : nullptr; }

const std::vector<LibraryEntry>& library_directory() { return g_library.directory; }

const char* program_password() { return ""; }

DataFile open_data_file(const char* name, PasswordFailure on_bad_password)
{
    if (!g_library.selected) {
        std::FILE* file = std::fopen(name, "rb");
        if (!file)
            return {};
        long size = file_size(file);
        // A failed size of -1 becomes 0, and a size beyond the signed 32-bit range is cut to
        // INT32_MAX.
        return DataFile(file, static_cast<int32_t>(std::clamp<long>(size, 0, INT32_MAX)));
    }
    std::FILE* file = std::fopen(g_library.name.c_str(), "rb");
    if (!file)
        return {};
    read_library_header(file);
    // Ends the process on an unknown name, so a missing member is reported before a wrong
    // password.
    LibraryMember member = find_library_member(name);
    std::fseek(file, member.offset, SEEK_SET);
    if (!library_password_ok(program_password())) {
        std::fclose(file);
        fatal_exit(on_bad_password == PASSWORD_FAILURE_RESTORE_TEXT_MODE, "Incorrect password");
    }
    return DataFile(file, member.length);
}

LibraryMember find_library_member(const char* name)
{
    // Stored names hold at most 12 characters and the wanted name is not shortened to match, so a
    // longer one finds nothing.
    std::string wanted = upper_cased(name);
    for (const LibraryEntry& entry : g_library.directory) {
        if (entry.name == wanted)
            return {entry.offset, entry.length};
    }
    fatal_exit(true, "File not found in library: %s", wanted.c_str());
}

bool library_password_ok(const char* program_password)
{
    uint8_t password[LIBRARY_PASSWORD_SIZE];
    // Unscrambling changes bytes in place, so it works on a copy and g_library keeps the scrambled
    // form.
    std::memcpy(password, g_library.password, sizeof password);
    unscramble_bytes(g_library.seed, password, LIBRARY_PASSWORD_SIZE);
    size_t offered = std::strlen(program_password);
    // The first space or the fifteenth character ends the comparison. With ABC stored and padded
    // by spaces, abc passes, while ab puts a zero against C and fails.
    for (size_t i = 0; i < LIBRARY_PASSWORD_SIZE && password[i] != ' '; ++i) {
        char expected = i < offered ? upper_case(program_password[i]) : '\0';
        if (password[i] != static_cast<uint8_t>(expected))
            return false;
    }
    return true;
}
