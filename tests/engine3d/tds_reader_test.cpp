// The 3DS reader: chunk walk, per-object vertices, normals, camera, keyframes and hierarchy, and the
// malformed files it must survive.
#include <cmath>
#include <cstring>

#include "engine3d/objects.h"
#include "engine_fixture.h"
#include "platform/show_constants.h"
#include "tests/support/formats_support.h"

using namespace engine_test;

namespace {

Scene3D& scene() { return scene3d(); }
// The index is not checked here, so a test whose object count may come out wrong asserts that
// count before it looks at an object.
const Object3D& object(int i) { return scene3d().objects[static_cast<size_t>(i)]; }

// The text the reader prints is the result here, and the vertices land in the caller's array.
// Capture starts just before the load and ends just after it, so nothing printed elsewhere in the
// test mixes in.
std::string load_capturing_output(const std::vector<uint8_t>& bytes, std::vector<Vertex3D>& vertices)
{
    testing::internal::CaptureStdout();
    load_3ds_memory(bytes, vertices);
    return testing::internal::GetCapturedStdout();
}

// The added camera stands away from its target, so the reader takes it as a real one and neither
// keeps an earlier view nor sets the default. The node list is left empty; tests about keyframes
// fill it in afterwards.
TdsScene scene_with_camera(std::vector<TdsObject> objects)
{
    objects.push_back(camera(0, -100, 0, 0, 0, 0));
    return TdsScene{std::move(objects), {}};
}

// A tolerance of 0 asks for exact equality, used where values should pass through the reader
// without arithmetic. A NaN fails at any tolerance.
void expect_vec(const Vec3& actual, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

}  // namespace

TEST(TdsReader, RejectsAFileThatDoesNotStartWithAMainChunk)
{
    // The scene is shared between loads, so it is filled first. Otherwise the zero counts below
    // could hold just because nothing had ever been loaded.
    load(write_tds(scene_with_camera({square("A", 0, 0, 0)})));
    ASSERT_EQ(scene().object_count, 1);

    std::vector<uint8_t> bytes = write_tds(scene_with_camera({square("A", 0, 0, 0)}));
    // The main chunk's id 0x4D4D is stored low byte first, so this turns it into 0x4D3D and leaves
    // the rest of the file intact.
    bytes[0] = 0x3D;
    std::vector<Vertex3D> vertices(64);
    std::string output = load_capturing_output(bytes, vertices);
    EXPECT_EQ(output, "Not a 3DS file. Invalid header.\n");
    EXPECT_EQ(scene().object_count, 0);
    EXPECT_EQ(scene().face_count, 0);
    EXPECT_EQ(scene().vertex_count, 0);
}

TEST(TdsReader, AMissingFileLeavesAnEmptySceneSilently)
{
    // A good load first, so that the empty scene below shows that the old one was cleared.
    load(write_tds(scene_with_camera({square("A", 0, 0, 0)})));
    std::vector<Vertex3D> vertices(64);
    testing::internal::CaptureStdout();
    load_3ds("no-such-scene.3ds", vertices);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(scene().object_count, 0);
    EXPECT_EQ(scene().face_count, 0);
}

TEST(TdsReader, ReadsAPlainFileByName)
{
    ScratchDir dir;
    std::string path = dir.write("cube.3ds", write_tds(scene_with_camera({square("A", 0, 0, 0)})));
    std::vector<Vertex3D> vertices(64);
    load_3ds(path.c_str(), vertices);
    EXPECT_EQ(scene().object_count, 1);
    EXPECT_EQ(scene().face_count, 2);
    EXPECT_EQ(scene().vertex_count, 4);
}

// A camera object and a light object between two meshes take no slot; faces index their own object's
// vertices.
TEST(TdsReader, CountsOnlyMeshesWithFacesAndOffsetsEachObjectsVertexIndices)
{
    TdsScene file;
    file.objects.push_back(mesh("First", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 5}}));
    file.objects.push_back(camera(0, -100, 0, 0, 0, 0));
    file.objects.push_back({"Light01", TdsLight{{5, 5, 5}}});
    // A mesh with one vertex and no face chunk. It gets no object slot, yet its vertex still takes
    // a place in the common vertex array, which moves the base of the next mesh.
    TdsMesh no_faces;
    no_faces.vertices = {{9, 9, 9}};
    no_faces.write_faces = false;
    file.objects.push_back({"Empty", no_faces});
    file.objects.push_back(
        mesh("Second", {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {11, 1, 0}}, {{0, 1, 2, 3}, {1, 3, 2, 6}}));
    std::vector<Vertex3D> vertices = load(file);

    ASSERT_EQ(scene().object_count, 2);
    EXPECT_STREQ(object(0).name, "First");
    EXPECT_STREQ(object(1).name, "Second");
    EXPECT_EQ(object(1).first_vertex, 4);  // after First's 3 and Empty's 1
    EXPECT_EQ(object(1).vertex_count, 4);
    EXPECT_EQ(object(1).first_face, 1);
    EXPECT_EQ(object(1).last_face, 2);
    EXPECT_EQ(scene().vertex_count, 8);
    // First has one face, so index 1 is Second's first face. Its own indices 0, 1, 2 become 4, 5,
    // 6 by adding first_vertex, and the fourth number of the face, 3, comes back as edge_flags.
    const Face3D& face = scene().faces[1];
    EXPECT_EQ(face.a, 4);
    EXPECT_EQ(face.b, 5);
    EXPECT_EQ(face.c, 6);
    EXPECT_EQ(face.fill_mode, 1);
    EXPECT_EQ(face.colour, 0);
    EXPECT_EQ(face.edge_flags, 3);
    EXPECT_EQ(vertices[4].x, 10);
}

