// kestle-lib info and render as their users run them, on our writer's files and on the files of an
// independent exporter.
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "tests/support/formats_support.h"

using namespace engine_test;

namespace {

// The status is the tool's exit code, or -1 when it did not exit normally.
struct ToolRun {
    int status;
    std::string out, err;
};

class KestleLibScene : public ::testing::Test {
protected:
    // KESTLE_BIN takes precedence over the path built into the test. A skip here also keeps the
    // test body from running.
    void SetUp() override
    {
        const char* bin = std::getenv("KESTLE_BIN");
        tool_ = bin ? std::string(bin) + "/kestle-lib" : KESTLE_LIB_TOOL;
        if (!std::filesystem::exists(tool_))
            GTEST_SKIP() << "kestle-lib is not built in " << tool_;
    }

    // The arguments reach the shell as they stand, so callers put their own quotes around paths.
    // Each run overwrites the same two output files; their text is copied into the result, which
    // therefore stays valid after later runs.
    ToolRun run(const std::string& arguments)
    {
        const std::string out = dir_.file("out.txt"), err = dir_.file("err.txt");
        int status = std::system(("'" + tool_ + "' " + arguments + " >'" + out + "' 2>'" + err + "'").c_str());
        // std::system returns a wait status, not the exit code: on Linux an exit code of 1 arrives
        // as 256.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
    }

    static std::string text(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    ScratchDir dir_;
    std::string tool_;
};

// The number after "key": at its last appearance in the JSON text.
int last_number(const std::string& json, const std::string& key)
{
    // Totals follow the objects' own counts in the output, so searching from the end finds the
    // total. The 4 added below covers two quotes, the colon and the space; a missing key gives -1.
    size_t at = json.rfind("\"" + key + "\": ");
    return at == std::string::npos ? -1 : std::atoi(json.c_str() + at + key.size() + 4);
}

int count_of(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character further on, so overlapping matches would count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Two squares seen from below, where they face.
TdsScene two_linked_squares()
{
    // The quote in the second name makes the tool escape it in its JSON. Parent 0 in the node list
    // is Floor, so the second square's keys are relative to Floor's.
    TdsScene file{{square("Floor", 0, 0, 0, 20), camera(10, -120, -40, 0, 0, 0, 35), square("Ti\"le", 30, 0, 5)}, {}};
    file.nodes = {node("Floor", -1, {{0, {1, 2, 3}}}), node("Ti\"le", 0, {{0, {30, 0, 5}}, {10, {30, 0, 25}}})};
    return file;
}

}  // namespace

TEST_F(KestleLibScene, InfoPrintsTheSceneAsJson)
{
    const std::string scene = dir_.write("linked.3ds", write_tds(two_linked_squares()));
    ToolRun info = run("info '" + scene + "'");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(R"({"name": "Floor", "vertices": 4, "faces": 2, "position": [1, 2, 3], "parent": -1, "keys": 1})"),
              std::string::npos)
        << info.out;
    // The position is the first key plus the parent's: (30, 0, 5) + (1, 2, 3) = (31, 2, 8). The
    // key at frame 10 shows only in the key count.
    EXPECT_NE(info.out.find(R"("name": "Ti\"le", "vertices": 4, "faces": 2, "position": [31, 2, 8], "parent": 0, "keys": 2)"),
              std::string::npos)
        << info.out;
    // 76.3600006 is the float nearest 76.36, printed with nine significant digits.
    EXPECT_NE(info.out.find(R"("camera": {"position": [10, -120, -40], "target": [0, 0, 0], "fov": 76.3600006})"),
              std::string::npos)
        << info.out;
    // The totals are 4 + 4 vertices and 2 + 2 faces; the camera adds nothing to either.
    EXPECT_EQ(last_number(info.out, "vertices"), 8);
    EXPECT_EQ(last_number(info.out, "faces"), 4);

    // The same scene as a member of a library file.
    ASSERT_EQ(run("pack '" + dir_.file("scenes.000") + "' '" + scene + "'").status, 0);
    // A member is named by the library's path, a colon and its own name, and must give the same
    // text as the loose file.
    ToolRun member = run("info '" + dir_.file("scenes.000") + ":linked.3ds'");
    EXPECT_EQ(member.status, 0) << member.err;
    EXPECT_EQ(member.out, info.out);

