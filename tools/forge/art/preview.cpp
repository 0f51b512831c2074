/*
 * Writes RGB images as 8-bit PNG files through libpng, and arranges preview tiles in labelled rows
 * on one sheet that goes through the same writer. A file that cannot be created or written ends in
 * std::runtime_error.
 */
#include "tools/forge/art/preview.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

#include "tools/forge/art/lettering.h"

namespace art {

void save_png(const std::filesystem::path& path, const RgbImage& image)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot create " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. The jump
    // target must be set before the writing calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("cannot write " + path.string());
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Rgb c = clamp01(image.at(x, y));
            // Adding a half rounds to nearest: 0.5 becomes 128, and 1.0 gives 255.5, which
            // truncates to 255.
            row[x * 3] = static_cast<png_byte>(c.r * 255 + 0.5f);
            row[x * 3 + 1] = static_cast<png_byte>(c.g * 255 + 0.5f);
            row[x * 3 + 2] = static_cast<png_byte>(c.b * 255 + 0.5f);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

// Works in two passes, since the sheet's height is known only once every tile has its place.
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
        // Tiles 320 wide start at 12, 344, 676 and 1008; a fifth at 1340 would pass the edge and
        // opens a new row. The second test keeps the first tile of a row from leaving an empty row
        // behind.
        if (x + w + GAP > SHEET_WIDTH && x > GAP) {
            x = GAP;
            y += row_height + GAP;
            row_height = 0;
        }
        placed.push_back({x, y, scale, &tile});
        x += w + GAP;
        row_height = std::max(row_height, h);
    }
    // The last row has not been added to y yet. With no tiles the sheet is just two gaps, 24
    // pixels high.
    RgbImage sheet(SHEET_WIDTH, y + row_height + GAP, rgb8(40, 40, 48));
    for (const Placed& p : placed) {
        draw_label(sheet, p.x, p.y + 13, p.tile->label, rgb8(230, 230, 230));
        const RgbImage& image = p.tile->image;
        // Dividing by the scale repeats each source pixel, so doubled tiles stay sharp.
        for (int j = 0; j < image.height * p.scale; ++j)
            for (int i = 0; i < image.width * p.scale; ++i)
                sheet.at(p.x + i, p.y + LABEL + j) = image.at(i / p.scale, j / p.scale);
    }
    save_png(path, sheet);
}

}  // namespace art
