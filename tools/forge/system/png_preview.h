// PNG previews of the forge's output, for people to look at (OUTDIR/preview/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace forge {

// Writes an 8-bit RGB picture: width x height pixels of (red, green, blue), rows from the top.
void write_png_rgb(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace forge