    EXPECT_NE(run("info '" + dir_.file("missing.3ds") + "'").status, 0);
}

// The exporter's keyframer names nodes that are no objects; the reader survives them and counts what the
// importer counts.
TEST_F(KestleLibScene, InfoReadsAnotherProgramsFilesWithItsCounts)
{
    // OBJ vertex numbers start at 1 and run on through the whole file, so Fan begins at 6 and
    // Spike at 10. Together the objects have 12 vertices and 7 triangles.
    const char* obj = "o Box\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 4 3\nf 1 2 5\nf 2 3 5\n"
                      "o Fan\nv 4 0 0\nv 5 0 0\nv 5 1 0\nv 4 1 1\nf 6 7 8\nf 6 8 9\n"
                      "o Spike\nv 9 0 0\nv 9 1 0\nv 9 0 3\nf 10 11 12\n";
    // The importer owns the parsed scene, so it has to live until the export is done.
    Assimp::Importer source;
    const aiScene* parsed = source.ReadFileFromMemory(obj, std::strlen(obj), 0, "obj");
    ASSERT_NE(parsed, nullptr) << source.GetErrorString();
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(parsed, "3ds", dir_.file("exported.3ds")), AI_SUCCESS) << exporter.GetErrorString();

    Assimp::Importer check;
    // The expected counts come from reading the exported file back, so they describe what the
    // exporter really wrote.
    const aiScene* exported = check.ReadFile(dir_.file("exported.3ds"), 0);
    ASSERT_NE(exported, nullptr) << check.GetErrorString();
    unsigned faces = 0;
    for (unsigned i = 0; i < exported->mNumMeshes; ++i)
        faces += exported->mMeshes[i]->mNumFaces;

    ToolRun info = run("info '" + dir_.file("exported.3ds") + "'");
    ASSERT_EQ(info.status, 0) << info.err;
    // One name for each mesh: keyframer nodes without an object must not appear as objects.
    EXPECT_EQ(count_of(info.out, "\"name\""), static_cast<int>(exported->mNumMeshes)) << info.out;
    EXPECT_EQ(last_number(info.out, "faces"), static_cast<int>(faces)) << info.out;
    EXPECT_EQ(last_number(info.out, "vertices"), 12) << info.out;
    // The exact match also shows that the extra nodes cause no message. The missing camera is
    // reported on the error stream, apart from the JSON, and the run still succeeds.
    EXPECT_EQ(info.err, "No camera loaded. Default view position set.\n");
}

TEST_F(KestleLibScene, RenderDrawsTheSceneFromItsCamera)
{
    const std::string scene = dir_.write("linked.3ds", write_tds(two_linked_squares()));
    for (int mode = 0; mode < 8; ++mode) {
        const std::string png = dir_.file("mode" + std::to_string(mode) + ".png");
        ToolRun render = run("render '" + scene + "' '" + png + "' --mode " + std::to_string(mode));
        ASSERT_EQ(render.status, 0) << render.err;
        // Its size and how many pixels are not black, as an independent reader sees the picture.
        int status = std::system(("convert '" + png + "' -format '%w %h %[fx:int(mean*w*h>0)]' info: > '" +
                                  dir_.file("seen.txt") + "'")
                                     .c_str());
        ASSERT_EQ(status, 0);
        std::ifstream in(dir_.file("seen.txt"));
        // The last value is a flag: the expression gives 1 as soon as any pixel is brighter than
        // black. All three start at 0, so an unreadable answer fails the checks.
        int width = 0, height = 0, drawn = 0;
        in >> width >> height >> drawn;
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 200);
        EXPECT_EQ(drawn, 1) << "mode " << mode;
    }
    // Modes end at 7, so 9 must be refused; so must a call without an output path.
    EXPECT_NE(run("render '" + scene + "' '" + dir_.file("x.png") + "' --mode 9").status, 0);
    EXPECT_NE(run("render '" + scene + "'").status, 0);
}
