/*
 * Turns text into coverage pixels or polygon outlines by loading one character per byte through
 * FreeType. The raster functions load glyphs already rendered and move a pen along the baseline;
 * one collects them to size a mask to the ink, the other blends straight into an image. The
 * outline function hands FreeType four callbacks that append points to a shared Flattener. Nothing
 * is kept between calls, and a character that fails to load is skipped without moving the pen.
 */
#include "tools/forge/art/kit/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <climits>
#include <stdexcept>

namespace forge {
namespace {

// One FreeType library and face for the duration of a call.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    explicit Face(const char* file)
    {
        if (FT_Init_FreeType(&library) != 0)
            throw std::runtime_error("freetype: cannot initialise");
        if (FT_New_Face(library, file, 0, &face) != 0) {
            // A destructor doesn't run when its constructor throws, so the library has to be
            // released here.
            FT_Done_FreeType(library);
            throw std::runtime_error(std::string("freetype: cannot open ") + file);
        }
    }
    ~Face()
    {
        // The face goes first: closing the library also frees the faces it owns, which would leave
        // this handle dangling.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A copy would release the same two handles a second time.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

// State passed through FreeType's user pointer. FreeType gives curve callbacks no start point, so
// `last` remembers where the previous segment ended.
struct Flattener {
    std::vector<Contour>* contours;
    Point2 last{};
    float scale;
    float offset_x;

    Point2 map(const FT_Vector* v) const
    {
        // The offset is added after scaling because it is already in output units.
        return {static_cast<float>(v->x) * scale + offset_x, static_cast<float>(v->y) * scale};
    }
    void line_to(Point2 p)
    {
        contours->back().push_back(p);
        last = p;
    }
};

int move_to(const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    // The new contour must exist before line_to, which appends to contours->back().
    f->contours->emplace_back();
    f->line_to(f->map(to));
    return 0;
}

int line_to(const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    f->line_to(f->map(to));
    return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    // The start point is copied first, since line_to overwrites `last` on each step.
    Point2 a = f->last, c = f->map(control), b = f->map(to);
    constexpr int STEPS = 6;
    // Starts at 1 because the start point is already stored; at i = 6, s is 0 and the curve ends
    // exactly on b.
    for (int i = 1; i <= STEPS; ++i) {
        float t = static_cast<float>(i) / STEPS, s = 1 - t;
        f->line_to({s * s * a.x + 2 * s * t * c.x + t * t * b.x, s * s * a.y + 2 * s * t * c.y + t * t * b.y});
    }
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    Point2 a = f->last, p = f->map(c1), q = f->map(c2), b = f->map(to);
    constexpr int STEPS = 8;
    for (int i = 1; i <= STEPS; ++i) {
        float t = static_cast<float>(i) / STEPS, s = 1 - t;
        f->line_to({s * s * s * a.x + 3 * s * s * t * p.x + 3 * s * t * t * q.x + t * t * t * b.x,
                    s * s * s * a.y + 3 * s * s * t * p.y + 3 * s * t * t * q.y + t * t * t * b.y});
    }
    return 0;
}

}  // namespace

Mask render_text(const char* font_file, int pixel_height, std::string_view text, int tracking, int margin)
{
    Face face(font_file);
    // Width 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(pixel_height));
    struct Glyph {
        Mask mask;
        int left, top;
    };
    std::vector<Glyph> glyphs;
    int pen = 0, min_x = INT_MAX, max_x = INT_MIN, min_y = INT_MAX, max_y = INT_MIN;
    for (char ch : text) {
        // Through a signed char, bytes above 127 would become huge character codes; the cast keeps
        // them in 0..255.
        if (FT_Load_Char(face.face, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot slot = face.face->glyph;
        // Rows count downward while bitmap_top counts up from the baseline, hence the minus: a
        // glyph reaching 9 pixels up gets top -9.
        Glyph g{Mask(static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows)),
                pen + slot->bitmap_left, -slot->bitmap_top};
        for (int y = 0; y < g.mask.height; ++y)
            for (int x = 0; x < g.mask.width; ++x)
                g.mask.at_ref(x, y) = slot->bitmap.buffer[y * slot->bitmap.pitch + x] / 255.0f;
        // Blank glyphs such as spaces don't stretch the bounds but still advance the pen, so outer
        // spaces are cropped away.
        if (g.mask.width > 0 && g.mask.height > 0) {
            min_x = std::min(min_x, g.left);
            max_x = std::max(max_x, g.left + g.mask.width);
            min_y = std::min(min_y, g.top);
            max_y = std::max(max_y, g.top + g.mask.height);
        }
        // Advances are in 64ths of a pixel: 640 >> 6 moves the pen by 10.
        pen += static_cast<int>(slot->advance.x >> 6) + tracking;
        glyphs.push_back(std::move(g));
    }
    // The bounds are still at their starting extremes when nothing was inked; the result is then
    // one empty pixel plus margins.
    if (min_x > max_x)
        return Mask(1 + 2 * margin, 1 + 2 * margin);
    Mask out(max_x - min_x + 2 * margin, max_y - min_y + 2 * margin);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.mask.height; ++y)
            for (int x = 0; x < g.mask.width; ++x) {
                float& a = out.at_ref(g.left - min_x + margin + x, g.top - min_y + margin + y);
                // Neighbouring glyphs may overlap, so coverage adds up and stops at 1: 0.7 and 0.6
                // give 1.
                a = std::min(1.0f, a + g.mask.at(x, y));
            }
    return out;
}

void draw_label(RgbImage& image, int x, int baseline, std::string_view text, Rgb colour)
{
    Face face(SANS);
    FT_Set_Pixel_Sizes(face.face, 0, 12);
    int pen = x;
    for (char ch : text) {
        if (FT_Load_Char(face.face, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot slot = face.face->glyph;
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
            for (unsigned col = 0; col < slot->bitmap.width; ++col) {
                int px = pen + slot->bitmap_left + static_cast<int>(col);
                int py = baseline - slot->bitmap_top + static_cast<int>(row);
                // Clips pixel by pixel, so a label may hang over any edge of the image.
                if (px < 0 || py < 0 || px >= image.width || py >= image.height)
                    continue;
                float a = slot->bitmap.buffer[row * slot->bitmap.pitch + col] / 255.0f;
                image.at(px, py) = mix(image.at(px, py), colour, a);
            }
        pen += static_cast<int>(slot->advance.x >> 6);
    }
}

std::vector<Contour> text_contours(const char* font_file, float cap_height, std::string_view text, float tracking)
{
    Face face(font_file);
    // 64 * 64 is 64 points in 26.6 fixed point, and at 72 dpi a point is one pixel.
    FT_Set_Char_Size(face.face, 0, 64 * 64, 72, 72);  // unhinted outlines at a fixed size
    // H has a flat top and bottom, so its box height serves as the capital height. With a box 3000
    // units high and cap_height 10, scale is 1/300.
    FT_Load_Char(face.face, 'H', FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    FT_BBox box;
    FT_Outline_Get_CBox(&face.face->glyph->outline, &box);
    float scale = cap_height / static_cast<float>(box.yMax - box.yMin);
    std::vector<Contour> contours;
    Flattener flattener{&contours, {}, scale, 0};
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    float pen = 0;
    for (char ch : text) {
        if (FT_Load_Char(face.face, static_cast<unsigned char>(ch), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        flattener.offset_x = pen;
        FT_Outline_Decompose(&face.face->glyph->outline, &funcs, &flattener);
        // Without hinting the advance is in the same 26.6 units as the outline, so one scale fits
        // both; tracking is already in output units.
        pen += static_cast<float>(face.face->glyph->advance.x) * scale + tracking;
    }
    // Drop a closing point that repeats the first.
    for (Contour& c : contours)
        if (c.size() > 1 && std::fabs(c.front().x - c.back().x) < 1e-4f && std::fabs(c.front().y - c.back().y) < 1e-4f)
            c.pop_back();
    return contours;
}

}  // namespace forge