TEST(TdsReader, FaceNormalsAreUnitAndVertexNormalsTheirMean)
{
    // Three faces of a corner meet at vertex 0: normals +z... each pointing away from the cube's outside
    // viewer as the winding gives.
    TdsScene file = scene_with_camera({mesh("Corner", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                            {{0, 1, 2, 7}, {0, 2, 3, 7}, {0, 3, 1, 7}})});
    std::vector<Vertex3D> vertices = load(file);
    ASSERT_EQ(scene().face_count, 3);
    // (Vb - Vc) x (Va - Vc) for a = 0, b = (1,0,0), c = (0,1,0) points to -z.
    expect_vec(scene().faces[0].normal, 0, 0, -1);
    // The same formula with b = (0,1,0) and c = (0,0,1): (0,1,-1) x (0,0,-1) = (-1,0,0).
    expect_vec(scene().faces[1].normal, -1, 0, 0);
    expect_vec(scene().faces[2].normal, 0, -1, 0);
    EXPECT_EQ(vertices[0].face_count, 3);
    // The three normals add up to (-1,-1,-1) and are divided by the face count 3. The mean is not
    // scaled back to unit length; it is about 0.577 long.
    EXPECT_NEAR(vertices[0].nx, -1.0f / 3, 1e-6);
    EXPECT_NEAR(vertices[0].ny, -1.0f / 3, 1e-6);
    EXPECT_NEAR(vertices[0].nz, -1.0f / 3, 1e-6);
    // Vertex 1 belongs to faces 0 and 2 only, so its z is (-1 + 0) / 2.
    EXPECT_EQ(vertices[1].face_count, 2);
    EXPECT_NEAR(vertices[1].nz, -0.5f, 1e-6);
}

TEST(TdsReader, AFaceWithoutAreaKeepsAZeroNormal)
{
    // The three points lie on one line, so the cross product is zero. Dividing by its length would
    // give NaN, which the exact comparison with 0 would reject.
    load(scene_with_camera({mesh("Flat", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{0, 1, 2, 7}})}));
    ASSERT_EQ(scene().face_count, 1);
    expect_vec(scene().faces[0].normal, 0, 0, 0, 0);
}

