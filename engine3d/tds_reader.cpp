// The 3DS scene reader: one flat walk over the file's chunks, descending into the chunks it knows and
// skipping the rest, then the end steps (vertex normals, default camera, keyframes).
//
// Every read is bounded by the chunk being read. A chunk whose length is shorter than its header, or that
// runs past its enclosing chunk (or the data) without holding sub-chunks, ends the walk; the scene read so
// far stays usable. Tables stop taking what does not fit; a face that names a vertex its object does not
// have is dropped.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/objects.h"
#include "engine3d/scene.h"
#include "formats/le_bytes.h"
#include "formats/library.h"
#include "platform/show_constants.h"

namespace {

enum ChunkId : uint16_t {
    MAIN = 0x4D4D,
    EDITOR = 0x3D3D,
    NAMED_OBJECT = 0x4000,
    TRIANGLE_MESH = 0x4100,
    VERTEX_LIST = 0x4110,
    FACE_LIST = 0x4120,
    MESH_MATRIX = 0x4160,
    LIGHT = 0x4600,
    CAMERA = 0x4700,
    KEYFRAMER = 0xB000,
    AMBIENT_NODE = 0xB001,
    OBJECT_NODE = 0xB002,
    NODE_HEADER = 0xB010,
    POSITION_TRACK = 0xB020,
    ROTATION_TRACK = 0xB021,
    SCALE_TRACK = 0xB022,
};

constexpr size_t HEADER_BYTES = 6;

// Reads little-endian values from [pos, end); a read past end fails and leaves ok false.
struct Cursor {
    const uint8_t* data;
    size_t pos;
    size_t end;
    bool ok = true;

    bool take(size_t count)
    {
        if (!ok || end - pos < count) {
            ok = false;
            return false;
        }
        pos += count;
        return true;
    }
    uint16_t u16()
    {
        if (!take(2))
            return 0;
        return le16_at(data + pos - 2);
    }
    uint32_t u32()
    {
        uint32_t low = u16();
        return low | static_cast<uint32_t>(u16()) << 16;
    }
    float f32()
    {
        uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    Vec3 vec3()
    {
        float x = f32(), y = f32();
        return {x, y, f32()};
    }
    // Bytes up to and including a NUL; keeps as much as fits in out (always NUL-terminated).
    void name(char* out, size_t size)
    {
        size_t kept = 0;
        while (ok) {
            if (!take(1))
                break;
            char ch = static_cast<char>(data[pos - 1]);
            if (ch == '\0')
                break;
            if (kept + 1 < size)
                out[kept++] = ch;
        }
        out[kept] = '\0';
    }
    size_t remaining() const { return ok ? end - pos : 0; }
};

// Lens in mm to field of view in degrees: the last pair whose lens is below the camera's.
struct LensFov {
    float lens;
    float fov;
};
constexpr LensFov LENS_TABLE[] = {{15, 115}, {20, 94.28571f}, {24, 84}, {28, 76.36f}, {35, 63},
                                  {50, 46},  {85, 28},         {135, 18}, {200, 12}};

float fov_for_lens(float lens)
{
    float fov = 115;
    for (const LensFov& pair : LENS_TABLE)
        if (pair.lens < lens)
            fov = pair.fov;
    return fov;
}

struct Loader {
    Scene3D& scene;
    std::span<Vertex3D> vertices;
    size_t vertex_capacity;
    int32_t vertex_total = 0;
    size_t object_end = 0;  // end of the last named object
    int previous_node = -1;
    int key_slot = -1;  // the object that following tracks belong to

    Object3D& slot() { return scene.objects[static_cast<size_t>(scene.object_count)]; }
    bool table_full() const { return scene.object_count >= MAX_OBJECTS; }

    void begin_named_object(Cursor& in)
    {
        Object3D& object = slot();
        object.vertex_count = 0;
        object.last_child = -1;
        object.parent = -1;
        object.level = -1;
        in.name(object.name, sizeof object.name);
    }

    void read_vertex_list(Cursor& in)
    {
        size_t count = in.u16();
        count = std::min(count, in.remaining() / 12);
        size_t room = vertex_capacity - static_cast<size_t>(vertex_total);
        Object3D& object = slot();
        object.first_vertex = vertex_total;
        object.vertex_count = static_cast<int32_t>(std::min(count, room));
        for (size_t i = 0; i < count; ++i) {
            Vec3 position = in.vec3();
            if (i >= room)
                continue;
            Vertex3D& vertex = vertices[static_cast<size_t>(vertex_total++)];
            vertex = Vertex3D{};
            vertex.x = position.x;
            vertex.y = position.y;
            vertex.z = position.z;
        }
    }

