// Lettering from the DejaVu fonts through FreeType: anti-aliased coverage masks for painted text, and
// glyph outlines as polygons for extruded 3D letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/forge/art/kit/image.h"

namespace forge {

inline constexpr const char* SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

// Coverage 0..1 per pixel.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> alpha;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), alpha(static_cast<size_t>(w) * h, 0.0f) {}
    float at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : alpha[static_cast<size_t>(y) * width + x];
    }
    float& at_ref(int x, int y) { return alpha[static_cast<size_t>(y) * width + x]; }
};

// The text set in one line, cropped to its inked pixels plus `margin` on every side. `tracking` adds
// pixels between letters.
Mask render_text(const char* font_file, int pixel_height, std::string_view text, int tracking = 0,
                 int margin = 0);

// Small label text for previews, drawn at (x, baseline).
void draw_label(RgbImage& image, int x, int baseline, std::string_view text, Rgb colour);

struct Point2 {
    float x, y;
};
// A closed polygon, no repeated last point.
using Contour = std::vector<Point2>;

// Glyph outlines of the text in font units scaled so that the capital height is `cap_height`, y upward,
// curves flattened; outer contours and holes as the font gives them (opposite windings).
std::vector<Contour> text_contours(const char* font_file, float cap_height, std::string_view text,
                                   float tracking = 0);

}  // namespace forge
