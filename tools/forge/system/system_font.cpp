// "SYSTEM.VFN": the system font, a proportional pixel font for codes 32..126 rendered monochrome from
// DejaVu Sans with its hinting, every glyph one cell of FONT_HEIGHT rows with the baseline in common.
#include "tools/forge/art/kit/preview.h"
#include "tools/forge/forge.h"
#include "tools/forge/system/freetype_face.h"
#include "tools/writers/vfn_writer.h"

#include <algorithm>
#include <climits>

namespace forge {
namespace {

constexpr int PIXEL_SIZE = 10;
constexpr int FONT_HEIGHT = 10;
constexpr int FIRST_CODE = 32;
constexpr int LAST_CODE = 126;

struct Extent {
    int top = INT_MAX;
    int bottom = INT_MIN;
};

// Rows of a glyph's ink relative to the top of the em box (the ascender line).
Extent ink_rows(const FreeTypeFace& face)
{
    Extent extent;
    for (int code = FIRST_CODE; code <= LAST_CODE; ++code) {
        face.render(static_cast<unsigned long>(code), true);
        const FT_GlyphSlot glyph = face.face()->glyph;
        if (glyph->bitmap.rows == 0)
            continue;
        int top = face.ascender() - glyph->bitmap_top;
        extent.top = std::min(extent.top, top);
        extent.bottom = std::max(extent.bottom, top + static_cast<int>(glyph->bitmap.rows));
    }
    return extent;
}

VfnGlyph cell_glyph(const FreeTypeFace& face, int code, int cell_top)
{
    face.render(static_cast<unsigned long>(code), true);
    const FT_GlyphSlot glyph = face.face()->glyph;
    VfnGlyph cell;
    cell.width = static_cast<int>(glyph->advance.x >> 6);
    cell.height = FONT_HEIGHT;
    cell.pixels.assign(static_cast<size_t>(cell.width) * cell.height, 0);
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        int y = face.ascender() - glyph->bitmap_top + static_cast<int>(row) - cell_top;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            int x = glyph->bitmap_left + static_cast<int>(column);
            bool set = bitmap.buffer[row * bitmap.pitch + column / 8] & (0x80 >> (column % 8));
            // Ink outside the cell (a bearing reaching past the advance) is cut off.
            if (set && x >= 0 && x < cell.width && y >= 0 && y < cell.height)
                cell.pixels[static_cast<size_t>(y) * cell.width + x] = 1;
        }
    }
    return cell;
}

VfnFont build_system_font()
{
    FreeTypeFace face(DEJAVU_SANS, PIXEL_SIZE);
    Extent extent = ink_rows(face);
    // Centre the ink in the cell when it is taller; the lost rows are the extremes of brackets and accents.
    int cell_top = extent.top + std::max(0, (extent.bottom - extent.top - FONT_HEIGHT) / 2);
    VfnFont font;
    font.description = "SYSTEM 10px";
    for (int code = FIRST_CODE; code <= LAST_CODE; ++code)
        font.glyphs[code] = cell_glyph(face, code, cell_top);
    return font;
}

// Every character at 1:1 and enlarged three times, black on light grey, spaced as the font spaces them.
void write_font_preview(const std::filesystem::path& path, const VfnFont& font)
{
    constexpr int PER_LINE = 24, MARGIN = 4, SCALE = 3;
    int line_width = 0, lines = 0, x = 0;
    for (int code = FIRST_CODE; code <= LAST_CODE; ++code) {
        if ((code - FIRST_CODE) % PER_LINE == 0) {
            ++lines;
            x = 0;
        }
        x += font.glyphs[code].width;
        line_width = std::max(line_width, x);
    }
    int block_height = lines * (FONT_HEIGHT + 2);
    int width = MARGIN * 3 + line_width * (1 + SCALE);
    int height = MARGIN * 2 + block_height * SCALE;
    RgbImage sheet(width, height, rgb8(208, 208, 208));
    auto plot = [&](int px, int py) { sheet.at(px, py) = {}; };
    for (int scale : {1, SCALE}) {
        int origin_x = scale == 1 ? MARGIN : MARGIN * 2 + line_width;
        int pen_x = 0, line = -1;
        for (int code = FIRST_CODE; code <= LAST_CODE; ++code) {
            if ((code - FIRST_CODE) % PER_LINE == 0) {
                ++line;
                pen_x = 0;
            }
            const VfnGlyph& glyph = font.glyphs[code];
            for (int gy = 0; gy < glyph.height; ++gy)
                for (int gx = 0; gx < glyph.width; ++gx)
                    if (glyph.pixels[static_cast<size_t>(gy) * glyph.width + gx])
                        for (int sy = 0; sy < scale; ++sy)
                            for (int sx = 0; sx < scale; ++sx)
                                plot(origin_x + (pen_x + gx) * scale + sx,
                                     MARGIN + (line * (FONT_HEIGHT + 2) + gy) * scale + sy);
            pen_x += glyph.width;
        }
    }
    save_png(path, sheet);
}

const Registration system_font("system-font", 0, [](const std::filesystem::path& outdir) {
    VfnFont font = build_system_font();
    save_vfn(outdir / "SYSTEM.VFN", font);
    write_font_preview(outdir / "preview" / "system_font.png", font);
});

}  // namespace
}  // namespace forge
