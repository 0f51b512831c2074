// Green marble with pale and gold veins, 256 x 256 and tiling: the logo's texture and the hero picture's
// stone.
#pragma once

#include "tools/forge/art/kit/image.h"

namespace forge {

RgbImage paint_green_marble();

}  // namespace forge
