// Files the reader must survive: bad chunk lengths, more than its tables hold, missing vertices, and
// keyframer nodes that would make the shared orphan slot its own ancestor. The scene read so far stays.
#include <functional>

#include "engine_fixture.h"

using namespace engine_test;

namespace {

const Object3D& object(int i) { return scene3d().objects[static_cast<size_t>(i)]; }

// A main and editor chunk around what the body writes.
std::vector<uint8_t> editor_file(const std::function<void(TdsChunkWriter&)>& body)
{
    TdsChunkWriter out;
    out.begin(0x4D4D);
    out.begin(0x3D3D);
    body(out);
    out.end();
    out.end();
    return out.bytes();
}

void write_triangle_object(TdsChunkWriter& out, const std::string& name, uint16_t index_c = 2)
{
    out.begin(0x4000);
    out.name(name);
    out.begin(0x4100);
    out.begin(0x4110);
    out.u16(3);
    out.point({0, 0, 0});
    out.point({1, 0, 0});
    out.point({0, 1, 0});
    out.end();
    out.begin(0x4120);
    out.u16(1);
    for (uint16_t v : {uint16_t{0}, uint16_t{1}, index_c, uint16_t{7}})
        out.u16(v);
    out.end();
    out.end();
    out.end();
}

// A raw chunk header with any length, and a few bytes after it.
void write_raw_chunk(TdsChunkWriter& out, uint16_t id, uint32_t length)
{
    out.u16(id);
    out.u32(length);
    for (int i = 0; i < 8; ++i)
        out.u8(0);
}

struct Counts {
    int objects, faces, vertices;
};

void expect_counts(const Counts& expected, const std::string& what)
{
    EXPECT_EQ(scene3d().object_count, expected.objects) << what;
    EXPECT_EQ(scene3d().face_count, expected.faces) << what;
    EXPECT_EQ(scene3d().vertex_count, expected.vertices) << what;
}

}  // namespace

TEST(TdsMalformed, ImpossibleChunkLengthsEndTheWalkAndKeepWhatWasRead)
{
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        Counts expected;
    };
    std::vector<uint8_t> two = write_tds(TdsScene{{square("A", 0, 0, 0), square("B", 0, 0, 0)}, {}});
    const Case cases[] = {
        {"zero length", editor_file([](TdsChunkWriter& out) {
             write_triangle_object(out, "A");
             write_raw_chunk(out, 0x1234, 0);
             write_triangle_object(out, "B");
         }),
         {1, 1, 3}},
        {"shorter than its header", editor_file([](TdsChunkWriter& out) {
             write_triangle_object(out, "A");
             write_raw_chunk(out, 0x4000, 3);
             write_triangle_object(out, "B");
         }),
         {1, 1, 3}},
        {"past its parent", editor_file([](TdsChunkWriter& out) {
             write_triangle_object(out, "A");
             write_raw_chunk(out, 0xAFFF, 5000);
         }),
         {1, 1, 3}},
        {"file cut in the second face list", std::vector<uint8_t>(two.begin(), two.end() - 10), {1, 2, 8}},
        {"face list outside any object", editor_file([](TdsChunkWriter& out) {
             out.begin(0x4120);
             out.u16(1);
             for (int i = 0; i < 4; ++i)
                 out.u16(0);
             out.end();
             write_triangle_object(out, "A");
         }),
         {0, 0, 0}},
        {"named object too short for its mesh", editor_file([](TdsChunkWriter& out) {
             out.begin(0x4000);
             out.name("Short");
             out.end();
             out.begin(0x4100);
             out.begin(0x4110);
             out.u16(0);
             out.end();
             out.begin(0x4120);
             out.u16(0);
             out.end();
             out.end();
         }),
         {0, 0, 0}},
        {"vertex list longer than its chunk", editor_file([](TdsChunkWriter& out) {
             out.begin(0x4000);
             out.name("Long");
             out.begin(0x4100);
             out.begin(0x4110);
             out.u16(1000);
             out.point({1, 2, 3});
             out.end();
             out.end();
             out.end();
         }),
         {0, 0, 1}},
        {"stray bytes at a chunk's end", editor_file([](TdsChunkWriter& out) {
             write_triangle_object(out, "A");
             out.begin(0x4000);
             out.name("B");
             for (uint8_t b : {0x10, 0x41, 0xFF})  // the start of a header that would reach past B
                 out.u8(b);
             out.end();
             write_triangle_object(out, "C");
         }),
         {2, 2, 6}},
        {"camera chunk without its lens", editor_file([](TdsChunkWriter& out) {
             write_triangle_object(out, "A");
             out.begin(0x4700);
             out.point({1, 1, 1});
             out.end();
         }),
         {1, 1, 3}},
    };
    for (const Case& c : cases) {
        std::vector<Vertex3D> vertices(64);
        testing::internal::CaptureStdout();
        load_3ds_memory(c.bytes, vertices);
        testing::internal::GetCapturedStdout();
        expect_counts(c.expected, c.what);
    }
}