    void read_face_list(Cursor& in)
    {
        size_t count = in.u16();
        count = std::min(count, in.remaining() / 8);
        Object3D& object = slot();
        int32_t base = vertex_total - object.vertex_count;
        object.first_face = scene.face_count;
        for (size_t i = 0; i < count; ++i) {
            uint16_t a = in.u16(), b = in.u16(), c = in.u16(), flags = in.u16();
            if (std::max({a, b, c}) >= object.vertex_count || scene.face_count >= MAX_FACES)
                continue;
            Face3D& face = scene.faces[static_cast<size_t>(scene.face_count++)];
            face.a = (base + a) & 0xFFFF;
            face.b = (base + b) & 0xFFFF;
            face.c = (base + c) & 0xFFFF;
            face.fill_mode = 1;
            face.edge_flags = flags;
            face.colour = 0;
            add_face_normal(face);
        }
        object.last_face = scene.face_count - 1;
        object.last_key = -1;
        object.last_child = -1;
        ++scene.object_count;
    }

    // N = normalise((Vb - Vc) x (Va - Vc)), added to each vertex's normal sum. A face without area has no
    // direction and keeps a zero normal.
    void add_face_normal(Face3D& face)
    {
        Vertex3D& va = vertices[static_cast<size_t>(face.a)];
        Vertex3D& vb = vertices[static_cast<size_t>(face.b)];
        Vertex3D& vc = vertices[static_cast<size_t>(face.c)];
        float ux = vb.x - vc.x, uy = vb.y - vc.y, uz = vb.z - vc.z;
        float wx = va.x - vc.x, wy = va.y - vc.y, wz = va.z - vc.z;
        float nx = uy * wz - uz * wy;
        float ny = uz * wx - ux * wz;
        float nz = ux * wy - uy * wx;
        long double length = std::sqrt(static_cast<long double>(nx) * nx + static_cast<long double>(ny) * ny +
                                       static_cast<long double>(nz) * nz);
        if (length > 0 && std::isfinite(length))
            face.normal = {static_cast<float>(nx / length), static_cast<float>(ny / length),
                           static_cast<float>(nz / length)};
        else
            face.normal = {0, 0, 0};
        for (Vertex3D* vertex : {&va, &vb, &vc}) {
            vertex->nx += face.normal.x;
            vertex->ny += face.normal.y;
            vertex->nz += face.normal.z;
            ++vertex->face_count;
        }
    }

    void read_camera(Cursor& in)
    {
        Vec3 position = in.vec3();
        Vec3 target = in.vec3();
        in.f32();  // bank angle
        float lens = in.f32();
        if (!in.ok)
            return;
        scene.camera.position = position;
        scene.camera.target = target;
        scene.camera.fov = fov_for_lens(lens);
        camera3d().fov = scene.camera.fov;
    }

    int find_node_slot(const char* name) const
    {
        for (int i = scene.object_count - 1; i >= 0; --i)
            if (std::strcmp(scene.objects[static_cast<size_t>(i)].name, name) == 0)
                return i;
        return ORPHAN_NODE_SLOT;
    }

    // Whether target can be reached from start through children lists (start itself included).
    bool reaches(int start, int target) const
    {
        std::bitset<MAX_OBJECTS> seen;
        std::vector<int> pending{start};
        while (!pending.empty()) {
            int at = pending.back();
            pending.pop_back();
            if (at == target)
                return true;
            if (seen[static_cast<size_t>(at)])
                continue;
            seen[static_cast<size_t>(at)] = true;
            const Object3D& object = scene.objects[static_cast<size_t>(at)];
            for (int i = 0; i <= object.last_child; ++i)
                pending.push_back(object.children[i]);
        }
        return false;
    }

    // Nodes naming no object share a slot, so a link could close a loop: a slot never becomes the child of
    // itself or of its own descendant, nor of a parent whose children list is full; it stays a root then.
    void make_child(int parent_slot, int child_slot)
    {
        Object3D& parent = scene.objects[static_cast<size_t>(parent_slot)];
        Object3D& child = scene.objects[static_cast<size_t>(child_slot)];
        if (reaches(child_slot, parent_slot) || parent.last_child + 1 >= MAX_CHILDREN) {
            child.parent = -1;
            return;
        }
        child.parent = static_cast<int16_t>(parent_slot);
        parent.children[++parent.last_child] = static_cast<int16_t>(child_slot);
    }

