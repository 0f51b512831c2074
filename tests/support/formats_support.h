// Helpers of the data-file tests: a scratch folder for fixtures, and the watcher of fatal exits.
#pragma once

#include "toolkit/graphics.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>
#include <unistd.h>

// A fresh folder under the system's temporary folder, removed with everything in it at scope end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file into the folder and gives its full path.
    std::string write(const std::string& name, std::span<const uint8_t> bytes) const;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// For the statement of a death test: routes standard output to standard error, where the death test's
// pattern can see it, and appends "[video N]" with the video type at exit, so that a pattern can tell
// whether the display went back to text mode (3) before the message.
// (Inline, so that the support library itself needs no toolkit.)
inline void watch_fatal_exit()
{
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::atexit([] { std::fprintf(stderr, "[video %d]", static_cast<int>(video_type())); });
}

// The regular expression that matches text literally.
std::string literal(const std::string& text);

std::vector<uint8_t> read_whole_file(const std::string& path);
