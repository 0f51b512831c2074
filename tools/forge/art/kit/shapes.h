// Signed distances of flat shapes (negative inside, in pixels) and anti-aliased coverage from them.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/forge/art/kit/lettering.h"

namespace forge {

inline float coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

inline float circle_distance(float x, float y, float cx, float cy, float radius)
{
    return std::hypot(x - cx, y - cy) - radius;
}

// Distance to the segment a-b.
float segment_distance(Point2 p, Point2 a, Point2 b);

// Signed distance to a closed polygon (even-odd inside test).
float polygon_distance(Point2 p, const Contour& polygon);

// Signed distance to the union of contours with holes (even-odd over all contours): lettering outlines.
float contours_distance(Point2 p, const std::vector<Contour>& contours);

// Distance fields are costly per pixel; this fills a whole mask of coverage for contours scaled and
// moved into it, testing only pixels near the edges at full cost.
Mask contours_mask(const std::vector<Contour>& contours, int width, int height, float scale, float offset_x,
                   float offset_y);

}  // namespace forge