    // Nodes come parent before child; the hierarchy value is the parent's position in the node list. A
    // walk that would climb above a node without parent (a root, or a node whose link was refused) makes
    // a root.
    void link_node(int node, int16_t value)
    {
        Object3D& linked = scene.objects[static_cast<size_t>(node)];
        if (value == -1 || previous_node < 0) {
            linked.parent = -1;
            return;
        }
        int candidate = previous_node;
        if (value <= scene.objects[static_cast<size_t>(candidate)].level) {
            for (;;) {
                const Object3D& at = scene.objects[static_cast<size_t>(candidate)];
                if (at.level < value || at.level <= -1)
                    break;
                if (at.parent < 0) {
                    linked.parent = -1;
                    return;
                }
                candidate = at.parent;
            }
        }
        make_child(candidate, node);
    }

    bool read_node_header(Cursor& in)
    {
        char name[sizeof Object3D::name];
        in.name(name, sizeof name);
        in.u16();
        in.u16();
        auto value = static_cast<int16_t>(in.u16());
        if (!in.ok)
            return false;
        int node = find_node_slot(name);
        link_node(node, value);
        Object3D& object = scene.objects[static_cast<size_t>(node)];
        object.level = value;
        previous_node = node;
        for (TrackKey& key : object.keys)
            key.frame = -1;
        object.last_key = -1;
        key_slot = node;
        return true;
    }

    // The key of the frame, appended when the object has none for it yet; null when the keys are full.
    TrackKey* key_for_frame(int32_t frame)
    {
        Object3D& object = scene.objects[static_cast<size_t>(key_slot)];
        for (int i = 0; i <= object.last_key; ++i)
            if (object.keys[i].frame == frame)
                return &object.keys[i];
        if (object.last_key + 1 >= MAX_KEYS)
            return nullptr;
        TrackKey& key = object.keys[++object.last_key];
        key = TrackKey{};
        key.frame = frame;
        return &key;
    }

    void read_track(Cursor& in, uint16_t id)
    {
        if (key_slot < 0)
            return;
        in.take(10);
        auto count = static_cast<int32_t>(in.u32());
        size_t key_bytes = id == ROTATION_TRACK ? 22 : 18;
        size_t keys = std::min(static_cast<size_t>(std::max(count, 0)), in.remaining() / key_bytes);
        for (size_t i = 0; i < keys; ++i) {
            int32_t frame = static_cast<int16_t>(in.u16());
            in.take(4);
            if (id == ROTATION_TRACK) {
                float angle = in.f32();
                Vec3 axis = in.vec3();
                auto degrees = static_cast<float>(static_cast<double>(angle * 180.0f) * (1.0 / SHOW_PI));
                if (TrackKey* key = key_for_frame(frame)) {
                    key->rotation = {axis.x * degrees, axis.y * degrees, axis.z * degrees};
                    key->has_rotation = 1;
                }
            } else {
                Vec3 value = in.vec3();
                if (TrackKey* key = key_for_frame(frame)) {
                    if (id == POSITION_TRACK) {
                        key->position = value;
                        key->has_position = 1;
                    } else {
                        key->scale = value;
                        key->has_scale = 1;
                    }
                }
            }
        }
    }

    // Where the walk goes on after a chunk's handler.
    enum class Next {
        over_chunk,    // to the chunk's end
        into_chunk,    // to its first sub-chunk (chunks that hold sub-chunks only)
        after_read,    // to where the handler stopped reading
        after_object,  // to the end of the named object the chunk belongs to
        end_walk,      // nowhere: the scene read so far is the scene
    };

    Next enter(Cursor&, uint16_t) { return Next::into_chunk; }
    Next named_object(Cursor& in, uint16_t)
    {
        if (table_full())
            return Next::over_chunk;
        object_end = in.end;
        begin_named_object(in);
        return Next::into_chunk;
    }
    Next vertex_list(Cursor& in, uint16_t)
    {
        if (table_full())
            return Next::over_chunk;
        read_vertex_list(in);
        return in.ok ? Next::after_read : Next::end_walk;
    }
    Next face_list(Cursor& in, uint16_t)
    {
        if (table_full())
            return Next::over_chunk;
        if (object_end < in.pos)  // not inside the named object it would close
            return Next::end_walk;
        read_face_list(in);
        return Next::after_object;
    }
    Next mesh_matrix(Cursor& in, uint16_t)
    {
        in.take(12 * 4);
        return in.ok ? Next::into_chunk : Next::end_walk;
    }
    Next light(Cursor& in, uint16_t)
    {
        in.take(3 * 4);
        return in.ok ? Next::into_chunk : Next::end_walk;
    }
    Next camera(Cursor& in, uint16_t)
    {
        read_camera(in);
        return in.ok ? Next::into_chunk : Next::end_walk;
    }
    Next node_header(Cursor& in, uint16_t) { return read_node_header(in) ? Next::over_chunk : Next::end_walk; }
    Next track(Cursor& in, uint16_t id)
    {
        read_track(in, id);
        return Next::over_chunk;
    }
    Next ambient_node(Cursor&, uint16_t) { return Next::end_walk; }

