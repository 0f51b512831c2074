// The show's 3D scenes from the art's meshes: one named object per mesh, a keyframer node per object whose
// first key puts the object's pivot at its centre (the scenes spin objects about it), and the camera.
#pragma once

#include <string>
#include <vector>

#include "tools/forge/art/kit/mesh.h"
#include "tools/forge/art/kit/render.h"

namespace forge {

struct SceneObject {
    std::string name;  // at most 10 characters
    Mesh mesh;
};

// The field of view the show's reader gives a camera lens (the last table lens strictly below it).
float fov_for_lens(float lens);

// A camera the file can hold: the lens picked from the show's table for the wanted field of view.
struct SceneCamera {
    V3 position;
    V3 target;
    float lens;
    ViewCamera view() const { return {position, target, fov_for_lens(lens)}; }
};

// What the show's scene tables hold.
inline constexpr size_t MAX_SCENE_OBJECTS = 99, MAX_SCENE_FACES = 10000, MAX_SCENE_VERTEX_COUNT = 65536;

// Throws std::invalid_argument for a name longer than 10 characters, std::length_error for a scene the
// show's tables cannot hold.
std::vector<uint8_t> encode_scene(const std::vector<SceneObject>& objects, const SceneCamera& camera);
// The same with each object's pivot given (pivots[i] for object i) instead of its centre.
std::vector<uint8_t> encode_scene(const std::vector<SceneObject>& objects, const SceneCamera& camera,
                                  const std::vector<V3>& pivots);

// Texture coordinates of one face's corners a, b, c, in texels.
struct FaceUv {
    float u[3], v[3];
};
// Rounds to whole texels and moves each face's coordinates by whole turns of the 256-texel texture so
// that no face spans the texture's seam the long way round.
std::vector<uint8_t> encode_texcoords(const std::vector<FaceUv>& faces);

}  // namespace forge
