// The writers refuse what the show's readers cannot read, with a message that names the limit.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/writers/cel_writer.h"
#include "tools/writers/pcx_writer.h"
#include "tools/writers/tds_writer.h"
#include "tools/writers/texcoord_writer.h"

namespace {

// Runs each writer with input just past a limit and checks that it throws an exception whose
// message contains that limit. A Refusal holds the call as a function, so nothing is written until
// the loop runs it inside the try block. Afterwards sizes at or under the limits must still be
// accepted, which catches a check that is off by one.
struct Refusal {
    const char* what;
    std::function<void()> write;
    const char* limit;  // text the message must contain
};

TEST(WriterLimits, RefusePicturesTablesAndMeshesTheReadersCannotHold)
{
    const std::array<uint8_t, 768> palette{};
    // 32768 bytes match both 32768 x 1 and 1 x 32768, so the side length is the only thing wrong
    // with those pictures.
    const std::vector<uint8_t> wide(32768), square(4);
    const std::vector<TexcoordRecord> faces(MAX_TEXCOORD_FACES + 1);
    TdsMesh many_vertices;
    many_vertices.vertices.resize(65536);
    TdsMesh many_faces;
    many_faces.vertices.resize(3);
    // Each face uses the three vertices that exist, leaving the face count, one past 65535, as the
    // only fault.
    many_faces.faces.resize(65536, TdsFace{0, 1, 2});
    auto scene_of = [](const TdsMesh& mesh) {
        TdsScene scene;
        scene.objects.push_back({"Big", mesh});
        return scene;
    };
    const Refusal cases[] = {
        {"PCX wider than a block", [&] { encode_pcx(32768, 1, wide, palette); }, "32767"},
        {"PCX without rows", [&] { encode_pcx(4, 0, {}, palette); }, "32767"},
        {"CEL taller than a block", [&] { encode_cel(1, 32768, wide, palette); }, "32767"},
        {"texture coordinates for more faces than the table", [&] { encode_face_texcoords(faces); }, "10000"},
        {"3DS mesh with a vertex count past 16 bits",
         [&] { write_tds(scene_of(many_vertices)); }, "65535 vertices"},
        {"3DS mesh with a face count past 16 bits", [&] { write_tds(scene_of(many_faces)); },
         "65535 faces"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.write();
            // Reached only when the writer did not throw; the failure is recorded and the loop
            // goes on with the next case.
            ADD_FAILURE() << "written";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.limit), std::string::npos) << error.what();
        }
    }
    // The largest sizes the readers take are still written.
    EXPECT_NO_THROW(encode_pcx(32767, 1, std::vector<uint8_t>(32767), palette));
    EXPECT_NO_THROW(encode_cel(2, 2, square, palette));
    EXPECT_EQ(encode_face_texcoords(std::vector<TexcoordRecord>(MAX_TEXCOORD_FACES)).size(), 24 * MAX_TEXCOORD_FACES);
}

}  // namespace
