/*
 * Checks all components before copying, so a palette is either returned byte for byte or refused
 * whole.
 */
#include "tools/writers/palette_writer.h"

#include <stdexcept>

std::vector<uint8_t> encode_palette_file(const Palette& palette)
{
    for (uint8_t component : palette)
        if (component > 63)
            throw std::invalid_argument("palette file: component above 63");
    return {palette.begin(), palette.end()};
}