    // The chunks the reader knows; every other chunk is passed over.
    struct ChunkRule {
        uint16_t id;
        // Holds sub-chunks: a cut one (running past its enclosing chunk) is read up to the enclosing end,
        // each sub-chunk checked in turn, where any other cut chunk ends the walk.
        bool descends;
        Next (Loader::*handle)(Cursor& in, uint16_t id);
    };
    static constexpr ChunkRule CHUNK_RULES[] = {
        {MAIN, true, &Loader::enter},
        {EDITOR, true, &Loader::enter},
        {NAMED_OBJECT, true, &Loader::named_object},
        {TRIANGLE_MESH, true, &Loader::enter},
        {VERTEX_LIST, false, &Loader::vertex_list},
        {FACE_LIST, false, &Loader::face_list},
        {MESH_MATRIX, true, &Loader::mesh_matrix},
        {LIGHT, true, &Loader::light},
        {CAMERA, true, &Loader::camera},
        {KEYFRAMER, true, &Loader::enter},
        {AMBIENT_NODE, false, &Loader::ambient_node},
        {OBJECT_NODE, true, &Loader::enter},
        {NODE_HEADER, false, &Loader::node_header},
        {POSITION_TRACK, false, &Loader::track},
        {ROTATION_TRACK, false, &Loader::track},
        {SCALE_TRACK, false, &Loader::track},
    };

    static const ChunkRule* rule_for(uint16_t id)
    {
        for (const ChunkRule& rule : CHUNK_RULES)
            if (rule.id == id)
                return &rule;
        return nullptr;
    }

    // The chunk walk. Returns false when the first chunk is not a main chunk.
    bool walk(std::span<const uint8_t> data)
    {
        std::vector<size_t> ends{data.size()};  // ends of the chunks descended into, innermost last
        size_t pos = 0;
        bool first = true;
        for (;;) {
            while (ends.size() > 1 && pos >= ends.back())
                ends.pop_back();
            if (ends.back() - pos < HEADER_BYTES) {
                if (ends.size() == 1)
                    return !first;
                pos = ends.back();  // a few bytes left in a chunk are no chunk of their own
                continue;
            }
            Cursor header{data.data(), pos, ends.back()};
            uint16_t id = header.u16();
            uint32_t length = header.u32();
            if (first && id != MAIN)
                return false;
            first = false;
            if (length < HEADER_BYTES)
                return true;
            const ChunkRule* rule = rule_for(id);
            if (length > ends.back() - pos && !(rule && rule->descends))
                return true;
            size_t chunk_end = pos + std::min<size_t>(length, ends.back() - pos);
            Cursor in{data.data(), pos + HEADER_BYTES, chunk_end};
            switch (rule ? (this->*rule->handle)(in, id) : Next::over_chunk) {
            case Next::over_chunk:
                pos = chunk_end;
                break;
            case Next::into_chunk:
                ends.push_back(chunk_end);
                pos = in.pos;
                break;
            case Next::after_read:
                pos = in.pos;
                break;
            case Next::after_object:
                pos = object_end;
                break;
            case Next::end_walk:
                return true;
            }
        }
    }

