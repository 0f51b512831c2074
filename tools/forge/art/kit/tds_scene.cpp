/*
 * Turns meshes, a camera and texture coordinates into the plain records that the two writers
 * serialise. Scene encoding first checks the totals against the show's limits, then adds the
 * objects, the camera and their keyframer nodes, in that order. The short encode_scene only works
 * out pivots and hands over to the long one. Texture coordinates are encoded on their own and
 * match the scene by face order alone.
 */
#include "tools/forge/art/kit/tds_scene.h"

#include <cmath>
#include <stdexcept>

#include "tools/writers/tds_writer.h"
#include "tools/writers/texcoord_writer.h"

namespace forge {

// The lenses rise through the table, so the last match wins. The test is strict: a lens of 50
// stops at the 35 entry and gives 63, while 50.1 gives 46. A lens of 15 or less matches nothing
// and keeps 115.
float fov_for_lens(float lens)
{
    static constexpr float table[9][2] = {{15, 115},  {20, 94.28571f}, {24, 84}, {28, 76.36f}, {35, 63},
                                          {50, 46},   {85, 28},        {135, 18}, {200, 12}};
    float fov = 115;
    for (const auto& pair : table)
        if (pair[0] < lens)
            fov = pair[1];
    return fov;
}

std::vector<uint8_t> encode_scene(const std::vector<SceneObject>& objects, const SceneCamera& camera)
{
    std::vector<V3> pivots;
    for (const SceneObject& object : objects)
        pivots.push_back(object.mesh.centre());
    return encode_scene(objects, camera, pivots);
}

std::vector<uint8_t> encode_scene(const std::vector<SceneObject>& objects, const SceneCamera& camera,
                                  const std::vector<V3>& pivots)
{
    // The show loads a scene into fixed tables: 99 objects (slot 99 takes the camera's nodes), 10,000
    // faces and 65,536 vertices with 16-bit indices.
    size_t faces = 0, vertices = 0;
    // The limits hold for the whole scene, so the sums run over all objects before anything is
    // built. A total exactly at its limit still passes.
    for (const SceneObject& object : objects) {
        faces += object.mesh.faces.size();
        vertices += object.mesh.vertices.size();
    }
    if (objects.size() > MAX_SCENE_OBJECTS)
        throw std::length_error("3ds: more than " + std::to_string(MAX_SCENE_OBJECTS) + " objects");
    if (faces > MAX_SCENE_FACES)
        throw std::length_error("3ds: more than " + std::to_string(MAX_SCENE_FACES) + " faces");
    if (vertices > MAX_SCENE_VERTEX_COUNT)
        throw std::length_error("3ds: more than " + std::to_string(MAX_SCENE_VERTEX_COUNT) + " vertices");
    TdsScene scene;
    for (const SceneObject& object : objects) {
        if (object.name.size() > 10)
            throw std::invalid_argument("3ds: object name longer than 10 characters: " + object.name);
        TdsMesh mesh;
        for (V3 v : object.mesh.vertices)
            mesh.vertices.push_back({v.x, v.y, v.z});
        for (size_t f = 0; f < object.mesh.faces.size(); ++f) {
            const auto& face = object.mesh.faces[f];
            // Edge flags are optional: a mesh without them gets 7 on every face. A mesh that has
            // them must have one per face, in face order.
            uint16_t flags = object.mesh.edge_flags.empty() ? 7 : object.mesh.edge_flags[f];
            mesh.faces.push_back({face[0], face[1], face[2], flags});
        }
        scene.objects.push_back({object.name, mesh});
    }
    scene.objects.push_back({"Camera01", TdsCamera{{camera.position.x, camera.position.y, camera.position.z},
                                                   {camera.target.x, camera.target.y, camera.target.z},
                                                   0,
                                                   camera.lens}});
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObject& object = objects[i];
        // at() throws std::out_of_range when there are fewer pivots than objects; surplus pivots
        // are ignored.
        const V3 c = pivots.at(i);
        TdsNode node;
        // The node carries its object's name, the only link between the two records.
        node.name = object.name;
        node.position_keys.push_back({0, {c.x, c.y, c.z}});
        scene.nodes.push_back(node);
    }
    // The camera's own nodes (the show's reader skips them; other readers expect every camera to have one).
    TdsNode eye, target;
    eye.kind = TdsNodeKind::CAMERA;
    target.kind = TdsNodeKind::TARGET;
    eye.name = target.name = "Camera01";
    eye.position_keys.push_back({0, {camera.position.x, camera.position.y, camera.position.z}});
    target.position_keys.push_back({0, {camera.target.x, camera.target.y, camera.target.z}});
    scene.nodes.push_back(eye);
    scene.nodes.push_back(target);
    return write_tds(scene);
}

std::vector<uint8_t> encode_texcoords(const std::vector<FaceUv>& faces)
{
    std::vector<TexcoordRecord> records;
    for (const FaceUv& face : faces) {
        TexcoordRecord record;
        for (int axis = 0; axis < 2; ++axis) {
            const float* in = axis == 0 ? face.u : face.v;
            int32_t* out = axis == 0 ? record.u : record.v;
            // Each axis is unwrapped by itself, against its lowest corner before any rounding.
            // Corners at 250, 5 and 10 have 5 as the lowest; 250 lies 245 above it and drops a
            // turn to -6, which leaves -6, 5 and 10. A corner exactly 128 above stays, and results
            // may be negative.
            float lo = std::min({in[0], in[1], in[2]});
            for (int k = 0; k < 3; ++k) {
                float value = in[k];
                // Corners more than half a texture above the lowest one belong a turn lower.
                while (value - lo > 128)
                    value -= 256;
                out[k] = static_cast<int32_t>(std::lround(value));
            }
        }
        records.push_back(record);
    }
    return encode_face_texcoords(records);
}

}  // namespace forge
