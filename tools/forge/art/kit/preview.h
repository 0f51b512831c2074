// Previews for looking at the art: PNG files and one contact sheet of every picture and table.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/forge/art/kit/image.h"

namespace forge {

void save_png(const std::filesystem::path& path, const RgbImage& image);

struct PreviewTile {
    std::string label;
    RgbImage image;
};

// Lays the tiles out in rows under their labels, each scaled by a whole factor to a common height where
// that keeps it on the sheet, and saves the sheet as a PNG.
void save_contact_sheet(const std::filesystem::path& path, const std::vector<PreviewTile>& tiles);

}  // namespace forge
