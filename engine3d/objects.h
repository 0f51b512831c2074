// Objects, transforms and the camera: per-object operations, the view set-up and projection into the
// draw list.
//
// Per frame: set_camera_position, set_camera_target, update_camera; count = 0; project_object for each
// object; render_scene (render.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine3d/scene.h"

struct Camera3D {
    Vec3 position;  // eye point P
    Vec3 target;    // point looked at T
    float fov;      // degrees; set by load_3ds only
    Vec3 forward;   // unit vector from P toward T
    Vec2 right;     // horizontal unit vector (its z is always 0)
    Vec3 down;      // unit vector, screen-downward
    float focal;    // projection factor
};

struct Light3D {
    Vec3 vector;  // as given to set_light
    Vec3 unit;    // points from the scene toward the light
};

struct DrawListEntry {
    int32_t face;
    float depth;  // mean camera depth of the face's three vertices
};

// Texture coordinates in texels of a face's vertices a, b, c: u_a, u_b, u_c, v_a, v_b, v_c.
struct FaceTexcoords {
    int32_t u[3];
    int32_t v[3];
};
static_assert(sizeof(FaceTexcoords) == 24, "rows are read from files as 24-byte records");

Camera3D& camera3d();
Light3D& light3d();
std::array<DrawListEntry, MAX_FACES>& draw_list();
// One row per face of the face table.
std::array<FaceTexcoords, MAX_FACES>& face_texcoords();

// When 0 (the default) project_object drops faces that turn their back to the camera.
void set_two_sided(int32_t two_sided);
int32_t two_sided();

void set_camera_position(float x, float y, float z);
void set_camera_target(float x, float y, float z);
void set_light(float x, float y, float z);
void update_camera();

// Appends the object's visible faces to the draw list at position count and advances count.
void project_object(const Object3D& object, int32_t& count, std::span<Vertex3D> vertices);
// Projects every object of the scene into the draw list from its start; gives the number of entries.
int32_t project_scene(std::span<Vertex3D> vertices);

// The camera at the loaded camera's position, looking at its target (update_camera included); the
// second also puts the light there, the standard view of most scenes.
void look_from_loaded_camera();
void view_from_loaded_camera();

void set_object_colour(int object, uint8_t colour);
void set_object_fill_mode(int object, int32_t fill_mode);
void move_object(Object3D& object, std::span<Vertex3D> vertices, float dx, float dy, float dz);
void rotate_object(Object3D& object, std::span<Vertex3D> vertices, float ax, float ay, float az, float px,
                   float py, float pz);
// Planar mapping along z: u = trunc(scale * x), v = trunc(scale * y) for every vertex of every face.
void map_object_planar(int object, std::span<const Vertex3D> vertices, float scale);
float dot3(const Vec3& first, const Vec3& second);

// Reads 24-byte texture-coordinate records into the table from the object's first face on.
// Returns 1 when read, 0 when no file could be opened.
int load_face_texcoords(const char* name, int object);
// The same from the bytes of such a file.
void decode_face_texcoords(std::span<const uint8_t> bytes, int object);
