// Library files: one selected archive of named members, through which every loader reads.
//
// With no library selected, loaders read plain files of the given name from the current directory; once
// open_library_file has selected one, open_data_file gives the member of that name from it instead.
//
// Readers and load steps: every kind of file the show reads has two forms.
// - The reader over bytes (decode_gif, decode_map, decode_font, open_fli_bytes, load_3ds_memory, ...)
//   turns the bytes of one file into its record, or gives nothing (null, a result code, a fault) when
//   they make none. It never ends the process: bytes are only data.
// - The load step over a name (load_gif, load_map, load_font, open_fli, load_3ds, ...) opens the member
//   or plain file with open_data_file, hands its bytes to the reader and decides what a failure means.
//   Most give nothing and let the show carry on; where the show cannot, the load step ends it with
//   fatal_exit and the show's own message (a missing palette file, a font or map whose bytes fall short,
//   a map of another format).
// open_data_file itself ends the show on a missing library file, a missing member or a wrong password.
#pragma once

#include "formats/fatal_exit.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An open file positioned at a member's data (or a plain file at its start), with the data length.
// Reads stop at the end of the data, so a loader never runs into the next member's bytes.
// Closes the file when it goes out of scope; empty when nothing could be opened.
class DataFile {
public:
    DataFile() = default;
    DataFile(std::FILE* file, int32_t length) : file_(file), length_(length), remaining_(length) {}
    DataFile(DataFile&& other) noexcept
        : file_(other.file_), length_(other.length_), remaining_(other.remaining_)
    {
        other.file_ = nullptr;
    }
    DataFile& operator=(DataFile&& other) noexcept;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    ~DataFile() { close(); }

    explicit operator bool() const { return file_ != nullptr; }
    std::FILE* file() const { return file_; }
    int32_t length() const { return length_; }
    // Bytes of the data not yet read.
    int32_t remaining() const { return remaining_; }
    // Reads up to size bytes at the current position; returns how many arrived.
    size_t read(void* into, size_t size);
    // Moves size bytes on (at most to the end of the data); returns how many were passed.
    size_t skip(size_t size);
    // The rest of the data, as far as the file holds it.
    std::vector<uint8_t> read_rest();
    void close();

private:
    std::FILE* file_ = nullptr;
    int32_t length_ = 0;
    int32_t remaining_ = 0;
};

constexpr int LIBRARY_HEADER_SIZE = 21;
constexpr int LIBRARY_ENTRY_HEADER_SIZE = 19;
constexpr int LIBRARY_NAME_FIELD_SIZE = 14;
constexpr int LIBRARY_PASSWORD_SIZE = 15;
constexpr int MAX_MEMBER_NAME = 12;

// One member of the selected library: its unscrambled, upper-cased name, where its data starts in the
// file and how long it is.
struct LibraryEntry {
    std::string name;
    int32_t offset;
    int32_t length;
};

struct LibraryMember {
    int32_t offset;
    int32_t length;
};

// Whether a loader switches the display back to text mode before its fatal "Incorrect password".
enum PasswordFailure {
    PASSWORD_FAILURE_PRINT = 0,
    PASSWORD_FAILURE_RESTORE_TEXT_MODE = 1,
};

// Selects a library file and reads its directory; a missing file is fatal.
void open_library_file(const char* name);
// The member of that name from the selected library, or the plain file when none is selected.
DataFile open_data_file(const char* name, PasswordFailure on_bad_password = PASSWORD_FAILURE_PRINT);
// The first directory entry of that name, compared in upper case; a missing member is fatal.
LibraryMember find_library_member(const char* name);
// Whether the program password opens the library whose header was read last.
bool library_password_ok(const char* program_password);

// Selects no library: loaders read plain files again.
void close_library_file();
// The selected library's file name, or null when none is selected.
const char* selected_library();
// The selected library's directory in file order (empty when none is selected).
const std::vector<LibraryEntry>& library_directory();
// The characters this program offers for password-protected libraries: none.
const char* program_password();