    void finish_vertex_normals()
    {
        scene.vertex_count = vertex_total;
        for (int32_t i = 0; i < vertex_total; ++i) {
            Vertex3D& vertex = vertices[static_cast<size_t>(i)];
            if (vertex.face_count == 0)
                continue;
            vertex.nx /= vertex.face_count;
            vertex.ny /= vertex.face_count;
            vertex.nz /= vertex.face_count;
        }
    }
};

void reset_orphan_slot(Scene3D& scene)
{
    Object3D& orphans = scene.objects[ORPHAN_NODE_SLOT];
    orphans.level = -1;
    orphans.last_child = -1;
    orphans.parent = -1;
    orphans.last_key = -1;
}

void check_camera(LoadedCamera& camera)
{
    if (camera.position.x == camera.target.x && camera.position.y == camera.target.y &&
        camera.position.z == camera.target.z) {
        std::printf("No camera loaded. Default view position set.\n");
        camera.position = {-400, -400, -400};
    }
}

}  // namespace

void load_3ds_memory(std::span<const uint8_t> data, std::span<Vertex3D> vertices)
{
    Scene3D& scene = scene3d();
    scene.object_count = 0;
    scene.face_count = 0;
    reset_orphan_slot(scene);
    Loader loader{scene, vertices, std::min(vertices.size(), static_cast<size_t>(MAX_SCENE_VERTICES))};
    if (!loader.walk(data))
        std::printf("Not a 3DS file. Invalid header.\n");
    loader.finish_vertex_normals();
    check_camera(scene.camera);
    finish_keyframes();
}

void load_3ds(const char* name, std::span<Vertex3D> vertices)
{
    Scene3D& scene = scene3d();
    scene.object_count = 0;
    scene.face_count = 0;
    scene.vertex_count = 0;
    DataFile file = open_data_file(name);
    if (!file)
        return;
    std::vector<uint8_t> data(static_cast<size_t>(std::max(file.length(), 0)));
    data.resize(file.read(data.data(), data.size()));
    file.close();
    load_3ds_memory(data, vertices);
}

namespace {

int compare_key_frames(const void* first, const void* second)
{
    int32_t a = static_cast<const TrackKey*>(first)->frame;
    int32_t b = static_cast<const TrackKey*>(second)->frame;
    return (a > b) - (a < b);
}

Vec3 first_key_rotation(const Object3D& object)
{
    return object.last_key >= 0 ? object.keys[0].rotation : Vec3{0, 0, 0};
}

void rotate_vector(Vec3& vector, const Vec3& angles)
{
    rotate_point(vector.x, vector.y, vector.z, angles.x, angles.y, angles.z, 0, 0, 0);
}

// Placements one finish may make. A tree of 100 objects needs under 5,000; only a file that links the
// shared orphan slot into many lists could ask for more, and it is cut off instead of running for hours.
constexpr int PLACEMENT_BUDGET = 20000;

// Every descendant of the object is turned by -rotation, by its own first key's rotation, and moved by the
// pivot; so a grandchild takes each ancestor's pivot once per level.
void place_children(Scene3D& scene, const Object3D& object, const Vec3& rotation, const Vec3& pivot, int& budget)
{
    Vec3 undo{-rotation.x, -rotation.y, -rotation.z};
    for (int i = 0; i <= object.last_child && budget > 0; ++i, --budget) {
        Object3D& child = scene.objects[static_cast<size_t>(object.children[i])];
        rotate_vector(child.position, undo);
        rotate_vector(child.position, first_key_rotation(child));
        child.position.x += pivot.x;
        child.position.y += pivot.y;
        child.position.z += pivot.z;
        for (int k = 1; k <= child.last_key; ++k) {
            rotate_vector(child.keys[k].rotation, undo);
            rotate_vector(child.keys[k].position, rotation);
        }
        place_children(scene, child, rotation, pivot, budget);
    }
}

}  // namespace

void finish_keyframes()
{
    Scene3D& scene = scene3d();
    std::span<Object3D> objects(scene.objects.data(), static_cast<size_t>(scene.object_count));
    int32_t last_frame = 0;
    for (Object3D& object : objects) {
        shell_sort(object.keys, object.last_key + 1, sizeof(TrackKey), compare_key_frames);
        if (object.last_key >= 0)
            last_frame = std::max(last_frame, object.keys[object.last_key].frame);
    }
    for (Object3D& object : objects) {
        object.position = object.last_key >= 0 ? object.keys[0].position : Vec3{0, 0, 0};
        if (object.last_key >= 1 && object.keys[object.last_key].frame != last_frame &&
            object.last_key + 1 < MAX_KEYS) {
            TrackKey& end = object.keys[object.last_key + 1];
            end = object.keys[object.last_key];
            end.frame = last_frame;
            end.rotation = {0, 0, 0};
            end.has_rotation = 1;
            end.has_position = 0;
            ++object.last_key;
        }
    }
    int budget = PLACEMENT_BUDGET;
    for (Object3D& object : objects)
        place_children(scene, object, first_key_rotation(object), object.position, budget);
}