TEST(TdsReader, TakesTheFieldOfViewOfTheLastLensBelowTheCameras)
{
    struct Case {
        float lens;
        float fov;
    };
    // The pairs 20/21, 50/51, 85/86 and 200/201 stand on both sides of a step. A lens equal to the
    // step value still gets the wider view: 50 gives 63, 51 gives 46. Lenses under the first step,
    // such as 12, share its 115.
    const Case cases[] = {{12, 115},  {15, 115},       {20, 115}, {21, 94.28571f}, {35, 76.36f}, {50, 63},
                          {51, 46},   {85, 46},        {86, 28},  {200, 18},       {201, 12},    {300, 12}};
    for (const Case& c : cases) {
        TdsScene file{{square("A", 0, 0, 0), camera(1, 2, 3, 4, 5, 6, c.lens)}, {}};
        load(file);
        EXPECT_FLOAT_EQ(scene().camera.fov, c.fov) << "lens " << c.lens;
        // Loading must also set the current camera, not only the copy kept in the scene.
        EXPECT_FLOAT_EQ(camera3d().fov, c.fov) << "lens " << c.lens;
    }
    expect_vec(scene().camera.position, 1, 2, 3, 0);
    expect_vec(scene().camera.target, 4, 5, 6, 0);
}

TEST(TdsReader, AFileWithoutCameraKeepsTheLastOneOrSetsTheDefaultView)
{
    std::vector<Vertex3D> vertices(64);
    load(TdsScene{{square("A", 0, 0, 0), camera(1, 2, 3, 4, 5, 6, 50)}, {}});
    // No camera in this file, but the one from the load before is still there, so its view stays
    // and no notice is printed. The order of the loads in this test matters.
    EXPECT_EQ(load_capturing_output(write_tds(TdsScene{{square("B", 0, 0, 0)}, {}}), vertices), "");
    expect_vec(scene().camera.position, 1, 2, 3, 0);
    EXPECT_FLOAT_EQ(scene().camera.fov, 63);

    // A camera standing on its target counts as none.
    EXPECT_EQ(load_capturing_output(write_tds(TdsScene{{square("A", 0, 0, 0), camera(7, 7, 7, 7, 7, 7, 50)}, {}}),
                                    vertices),
              "No camera loaded. Default view position set.\n");
    expect_vec(scene().camera.position, -400, -400, -400, 0);
    // Only the position is replaced by the default. The target is the one just read, as the
    // earlier file had (4, 5, 6).
    expect_vec(scene().camera.target, 7, 7, 7, 0);
}

TEST(TdsReader, AnAmbientNodeEndsTheWalk)
{
    TdsScene file = scene_with_camera({square("A", 0, 0, 0), square("B", 50, 0, 0)});
    TdsNode ambient;
    ambient.kind = TdsNodeKind::AMBIENT;
    ambient.name = "$AMBIENT$";
    // Were these nodes read, A would stand at (5, 5, 5) and B at (6, 6, 6). A last_key of -1 means
    // no keys at all, while both meshes still count as objects.
    file.nodes = {ambient, node("A", -1, {{0, {5, 5, 5}}}), node("B", -1, {{0, {6, 6, 6}}})};
    load(file);
    EXPECT_EQ(scene().object_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(object(i).last_key, -1);
        expect_vec(object(i).position, 0, 0, 0, 0);
    }
}

