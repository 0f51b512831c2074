// The 3D scene tables and the 3DS scene reader.
//
// One scene is loaded at a time into global tables: MAX_OBJECTS objects, MAX_FACES faces and a vertex
// array owned by the caller. The whole 3D engine (objects and camera, rendering) and the scenes that
// move objects work on these tables directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr int MAX_OBJECTS = 100;
constexpr int MAX_FACES = 10000;
constexpr int MAX_KEYS = 100;
constexpr int MAX_CHILDREN = 10;
// Keyframer nodes that name no loaded object (cameras, lights, dummies) all land in this slot.
constexpr int ORPHAN_NODE_SLOT = 99;
// Vertex indices are held in 16 bits, so a scene has at most this many vertices in all.
constexpr int MAX_SCENE_VERTICES = 65536;

struct Vec3 {
    float x, y, z;
};

struct Vec2 {
    float x, y;
};

struct Vertex3D {
    float x, y, z;     // position in scene units, z up
    float cx, cy, cz;  // camera space (right, down, depth), written by project_object
    float nx, ny, nz;  // mean of the normals of the faces that use the vertex (not renormalised)
    int32_t sx, sy;    // screen position, written by project_object
    uint8_t face_count;  // faces that use the vertex (wraps at 256)
    uint8_t projected;   // 1 once projected in the current frame; render_scene clears it
};

struct Face3D {
    int32_t a, b, c;    // indices into the vertex array
    int32_t fill_mode;  // FillMode (render.h); FILL_FLAT after loading
    Vec3 normal;        // unit normal of (Vb - Vc) x (Va - Vc)
    uint16_t edge_flags;  // bit 2: edge a-b visible, bit 1: b-c, bit 0: c-a
    uint8_t colour;       // base colour, or texture slot in the textured fill modes
};

struct TrackKey {
    Vec3 scale;
    Vec3 position;
    Vec3 rotation;  // rotation axis times the angle in degrees
    int32_t frame;
    uint8_t has_scale;
    uint8_t has_rotation;
    uint8_t has_position;
};

struct Object3D {
    int32_t first_face, last_face;  // inclusive range in the face table
    int32_t first_vertex, vertex_count;
    Vec3 position;  // pivot: the first key's position, moved by the object's ancestors
    int16_t level;  // hierarchy value of the object's keyframer node, -1 without parent
    int16_t last_child;  // index of the last used entry of children, -1 for none
    int16_t children[MAX_CHILDREN];
    int16_t parent;  // -1 for none
    TrackKey keys[MAX_KEYS];  // sorted by frame after loading
    int32_t last_key;         // -1 for none
    char name[15];
};

// The camera stored in the last 3DS file that had one. Zero at program start.
struct LoadedCamera {
    Vec3 position;
    Vec3 target;
    float fov;  // degrees
};

struct Scene3D {
    std::array<Object3D, MAX_OBJECTS> objects;
    int32_t object_count;
    std::array<Face3D, MAX_FACES> faces;
    int32_t face_count;
    int32_t vertex_count;  // total vertices of the last load
    LoadedCamera camera;
};

// The one scene of the program.
Scene3D& scene3d();

// Reads a 3DS scene (a member of the selected library, or a plain file) into the scene tables and the
// caller's vertex array, replacing the previous scene. Silent and empty when nothing can be opened.
void load_3ds(const char* name, std::span<Vertex3D> vertices);
// The same from bytes already in memory.
void load_3ds_memory(std::span<const uint8_t> data, std::span<Vertex3D> vertices);
void clear_scene();

// Sorts each object's keys, evens out the last frames and places child objects under their ancestors.
// load_3ds ends with it.
void finish_keyframes();

// Turns a point about the pivot: about z by az, then about x by ax, then about y by ay (degrees).
void rotate_point(float& x, float& y, float& z, float ax, float ay, float az, float px, float py, float pz);

// In-place Shell sort with the gaps ..., 40, 13, 4, 1; compare > 0 means the first record belongs after
// the second. Not stable.
using CompareFn = int (*)(const void* first, const void* second);
void shell_sort(void* base, int32_t count, int32_t size, CompareFn compare);
