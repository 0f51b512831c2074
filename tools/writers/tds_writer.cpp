/*
 * Serialises a scene as nested chunks, each an id, a 32-bit length and a payload that may hold
 * further chunks. write_tds walks the scene in order and passes one TdsChunkWriter down through
 * the helpers, which append to its buffer. A length is unknown when its chunk opens, so begin()
 * reserves the field and end() patches it, innermost chunk first. Each begin() therefore needs its
 * matching end(), and a child must close before its parent.
 */
#include "tools/writers/tds_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// The 16-bit underlying type lets these ids go to begin() without a cast.
enum ChunkId : uint16_t {
    MAIN = 0x4D4D,
    FILE_VERSION = 0x0002,
    COLOUR_FLOAT = 0x0010,
    MASTER_SCALE = 0x0100,
    EDITOR = 0x3D3D,
    MESH_VERSION = 0x3D3E,
    NAMED_OBJECT = 0x4000,
    TRIANGLE_MESH = 0x4100,
    VERTEX_LIST = 0x4110,
    FACE_LIST = 0x4120,
    MAPPING_LIST = 0x4140,
    MESH_MATRIX = 0x4160,
    LIGHT = 0x4600,
    CAMERA = 0x4700,
    KEYFRAMER = 0xB000,
    KEYFRAMER_SEGMENT = 0xB008,
    KEYFRAMER_FRAME = 0xB009,
    KEYFRAMER_HEADER = 0xB00A,
    NODE_HEADER = 0xB010,
    NODE_PIVOT = 0xB013,
    POSITION_TRACK = 0xB020,
    ROTATION_TRACK = 0xB021,
    SCALE_TRACK = 0xB022,
    NODE_ID = 0xB030,
};

// Vertex, mapping and face counts are 16-bit in the file.
void check_count(size_t count, const char* what)
{
    // 65535 itself still fits; 65536 would become 0 in the later cast to uint16_t.
    if (count > 65535)
        throw std::length_error(std::string("3DS mesh: more than 65535 ") + what);
}

void write_mesh(TdsChunkWriter& out, const TdsMesh& mesh)
{
    // All three counts are tested before the mesh chunk opens, faces even when write_faces is
    // false.
    check_count(mesh.vertices.size(), "vertices");
    check_count(mesh.texcoords.size(), "mapping coordinates");
    check_count(mesh.faces.size(), "faces");
    out.begin(TRIANGLE_MESH);
    out.begin(VERTEX_LIST);
    out.u16(static_cast<uint16_t>(mesh.vertices.size()));
    for (const TdsPoint& vertex : mesh.vertices)
        out.point(vertex);
    out.end();
    if (!mesh.texcoords.empty()) {
        out.begin(MAPPING_LIST);
        out.u16(static_cast<uint16_t>(mesh.texcoords.size()));
        for (const auto& uv : mesh.texcoords) {
            out.f32(uv[0]);
            out.f32(uv[1]);
        }
        out.end();
    }
    out.begin(MESH_MATRIX);
    for (float value : mesh.matrix)
        out.f32(value);
    out.end();
    // The flag decides, not the count: an empty face list with the flag set still writes a chunk
    // with count 0.
    if (mesh.write_faces) {
        out.begin(FACE_LIST);
        out.u16(static_cast<uint16_t>(mesh.faces.size()));
        for (const TdsFace& face : mesh.faces) {
            out.u16(face.a);
            out.u16(face.b);
            out.u16(face.c);
            out.u16(face.flags);
        }
        out.end();
    }
    out.end();
}

void write_camera(TdsChunkWriter& out, const TdsCamera& camera)
{
    out.begin(CAMERA);
    out.point(camera.position);
    out.point(camera.target);
    out.f32(camera.bank);
    out.f32(camera.lens);
    out.end();
}

void write_light(TdsChunkWriter& out, const TdsLight& light)
{
    out.begin(LIGHT);
    out.point(light.position);
    // The colour is a chunk inside the light, hence the two end() calls below.
    out.begin(COLOUR_FLOAT);
    for (float component : light.colour)
        out.f32(component);
    out.end();
    out.end();
}

void write_object(TdsChunkWriter& out, const TdsObject& object)
{
    out.begin(NAMED_OBJECT);
    // The name has no chunk of its own; the body's chunk starts right after its NUL.
    out.name(object.name);
    if (const auto* mesh = std::get_if<TdsMesh>(&object.body))
        write_mesh(out, *mesh);
    else if (const auto* camera = std::get_if<TdsCamera>(&object.body))
        write_camera(out, *camera);
    else if (const auto* light = std::get_if<TdsLight>(&object.body))
        write_light(out, *light);
    out.end();
}

