// Writer of 3DS scene files: editor section (named meshes with vertex and face lists, cameras with lens,
// lights) and keyframer section (nodes with hierarchy, pivot and position, rotation and scale tracks).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct TdsPoint {
    float x, y, z;
};

struct TdsFace {
    uint16_t a, b, c;
    uint16_t flags = 7;  // bit 2: edge a-b visible, bit 1: b-c, bit 0: c-a
};

struct TdsMesh {
    std::vector<TdsPoint> vertices;
    std::vector<TdsFace> faces;
    bool write_faces = true;  // false: a mesh without a face list
    std::vector<std::array<float, 2>> texcoords;  // optional mapping coordinates, one pair per vertex
    std::array<float, 12> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // rotation rows, then origin
};

struct TdsCamera {
    TdsPoint position;
    TdsPoint target;
    float bank = 0;
    float lens = 50;  // mm
};

struct TdsLight {
    TdsPoint position;
    std::array<float, 3> colour = {1, 1, 1};
};

// A named object of the editor section, written in list order.
struct TdsObject {
    std::string name;
    std::variant<TdsMesh, TdsCamera, TdsLight> body;
};

struct TdsPositionKey {
    int32_t frame;
    TdsPoint position;
};

struct TdsRotationKey {
    int32_t frame;
    float angle;  // radians
    TdsPoint axis;
};

struct TdsScaleKey {
    int32_t frame;
    TdsPoint scale;
};

enum class TdsNodeKind : uint16_t {
    AMBIENT = 0xB001,
    OBJECT = 0xB002,
    CAMERA = 0xB003,
    TARGET = 0xB004,
    LIGHT = 0xB005,
};

// A keyframer node. Nodes are written in list order, each with its position in the list as its id;
// parent is the list position of the parent node, -1 for none (parents come before children).
struct TdsNode {
    TdsNodeKind kind = TdsNodeKind::OBJECT;
    std::string name;  // the named object the node animates ("$$$DUMMY" for a dummy)
    int16_t parent = -1;
    std::optional<TdsPoint> pivot;
    std::vector<TdsPositionKey> position_keys;
    std::vector<TdsRotationKey> rotation_keys;
    std::vector<TdsScaleKey> scale_keys;
};

struct TdsScene {
    std::vector<TdsObject> objects;
    std::vector<TdsNode> nodes;  // no keyframer section when empty
    int32_t frames = 100;
    float master_scale = 1;
};

// Throws std::length_error for a mesh with more than 65535 vertices, mapping coordinates or faces.
std::vector<uint8_t> write_tds(const TdsScene& scene);
bool write_tds_file(const std::filesystem::path& path, const TdsScene& scene);

// Low-level chunk building, for files the scene record cannot express (tests of malformed input).
class TdsChunkWriter {
public:
    void begin(uint16_t id);  // opens a chunk; its length is filled in by end()
    void end();
    void u8(uint8_t value);
    void u16(uint16_t value);
    void u32(uint32_t value);
    void f32(float value);
    void point(const TdsPoint& point);
    void name(const std::string& text);  // the bytes and a NUL
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> open_;
};
