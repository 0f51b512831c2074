// The credits font: condensed bold letters about 24 pixels to the cap, white at the top warming to gold
// at the foot, in a dark rim with a drop shadow, so that they read over the moving ground. Every glyph is
// one sprite of the same height whose width is its advance: the part draws them side by side, opaque.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/forge/art/kestle003/road_art.h"
#include "tools/forge/art/kit/lettering.h"
#include "tools/forge/art/kit/quantise.h"

namespace forge {
namespace {

constexpr int PIXEL_SIZE = 33;
constexpr float CONDENSE = 0.8f;
constexpr int GLYPH_HEIGHT = 38;
constexpr int BASELINE = 28;  // row of the baseline inside the glyph
constexpr int RIM = 2;
constexpr int SHADOW = 2;  // the shadow falls this far right and down
constexpr int FIRST_CODE = 32, LAST_CODE = 126;
constexpr int GLYPHS = 128;

struct GlyphPaint {
    RgbImage colour;
    Mask coverage;  // what is not colour 0
};

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeTypeFace()
    {
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, SANS_BOLD, 0, &face) != 0)
            throw std::runtime_error(std::string("freetype: cannot open ") + SANS_BOLD);
        FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);
        FT_Matrix condense{static_cast<FT_Fixed>(CONDENSE * 65536), 0, 0, 0x10000};
        FT_Set_Transform(face, &condense, nullptr);
    }
    ~FreeTypeFace()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
};

float dilated(const Mask& mask, int x, int y, int radius)
{
    float best = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius + 1)
                best = std::max(best, mask.at(x + dx, y + dy));
    return best;
}

Rgb letter_colour(int y)
{
    const float t = std::clamp((y - (BASELINE - 24.0f)) / 26.0f, 0.0f, 1.0f);
    Rgb c = mix(rgb8(255, 255, 250), rgb8(255, 226, 120), smoothstep(0.15f, 0.65f, t));
    return mix(c, rgb8(250, 160, 50), smoothstep(0.7f, 1.0f, t));
}

GlyphPaint paint_glyph(FreeTypeFace& ft, int code)
{
    GlyphPaint paint;
    if (FT_Load_Char(ft.face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0)
        throw std::runtime_error("freetype: no glyph for character " + std::to_string(code));
    const FT_GlyphSlot slot = ft.face->glyph;
    const int advance = static_cast<int>(std::lround(slot->advance.x / 64.0));
    // The rim may use the side bearings; the block is as wide as the advance unless the rim needs more.
    const int origin = std::max(0, RIM - slot->bitmap_left);
    const int ink_right = slot->bitmap_left + static_cast<int>(slot->bitmap.width);
    const int width = origin + std::max(advance, ink_right + RIM + SHADOW - 1);
    Mask letter(width, GLYPH_HEIGHT);
    for (unsigned row = 0; row < slot->bitmap.rows; ++row)
        for (unsigned column = 0; column < slot->bitmap.width; ++column) {
            const int x = origin + slot->bitmap_left + static_cast<int>(column);
            const int y = BASELINE - slot->bitmap_top + static_cast<int>(row);
            if (x >= 0 && x < width && y >= 0 && y < GLYPH_HEIGHT)
                letter.at_ref(x, y) = slot->bitmap.buffer[row * static_cast<unsigned>(slot->bitmap.pitch) + column] / 255.0f;
        }
    paint.colour = RgbImage(width, GLYPH_HEIGHT);
    paint.coverage = Mask(width, GLYPH_HEIGHT);
    const Rgb rim_colour = rgb8(18, 20, 52), shadow_colour = rgb8(8, 8, 20);
    for (int y = 0; y < GLYPH_HEIGHT; ++y)
        for (int x = 0; x < width; ++x) {
            const float ink = letter.at(x, y);
            const float rim = dilated(letter, x, y, RIM);
            const float shadow = dilated(letter, x - SHADOW, y - SHADOW, RIM);
            Rgb c = mix(shadow_colour, rim_colour, rim);
            c = mix(c, letter_colour(y), ink);
            paint.colour.at(x, y) = c;
            paint.coverage.at_ref(x, y) = std::max(rim, shadow);
        }
    return paint;
}

std::vector<GlyphPaint> paint_glyphs()
{
    FreeTypeFace ft;
    std::vector<GlyphPaint> glyphs;
    for (int code = FIRST_CODE; code <= LAST_CODE; ++code)
        glyphs.push_back(paint_glyph(ft, code));
    return glyphs;
}

}  // namespace

void put_font_colours(Palette& palette)
{
    // The colours of every glyph, weighted by how much of each shows.
    const std::vector<GlyphPaint> glyphs = paint_glyphs();
    int width = 0;
    for (const GlyphPaint& g : glyphs)
        width += g.colour.width;
    RgbImage sheet(width, GLYPH_HEIGHT);
    std::vector<float> mask(static_cast<size_t>(width) * GLYPH_HEIGHT, 0.0f);
    int at = 0;
    for (const GlyphPaint& g : glyphs) {
        for (int y = 0; y < GLYPH_HEIGHT; ++y)
            for (int x = 0; x < g.colour.width; ++x) {
                sheet.at(at + x, y) = g.colour.at(x, y);
                mask[static_cast<size_t>(y) * width + at + x] = g.coverage.at(x, y) >= 0.5f ? 1.0f : 0.0f;
            }
        at += g.colour.width;
    }
    PaletteSource source[] = {{&sheet, &mask, 1.0f}};
    design_palette(source, palette, FONT_FIRST_ENTRY, FONT_ENTRIES);
}

std::vector<std::optional<SpriteImage>> make_credits_font(const Palette& palette)
{
    std::vector<std::optional<SpriteImage>> font(GLYPHS);
    const std::vector<GlyphPaint> glyphs = paint_glyphs();
    for (int code = FIRST_CODE; code <= LAST_CODE; ++code) {
        const GlyphPaint& g = glyphs[static_cast<size_t>(code - FIRST_CODE)];
        SpriteImage image{static_cast<uint16_t>(g.colour.width), GLYPH_HEIGHT,
                          std::vector<uint8_t>(static_cast<size_t>(g.colour.width) * GLYPH_HEIGHT, 0)};
        for (int y = 0; y < GLYPH_HEIGHT; ++y)
            for (int x = 0; x < g.colour.width; ++x)
                if (g.coverage.at(x, y) >= 0.5f)
                    image.pixels[static_cast<size_t>(y) * g.colour.width + x] = static_cast<uint8_t>(
                        nearest_entry(palette, g.colour.at(x, y), FONT_FIRST_ENTRY, FONT_FIRST_ENTRY + FONT_ENTRIES - 1));
        font[static_cast<size_t>(code)] = std::move(image);
    }
    return font;
}

}  // namespace forge