TEST(TdsReader, MergesTracksIntoKeysSortedByFrame)
{
    TdsScene file = scene_with_camera({square("A", 0, 0, 0), square("B", 50, 0, 0)});
    // The rotation keys are given out of order, frame 15 before frame 0, so the merged list is
    // right only if it is sorted. Position and scale both have a key at frame 30 and must share
    // one entry.
    TdsNode a = node("A", -1, {{0, {1, 2, 3}}, {30, {4, 5, 6}}},
                     {{15, SHOW_PI_F / 2, {0, 0, 1}}, {0, SHOW_PI_F, {1, 0, 0}}});
    a.scale_keys = {{30, {2, 2, 2}}};
    // B's key at frame 50 sets the scene's last frame, which is why A, ending at 30, gets an extra
    // key there.
    file.nodes = {a, node("B", -1, {{0, {0, 0, 0}}, {50, {1, 1, 1}}})};
    load(file);

    const Object3D& o = object(0);
    ASSERT_EQ(o.last_key, 3);  // frames 0, 15, 30, and the copy at the scene's last frame
    const int frames[] = {0, 15, 30, 50};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(o.keys[k].frame, frames[k]);
    EXPECT_EQ(o.keys[0].has_position, 1);
    EXPECT_EQ(o.keys[0].has_rotation, 1);
    EXPECT_EQ(o.keys[0].has_scale, 0);
    expect_vec(o.keys[0].rotation, 180, 0, 0, 1e-3f);
    EXPECT_EQ(o.keys[1].has_position, 0);
    EXPECT_EQ(o.keys[1].has_rotation, 1);
    expect_vec(o.keys[1].rotation, 0, 0, 90, 1e-3f);
    EXPECT_EQ(o.keys[2].has_position, 1);
    EXPECT_EQ(o.keys[2].has_rotation, 0);
    EXPECT_EQ(o.keys[2].has_scale, 1);
    expect_vec(o.keys[2].scale, 2, 2, 2, 0);
    // The appended copy of the last key: frame 50, no rotation but flagged, no position flag.
    expect_vec(o.keys[3].position, 4, 5, 6, 0);
    expect_vec(o.keys[3].rotation, 0, 0, 0, 0);
    EXPECT_EQ(o.keys[3].has_rotation, 1);
    EXPECT_EQ(o.keys[3].has_position, 0);
    expect_vec(o.position, 1, 2, 3, 0);
    EXPECT_EQ(object(1).last_key, 1);  // already ends at the last frame
}

TEST(TdsReader, RotationKeysTakePiAs3Point1415)
{
    TdsScene file = scene_with_camera({square("A", 0, 0, 0)});
    // The axis is not of unit length, and each component is simply multiplied by the angle: x must
    // come out as half of z.
    file.nodes = {node("A", -1, {}, {{0, 1.0f, {0.5f, 0, 1}}})};
    load(file);
    // Dividing 180 by 3.1415 gives 57.2975, by the exact pi 57.2958. The tolerance of 1e-4 is
    // small enough to tell the two apart.
    const float degrees = static_cast<float>(180.0 / SHOW_PI);
    expect_vec(object(0).keys[0].rotation, 0.5f * degrees, 0, degrees, 1e-4f);
}

// Nodes A (-1), B (0), D (1), E (0), F (3) in this order: B under A, D under B, E under A, F under E.
TEST(TdsReader, LinksNodesByTheirHierarchyValues)
{
    TdsScene file = scene_with_camera(
        {square("A", 0, 0, 0), square("B", 0, 0, 0), square("D", 0, 0, 0), square("E", 0, 0, 0), square("F", 0, 0, 0)});
    file.nodes = {node("A", -1), node("B", 0), node("D", 1), node("E", 0), node("F", 3)};
    load(file);
    struct Expected {
        int parent;
        std::vector<int> children;
    };
    const Expected expected[] = {{-1, {1, 3}}, {0, {2}}, {1, {}}, {0, {4}}, {3, {}}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(object(i).parent, expected[i].parent) << object(i).name;
        // last_child is the index of the last child, not a count, so -1 gives an empty range.
        std::vector<int> children(object(i).children, object(i).children + (object(i).last_child + 1));
        EXPECT_EQ(children, expected[i].children) << object(i).name;
    }
    // F is two links below A, but level is its hierarchy value from the file, 3, not that depth.
    EXPECT_EQ(object(4).level, 3);
}

