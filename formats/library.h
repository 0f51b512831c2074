// Library files: one selected archive of named members, through which every loader reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// An open file positioned at a member's data (or a plain file at its start), with the data length.
// Closes the file when it goes out of scope; empty when nothing could be opened.
class DataFile {
public:
    DataFile() = default;
    DataFile(std::FILE* file, int32_t length) : file_(file), length_(length) {}
    DataFile(DataFile&& other) noexcept : file_(other.file_), length_(other.length_) { other.file_ = nullptr; }
    DataFile& operator=(DataFile&& other) noexcept;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    ~DataFile() { close(); }

    explicit operator bool() const { return file_ != nullptr; }
    std::FILE* file() const { return file_; }
    int32_t length() const { return length_; }
    // Reads up to size bytes at the current position; returns how many arrived.
    size_t read(void* into, size_t size) { return file_ ? std::fread(into, 1, size, file_) : 0; }
    void close();

private:
    std::FILE* file_ = nullptr;
    int32_t length_ = 0;
};

struct LibraryMember {
    int32_t offset;
    int32_t length;
};

void open_library_file(const char* name);
DataFile open_data_file(const char* name);
LibraryMember find_library_member(const char* name);
bool library_password_ok(const char* program_password);
