// An independent 3DS reader and writer: our writer's files read by the asset importer, and the files its
// exporter writes read by our reader with the counts the importer itself finds in them.
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstring>
#include <string>

#include "engine_fixture.h"

using namespace engine_test;

namespace {

const aiScene* import_3ds(Assimp::Importer& importer, const std::vector<uint8_t>& bytes)
{
    return importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "3ds");
}

unsigned total_faces(const aiScene& scene)
{
    unsigned faces = 0;
    for (unsigned i = 0; i < scene.mNumMeshes; ++i)
        faces += scene.mMeshes[i]->mNumFaces;
    return faces;
}

// Two objects, the second with two pieces, as a text file for the importer.
const char* TWO_OBJECTS_OBJ = R"(o Cube
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
f 1 3 2
f 1 4 3
f 5 6 7
f 5 7 8
f 1 2 6
f 1 6 5
o Wedge
v 5 0 0
v 6 0 0
v 5 1 0
v 5 0 2
f 9 10 11
f 9 11 12
f 9 12 10
)";

}  // namespace

TEST(TdsWriter, ItsFilesReadInAnIndependentImporter)
{
    TdsScene file{{square("Floor", 0, 0, 0, 20), camera(10, -120, 40, 0, 0, 0, 35), {"Sun", TdsLight{{50, 60, 70}}},
                   square("Tile", 30, 0, 5)},
                  {}};
    file.nodes = {node("Floor", -1, {{0, {0, 0, 0}}}), node("Tile", 0, {{0, {30, 0, 5}}, {10, {30, 0, 25}}},
                                                           {{0, 0.5f, {0, 0, 1}}})};
    Assimp::Importer importer;
    const aiScene* scene = import_3ds(importer, write_tds(file));
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    EXPECT_EQ(scene->mNumMeshes, 2u);
    EXPECT_EQ(total_faces(*scene), 4u);
    ASSERT_EQ(scene->mNumCameras, 1u);
    EXPECT_FLOAT_EQ(scene->mCameras[0]->mPosition.y, -120);
    ASSERT_EQ(scene->mNumLights, 1u);
    EXPECT_EQ(std::string(scene->mLights[0]->mName.C_Str()), "Sun");
    const aiNode* tile = scene->mRootNode->FindNode("Tile");
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tile->mParent, nullptr);
    EXPECT_EQ(std::string(tile->mParent->mName.C_Str()), "Floor");
    ASSERT_EQ(scene->mNumAnimations, 1u);
}

TEST(TdsWriter, ExportedFilesLoadWithTheCountsTheImporterFinds)
{
    Assimp::Importer source;
    const aiScene* obj = source.ReadFileFromMemory(TWO_OBJECTS_OBJ, std::strlen(TWO_OBJECTS_OBJ), 0, "obj");
    ASSERT_NE(obj, nullptr) << source.GetErrorString();
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(obj, "3ds");
    ASSERT_NE(blob, nullptr) << exporter.GetErrorString();
    const auto* data = static_cast<const uint8_t*>(blob->data);
    std::vector<uint8_t> bytes(data, data + blob->size);

    Assimp::Importer check;
    const aiScene* exported = import_3ds(check, bytes);
    ASSERT_NE(exported, nullptr) << check.GetErrorString();

    // Its keyframer names nodes that are no objects (the file's root, each object's group): they share the
    // orphan slot, which must not trap the reader in a loop.
    testing::internal::CaptureStdout();
    std::vector<Vertex3D> vertices = load(bytes);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<unsigned>(scene3d().object_count), exported->mNumMeshes);
    EXPECT_EQ(static_cast<unsigned>(scene3d().face_count), total_faces(*exported));
    // (The importer gives every face its own three vertices; the file's lists hold the shared ones.)
    EXPECT_EQ(scene3d().vertex_count, 12);
    EXPECT_EQ(scene3d().face_count, 9);
    for (int i = 0; i < scene3d().object_count; ++i) {
        const Object3D& o = scene3d().objects[static_cast<size_t>(i)];
        EXPECT_EQ(o.last_face - o.first_face + 1, i == 0 ? 6 : 3) << o.name;
    }
}
