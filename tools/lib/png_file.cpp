/*
 * Hands indexed pixels and their widened palette to the platform's PNG writer, and turns a bad
 * size or a failed write into an exception with a message.
 */
#include "tools/lib/png_file.h"

#include "platform/png/png_file.h"

#include <stdexcept>

void write_picture_png(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
                       const Palette& palette)
{
    // An empty picture is refused before the writer is called.
    if (width < 1 || height < 1)
        throw std::runtime_error("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels cannot be written as PNG");
    if (!write_indexed_png(path, width, height, pixels, widen_palette(palette)))
        throw std::runtime_error("cannot write " + path);
}
