// The forged data read by programs that are not ours (ImageMagick, assimp, ffmpeg), and the forge's
// output compared with a second run of the forge.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine3d/scene.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "formats/tables.h"
#include "tests/forge/forged_data.h"
#include "toolkit/fli.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

namespace fs = std::filesystem;

namespace {

// Checks the forged data from outside: members of the library are written out as plain files,
// ImageMagick and assimp report on them, and their answers are compared with what the show's own
// loaders give. The opening animation is decoded by ffmpeg and compared with our player's frames,
// and a second forge run is compared byte for byte with the first. The tests find their input
// through the environment variables KESTLE_DATA and KESTLE_BIN, which must be set. The open
// library, loaded scene, palette hook and draw target are process-wide, so tests put them back
// when done.
fs::path data_dir() { return std::getenv("KESTLE_DATA"); }

std::vector<uint8_t> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector and no error, so callers notice it by
    // size or by comparison.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The directory holds names in upper case; the show asks for them in lower case.
std::string lower(std::string name)
{
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// A scratch folder with members of "kestle.000" copied out as plain files.
class ExtractedMembers : public ::testing::Test {
protected:
    static inline fs::path folder;

    static void SetUpTestSuite()
    {
        // The process id keeps test runs going on at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("kestle-forge-readers-" + std::to_string(getpid()));
        fs::create_directories(folder);
        open_library_file((data_dir() / "kestle.000").c_str());
        for (const LibraryEntry& entry : library_directory()) {
            auto bytes = load_member(entry.name.c_str());
            // The stream is a temporary, so it is flushed and closed at the end of the statement,
            // before another program opens the file.
            std::ofstream(folder / lower(entry.name), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
    }
    static void TearDownTestSuite()
    {
        close_library_file();
        fs::remove_all(folder);
    }
};

TEST_F(ExtractedMembers, ImageMagickIdentifiesEveryGifAtTheSizeTheShowReads)
{
    int pictures = 0;
    for (const LibraryEntry& entry : library_directory()) {
        std::string name = lower(entry.name);
        // The extension starts at the first dot, so a name must have one: substr throws when find
        // returns npos.
        std::string extension = name.substr(name.find('.'));
        if (extension != ".gif" && extension != ".lzw")
            continue;
        SCOPED_TRACE(name);
        Palette palette{};
        BlockPtr block(load_gif(name.c_str(), palette));
        ASSERT_TRUE(block);
        // The format prints no newline, so the output must be exactly "320 200" for a 320 x 200
        // picture. Error text joins it through 2>&1 and shows up in the failed comparison.
        std::string size = run("identify -format '%w %h' '" + (folder / name).string() + "' 2>&1");
        EXPECT_EQ(size, std::to_string(block->width) + " " + std::to_string(block->height));
        ++pictures;
    }
    // The count keeps the test from passing when the extension filter matches nothing.
    EXPECT_EQ(pictures, 16);
}

// assimp's summary line for a label, e.g. "Faces:   728".
int assimp_count(const std::string& info, const std::string& label)
{
    size_t at = info.find(label);
    // atoi skips the spaces after the label, so "Faces:   728" gives 728. A missing label gives
    // -1, which cannot equal a real count.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
}

TEST_F(ExtractedMembers, AssimpReadsEveryScenesObjectsAndFaces)
{
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    for (const char* name : {"dovaopen.3ds", "kes.3ds", "ellip.3ds", "ice.3ds", "face.3ds"}) {
        SCOPED_TRACE(name);
        clear_scene();
        load_3ds(name, vertices);
        std::string info = run("assimp info '" + (folder / name).string() + "' 2>&1");
        EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
        EXPECT_EQ(assimp_count(info, "Meshes:"), scene3d().object_count);
        EXPECT_EQ(assimp_count(info, "Faces:"), scene3d().face_count);
        EXPECT_EQ(assimp_count(info, "Cameras:"), 1);
    }
    clear_scene();
}

Palette g_shown{};
void remember_palette(int start, int end, const Palette& palette)
{
    // Both ends are included: 0 to 255 copies 256 * 3 = 768 bytes. Entries outside the range keep
    // their colours, so partial changes add up to the palette on show.
    std::memcpy(&g_shown[start * 3], &palette[start * 3], static_cast<size_t>(end - start + 1) * 3);
}

TEST(OpeningAnimation, FfmpegDecodesTheFramesOurPlayerDraws)
{
    fs::path fli = data_dir() / "tavrik.fli";
    std::vector<uint8_t> file = read_file(fli);
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[4] | (file[5] << 8), 0xAF11);
    // Header words are little-endian, and the speed counts seventieths of a second: 70 frames at
    // speed 5 last 5 seconds.
    int frames = file[6] | (file[7] << 8), speed = file[16] | (file[17] << 8);
    double seconds = frames * speed / 70.0;
    EXPECT_GE(seconds, 3.0);
    EXPECT_LE(seconds, 8.0);

    fs::path raw = fs::temp_directory_path() / ("kestle-tavrik-" + std::to_string(getpid()) + ".rgb");
    run("ffmpeg -v error -y -i '" + fli.string() + "' -f rawvideo -pix_fmt rgb24 '" + raw.string() + "' 2>&1");
    std::vector<uint8_t> decoded = read_file(raw);
    fs::remove(raw);
    const size_t frame_bytes = 320 * 200 * 3;
    // ffmpeg may write more frames than the header counts, but fewer would make the loop below
    // read past the end.
    ASSERT_GE(decoded.size(), frame_bytes * static_cast<size_t>(frames));

    close_library_file();
    set_palette_hook(remember_palette);
    BlockPtr screen(new_block(320, 200));
    set_draw_target(screen.get());
    ASSERT_EQ(open_fli(fli.c_str()), 0);
    for (int frame = 0; frame < frames; ++frame) {
        ASSERT_EQ(next_fli_frame(), 0) << frame;
        const uint8_t* theirs = &decoded[frame_bytes * static_cast<size_t>(frame)];
        int differing = 0;
        // Our 6-bit colours are scaled to 8 bits before comparing: 32 becomes 32 * 255 / 63 = 129,
        // and ffmpeg may give 125 to 133. The tolerance absorbs different rounding. The sum counts
        // colour components, so one wrong pixel can add 3.
        for (int i = 0; i < 320 * 200; ++i) {
            int index = screen->pixels()[i];
            for (int k = 0; k < 3; ++k)
                differing += std::abs(theirs[i * 3 + k] - g_shown[index * 3 + k] * 255 / 63) > 4;
        }
        EXPECT_EQ(differing, 0) << "frame " << frame;
    }
    EXPECT_EQ(next_fli_frame(), 6) << "the ring frame ends the pass";
    close_fli();
    set_palette_hook(nullptr);
    reset_draw_target();
}

TEST(ForgeRun, ASecondRunWritesTheSameBytes)
{
    fs::path again = fs::temp_directory_path() / ("kestle-forge-again-" + std::to_string(getpid()));
    std::string forge = std::string(std::getenv("KESTLE_BIN")) + "/kestle-forge";
    run("'" + forge + "' '" + again.string() + "' > /dev/null 2>&1");
    int compared = 0;
    // The walk covers what the second run wrote, so a file found in the first run's folder alone
    // is not noticed here.
    for (const auto& entry : fs::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file())
            continue;
        fs::path relative = fs::relative(entry.path(), again);
        // Comparing inside EXPECT_TRUE keeps whole files out of the failure message.
        EXPECT_TRUE(read_file(entry.path()) == read_file(data_dir() / relative)) << relative;
        ++compared;
    }
    EXPECT_GT(compared, 20);
    fs::remove_all(again);
}

}  // namespace
