// Objects, transforms and the camera: the view vectors, projection with culling, the per-object
// operations and the face texture-coordinate table.
#include <cmath>

#include "engine3d/objects.h"
#include "engine_fixture.h"
#include "tests/support/formats_support.h"

using namespace engine_test;

namespace {

// One object of one face over the three given vertices.
struct OneFace {
    std::vector<Vertex3D> vertices = std::vector<Vertex3D>(3);

    // Writes the global scene tables directly, replacing whatever scene was there. The normal is
    // taken as given and not worked out from the corners, so a test can turn a face round without
    // moving it. Clearing each vertex also clears its projected mark.
    OneFace(Vec3 a, Vec3 b, Vec3 c, Vec3 normal)
    {
        Scene3D& scene = scene3d();
        const Vec3 corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            vertices[i] = Vertex3D{};
            vertices[i].x = corners[i].x;
            vertices[i].y = corners[i].y;
            vertices[i].z = corners[i].z;
        }
        scene.object_count = 1;
        scene.face_count = 1;
        scene.vertex_count = 3;
        scene.objects[0].first_face = 0;
        // The last face is inclusive: first 0 and last 0 make one face.
        scene.objects[0].last_face = 0;
        scene.objects[0].first_vertex = 0;
        scene.objects[0].vertex_count = 3;
        scene.faces[0] = Face3D{0, 1, 2, 1, normal, 7, 0};
    }

    // The count starts at 0, so the face, if it is listed, lands in draw_list()[0] and the result
    // is 1; a culled face gives 0.
    int32_t project()
    {
        int32_t count = 0;
        project_object(scene3d().objects[0], count, vertices);
        return count;
    }
};

// The camera of the worked example: at (0, -100, 0) looking at the origin with a 63-degree field of view.
void example_camera()
{
    set_camera_position(0, -100, 0);
    set_camera_target(0, 0, 0);
    // The field of view has to be set before update_camera, which works out the focal length from
    // it.
    camera3d().fov = 63;
    update_camera();
}

}  // namespace

TEST(Camera, BuildsAnUprightOrthonormalView)
{
    example_camera();
    const Camera3D& c = camera3d();
    // The focal length is the distance to the target, 100, over the sine of half the field of
    // view. 0.5497625 is 31.5 degrees in radians with pi taken as 3.1415; a more exact pi would
    // change the result by about 0.005, more than the tolerance allows.
    EXPECT_NEAR(c.focal, 100 / std::sin(0.5497625), 1e-3);
    EXPECT_NEAR(c.focal, 191.39, 0.01);
    EXPECT_FLOAT_EQ(c.forward.y, 1);
    EXPECT_FLOAT_EQ(c.right.x, 1);
    EXPECT_FLOAT_EQ(c.down.z, -1);

    const Vec3 positions[] = {{-300, 120, 80}, {5, 5, -40}, {1000, -2000, 10}};
    for (const Vec3& p : positions) {
        set_camera_position(p.x, p.y, p.z);
        set_camera_target(10, 20, 30);
        update_camera();
        // Only x and y are taken from the right vector, since without roll it lies level in the
        // scene.
        const Vec3 right{c.right.x, c.right.y, 0};
        EXPECT_NEAR(dot3(c.forward, c.forward), 1, 1e-5);
        EXPECT_NEAR(dot3(right, right), 1, 1e-5);
        EXPECT_NEAR(dot3(c.down, c.down), 1, 1e-5);
        EXPECT_NEAR(dot3(c.forward, right), 0, 1e-5);
        EXPECT_NEAR(dot3(c.forward, c.down), 0, 1e-5);
        EXPECT_NEAR(dot3(right, c.down), 0, 1e-5);
        EXPECT_LT(c.down.z, 0);  // no roll: down on the screen is down in the scene
    }
}

TEST(Camera, SetLightKeepsTheVectorAndItsUnit)
{
    // The vector (0, 3, -4) has length 5, so its unit is (0, 0.6, -0.8), and the given length
    // survives beside it.
    set_light(0, 3, -4);
    EXPECT_FLOAT_EQ(light3d().vector.z, -4);
    EXPECT_FLOAT_EQ(light3d().unit.y, 0.6f);
    EXPECT_FLOAT_EQ(light3d().unit.z, -0.8f);
}

