/*
 * Turns float colour images into 8-bit RGB PNG files, and arranges labelled tiles on one sheet
 * that is saved by the same route. The sheet takes two passes: the first only places the tiles,
 * which settles how tall the sheet must be, and the second draws them into an image of that size.
 */
#include "tools/forge/art/kit/preview.h"

#include "platform/png/png_file.h"

#include <stdexcept>

#include "tools/forge/art/kit/lettering.h"

namespace forge {

void save_png(const std::filesystem::path& path, const RgbImage& image)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb c = clamp01(image.at(x, y));
            // Rows are packed top to bottom with three bytes per pixel. Adding 0.5 before the
            // truncating cast rounds to the nearest byte, so 0.5 becomes 128.
            uint8_t* out = &rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            out[0] = static_cast<uint8_t>(c.r * 255 + 0.5f);
            out[1] = static_cast<uint8_t>(c.g * 255 + 0.5f);
            out[2] = static_cast<uint8_t>(c.b * 255 + 0.5f);
        }
    if (!write_rgb_png(path.string(), image.width, image.height, rgb))
        throw std::runtime_error("cannot write " + path.string());
}

void save_contact_sheet(const std::filesystem::path& path, const std::vector<PreviewTile>& tiles)
{
    constexpr int SHEET_WIDTH = 1400, GAP = 12, LABEL = 18;
    struct Placed {
        int x, y, scale;
        const PreviewTile* tile;
    };
    std::vector<Placed> placed;
    int x = GAP, y = GAP, row_height = 0;
    for (const PreviewTile& tile : tiles) {
        int scale = tile.image.width <= 160 && tile.image.height <= 120 ? 2 : 1;
        int w = tile.image.width * scale, h = tile.image.height * scale + LABEL;
        // A row that still has no tile is not wrapped, so no empty rows appear.
        if (x + w + GAP > SHEET_WIDTH && x > GAP) {
            x = GAP;
            y += row_height + GAP;
            row_height = 0;
        }
        // Keeps a pointer into the caller's vector, which must stay unchanged until the drawing
        // pass is done.
        placed.push_back({x, y, scale, &tile});
        x += w + GAP;
        row_height = std::max(row_height, h);
    }
    RgbImage sheet(SHEET_WIDTH, y + row_height + GAP, rgb8(40, 40, 48));
    for (const Placed& p : placed) {
        draw_label(sheet, p.x, p.y + 13, p.tile->label, rgb8(230, 230, 230));
        // Dividing by the scale repeats source pixels: at scale 2, columns 0 and 1 both read
        // column 0.
        const RgbImage& image = p.tile->image;
        for (int j = 0; j < image.height * p.scale; ++j)
            for (int i = 0; i < image.width * p.scale; ++i)
                sheet.at(p.x + i, p.y + LABEL + j) = image.at(i / p.scale, j / p.scale);
    }
    save_png(path, sheet);
}

}  // namespace forge
