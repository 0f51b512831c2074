#include "tools/lib/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

void write_indexed_png(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                       const Palette& palette)
{
    if (width < 1 || height < 1)
        throw std::runtime_error("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels cannot be written as PNG");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        throw std::runtime_error("cannot create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot start a PNG");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].red = static_cast<png_byte>(palette[static_cast<size_t>(i * 3)] * 4);
        colours[i].green = static_cast<png_byte>(palette[static_cast<size_t>(i * 3 + 1)] * 4);
        colours[i].blue = static_cast<png_byte>(palette[static_cast<size_t>(i * 3 + 2)] * 4);
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int row = 0; row < height; ++row)
        png_write_row(png, pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}