TEST(TdsMalformed, TablesStopTakingWhatDoesNotFit)
{
    // 105 meshes: the object table holds 100.
    TdsScene many;
    for (int i = 0; i < 105; ++i)
        many.objects.push_back(square("O" + std::to_string(i), 0, 0, 0));
    load(many);
    expect_counts({MAX_OBJECTS, 2 * MAX_OBJECTS, 4 * MAX_OBJECTS}, "objects");
    EXPECT_STREQ(object(99).name, "O99");

    // 10,010 faces: the face table holds 10,000; the object's range ends there.
    TdsMesh big;
    big.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    big.faces.assign(10010, TdsFace{0, 1, 2, 7});
    load(TdsScene{{{"Big", big}}, {}});
    expect_counts({1, MAX_FACES, 3}, "faces");
    EXPECT_EQ(object(0).last_face, MAX_FACES - 1);

    // More vertices than the caller's array: the rest are dropped, and faces that name them too.
    load(TdsScene{{square("A", 0, 0, 0), square("B", 0, 0, 0)}, {}}, 6);
    expect_counts({2, 2, 6}, "vertices");
    EXPECT_EQ(object(1).vertex_count, 2);
}

TEST(TdsMalformed, DropsFacesThatNameMissingVertices)
{
    std::vector<uint8_t> bytes = editor_file([](TdsChunkWriter& out) {
        write_triangle_object(out, "A");
        write_triangle_object(out, "B", 3);  // B has vertices 0..2
        write_triangle_object(out, "C");
    });
    load(bytes);
    expect_counts({3, 2, 9}, "missing vertex");
    EXPECT_EQ(object(1).first_face, 1);
    EXPECT_EQ(object(1).last_face, 0);  // an empty range
    EXPECT_EQ(scene3d().faces[1].a, 6);  // C's face follows A's
}

TEST(TdsMalformed, KeysAndChildrenStopAtTheirLimits)
{
    TdsScene file{{square("P", 0, 0, 0)}, {}};
    std::vector<TdsPositionKey> keys;
    for (int f = 0; f < 120; ++f)
        keys.push_back({f, {float(f), 0, 0}});
    file.nodes.push_back(node("P", -1, keys));
    for (int i = 0; i < 12; ++i) {
        file.objects.push_back(square("C" + std::to_string(i), 0, 0, 0));
        file.nodes.push_back(node("C" + std::to_string(i), 0, {{0, {0, 0, 0}}, {200, {1, 1, 1}}}));
    }
    load(file);
    EXPECT_EQ(object(0).last_key, MAX_KEYS - 1);  // and no copy at frame 200 beyond the last key
    EXPECT_EQ(object(0).keys[MAX_KEYS - 1].frame, 99);
    EXPECT_EQ(object(0).last_child, MAX_CHILDREN - 1);
    EXPECT_EQ(object(11).parent, -1);
    EXPECT_EQ(object(12).parent, -1);
    EXPECT_EQ(object(10).parent, 0);
}

// Cameras, lights and dummies name no object and share slot 99: it must never become its own parent or
// an ancestor of its parent, or the linking walk and the placing of children would never end.
TEST(TdsMalformed, OrphanNodesNeverFormALoop)
{
    struct Case {
        std::string what;
        std::vector<TdsNode> nodes;
    };
    const Case cases[] = {
        {"orphan under orphan", {node("$$$DUMMY", -1), node("Camera01", 0), node("A", 1)}},
        {"orphan chain", {node("$$$DUMMY", -1), node("X", 0), node("Y", 1), node("Z", 2)}},
        // 99 goes under A; then a second orphan goes under 99 (itself); then A under 99 would close A-99-A.
        {"object under orphan under object", {node("A", -1), node("Cam", 0), node("Light", 1), node("B", -1),
                                               node("Dummy", 3), node("A", 4)}},
        {"deep orphans", {node("$$$DUMMY", -1), node("A", 0), node("$$$DUMMY", 1), node("B", 2),
                          node("$$$DUMMY", 3), node("A", 4)}},
    };
    for (const Case& c : cases) {
        TdsScene file{{square("A", 0, 0, 0), square("B", 0, 0, 0)}, c.nodes};
        for (TdsNode& n : file.nodes)
            n.position_keys = {{0, {1, 2, 3}}};
        load(file);
        for (int start : {0, 1, ORPHAN_NODE_SLOT}) {
            int steps = 0;
            for (int at = start; at >= 0 && steps <= MAX_OBJECTS; at = object(at).parent)
                ++steps;
            EXPECT_LE(steps, MAX_OBJECTS) << c.what << ": a parent loop from " << start;
        }
        EXPECT_NE(object(ORPHAN_NODE_SLOT).parent, ORPHAN_NODE_SLOT) << c.what;
    }
}

TEST(TdsMalformed, TracksBeforeAnyNodeAreIgnored)
{
    std::vector<uint8_t> bytes = write_tds(TdsScene{{square("A", 0, 0, 0)}, {node("A", -1, {{0, {5, 5, 5}}})}});
    // Move the node header's id out of the way: the position track then belongs to no node.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0x10 && bytes[i + 1] == 0xB0)
            bytes[i] = 0x11;
    load(bytes);
    EXPECT_EQ(scene3d().object_count, 1);
    EXPECT_EQ(object(0).last_key, -1);
}
