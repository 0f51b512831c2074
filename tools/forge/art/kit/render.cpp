/*
 * Rasterises triangle meshes over a background at sample resolution, then averages the colours
 * down to the background's size. Each mesh is projected once per vertex; its faces are then filled
 * sample by sample, tested against a depth buffer shared by all items, and coloured by the item's
 * shader. The item buffer keeps the sample resolution, and item_coverage later reads it to find
 * how much of a pixel an item fills.
 */
#include "tools/forge/art/kit/render.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace forge {

V3 ViewCamera::forward() const { return normalised(target - position); }

// Horizontal by construction, which keeps the view free of roll. The view direction must not be
// vertical, because h would then be zero.
V3 ViewCamera::right() const
{
    V3 d = target - position;
    float h = std::hypot(d.x, d.y);
    return {d.y / h, -d.x / h, 0};
}

// The cross product of forward and right, already of unit length. A level view gives (0, 0, -1).
V3 ViewCamera::down() const
{
    V3 d = target - position;
    float D = length(d), h = std::hypot(d.x, d.y);
    return {d.x * d.z / (D * h), d.y * d.z / (D * h), -h / D};
}

V3 project(const ViewCamera& camera, V3 point, int width, int height)
{
    V3 rel = point - camera.position;
    // Dividing by 360 turns the full angle in degrees into half of it in radians. At 60 degrees
    // the sine is 0.5, so the focal length equals the height.
    float focal = (height / 2.0f) / std::sin(camera.fov_degrees * std::numbers::pi_v<float> / 360.0f);
    // Points behind the camera get a negative depth and meaningless x and y, so callers must check
    // z before using them.
    float depth = dot(rel, camera.forward());
    return {dot(rel, camera.right()) * focal / depth + width * 0.5f, dot(rel, camera.down()) * focal / depth + height * 0.5f,
            depth};
}

Rendering render(const std::vector<RenderItem>& items, const ViewCamera& camera, const RgbImage& background,
                 int supersample)
{
    const int width = background.width * supersample, height = background.height * supersample;
    Rendering out;
    RgbImage samples(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.at(x, y) = background.at(x / supersample, y / supersample);
    out.item.assign(static_cast<size_t>(width) * height, -1);
    // Starting at the largest float lets the first surface drawn at a sample win over the
    // background.
    out.depth.assign(static_cast<size_t>(width) * height, std::numeric_limits<float>::max());
    const V3 eye = camera.position;

    for (size_t index = 0; index < items.size(); ++index) {
        const RenderItem& item = items[index];
        const Mesh& mesh = *item.mesh;
        std::vector<V3> normals = item.smooth ? mesh.vertex_normals() : std::vector<V3>{};
        std::vector<V3> screen(mesh.vertices.size());
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            screen[i] = project(camera, mesh.vertices[i], width, height);
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const auto& face = mesh.faces[f];
            V3 s[3] = {screen[face[0]], screen[face[1]], screen[face[2]]};
            // A face with any corner nearer than depth 1 is dropped whole instead of being
            // clipped, which keeps the projected corners usable.
            if (s[0].z < 1 || s[1].z < 1 || s[2].z < 1)
                continue;
            // Twice the signed screen area. Its sign follows the winding and cancels in the
            // weights below, so faces are drawn from either side; edge-on faces are skipped to
            // avoid dividing by almost zero.
            float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[1].y - s[0].y) * (s[2].x - s[0].x);
            if (std::fabs(area) < 1e-8f)
                continue;
            V3 flat = mesh.face_normal(f);
            int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
            int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
            int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
            int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    // Samples are taken at pixel centres. The weights add up to 1, and a sample
                    // exactly on an edge counts as inside.
                    float px = x + 0.5f, py = y + 0.5f;
                    float w0 = ((s[1].x - px) * (s[2].y - py) - (s[1].y - py) * (s[2].x - px)) / area;
                    float w1 = ((s[2].x - px) * (s[0].y - py) - (s[2].y - py) * (s[0].x - px)) / area;
                    float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0)
                        continue;
                    // Perspective-correct weights.
                    float p0 = w0 / s[0].z, p1 = w1 / s[1].z, p2 = w2 / s[2].z, sum = p0 + p1 + p2;
                    p0 /= sum;
                    p1 /= sum;
                    p2 /= sum;
                    // The sum interpolates 1/depth, which is linear across the screen. Halfway
                    // between corners at depths 2 and 6 it is 0.25 + 0.083, giving depth 3 and
                    // weights of 0.75 and 0.25.
                    float depth = 1 / sum * 1.0f;
                    size_t at = static_cast<size_t>(y) * width + x;
                    // At equal depth the earlier face stays, so the order of items decides ties.
                    if (depth >= out.depth[at])
                        continue;
                    out.depth[at] = depth;
                    out.item[at] = static_cast<int>(index);
                    SurfacePoint point;
                    point.position = mesh.vertices[face[0]] * p0 + mesh.vertices[face[1]] * p1 + mesh.vertices[face[2]] * p2;
                    point.normal = item.smooth
                                       ? normalised(normals[face[0]] * p0 + normals[face[1]] * p1 + normals[face[2]] * p2)
                                       : flat;
                    point.to_eye = normalised(eye - point.position);
                    // Turns the normal toward the viewer, so shaders need not handle back faces.
                    if (dot(point.normal, point.to_eye) < 0)
                        point.normal = -point.normal;
                    point.item = static_cast<int>(index);
                    samples.at(x, y) = item.shader(point);
                }
        }
    }
    out.image = supersample > 1 ? downsample(samples, supersample) : samples;
    return out;
}

// The supersample must be the one given to render, because the item buffer's row width is rebuilt
// from it. At 4, a pixel with 6 matching samples returns 6/16 = 0.375; item -1 measures the
// background.
float item_coverage(const Rendering& rendering, int supersample, int x, int y, int item)
{
    int width = rendering.image.width * supersample, hits = 0;
    for (int j = 0; j < supersample; ++j)
        for (int i = 0; i < supersample; ++i)
            hits += rendering.item[static_cast<size_t>(y * supersample + j) * width + x * supersample + i] == item;
    return hits / float(supersample * supersample);
}

}  // namespace forge
