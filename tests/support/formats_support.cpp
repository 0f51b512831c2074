/*
 * Gives a test a folder of its own that lasts as long as its ScratchDir, and helpers that escape
 * text for a pattern and load a file's bytes.
 */
#include "tests/support/formats_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the six X's in place, so pattern then holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestle-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, std::span<const uint8_t> bytes) const
{
    std::string full = file(name);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

std::string literal(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
