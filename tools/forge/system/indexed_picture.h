// True-colour art reduced to the 256-colour pictures of the programs' resources, and their files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace forge {

struct Rgb {
    float r = 0, g = 0, b = 0;  // 0..255
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top

    RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;             // row by row from the top
    std::array<uint8_t, 768> palette{};       // 8-bit (red, green, blue) per entry
};

// Median-cut palette of up to `colours` entries starting at entry `first`, then Floyd-Steinberg
// dithering. Pixels whose `keep` flag is false (when given) get index 0 and take no part.
IndexedPicture quantise(const RgbImage& image, int first, int colours, const std::vector<bool>* keep = nullptr);

// An uncompressed 8-bit Windows bitmap (what SDL_LoadBMP reads).
std::vector<uint8_t> encode_bmp(const IndexedPicture& picture);
void save_bmp(const std::filesystem::path& path, const IndexedPicture& picture);

// The picture's colours as a PNG preview, `scale` times enlarged.
void save_png_preview(const std::filesystem::path& path, const IndexedPicture& picture, int scale = 1);

}  // namespace forge
