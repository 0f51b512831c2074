// Small S3M and MTM modules for the music tests: one looped square-wave instrument, 64-row patterns,
// an order list, and the few effects that move the song position (speed, tempo, pattern break,
// order jump).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TinyEffect { none, speed, tempo, pattern_break, order_jump };

struct TinyCell {
    int row = 0;
    int channel = 0;
    int note = 0;  // 1 = C-0 ... 96; 0 = none
    int instrument = 0;  // 1 = the square wave; 0 = none
    TinyEffect effect = TinyEffect::none;
    int param = 0;  // speed, tempo, the row to break to, or the order to jump to
};

struct TinySong {
    int channels = 4;
    int speed = 6;
    int tempo = 125;
    std::vector<uint8_t> orders;                 // pattern numbers
    std::vector<std::vector<TinyCell>> patterns; // cells of each 64-row pattern
};

// A song of `order_count` orders playing patterns 0, 1, 0, 1 ... with a note on each pattern's row 0.
TinySong tiny_song(int order_count);

std::vector<uint8_t> write_tiny_s3m(const TinySong& song);
std::vector<uint8_t> write_tiny_mtm(const TinySong& song);

// A fresh temporary folder for test files, removed with its contents at scope end.
class TinyTempDir {
public:
    TinyTempDir();
    ~TinyTempDir();
    TinyTempDir(const TinyTempDir&) = delete;
    TinyTempDir& operator=(const TinyTempDir&) = delete;
    // Writes the bytes as a file of that name and gives its path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string path(const std::string& name) const;

private:
    std::string root_;
};
