// A human head built from smoothly blended shapes, wrapped in a mesh: used for the face scene and the
// rubber picture. The face looks toward -y, z is up; about 200 units from chin to crown.
#pragma once

#include "tools/forge/art/kit/mesh.h"

namespace forge {

// The right eye's centre (the left one mirrors it in x) and radius.
inline constexpr V3 HEAD_EYE{24, -50, 8};
inline constexpr float HEAD_EYE_RADIUS = 12;

// Signed distance to the head's surface (negative inside), in scene units.
float head_distance(V3 p);

// Which feature a surface point belongs to, for materials.
enum class HeadPart { SKIN, EYE, LIPS, BROW };
HeadPart head_part(V3 p);

// The head as a closed mesh of `around` x `rings` quads (split into triangles), found by casting rays from
// a point inside the head outward and keeping the outermost surface along each ray.
Mesh head_mesh(int around, int rings);

}  // namespace forge
