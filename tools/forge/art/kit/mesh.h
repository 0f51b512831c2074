// Triangle meshes of the art: solid letters extruded from glyph outlines, primitives, and the helpers that
// place them; faces wind counter-clockwise seen from outside (the 3DS convention).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/forge/art/kit/lettering.h"

namespace forge {

struct V3 {
    float x = 0, y = 0, z = 0;

    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float k) const { return {x * k, y * k, z * k}; }
    V3 operator-() const { return {-x, -y, -z}; }
    V3& operator+=(V3 o) { return *this = *this + o; }
};
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalised(V3 a)
{
    float l = length(a);
    return l > 0 ? a * (1 / l) : a;
}

struct Mesh {
    std::vector<V3> vertices;
    std::vector<std::array<uint16_t, 3>> faces;
    // Per face, which edges a wire frame shows (bit 2: a-b, bit 1: b-c, bit 0: c-a); empty: all of them.
    std::vector<uint16_t> edge_flags;

    void append(const Mesh& other);
    V3 centre() const;  // middle of the bounding box
    void translate(V3 offset);
    void scale(V3 factors);
    // Turns about the x, y or z axis through the origin, by degrees.
    void rotate_x(float degrees);
    void rotate_y(float degrees);
    void rotate_z(float degrees);
    // Outward unit normal of a face.
    V3 face_normal(size_t face) const;
    // Mean of the normals of the faces around each vertex, renormalised: for smooth shading.
    std::vector<V3> vertex_normals() const;
};

// Triangles covering the region of the contours (outer contours with their holes, as fonts give them),
// counter-clockwise in the plane; indices into the concatenated contour points.
std::vector<std::array<uint16_t, 3>> triangulate(const std::vector<Contour>& contours);

// A solid from the outline: front face at z = depth / 2 facing +z, back at -depth / 2, side walls, and a
// chamfer of `bevel` around the front edge (0: none).
Mesh extrude(const std::vector<Contour>& contours, float depth, float bevel);

// Groups the contours into separate shapes (each outer contour with the holes inside it).
std::vector<std::vector<Contour>> separate_shapes(const std::vector<Contour>& contours);

Mesh ellipsoid(V3 radii, int around, int rings);
Mesh torus(float major, float minor, int around, int tube);

}  // namespace forge
