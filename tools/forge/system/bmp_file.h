// Uncompressed 8-bit Windows bitmaps (what SDL_LoadBMP reads): the form of the programs' own resources.
#pragma once

#include "tools/forge/art/kit/image.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace forge {

// The picture with its palette's 6-bit components widened to 8 bits (63 becomes 255).
std::vector<uint8_t> encode_bmp(const Picture& picture);
void save_bmp(const std::filesystem::path& path, const Picture& picture);

}  // namespace forge
