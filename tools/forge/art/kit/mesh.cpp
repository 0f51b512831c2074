/*
 * Builds indexed triangle meshes and transforms them in place. Extruding is the longest path:
 * contours are grouped into outer shapes with holes, the holes are joined to their outer polygon
 * by cuts, and the polygon is clipped into triangles that serve both caps, while the walls get
 * vertices of their own. Those triangles index the concatenated contour points, so contour and
 * point order must stay fixed throughout. Indices are 16 bits wide, which is why vertex counts are
 * checked. The ellipsoid and torus are laid out directly as grids of rings.
 */
#include "tools/forge/art/kit/mesh.h"

#include <algorithm>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "tools/forge/art/kit/shapes.h"

namespace forge {

void Mesh::append(const Mesh& other)
{
    size_t base = vertices.size();
    // Checked before anything changes, so a failed append leaves this mesh as it was.
    if (base + other.vertices.size() > 65535)
        throw std::runtime_error("mesh: more than 65535 vertices");
    // Empty flags mean that all edges show. Once either mesh has flags, the other's faces need an
    // explicit 7 (three set bits) to keep flags and faces in step. This has to run before the new
    // faces are added, because faces.size() still counts only the old ones.
    if (!edge_flags.empty() || !other.edge_flags.empty()) {
        edge_flags.resize(faces.size(), 7);
        if (other.edge_flags.empty())
            edge_flags.resize(faces.size() + other.faces.size(), 7);
        else
            edge_flags.insert(edge_flags.end(), other.edge_flags.begin(), other.edge_flags.end());
    }
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (const auto& f : other.faces)
        faces.push_back({static_cast<uint16_t>(f[0] + base), static_cast<uint16_t>(f[1] + base),
                         static_cast<uint16_t>(f[2] + base)});
}

// An empty mesh gives the origin, as the two starting extremes cancel out.
V3 Mesh::centre() const
{
    V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (V3 v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return (lo + hi) * 0.5f;
}

void Mesh::translate(V3 offset)
{
    for (V3& v : vertices)
        v += offset;
}

// Faces keep their vertex order, so the outward winding holds only while the factors don't mirror
// the mesh.
void Mesh::scale(V3 f)
{
    for (V3& v : vertices)
        v = {v.x * f.x, v.y * f.y, v.z * f.z};
}

namespace {

// Rotates in the plane of the two chosen members, from `a` towards `b`. Both old values are read
// first because the second formula needs the `a` from before the turn.
void turn(std::vector<V3>& vertices, float degrees, float V3::*a, float V3::*b)
{
    float r = degrees * std::numbers::pi_v<float> / 180, c = std::cos(r), s = std::sin(r);
    for (V3& v : vertices) {
        float p = v.*a, q = v.*b;
        v.*a = p * c - q * s;
        v.*b = p * s + q * c;
    }
}

}  // namespace

// The axis pairs follow the cycle x, y, z, which makes positive angles turn the right-handed way:
// 90 degrees about z takes (1, 0, 0) to (0, 1, 0).
void Mesh::rotate_x(float degrees) { turn(vertices, degrees, &V3::y, &V3::z); }
void Mesh::rotate_y(float degrees) { turn(vertices, degrees, &V3::z, &V3::x); }
void Mesh::rotate_z(float degrees) { turn(vertices, degrees, &V3::x, &V3::y); }

V3 Mesh::face_normal(size_t face) const
{
    const auto& f = faces[face];
    // A face without area has a zero cross product, and normalised returns that zero vector
    // unchanged.
    return normalised(cross(vertices[f[1]] - vertices[f[0]], vertices[f[2]] - vertices[f[0]]));
}

std::vector<V3> Mesh::vertex_normals() const
{
    std::vector<V3> normals(vertices.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        const auto& f = faces[i];
        // The cross product's length is twice the face's area, so leaving it unnormalised lets
        // large faces count for more.
        V3 n = cross(vertices[f[1]] - vertices[f[0]], vertices[f[2]] - vertices[f[0]]);  // area weighted
        for (uint16_t k : f)
            normals[k] += n;
    }
    for (V3& n : normals)
        n = normalised(n);
    return normals;
}

namespace {

// Shoelace sum over the edges, starting with the closing one from last to first point. Positive
// means counter-clockwise with y up: the square (0,0), (1,0), (1,1), (0,1) gives 1.
float signed_area(const Contour& c)
{
    float area = 0;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++)
        area += c[j].x * c[i].y - c[i].x * c[j].y;
    return area / 2;
}

bool inside(Point2 p, const Contour& c) { return polygon_distance(p, c) < 0; }

// Twice the signed area of the triangle o, a, b; positive when b lies to the left of the line from
// o to a.
float cross2(Point2 o, Point2 a, Point2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// True only for a proper crossing, with each segment's ends strictly on opposite sides of the
// other. Touching ends give a zero and don't count, so a cut isn't blocked by the edges that meet
// at its own end points.
bool segments_cross(Point2 a, Point2 b, Point2 c, Point2 d)
{
    float d1 = cross2(c, d, a), d2 = cross2(c, d, b), d3 = cross2(a, b, c), d4 = cross2(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// Keeps the original vertex number with the point, so points repeated by a cut or reversed in
// order still name the right vertex.
struct Indexed {
    Point2 p;
    uint16_t index;
};

// Joins each hole to the outer polygon with a two-way cut from the hole's rightmost point to a visible
// outer point, giving one simple polygon.
std::vector<Indexed> bridge_holes(std::vector<Indexed> outer, std::vector<std::vector<Indexed>> holes)
{
    // Cuts run to the right, so the rightmost hole goes first; once merged, its points are part of
    // the outer polygon and can receive the cuts of holes further left.
    std::sort(holes.begin(), holes.end(), [](const auto& a, const auto& b) {
        auto right = [](const auto& h) {
            return std::max_element(h.begin(), h.end(), [](auto& p, auto& q) { return p.p.x < q.p.x; })->p.x;
        };
        return right(a) > right(b);
    });
    for (size_t h = 0; h < holes.size(); ++h) {
        auto& hole = holes[h];
        size_t m = static_cast<size_t>(
            std::max_element(hole.begin(), hole.end(), [](auto& p, auto& q) { return p.p.x < q.p.x; }) - hole.begin());
        Point2 mp = hole[m].p;
        size_t best = 0;
        float best_distance = std::numeric_limits<float>::max();
        for (size_t i = 0; i < outer.size(); ++i) {
            Point2 v = outer[i].p;
            float d = std::hypot(v.x - mp.x, v.y - mp.y);
            // Skips points no nearer than the best so far, before the costlier visibility test,
            // and points to the left of the hole's rightmost point.
            if (d >= best_distance || v.x < mp.x - 1e-3f)
                continue;
            bool blocked = false;
            auto check = [&](const std::vector<Indexed>& poly) {
                for (size_t k = 0, j = poly.size() - 1; k < poly.size() && !blocked; j = k++)
                    blocked = segments_cross(mp, v, poly[j].p, poly[k].p);
            };
            check(outer);
            // Starts at the current hole, which the cut mustn't cross either. Earlier holes are
            // already part of `outer` and were tested with it.
            for (size_t other = h; other < holes.size() && !blocked; ++other)
                check(holes[other]);
            if (!blocked) {
                best_distance = d;
                best = i;
            }
        }
        std::vector<Indexed> merged(outer.begin(), outer.begin() + static_cast<ptrdiff_t>(best) + 1);
        // The <= repeats the hole's starting point, and the insert below repeats outer[best];
        // these two repeats form the way back along the cut. An outer polygon of 4 points and a
        // hole of 3 merge into 9.
        for (size_t k = 0; k <= hole.size(); ++k)
            merged.push_back(hole[(m + k) % hole.size()]);
        merged.insert(merged.end(), outer.begin() + static_cast<ptrdiff_t>(best), outer.end());
        outer = std::move(merged);
    }
    return outer;
}

// Expects a counter-clockwise triangle. Points on an edge count as inside.
bool point_in_triangle(Point2 p, Point2 a, Point2 b, Point2 c)
{
    return cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0;
}

// Ear clipping: finds a convex corner whose triangle contains no other point, writes that
// triangle, removes the corner and starts again. The polygon must run counter-clockwise. Each pass
// removes one corner, so the 9 points of a merged polygon give at most 7 triangles.
void clip_ears(std::vector<Indexed> polygon, std::vector<std::array<uint16_t, 3>>& out)
{
    size_t guard = 0;
    while (polygon.size() > 3 && guard < 100000) {
        ++guard;
        size_t n = polygon.size();
        bool clipped = false;
        for (size_t i = 0; i < n; ++i) {
            const Indexed &a = polygon[(i + n - 1) % n], &b = polygon[i], &c = polygon[(i + 1) % n];
            if (cross2(a.p, b.p, c.p) <= 1e-7f)
                continue;  // reflex or flat corner
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                const Indexed& q = polygon[k];
                // Cut points occur twice in the polygon. Their twins sit exactly on a corner of
                // the candidate and would count as inside, so they are passed over by index here
                // and by position below.
                if (q.index == a.index || q.index == b.index || q.index == c.index)
                    continue;
                auto same = [&](Point2 r) { return std::fabs(r.x - q.p.x) < 1e-6f && std::fabs(r.y - q.p.y) < 1e-6f; };
                if (same(a.p) || same(b.p) || same(c.p))
                    continue;
                empty = !point_in_triangle(q.p, a.p, b.p, c.p);
            }
            if (!empty)
                continue;
            // Written before the erase, since a, b and c are references into the polygon. The
            // indices shift afterwards, so the search restarts.
            out.push_back({a.index, b.index, c.index});
            polygon.erase(polygon.begin() + static_cast<ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Degenerate leftovers (collinear runs): drop the flattest corner.
            size_t flattest = 0;
            float least = std::numeric_limits<float>::max();
            for (size_t i = 0; i < n; ++i) {
                float area = std::fabs(cross2(polygon[(i + n - 1) % n].p, polygon[i].p, polygon[(i + 1) % n].p));
                if (area < least) {
                    least = area;
                    flattest = i;
                }
            }
            // No triangle is written for this corner; removing it lets the next pass look for ears
            // again.
            polygon.erase(polygon.begin() + static_cast<ptrdiff_t>(flattest));
        }
    }
    // The last three points need no ear search, only a check that they have area and the right
    // winding.
    if (polygon.size() == 3 && cross2(polygon[0].p, polygon[1].p, polygon[2].p) > 0)
        out.push_back({polygon[0].index, polygon[1].index, polygon[2].index});
}

}  // namespace

std::vector<std::vector<Contour>> separate_shapes(const std::vector<Contour>& contours)
{
    // Counts how many other contours surround each one, judged by its first point, so no contour
    // may be empty. Even depth is an outer contour and odd a hole, whatever the winding: in a ring
    // with a dot in its middle the depths are 0, 1 and 2, and the dot becomes a shape of its own.
    std::vector<int> depth(contours.size(), 0);
    for (size_t i = 0; i < contours.size(); ++i)
        for (size_t j = 0; j < contours.size(); ++j)
            if (i != j && inside(contours[i][0], contours[j]))
                ++depth[i];
    std::vector<std::vector<Contour>> shapes;
    std::vector<size_t> outer_of;
    for (size_t i = 0; i < contours.size(); ++i)
        if (depth[i] % 2 == 0) {
            shapes.push_back({contours[i]});
            outer_of.push_back(i);
        }
    for (size_t i = 0; i < contours.size(); ++i) {
        if (depth[i] % 2 == 0)
            continue;
        // The hole belongs to the deepest outer contour around it.
        int best = -1;
        // With nested contours of depth 0, 1, 2 and 3, the hole at depth 3 lies inside both outer
        // ones; the deeper, at 2, wins.
        for (size_t s = 0; s < shapes.size(); ++s)
            if (inside(contours[i][0], contours[outer_of[s]]) &&
                (best < 0 || depth[outer_of[s]] > depth[outer_of[static_cast<size_t>(best)]]))
                best = static_cast<int>(s);
        if (best >= 0)
            shapes[static_cast<size_t>(best)].push_back(contours[i]);
    }
    return shapes;
}

std::vector<std::array<uint16_t, 3>> triangulate(const std::vector<Contour>& contours)
{
    std::vector<std::array<uint16_t, 3>> triangles;
    std::vector<uint16_t> first_index;
    uint16_t running = 0;
    for (const Contour& c : contours) {
        // Position of the contour's first point in the concatenated list: contours of 4 and 3
        // points start at 0 and 4.
        first_index.push_back(running);
        running = static_cast<uint16_t>(running + c.size());
    }
    auto indexed = [&](size_t which, bool counter_clockwise) {
        const Contour& c = contours[which];
        std::vector<Indexed> out;
        for (size_t i = 0; i < c.size(); ++i)
            out.push_back({c[i], static_cast<uint16_t>(first_index[which] + i)});
        // Indices were attached above, so reversing changes only the direction. Joining by cuts
        // needs outer contours counter-clockwise and holes clockwise to give a polygon of one
        // winding.
        if ((signed_area(c) > 0) != counter_clockwise)
            std::reverse(out.begin(), out.end());
        return out;
    };
    std::vector<std::vector<Contour>> shapes = separate_shapes(contours);
    // separate_shapes copies contours; find them again by their first point to keep the indices.
    auto find = [&](const Contour& c) {
        for (size_t i = 0; i < contours.size(); ++i)
            if (contours[i].size() == c.size() && contours[i][0].x == c[0].x && contours[i][0].y == c[0].y)
                return i;
        return size_t{0};
    };
    for (const auto& shape : shapes) {
        std::vector<Indexed> outer = indexed(find(shape[0]), true);
        std::vector<std::vector<Indexed>> holes;
        for (size_t h = 1; h < shape.size(); ++h)
            holes.push_back(indexed(find(shape[h]), false));
        clip_ears(bridge_holes(std::move(outer), std::move(holes)), triangles);
    }
    return triangles;
}

namespace {

// Whether the solid lies to the left of each contour as it runs: counter-clockwise outer contours and
// clockwise holes.
std::vector<bool> material_on_left(const std::vector<Contour>& contours)
{
    std::vector<bool> left(contours.size());
    for (size_t i = 0; i < contours.size(); ++i) {
        int depth = 0;
        for (size_t j = 0; j < contours.size(); ++j)
            if (i != j && inside(contours[i][0], contours[j]))
                ++depth;
        // Both a counter-clockwise outer contour and a clockwise hole give true. Fonts that wind
        // the opposite way give false for both, so either convention works.
        left[i] = (signed_area(contours[i]) > 0) != (depth % 2 == 1);
    }
    return left;
}

// Each point moved into the solid by `distance` along its corner's bisector (mitre limited): the chamfer.
Contour inset(const Contour& c, float distance, bool material_left)
{
    float orientation = material_left ? 1.0f : -1.0f;
    Contour out(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        Point2 prev = c[(i + c.size() - 1) % c.size()], p = c[i], next = c[(i + 1) % c.size()];
        auto left_normal = [&](Point2 a, Point2 b) {
            float dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
            // Normals point into the solid. Repeated points give a zero normal, leaving the other
            // edge to set the direction.
            return l > 0 ? Point2{-dy / l * orientation, dx / l * orientation} : Point2{0, 0};
        };
        Point2 n1 = left_normal(prev, p), n2 = left_normal(p, next);
        Point2 bis{n1.x + n2.x, n1.y + n2.y};
        float bl = std::hypot(bis.x, bis.y);
        // The two normals cancel where the outline doubles back on itself; there is no bisector,
        // so the point stays put.
        if (bl < 1e-4f) {
            out[i] = p;
            continue;
        }
        bis = {bis.x / bl, bis.y / bl};
        // Moving along the bisector must cover more than `distance` to shift both edges by it. At
        // a right angle the dot product is 0.707 and the mitre 1.414. The 0.35 floor keeps the
        // divisor positive, and the cap of 2 stops sharp corners from shooting far inward.
        float mitre = std::min(1 / std::max(bis.x * n1.x + bis.y * n1.y, 0.35f), 2.0f);
        out[i] = {p.x + bis.x * distance * mitre, p.y + bis.y * distance * mitre};
    }
    return out;
}

}  // namespace

Mesh extrude(const std::vector<Contour>& contours, float depth, float bevel)
{
    Mesh mesh;
    std::vector<bool> material_left = material_on_left(contours);
    std::vector<Contour> front = contours;
    if (bevel > 0)
        for (size_t i = 0; i < front.size(); ++i)
            front[i] = inset(front[i], bevel, material_left[i]);
    // Triangulated once, from the full outline. The inset keeps the number and order of points, so
    // the same indices fit the front cap.
    std::vector<std::array<uint16_t, 3>> caps = triangulate(contours);
    float zf = depth / 2, zb = -depth / 2;
    // Front cap (inset outline), back cap (full outline).
    size_t front_base = mesh.vertices.size();
    for (const Contour& c : front)
        for (Point2 p : c)
            mesh.vertices.push_back({p.x, p.y, zf});
    size_t back_base = mesh.vertices.size();
    for (const Contour& c : contours)
        for (Point2 p : c)
            mesh.vertices.push_back({p.x, p.y, zb});
    for (const auto& t : caps) {
        mesh.faces.push_back({static_cast<uint16_t>(front_base + t[0]), static_cast<uint16_t>(front_base + t[1]),
                              static_cast<uint16_t>(front_base + t[2])});
        // The last two indices are swapped so that the back cap faces -z.
        mesh.faces.push_back({static_cast<uint16_t>(back_base + t[0]), static_cast<uint16_t>(back_base + t[2]),
                              static_cast<uint16_t>(back_base + t[1])});
    }
    // Walls: the chamfer from the inset front edge to the outline, then the outline down to the back.
    for (size_t ci = 0; ci < contours.size(); ++ci) {
        const Contour& c = contours[ci];
        // Walls get copies of the outline points instead of sharing those of the caps, so
        // vertex_normals doesn't smooth across the cap edges.
        auto ring = [&](const Contour& points, float z) {
            size_t base = mesh.vertices.size();
            for (Point2 p : points)
                mesh.vertices.push_back({p.x, p.y, z});
            return base;
        };
        size_t top = bevel > 0 ? ring(front[ci], zf) : 0;
        // The rim lies as far below the front as the outline is inset, giving a chamfer of 45
        // degrees along straight edges. Chamfer and wall share this ring, so their normals blend
        // there.
        size_t rim = ring(c, bevel > 0 ? zf - bevel : zf);
        size_t bottom = ring(c, zb);
        auto wall = [&](size_t upper, size_t lower) {
            size_t n = c.size();
            for (size_t i = 0; i < n; ++i) {
                size_t j = (i + 1) % n;
                uint16_t a = static_cast<uint16_t>(upper + i), b = static_cast<uint16_t>(upper + j);
                uint16_t d = static_cast<uint16_t>(lower + i), e = static_cast<uint16_t>(lower + j);
                // Outward facing: the air is on the side away from the solid.
                if (material_left[ci]) {
                    mesh.faces.push_back({a, d, e});
                    mesh.faces.push_back({a, e, b});
                } else {
                    mesh.faces.push_back({a, e, d});
                    mesh.faces.push_back({a, b, e});
                }
            }
        };
        if (bevel > 0)
            wall(top, rim);
        wall(rim, bottom);
    }
    // An outline point costs four vertices, or five with a bevel, so a bevelled outline may have
    // up to 13107 points. The indices were narrowed to 16 bits above; throwing here keeps wrapped
    // ones from being returned.
    if (mesh.vertices.size() > 65535)
        throw std::runtime_error("extrude: too many vertices");
    return mesh;
}

// Vertex 0 is the pole at +z, then come rings - 1 rings of `around` points, and the other pole is
// last: 8 around and 4 rings make 26 vertices. There must be at least 2 rings, so that one lies
// between the poles.
Mesh ellipsoid(V3 radii, int around, int rings)
{
    Mesh mesh;
    const float pi = std::numbers::pi_v<float>;
    mesh.vertices.push_back({0, 0, radii.z});
    for (int r = 1; r < rings; ++r) {
        float phi = pi * r / rings;
        for (int a = 0; a < around; ++a) {
            float theta = 2 * pi * a / around;
            mesh.vertices.push_back({radii.x * std::sin(phi) * std::cos(theta), radii.y * std::sin(phi) * std::sin(theta),
                                     radii.z * std::cos(phi)});
        }
    }
    mesh.vertices.push_back({0, 0, -radii.z});
    // Rings count from 1, after the pole. The modulo joins the last column to the first without a
    // duplicate seam.
    auto at = [&](int r, int a) { return static_cast<uint16_t>(1 + (r - 1) * around + (a % around)); };
    uint16_t south = static_cast<uint16_t>(mesh.vertices.size() - 1);
    for (int a = 0; a < around; ++a) {
        mesh.faces.push_back({0, at(1, a), at(1, a + 1)});
        mesh.faces.push_back({south, at(rings - 1, a + 1), at(rings - 1, a)});
        mesh.edge_flags.push_back(7);
        mesh.edge_flags.push_back(7);
    }
    for (int r = 1; r < rings - 1; ++r)
        for (int a = 0; a < around; ++a) {
            // Quads split along a hidden diagonal.
            mesh.faces.push_back({at(r, a), at(r + 1, a), at(r + 1, a + 1)});
            mesh.faces.push_back({at(r, a), at(r + 1, a + 1), at(r, a + 1)});
            // 6 hides edge c-a of the first triangle and 3 hides a-b of the second; both are the
            // shared diagonal.
            mesh.edge_flags.push_back(6);
            mesh.edge_flags.push_back(3);
        }
    return mesh;
}

// A grid closed in both directions, so it has no poles or seam and holds around * tube vertices
// and twice as many faces.
Mesh torus(float major, float minor, int around, int tube)
{
    Mesh mesh;
    const float pi = std::numbers::pi_v<float>;
    for (int a = 0; a < around; ++a)
        for (int t = 0; t < tube; ++t) {
            float theta = 2 * pi * a / around, phi = 2 * pi * t / tube;
            // Distance from the z axis, between major - minor and major + minor; the hole stays
            // open while minor is the smaller.
            float r = major + minor * std::cos(phi);
            mesh.vertices.push_back({r * std::cos(theta), r * std::sin(theta), minor * std::sin(phi)});
        }
    auto at = [&](int a, int t) { return static_cast<uint16_t>((a % around) * tube + (t % tube)); };
    for (int a = 0; a < around; ++a)
        for (int t = 0; t < tube; ++t) {
            mesh.faces.push_back({at(a, t), at(a + 1, t), at(a + 1, t + 1)});
            mesh.faces.push_back({at(a, t), at(a + 1, t + 1), at(a, t + 1)});
            mesh.edge_flags.push_back(6);
            mesh.edge_flags.push_back(3);
        }
    return mesh;
}

}  // namespace forge
