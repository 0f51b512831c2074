/*
 * Measures signed distances from points to closed contours and turns them into anti-aliased masks.
 * One helper walks the edges of a contour, updating the nearest distance and flipping an inside
 * flag at each crossing. Carrying both values across several contours is what makes holes work: a
 * point in a hole crosses both outlines and ends up outside.
 */
#include "tools/forge/art/kit/shapes.h"

#include <limits>

namespace forge {

float segment_distance(Point2 p, Point2 a, Point2 b)
{
    float bx = b.x - a.x, by = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
    float length2 = bx * bx + by * by;
    // Clamping keeps the closest point between a and b. A segment of zero length uses t = 0, which
    // gives the distance to a.
    float t = length2 > 0 ? std::clamp((px * bx + py * by) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - t * bx, py - t * by);
}

namespace {

// Nearest edge distance and the even-odd crossing count of a ray to the right.
void accumulate(Point2 p, const Contour& polygon, float& nearest, bool& inside)
{
    // Starting j at the last point closes the contour; an empty contour skips the loop.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        Point2 a = polygon[j], b = polygon[i];
        nearest = std::min(nearest, segment_distance(p, a, b));
        // Comparing the ends with a strict test on both counts a shared vertex once and rejects
        // horizontal edges, so the division never meets a zero height.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
}

}  // namespace

float polygon_distance(Point2 p, const Contour& polygon)
{
    float nearest = std::numeric_limits<float>::max();
    bool inside = false;
    accumulate(p, polygon, nearest, inside);
    return inside ? -nearest : nearest;
}

float contours_distance(Point2 p, const std::vector<Contour>& contours)
{
    float nearest = std::numeric_limits<float>::max();
    bool inside = false;
    for (const Contour& c : contours)
        accumulate(p, c, nearest, inside);
    return inside ? -nearest : nearest;
}

Mask contours_mask(const std::vector<Contour>& contours, int width, int height, float scale, float offset_x,
                   float offset_y)
{
    // Scaling the points first puts distances in mask pixels, the unit coverage expects.
    std::vector<Contour> placed = contours;
    for (Contour& c : placed)
        for (Point2& p : c)
            p = {p.x * scale + offset_x, p.y * scale + offset_y};
    Mask mask(width, height);
    constexpr int CELL = 8;
    for (int cy = 0; cy < height; cy += CELL)
        for (int cx = 0; cx < width; cx += CELL) {
            // A cell whose centre lies farther from every edge than its corners is all inside or all outside.
            float centre = contours_distance({cx + CELL * 0.5f, cy + CELL * 0.5f}, placed);
            // A corner is 5.66 pixels from the centre of an 8-pixel cell. Beyond the limit of 7,
            // the whole cell is more than a pixel from any edge, where coverage is exactly 0 or 1.
            bool uniform = std::fabs(centre) > CELL * 0.75f + 1;
            for (int y = cy; y < std::min(cy + CELL, height); ++y)
                for (int x = cx; x < std::min(cx + CELL, width); ++x)
                    mask.at_ref(x, y) = uniform ? (centre < 0 ? 1.0f : 0.0f)
                                                : coverage(contours_distance({x + 0.5f, y + 0.5f}, placed));
        }
    return mask;
}

}  // namespace forge