// Track header: flags, two reserved words, key count. Each key: frame, spline flags (none), values.
template <typename Key, typename WriteValues>
void write_track(TdsChunkWriter& out, uint16_t id, const std::vector<Key>& keys, WriteValues write_values)
{
    // No keys means no chunk at all, not a track with count 0.
    if (keys.empty())
        return;
    out.begin(id);
    out.u16(0);
    out.u32(0);
    out.u32(0);
    // Two position keys make 56 bytes in all: 6 of chunk header, 14 of track header, then 2 x (6 +
    // 12).
    out.u32(static_cast<uint32_t>(keys.size()));
    for (const Key& key : keys) {
        out.u32(static_cast<uint32_t>(key.frame));
        out.u16(0);
        write_values(key);
    }
    out.end();
}

void write_node(TdsChunkWriter& out, const TdsNode& node, int16_t id)
{
    // The kind's enum value is itself the chunk id.
    out.begin(static_cast<uint16_t>(node.kind));
    out.begin(NODE_ID);
    out.u16(static_cast<uint16_t>(id));
    out.end();
    out.begin(NODE_HEADER);
    out.name(node.name);
    out.u16(0x4000);  // flags: the node is shown in the track view
    out.u16(0);
    // A parent of -1 is stored as 0xFFFF.
    out.u16(static_cast<uint16_t>(node.parent));
    out.end();
    if (node.pivot) {
        out.begin(NODE_PIVOT);
        out.point(*node.pivot);
        out.end();
    }
    write_track(out, POSITION_TRACK, node.position_keys, [&](const TdsPositionKey& key) { out.point(key.position); });
    write_track(out, ROTATION_TRACK, node.rotation_keys, [&](const TdsRotationKey& key) {
        out.f32(key.angle);
        out.point(key.axis);
    });
    write_track(out, SCALE_TRACK, node.scale_keys, [&](const TdsScaleKey& key) { out.point(key.scale); });
    out.end();
}

void write_keyframer(TdsChunkWriter& out, const TdsScene& scene)
{
    out.begin(KEYFRAMER);
    out.begin(KEYFRAMER_HEADER);
    out.u16(5);
    out.name("MAXSCENE");
    out.u32(static_cast<uint32_t>(scene.frames));
    out.end();
    // The segment runs from frame 0 to the same frame count as the header holds.
    out.begin(KEYFRAMER_SEGMENT);
    out.u32(0);
    out.u32(static_cast<uint32_t>(scene.frames));
    out.end();
    out.begin(KEYFRAMER_FRAME);
    out.u32(0);
    out.end();
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        write_node(out, scene.nodes[i], static_cast<int16_t>(i));
    out.end();
}

}  // namespace

void TdsChunkWriter::begin(uint16_t id)
{
    // An offset, not a pointer, because the buffer may move as it grows.
    open_.push_back(bytes_.size());
    u16(id);
    u32(0);
}

void TdsChunkWriter::end()
{
    // Needs an open chunk: back() on an empty stack is undefined.
    size_t start = open_.back();
    open_.pop_back();
    // The length counts the chunk's own 6-byte header and its closed children; a lone u32 payload
    // gives 10.
    auto length = static_cast<uint32_t>(bytes_.size() - start);
    // The length field follows the 2-byte id, low byte first.
    for (int i = 0; i < 4; ++i)
        bytes_[start + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
}

void TdsChunkWriter::u8(uint8_t value) { bytes_.push_back(value); }

void TdsChunkWriter::u16(uint16_t value)
{
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void TdsChunkWriter::u32(uint32_t value)
{
    u16(static_cast<uint16_t>(value));
    u16(static_cast<uint16_t>(value >> 16));
}

void TdsChunkWriter::f32(float value)
{
    uint32_t bits;
    // memcpy takes the float's bits without breaking the aliasing rules; 1.0f is 0x3F800000 and is
    // stored as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void TdsChunkWriter::point(const TdsPoint& point)
{
    f32(point.x);
    f32(point.y);
    f32(point.z);
}

void TdsChunkWriter::name(const std::string& text)
{
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
}

std::vector<uint8_t> write_tds(const TdsScene& scene)
{
    TdsChunkWriter out;
    out.begin(MAIN);
    out.begin(FILE_VERSION);
    out.u32(3);
    out.end();
    out.begin(EDITOR);
    out.begin(MESH_VERSION);
    out.u32(3);
    out.end();
    out.begin(MASTER_SCALE);
    out.f32(scene.master_scale);
    out.end();
    for (const TdsObject& object : scene.objects)
        write_object(out, object);
    // The editor closes here so that the keyframer becomes its sibling under MAIN, not its child.
    out.end();
    if (!scene.nodes.empty())
        write_keyframer(out, scene);
    // MAIN's length now equals the file size, 42 bytes for a scene without objects and nodes.
    out.end();
    // bytes() returns a reference, so without the move the buffer would be copied.
    return std::move(out.bytes());
}

bool write_tds_file(const std::filesystem::path& path, const TdsScene& scene)
{
    // Built before the file is opened, so a count error leaves an existing file untouched.
    std::vector<uint8_t> bytes = write_tds(scene);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends here as false, since write() does nothing on a failed stream.
    return static_cast<bool>(file);
}
