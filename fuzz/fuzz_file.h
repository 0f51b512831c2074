// The library readers take a library file's name: each input is written to a scratch file of this
// process first. (Every other reader has a form over bytes, which the harnesses call directly.)
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string fuzz_input_file(const char* kind, const uint8_t* data, size_t size)
{
    static const std::string directory = [] {
        std::string shm = "/dev/shm";
        return access(shm.c_str(), W_OK) == 0 ? shm : std::string("/tmp");
    }();
    std::string path = directory + "/kestle-fuzz-" + std::to_string(getpid()) + "-" + kind;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}