TEST(ProjectObject, ProjectsTheWorkedExample)
{
    Canvas canvas(320, 200);
    example_camera();
    OneFace face({10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 1, 0});
    ASSERT_EQ(face.project(), 1);
    // The offset is 10 * 191.39 / 100 = 19.14 pixels from the centre (160, 100). 179.14 becomes
    // 179 and 80.86 becomes 80; cutting the offset before adding the centre would give 81.
    EXPECT_EQ(face.vertices[0].sx, 179);
    EXPECT_EQ(face.vertices[0].sy, 100);
    EXPECT_EQ(face.vertices[1].sx, 160);
    EXPECT_EQ(face.vertices[1].sy, 80);
    EXPECT_FLOAT_EQ(face.vertices[1].cz, 100);
    // Camera y grows downward, so a point 10 above the view axis has -10.
    EXPECT_FLOAT_EQ(face.vertices[1].cy, -10);
    EXPECT_EQ(face.vertices[0].projected, 1);
    EXPECT_EQ(draw_list()[0].face, 0);
    EXPECT_FLOAT_EQ(draw_list()[0].depth, 100);
}

TEST(ProjectObject, ListsOnlyFacesInFrontOnScreenAndTurnedTowardTheCamera)
{
    struct Case {
        const char* what;
        Vec3 a, b, c, normal;
        int32_t two_sided;
        bool listed;
    };
    // A front face's stored normal points away from the viewer, so here it has a positive y.
    const Vec3 away{0, 1, 0};  // the camera at y = -100 looks along +y
    // The edge-on face has the camera in its own plane and still counts as visible. Depth 1
    // exactly is already too near, and one such vertex drops the whole face; those cases are
    // two-sided so that only depth can reject them. The last case keeps a face with corners off
    // both sides of the screen.
    const Case cases[] = {
        {"front face", {10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, away, 0, true},
        {"back face", {10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, -1, 0}, 0, false},
        {"back face, two-sided", {10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, -1, 0}, 1, true},
        {"edge-on", {0, 0, 0}, {0, 0, 10}, {0, 10, 0}, {1, 0, 0}, 0, true},
        {"one vertex at depth 0.5", {0, -99.5f, 0}, {10, -50, 0}, {0, -50, 10}, away, 1, false},
        {"one vertex at depth 1", {0, -99, 0}, {10, -50, 0}, {0, -50, 10}, away, 1, false},
        {"all behind", {0, -150, 0}, {10, -150, 0}, {0, -150, 10}, away, 1, false},
        {"left of the screen", {-200, 0, 0}, {-190, 0, 0}, {-200, 0, 10}, away, 0, false},
        {"right of the screen", {200, 0, 0}, {210, 0, 0}, {200, 0, 10}, away, 0, false},
        {"above the screen", {0, 0, 120}, {10, 0, 120}, {0, 0, 110}, away, 0, false},
        {"across the screen", {-200, 0, 0}, {200, 0, 0}, {0, 0, 10}, away, 0, true},
    };
    Canvas canvas(320, 200);
    for (const Case& c : cases) {
        example_camera();
        set_two_sided(c.two_sided);
        // A fresh face for each case, so no vertex keeps the projection of the case before.
        OneFace face(c.a, c.b, c.c, c.normal);
        EXPECT_EQ(face.project(), c.listed ? 1 : 0) << c.what;
    }
    // The setting is global and would carry over into later tests.
    set_two_sided(0);
}

TEST(ProjectObject, AVertexProjectedInTheFrameKeepsItsValues)
{
    Canvas canvas(320, 200);
    example_camera();
    OneFace face({10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 1, 0});
    // The mark makes project_object reuse a vertex that an earlier face has already projected. The
    // planted values differ from the computed 160, 80 and 100, so a second projection would show.
    face.vertices[1].projected = 1;
    face.vertices[1].sx = 5;
    face.vertices[1].sy = 6;
    face.vertices[1].cz = 40;
    ASSERT_EQ(face.project(), 1);
    EXPECT_EQ(face.vertices[1].sx, 5);
    EXPECT_EQ(face.vertices[1].sy, 6);
    // The depth of a face is the mean of its corners' camera depths, here 80.
    EXPECT_FLOAT_EQ(draw_list()[0].depth, (100 + 40 + 100) / 3.0f);
}

TEST(Objects, MoveRotateAndPaintTouchOnlyTheirObject)
{
    TdsScene file{{square("A", 0, 0, 0), square("B", 50, 0, 5)}, {}};
    file.objects.push_back(camera(0, -100, 0, 0, 0, 0));
    std::vector<Vertex3D> vertices = load(file);
    Object3D& b = scene3d().objects[1];

    move_object(b, vertices, 1, 2, 3);
    // Vertex 4 is B's first corner: (40, -10, 5) moves to (41, -8, 8).
    EXPECT_FLOAT_EQ(vertices[4].x, 41);
    EXPECT_FLOAT_EQ(vertices[4].z, 8);
    EXPECT_FLOAT_EQ(b.position.y, 2);
    EXPECT_FLOAT_EQ(vertices[0].x, -10);

    // Half a turn about z around B's centre (51, 2): corners swap sides, normals (0, 0, -1)... unchanged
    // by a turn about z, face normals likewise; a quarter turn about x tips them onto the y axis.
    rotate_object(b, vertices, 0, 0, 180, 51, 2, 8);
    // Half a turn mirrors the corner through the pivot: 2 * 51 - 41 = 61 and 2 * 2 + 8 = 12.
    EXPECT_NEAR(vertices[4].x, 61, 1e-4);
    EXPECT_NEAR(vertices[4].y, 12, 1e-4);
    EXPECT_NEAR(vertices[4].z, 8, 1e-4);
    rotate_object(b, vertices, 90, 0, 0, 51, 2, 8);
    // Faces 2 and 3 are B's. Their normals start at +z, and a positive quarter turn about x takes
    // +z to -y.
    EXPECT_NEAR(scene3d().faces[2].normal.y, -1, 1e-6);
    EXPECT_NEAR(scene3d().faces[2].normal.z, 0, 1e-6);
    EXPECT_NEAR(vertices[4].ny, -1, 1e-6);
    EXPECT_NEAR(scene3d().faces[0].normal.z, 1, 1e-6);  // A untouched
    EXPECT_FLOAT_EQ(b.position.y, 2);                   // the pivot stays

    // A's faces must keep the colour 0 and fill mode 1 they were loaded with.
    set_object_colour(1, 77);
    set_object_fill_mode(1, 5);
    EXPECT_EQ(scene3d().faces[0].colour, 0);
    EXPECT_EQ(scene3d().faces[0].fill_mode, 1);
    EXPECT_EQ(scene3d().faces[2].colour, 77);
    EXPECT_EQ(scene3d().faces[3].fill_mode, 5);
}

TEST(Objects, PlanarMappingTruncatesScaledXAndY)
{
    TdsScene file{{mesh("T", {{1.9f, -1.9f, 0}, {3, 0.5f, 7}, {-0.3f, 4, 2}}, {{0, 1, 2, 7}})}, {}};
    file.objects.push_back(camera(0, -100, 0, 0, 0, 0));
    std::vector<Vertex3D> vertices = load(file);
    map_object_planar(0, vertices, 2.5f);
    const FaceTexcoords& row = face_texcoords()[0];
    // Fractions are cut toward zero: 4.75 gives 4, -0.75 gives 0, and -4.75 gives -4 where
    // rounding down would give -5. The vertices' z plays no part.
    EXPECT_EQ(std::vector<int32_t>(row.u, row.u + 3), (std::vector<int32_t>{4, 7, 0}));
    EXPECT_EQ(std::vector<int32_t>(row.v, row.v + 3), (std::vector<int32_t>{-4, 1, 10}));
}

TEST(FaceTexcoords, LoadsWholeRecordsFromTheObjectsFirstFace)
{
    ScratchDir dir;
    TdsScene file{{square("A", 0, 0, 0), square("B", 0, 0, 0)}, {}};
    file.objects.push_back(camera(0, -100, 0, 0, 0, 0));
    load(file);
    ASSERT_EQ(scene3d().objects[1].first_face, 2);

    // A record is six 32-bit numbers, three u and then three v. Setting each number's low byte
    // makes them count 1, 2, 3 and so on, so record 10 ends in 60.
    std::vector<uint8_t> records(10 * 24 + 7);  // 10 records and a partial one
    for (size_t i = 0; i + 4 <= records.size(); i += 4)
        records[i] = static_cast<uint8_t>(i / 4 + 1);
    // A marker in the row just after the ten whole records; reading the partial one would replace
    // its first u with 61.
    face_texcoords()[12] = FaceTexcoords{{9, 9, 9}, {9, 9, 9}};
    EXPECT_EQ(load_face_texcoords(dir.write("uv.dat", records).c_str(), 1), 1);
    EXPECT_EQ(face_texcoords()[2].u[0], 1);
    EXPECT_EQ(face_texcoords()[2].v[2], 6);
    // The first record goes to row 2, the object's first face, so the tenth goes to row 11.
    EXPECT_EQ(face_texcoords()[11].v[2], 60);
    EXPECT_EQ(face_texcoords()[12].u[0], 9);  // the partial record is not read
    EXPECT_EQ(load_face_texcoords(dir.file("missing.dat").c_str(), 0), 0);

    // A file longer than the table from the object's first face on stops at the table's last row.
    scene3d().objects[1].first_face = MAX_FACES - 2;
    // Only two rows are left, so the second record, which starts with 7, fills the last one and
    // the other eight are dropped. The call still reports success.
    EXPECT_EQ(load_face_texcoords(dir.write("long.dat", records).c_str(), 1), 1);
    EXPECT_EQ(face_texcoords()[MAX_FACES - 1].u[0], 7);
}
