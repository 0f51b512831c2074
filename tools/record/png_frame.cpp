/*
 * Writes one indexed picture through libpng, in the order the library needs: header and palette
 * first, then the rows from top to bottom, then the end. The pixels must hold at least width *
 * height bytes, as rows are read without padding.
 */
#include "tools/record/png_frame.h"

#include <png.h>

#include <cstdio>

bool write_png_frame(const std::string& path, std::span<const uint8_t> pixels, int width, int height,
                     const Palette& palette)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a failure in a later call frees both
    // structs and closes the file, leaving a partial one behind.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Frames are many and small: fast compression without row filters.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        // Shifting takes 0..63 to 0..252, so full intensity is 252, not 255.
        colours[i].red = static_cast<png_byte>(palette[i * 3] << 2);
        colours[i].green = static_cast<png_byte>(palette[i * 3 + 1] << 2);
        colours[i].blue = static_cast<png_byte>(palette[i * 3 + 2] << 2);
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}
