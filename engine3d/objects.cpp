/*
 * Keeps one camera, one light, a draw list and a table of texture coordinates as shared state, and
 * turns scene objects into draw list entries. Camera setters only store points; update_camera
 * derives the view axes and focal length that project_object then reads. Projection leaves screen
 * coordinates in the caller's vertices and appends a face index and mean depth for each face kept.
 * The transforms change vertices and face normals in place, so they belong before projection in a
 * frame.
 */
#include "engine3d/objects.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/convert.h"
#include "engine3d/rotation.h"
#include "formats/library.h"
#include "platform/show_constants.h"
#include "toolkit/graphics.h"

namespace {

Camera3D the_camera{};
Light3D the_light{};
int32_t two_sided_flag = 0;
std::array<DrawListEntry, MAX_FACES> the_draw_list{};
std::array<FaceTexcoords, MAX_FACES> the_face_texcoords{};

}  // namespace

Camera3D& camera3d() { return the_camera; }
Light3D& light3d() { return the_light; }
std::array<DrawListEntry, MAX_FACES>& draw_list() { return the_draw_list; }
std::array<FaceTexcoords, MAX_FACES>& face_texcoords() { return the_face_texcoords; }

void set_two_sided(int32_t two_sided) { two_sided_flag = two_sided; }
int32_t two_sided() { return two_sided_flag; }

void set_camera_position(float x, float y, float z) { the_camera.position = {x, y, z}; }
void set_camera_target(float x, float y, float z) { the_camera.target = {x, y, z}; }

// The vector must not be zero, since its length is the divisor. For example, (0, 3, 4) has length
// 5 and gives the unit vector (0, 0.6, 0.8).
void set_light(float x, float y, float z)
{
    the_light.vector = {x, y, z};
    double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    the_light.unit = {static_cast<float>(x / length), static_cast<float>(y / length),
                      static_cast<float>(z / length)};
}

// No roll: up on the screen is always toward +z. A camera looking straight up or down is not supported.
void update_camera()
{
    // Down is the cross product of forward and right, worked out by hand. Looking along +y, with d
    // = (0, 10, 0), right is (1, 0) and down is (0, 0, -1).
    Camera3D& c = the_camera;
    double dx = c.target.x - c.position.x, dy = c.target.y - c.position.y, dz = c.target.z - c.position.z;
    double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    double horizontal = std::sqrt(dx * dx + dy * dy);
    c.forward = {float(dx / distance), float(dy / distance), float(dz / distance)};
    c.right = {float(dy / horizontal), float(-dx / horizontal)};
    c.down = {float(dx * dz / (distance * horizontal)), float(dy * dz / (distance * horizontal)),
              float(-horizontal / distance)};
    // The show's four-digit pi, as its scenes were tuned with it.
    c.focal = static_cast<float>(100.0 / std::sin(c.fov * (1.0 / 180) * SHOW_PI * 0.5));
}

void project_object(const Object3D& object, int32_t& count, std::span<Vertex3D> vertices)
{
    const Camera3D& c = the_camera;
    const DrawTarget& target = draw_target();
    const double half_width = target.width * 0.5, half_height = target.height * 0.5;
    const Scene3D& scene = scene3d();
    for (int32_t i = object.first_face; i <= object.last_face; ++i) {
        const Face3D& face = scene.faces[static_cast<size_t>(i)];
        Vertex3D* corners[3] = {&vertices[static_cast<size_t>(face.a)], &vertices[static_cast<size_t>(face.b)],
                                &vertices[static_cast<size_t>(face.c)]};
        const Vertex3D& va = *corners[0];
        // The sign decides the side: a face is kept when its normal points away from the eye, and
        // an edge-on face, giving 0, is kept too.
        float facing = (va.x - c.position.x) * face.normal.x + (va.y - c.position.y) * face.normal.y +
                       (va.z - c.position.z) * face.normal.z;
        if (facing < 0 && two_sided_flag == 0)
            continue;
        // Depth comes first because the next test needs it for all three corners. A face rejected
        // there leaves its vertices unflagged, so the next face that shares them computes cz
        // again.
        for (Vertex3D* v : corners)
            if (!v->projected)
                v->cz = (v->x - c.position.x) * c.forward.x + (v->y - c.position.y) * c.forward.y +
                        (v->z - c.position.z) * c.forward.z;
        if (!(corners[0]->cz > 0 || corners[1]->cz > 0 || corners[2]->cz > 0))
            continue;
        for (Vertex3D* v : corners) {
            if (v->projected)
                continue;
            float rx = v->x - c.position.x, ry = v->y - c.position.y, rz = v->z - c.position.z;
            v->cx = rx * c.right.x + ry * c.right.y;
            v->cy = rx * c.down.x + ry * c.down.y + rz * c.down.z;
            // Later faces sharing this vertex reuse its cz, sx and sy. The flag must therefore be
            // 0 again before projecting after the camera or the vertex has moved, or the old
            // screen position stays.
            v->projected = 1;
            // With focal 200, cx 10, cz 100 and a width of 320, sx is 20 + 160 = 180. A corner
            // with cz of 0 or less may get here, but the in_front test drops its face.
            v->sx = truncate_to_int(double(v->cx * c.focal / v->cz) + half_width);
            v->sy = truncate_to_int(double(v->cy * c.focal / v->cz) + half_height);
        }
        const Vertex3D &a = *corners[0], &b = *corners[1], &cc = *corners[2];
        // Nothing is cut at a near plane: one corner at depth 1 or less drops the whole face.
        bool in_front = a.cz > 1.0f && b.cz > 1.0f && cc.cz > 1.0f;
        // Rejects only faces whose corners all lie beyond the same screen edge, so one passing
        // diagonally outside a screen corner can still be listed.
        bool on_screen = (a.sx >= 0 || b.sx >= 0 || cc.sx >= 0) && (a.sy >= 0 || b.sy >= 0 || cc.sy >= 0) &&
                         (a.sx < target.width || b.sx < target.width || cc.sx < target.width) &&
                         (a.sy < target.height || b.sy < target.height || cc.sy < target.height);
        if (!in_front || !on_screen || count >= MAX_FACES)
            continue;
        // The index counts in the scene's whole face table, not within the object. Corner depths
        // of 90, 100 and 110 give 100.
        the_draw_list[static_cast<size_t>(count++)] = {i, (a.cz + b.cz + cc.cz) * (1.0f / 3)};
    }
}