// A child's pivot is turned back by its ancestor's first rotation, turned by its own, and moved by the
// ancestor's pivot, once for every ancestor.
TEST(TdsReader, PlacesChildrenUnderEveryAncestor)
{
    TdsScene file = scene_with_camera({square("A", 0, 0, 0), square("B", 0, 0, 0), square("C", 0, 0, 0)});
    const float quarter = static_cast<float>(SHOW_PI / 2);  // 90 degrees as the reader converts it
    // A's 100 enters C's x twice: once from A itself and once through B, whose position already
    // includes it. So C's x is 0 + 100 + 100 and its y is -1 - 10.
    file.nodes = {node("A", -1, {{0, {100, 0, 0}}}, {{0, quarter, {0, 0, 1}}}),
                  node("B", 0, {{0, {10, 0, 0}}, {20, {0, 10, 0}}}), node("C", 1, {{0, {1, 0, 0}}})};
    load(file);
    // B: (10, 0, 0) turned by -90 about z is (0, -10, 0), plus A's pivot.
    expect_vec(object(1).position, 100, -10, 0, 1e-3f);
    // B's second key: its position turned by +90 about z.
    expect_vec(object(1).keys[1].position, -10, 0, 0, 1e-3f);
    // C: by A's call (1, 0, 0) -> (0, -1, 0) + (100, 0, 0); by B's call, no rotation, + B's pivot.
    expect_vec(object(2).position, 200, -11, 0, 1e-3f);
}

TEST(ShellSort, SortsLikeAnOrderedSortAndLeavesShortListsAlone)
{
    // A static needs no capture, which lets the lambda turn into a plain function pointer.
    static int compares;
    auto compare = [](const void* a, const void* b) {
        ++compares;
        int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
        // Gives -1, 0 or 1 without a subtraction that could overflow.
        return (x > y) - (x < y);
    };
    int one = 5;
    compares = 0;
    shell_sort(&one, 1, sizeof one, compare);
    // With a count of 0 the null base must not be touched.
    shell_sort(nullptr, 0, sizeof one, compare);
    EXPECT_EQ(compares, 0);

    // Count 4 is a single pass with gap 1: three compares on sorted input.
    int sorted[4] = {1, 2, 3, 4};
    // The counter is not reset here; it is still 0 from the check above.
    shell_sort(sorted, 4, sizeof(int), compare);
    EXPECT_EQ(compares, 3);

    // The fixed seed repeats the same values from run to run. With only 50 different values, the
    // list of 200 must hold duplicates, and equal ints look alike, so the sort need not be stable.
    srand(7);
    for (int count : {2, 4, 5, 13, 14, 41, 200}) {
        std::vector<int> values(static_cast<size_t>(count));
        for (int& v : values)
            v = rand() % 50;
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end());
        shell_sort(values.data(), count, sizeof(int), compare);
        EXPECT_EQ(values, expected) << count;
    }
}

TEST(RotatePoint, TurnsAboutZThenXThenYAroundThePivot)
{
    struct Case {
        Vec3 point, angles, pivot, expected;
    };
    // The first three rows fix the direction of each turn. In the fourth, turning about x first
    // would leave (1, 0, 0) and end at (0, 1, 0), so it tells the order. In the last, the offset
    // from the pivot (1, 0, 0) turns to (0, 1, 0) and the pivot is added back.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 90}, {0, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {90, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 90, 0}, {0, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, {90, 0, 90}, {0, 0, 0}, {0, 0, 1}},  // z first: (0, 1, 0), then x: (0, 0, 1)
        {{11, 5, 5}, {0, 0, 90}, {10, 5, 5}, {10, 6, 5}},
    };
    for (const Case& c : cases) {
        // rotate_point changes the coordinates in place, so it works on a copy of the constant
        // case.
        Vec3 p = c.point;
        rotate_point(p.x, p.y, p.z, c.angles.x, c.angles.y, c.angles.z, c.pivot.x, c.pivot.y, c.pivot.z);
        expect_vec(p, c.expected.x, c.expected.y, c.expected.z, 1e-6f);
    }
}
