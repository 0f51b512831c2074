/*
 * Both public writers describe their picture as a PngLayout and pass it to write_png, which checks
 * the size, opens the file and leaves the libpng calls to encode. encode only reports success or
 * failure; write_png closes the file on both outcomes and removes it after a failure.
 */
#include "platform/png/png_file.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

namespace {

// bytes_per_pixel must agree with colour_type (1 for palette indices, 3 for RGB): the size check
// and the row stride use the former, while libpng reads as many bytes as the latter implies.
struct PngLayout {
    int width;
    int height;
    int colour_type;
    int bytes_per_pixel;
};

// libpng reports its errors by a long jump; everything it touches lives in this frame.
bool encode(std::FILE* file, const PngLayout& layout, const uint8_t* pixels, const PngPalette* palette,
            const PngOptions& options)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in the calls below returns here with a non-zero setjmp. The jump runs no
    // destructors, so objects that need one must stay out of this function.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    if (options.fast) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), 8,
                 layout.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    png_byte alpha[256];
    if (palette) {
        for (int i = 0; i < 256; ++i)
            colours[i] = {(*palette)[i * 3], (*palette)[i * 3 + 1], (*palette)[i * 3 + 2]};
        png_set_PLTE(png, info, colours, 256);
        if (options.transparent_index >= 0 && options.transparent_index < 256) {
            // Only the entries up to the transparent one need an alpha value.
            for (int i = 0; i <= options.transparent_index; ++i)
                alpha[i] = i == options.transparent_index ? 0 : 255;
            // For transparent index 3 this passes four values, 255, 255, 255, 0; entries past the
            // count are opaque.
            png_set_tRNS(png, info, alpha, options.transparent_index + 1, nullptr);
        }
    }
    png_write_info(png, info);
    const size_t row_bytes = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.bytes_per_pixel);
    for (int y = 0; y < layout.height; ++y)
        png_write_row(png, pixels + static_cast<size_t>(y) * row_bytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_png(const std::string& path, const PngLayout& layout, std::span<const uint8_t> pixels,
               const PngPalette* palette, const PngOptions& options)
{
    // Dividing instead of multiplying cannot overflow, and the checks before it rule out a zero
    // width. A 320 x 200 RGB picture needs 192000 bytes: 192000 / 320 / 3 is 200 and passes,
    // 191999 gives 199 and fails.
    if (layout.width < 1 || layout.height < 1 ||
        pixels.size() / static_cast<size_t>(layout.width) / static_cast<size_t>(layout.bytes_per_pixel) <
            static_cast<size_t>(layout.height))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = encode(file, layout, pixels.data(), palette, options);
    // fclose comes first in the condition so that it also runs after a failed encode; its result
    // counts because buffered data may only reach the disk here.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return written;
}

}  // namespace

PngPalette widen_palette(std::span<const uint8_t, 768> palette)
{
    PngPalette wide{};
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<uint8_t>(palette[i] << 2);
    return wide;
}

bool write_indexed_png(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                       const PngPalette& palette, const PngOptions& options)
{
    return write_png(path, {width, height, PNG_COLOR_TYPE_PALETTE, 1}, pixels, &palette, options);
}

bool write_rgb_png(const std::string& path, int width, int height, std::span<const uint8_t> rgb,
                   const PngOptions& options)
{
    return write_png(path, {width, height, PNG_COLOR_TYPE_RGB, 3}, rgb, nullptr, options);
}