void set_object_colour(int object, uint8_t colour)
{
    Scene3D& scene = scene3d();
    const Object3D& o = scene.objects[static_cast<size_t>(object)];
    for (int32_t i = o.first_face; i <= o.last_face; ++i)
        scene.faces[static_cast<size_t>(i)].colour = colour;
}

void set_object_fill_mode(int object, int32_t fill_mode)
{
    Scene3D& scene = scene3d();
    const Object3D& o = scene.objects[static_cast<size_t>(object)];
    for (int32_t i = o.first_face; i <= o.last_face; ++i)
        scene.faces[static_cast<size_t>(i)].fill_mode = fill_mode;
}

void move_object(Object3D& object, std::span<Vertex3D> vertices, float dx, float dy, float dz)
{
    for (int32_t i = 0; i < object.vertex_count; ++i) {
        Vertex3D& v = vertices[static_cast<size_t>(object.first_vertex + i)];
        v.x += dx;
        v.y += dy;
        v.z += dz;
    }
    object.position.x += dx;
    object.position.y += dy;
    object.position.z += dz;
}

// Vertices turn about (px, py, pz), but normals are directions and turn about the origin. Face
// normals come from the scene whatever vertices are passed, so each call turns them once more. The
// object's position stays as it was.
void rotate_object(Object3D& object, std::span<Vertex3D> vertices, float ax, float ay, float az, float px,
                   float py, float pz)
{
    const Rotation rotation(ax, ay, az);
    for (int32_t i = 0; i < object.vertex_count; ++i) {
        Vertex3D& v = vertices[static_cast<size_t>(object.first_vertex + i)];
        rotation.turn(v.x, v.y, v.z, px, py, pz);
        rotation.turn(v.nx, v.ny, v.nz, 0, 0, 0);
    }
    Scene3D& scene = scene3d();
    for (int32_t i = object.first_face; i <= object.last_face; ++i) {
        Vec3& n = scene.faces[static_cast<size_t>(i)].normal;
        rotation.turn(n.x, n.y, n.z, 0, 0, 0);
    }
}

void map_object_planar(int object, std::span<const Vertex3D> vertices, float scale)
{
    const Scene3D& scene = scene3d();
    const Object3D& o = scene.objects[static_cast<size_t>(object)];
    for (int32_t i = o.first_face; i <= o.last_face; ++i) {
        const Face3D& face = scene.faces[static_cast<size_t>(i)];
        // Rows belong to faces, so a shared vertex is written once for each face using it.
        FaceTexcoords& row = the_face_texcoords[static_cast<size_t>(i)];
        const int32_t corners[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; ++k) {
            const Vertex3D& v = vertices[static_cast<size_t>(corners[k])];
            row.u[k] = truncate_to_int(double(scale * v.x));
            row.v[k] = truncate_to_int(double(scale * v.y));
        }
    }
}

float dot3(const Vec3& first, const Vec3& second)
{
    return first.x * second.x + first.y * second.y + first.z * second.z;
}

// Whole records only, and no further than the table's last row.
void decode_face_texcoords(std::span<const uint8_t> bytes, int object)
{
    int32_t row = scene3d().objects[static_cast<size_t>(object)].first_face;
    // The subtraction cannot wrap, because at advances only after 24 bytes were found. For
    // example, 60 bytes fill two rows and the last 12 are ignored. The object's last face is no
    // limit: extra records run on into the following rows.
    for (size_t at = 0; bytes.size() - at >= 24 && row >= 0 && row < MAX_FACES; at += 24, ++row)
        std::memcpy(&the_face_texcoords[static_cast<size_t>(row)], bytes.data() + at, 24);
}

int load_face_texcoords(const char* name, int object)
{
    DataFile file = open_data_file(name);
    if (!file)
        return 0;
    const std::vector<uint8_t> bytes = file.read_rest();
    file.close();
    decode_face_texcoords(bytes, object);
    return 1;
}

// All objects index the same vertex span. Entries from the returned count on are left over from
// earlier frames.
int32_t project_scene(std::span<Vertex3D> vertices)
{
    int32_t count = 0;
    for (int i = 0; i < scene3d().object_count; ++i)
        project_object(scene3d().objects[static_cast<size_t>(i)], count, vertices);
    return count;
}

void look_from_loaded_camera()
{
    const LoadedCamera& camera = scene3d().camera;
    set_camera_position(camera.position.x, camera.position.y, camera.position.z);
    set_camera_target(camera.target.x, camera.target.y, camera.target.z);
    update_camera();
}

// The light vector is the camera's position taken from the origin, not from the camera's target.
void view_from_loaded_camera()
{
    const LoadedCamera& camera = scene3d().camera;
    set_light(camera.position.x, camera.position.y, camera.position.z);
    look_from_loaded_camera();
}
