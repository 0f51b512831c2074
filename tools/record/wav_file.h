// A 16-bit PCM WAV file written as samples arrive; the header's sizes are filled in at close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

class WavFile {
public:
    WavFile() = default;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;
    ~WavFile() { close(); }

    // False when the file cannot be created.
    bool open(const std::string& path, int channels, int rate);
    bool is_open() const { return file_ != nullptr; }
    // Interleaved samples, whole frames.
    void write(std::span<const int16_t> samples);
    void write_silence(uint64_t frames);
    uint64_t frames() const { return frames_; }
    void close();

private:
    std::FILE* file_ = nullptr;
    int channels_ = 0;
    uint64_t frames_ = 0;
};
