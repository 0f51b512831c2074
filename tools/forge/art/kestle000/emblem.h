// The group's emblem: a ring with four spikes, cut into four pieces that fly together in the opening
// animation and fall into place in the title scene.
#pragma once

#include <vector>

#include "tools/forge/art/kit/tds_scene.h"

namespace forge {

constexpr float EMBLEM_FALL = 342;            // the title scene drops each piece this far along -z
constexpr float EMBLEM_TURN = 114 * 3.1304f;  // and turns it this far about z on the way

// The four pieces as the title scene's file holds them: each a whole fall above its place and turned
// back by the fall's turn, in the order they fall (upper left, upper right, lower right, lower left).
std::vector<SceneObject> emblem_pieces();

// Looks at the assembled emblem from the front (-y), the emblem in the upper part of the screen.
inline const SceneCamera EMBLEM_CAMERA{{0, -330, 50}, {0, 0, -34}, 50};

}  // namespace forge
