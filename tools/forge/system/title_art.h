// The demo's title art: the product picture of the about dialog and the window icon, painted in true
// colour (a chrome "KESTLE/2" logo over a planet's horizon at sunrise).
#pragma once

#include "tools/forge/art/kit/image.h"

#include <vector>

namespace forge {

constexpr int PRODUCT_PICTURE_WIDTH = 485;
constexpr int PRODUCT_PICTURE_HEIGHT = 360;
constexpr int ICON_SIZE = 32;

RgbImage paint_product_picture();
// The icon and its coverage (0 outside the emblem, 1 inside), ICON_SIZE x ICON_SIZE.
RgbImage paint_icon(std::vector<float>& coverage);

}  // namespace forge
