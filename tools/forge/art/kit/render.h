// A small true-colour renderer for the art's finished pictures: z-buffered triangles with smooth normals
// and a per-pixel shading function, seen through the show's camera model (z up, no roll).
#pragma once

#include <functional>
#include <vector>

#include "tools/forge/art/kit/image.h"
#include "tools/forge/art/kit/mesh.h"

namespace forge {

struct ViewCamera {
    V3 position;
    V3 target;
    float fov_degrees = 63;

    // Camera axes as the show computes them: forward, right (horizontal) and screen-down.
    V3 forward() const;
    V3 right() const;
    V3 down() const;
};

struct SurfacePoint {
    V3 position;
    V3 normal;   // unit, facing the viewer
    V3 to_eye;   // unit, from the point toward the camera
    int item;    // which item of the render
};

using Shader = std::function<Rgb(const SurfacePoint&)>;

struct RenderItem {
    const Mesh* mesh;
    Shader shader;
    bool smooth = true;  // interpolated vertex normals, else the face normal
};

struct Rendering {
    RgbImage image;
    std::vector<int> item;     // per pixel: the item seen, -1 for the background
    std::vector<float> depth;  // per pixel: distance along the view direction
};

// Renders the items over the background (which sets the size) with `supersample` x `supersample` samples
// per pixel; the image is averaged down, the item and depth buffers stay at the sample resolution.
Rendering render(const std::vector<RenderItem>& items, const ViewCamera& camera, const RgbImage& background,
                 int supersample);

// Fraction of a pixel's samples that show the item.
float item_coverage(const Rendering& rendering, int supersample, int x, int y, int item);

// Projects a point to the screen of the given size, as the show's camera does (depth in z).
V3 project(const ViewCamera& camera, V3 point, int width, int height);

}  // namespace forge
