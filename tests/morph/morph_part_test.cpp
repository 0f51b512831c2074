// The morph part's loop on small fixtures: twelve plain-coloured pictures, a grid that moves, and a blend
// table whose every entry is its level, so that the screen tells which step was drawn last.
#include "parts/morph_part.h"

#include "formats/library.h"
#include "platform/clock.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "tests/support/child_process.h"
#include "tests/support/formats_support.h"
#include "tools/writers/gif_writer.h"
#include "tools/writers/library_writer.h"
#include "toolkit/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// Drives the morph part from song positions instead of real music. MorphLoop points the graphics
// at g_screen and fills morph_state() by hand with plain pictures, meshes and a table, then starts
// the morph; each test calls advance_morph() with a chosen position and reads the screen, the
// state, the palette or the volume back. ClosingFade wraps the same set-up in a virtual clock and
// a started sound library. The remaining tests feed the loaders short, missing or malformed files,
// and the fatal ones run in a death test's child process.
constexpr uint8_t SIDE_MARK = 77;
constexpr int MORPH_X = 32;

uint8_t g_screen[320 * 200];
Palette g_palette_on_show{};
int g_palette_sends = 0;

void capture_palette(int start, int end, const Palette& palette)
{
    // Start and end are both included, hence the + 1: 0 to 255 copies 256 * 3 = 768 bytes.
    std::memcpy(&g_palette_on_show[start * 3], &palette[start * 3], static_cast<size_t>(end - start + 1) * 3);
    ++g_palette_sends;
}

// Shifts the 16 inner points sideways and leaves the border alone, so the mesh still spans the
// picture: with shift 16 point (1,1) goes from x 51 to 67.
MorphMesh grid_mesh(int shift)
{
    MorphMesh mesh{};
    for (int r = 0; r < MESH_SIDE; ++r)
        for (int c = 0; c < MESH_SIDE; ++c) {
            const bool inner = r > 0 && r < 5 && c > 0 && c < 5;
            mesh[mesh_point(r, c)] = {c == 5 ? 255 : c * 51 + (inner ? shift : 0), r == 5 ? 199 : r * 39};
        }
    return mesh;
}

// Orders have 64 rows, so 113 is order 1, row 49. Division truncates towards zero, which turns -65
// into order -1, row -1.
MusicPosition at(int song_position) { return {song_position / 64, song_position % 64}; }

struct MorphLoop : testing::Test {
    void SetUp() override
    {
        const auto folder = std::filesystem::current_path();
        std::filesystem::current_path(forged_data_dir());  // the system font
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        // Put back at once, so the directory chosen by ClosingFade::SetUp() is still current when
        // this set-up returns.
        std::filesystem::current_path(folder);
        set_palette_hook(capture_palette);
        std::fill(std::begin(g_screen), std::end(g_screen), SIDE_MARK);
        MorphState& m = morph_state();
        m = MorphState{};
        for (int i = 0; i < MORPH_PICTURES; ++i) {
            BlockPtr picture(new_block(256, 200));
            std::fill_n(picture->pixels(), MORPH_PICTURE_PIXELS, static_cast<uint8_t>(i + 1));
            m.pictures[static_cast<size_t>(i)] = texture_copy(picture.get());
        }
        // Meshes come in pairs, an even grid and then one shifted by 16 pixels, to the right for
        // even i and to the left for odd i.
        for (int i = 0; i < MORPH_COUNT; ++i) {
            m.meshes[static_cast<size_t>(2 * i)] = grid_mesh(0);
            m.meshes[static_cast<size_t>(2 * i + 1)] = grid_mesh(i % 2 == 0 ? 16 : -16);
        }
        m.warp_a = new_block(256, 200);
        m.warp_b = new_block(256, 200);
        m.output = new_block(256, 200);
        m.blend_table.assign(BLEND_TABLE_REACH, 0);
        // Picture colours run from 1 to 12, so their pairs stay inside the level's 16384 entries
        // and the output is the level whichever pictures are mixed.
        for (int level = 0; level < BLEND_LEVELS; ++level)
            std::fill_n(m.blend_table.begin() + level * BLEND_LEVEL_SIZE, BLEND_LEVEL_SIZE, static_cast<uint8_t>(level));
        alloc_edge_tables(200);
        part_palette().fill(63);
        g_palette_sends = 0;
        start_morph();
    }
    void TearDown() override { tear_down_morph_part(); }

    static uint8_t shown_step() { return g_screen[100 * 320 + MORPH_X + 128]; }
    // Columns 31 and 288 are the neighbours of the picture's first and last column, 32 and 287,
    // where drawing one pixel too wide would show first.
    static bool sides_untouched()
    {
        for (int y = 0; y < 200; ++y)
            for (int x : {0, 31, 288, 319})
                if (g_screen[y * 320 + x] != SIDE_MARK)
                    return false;
        return true;
    }
};

TEST_F(MorphLoop, NothingIsDrawnUntilTheFirstRowHasPassed)
{
    // Position 0 means the first row is still sounding, so no row has passed and asking twice
    // changes nothing.
    for (int p : {-65, 0, 0})
        advance_morph(at(p));
    EXPECT_EQ(morph_state().redraws, 0);
    EXPECT_EQ(g_screen[100 * 320 + MORPH_X + 128], SIDE_MARK);
    advance_morph(at(1));
    EXPECT_EQ(morph_state().redraws, 1);
    EXPECT_EQ(shown_step(), 1);
    EXPECT_TRUE(sides_untouched()) << "the morph covers only columns 32-287";
}

TEST_F(MorphLoop, EachPassTakesOneStepPerRowPassedAndRedrawsOnce)
{
    struct Pass {
        int position;
        int steps_taken;  // rows processed after the pass
        int redraws;
        int step;
    };
    // Position 16 finishes morph 0 and leaves step 0 of morph 1; 19 is then three steps into it.
    // Rows already processed are remembered, so going back to 3 and up to 5 takes no step twice.
    const Pass passes[] = {
        {5, 5, 1, 5},     // five rows in one pass: five steps, one redraw
        {5, 5, 1, 5},     // the same row again: nothing
        {3, 5, 1, 5},     // backwards: no step, no redraw
        {5, 5, 1, 5},     // back up to the rows processed: still nothing
        {6, 6, 2, 6},
        {16, 16, 3, 0},   // the 16th step starts the next morph: step 15 of this one was the last shown
        {19, 19, 4, 3},
    };
    for (const Pass& p : passes) {
        advance_morph(at(p.position));
        const MorphState& m = morph_state();
        EXPECT_EQ(m.rows_processed, p.steps_taken) << "position " << p.position;
        EXPECT_EQ(m.redraws, p.redraws) << "position " << p.position;
        EXPECT_EQ(m.step, p.step) << "position " << p.position;
        EXPECT_EQ(shown_step(), p.step) << "position " << p.position;
    }
    EXPECT_EQ(morph_state().morph_index, 1);
}

TEST_F(MorphLoop, AMorphEndsOnItsNextSourceMeshAndTheChainStartsAgainAfter35)
{
    advance_morph(at(MORPH_STEPS));
    const MorphState& m = morph_state();
    EXPECT_EQ(m.morph_index, 1);
    // meshes[2] is the source of morph 1: the grid must sit on it exactly, in 256ths of a pixel,
    // with no remainder from the sixteen steps.
    for (int i = 0; i < MESH_POINTS; ++i) {
        EXPECT_EQ(m.grid.current[i].x, m.meshes[2][i].x * 256) << "point " << i;
        EXPECT_EQ(m.grid.current[i].y, m.meshes[2][i].y * 256) << "point " << i;
    }
    // MORPH_COUNT morphs of 16 rows each bring the chain back to morph 0, and the two rows left
    // over give step 2; one call takes all these rows.
    advance_morph(at(MORPH_COUNT * MORPH_STEPS + 2));
    EXPECT_EQ(m.morph_index, 0);
    EXPECT_EQ(m.step, 2);
}

TEST_F(MorphLoop, WarpsTheCurrentMorphsPicturesIntoTheirWarps)
{
    // 16 * 7 + 1 = 113 rows: seven whole morphs and one step. The warps are read because the
    // output holds just the level.
    advance_morph(at(16 * 7 + 1));  // morph 7: mor2 -> mor5
    EXPECT_EQ(morph_state().warp_a->pixels()[100 * 256 + 128], 2);
    EXPECT_EQ(morph_state().warp_b->pixels()[100 * 256 + 128], 5);
}

// The closing order with the sound library started, so that the driver's volume can be read back.
struct ClosingFade : MorphLoop {
    std::filesystem::path previous = std::filesystem::current_path();
    ScratchDir dir;

    void SetUp() override
    {
        std::filesystem::current_path(dir.path());
        use_virtual_clock();
        set_show_program(SHOW_WINDOWED);
        start_sound();  // no module file here: the library starts and plays nothing
        // The sound is started before the base set-up starts the morph, and TearDown() undoes the
        // two in reverse order.
        MorphLoop::SetUp();
    }
    void TearDown() override
    {
        MorphLoop::TearDown();
        stop_sound();
        use_real_clock();
        std::filesystem::current_path(previous);
    }
};

TEST_F(ClosingFade, EveryRowOfOrder12FadesThePictureAndTheVolumeOneStep)
{
    const int fade_start = 12 * 64;
    advance_morph(at(fade_start - 1));
    ASSERT_EQ(SDIGetVolume(), 100);
    EXPECT_EQ(part_palette()[0], 63) << "nothing fades before order 12";
    const int before = g_palette_sends;
    // Each fade row takes 2 from the volume and 1 from the colours: after row 768 they stand at 98
    // and 62.
    advance_morph(at(fade_start));
    EXPECT_EQ(SDIGetVolume(), 98);
    EXPECT_EQ(part_palette()[0], 62);
    EXPECT_EQ(g_palette_on_show[3 * 200 + 1], 62);
    advance_morph(at(fade_start + 1));
    EXPECT_EQ(SDIGetVolume(), 96);
    advance_morph(at(fade_start + 2));
    EXPECT_EQ(SDIGetVolume(), 94);
    // Six fade rows have now passed, 768 to 773: 63 - 6 = 57, and the palette was sent six times,
    // once per row and not once per pass.
    advance_morph(at(fade_start + 5));  // three rows in one pass: three fade steps, one redraw
    EXPECT_EQ(part_palette()[767], 57);
    EXPECT_EQ(g_palette_sends - before, 6);
    EXPECT_EQ(morph_state().row_rendered, fade_start + 5);
}

TEST(MorphMesh, ReadsThePointsAMemberHoldsAndLeavesTheRestAtZero)
{
    ScratchDir dir;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < MESH_POINTS * 2; ++i) {
        const int32_t value = i % 2 == 0 ? i : -i;
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k)));
    }
    close_library_file();
    struct Case {
        const char* name;
        size_t length;
        int points_read;
    };
    // 85 bytes hold ten whole points of 8 bytes and 5 bytes of an eleventh, which must come out as
    // zero and not half filled.
    const Case cases[] = {{"whole.dat", bytes.size(), MESH_POINTS},
                          {"short.dat", 8 * 10 + 5, 10},
                          {"empty.dat", 0, 0}};
    for (const Case& c : cases) {
        const std::string path = dir.write(c.name, std::span(bytes).first(c.length));
        MorphMesh mesh;
        // Filled with 7 first, so the zeros expected past the end must have been written by
        // load_mesh().
        mesh.fill({7, 7});
        load_mesh(path.c_str(), mesh);
        for (int i = 0; i < MESH_POINTS; ++i) {
            const MeshPoint expected = i < c.points_read ? MeshPoint{2 * i, -(2 * i + 1)} : MeshPoint{0, 0};
            EXPECT_EQ(mesh[i].x, expected.x) << c.name << " point " << i;
            EXPECT_EQ(mesh[i].y, expected.y) << c.name << " point " << i;
        }
    }
}

TEST(MorphBlendTableDeathTest, ATablePictureShorterThanSixteenLevelsIsFatal)
{
    ScratchDir dir;
    const Palette palette{};
    // One row short of the 16 * 64 = 1024 that sixteen levels take up: 16384 entries fill 64 rows
    // of 256.
    const std::vector<uint8_t> pixels(256 * 1023, 1);
    dir.write("light.lzw", encode_gif(256, 1023, pixels, palette));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    close_library_file();
    EXPECT_EXIT(
        {
            watch_fatal_exit();
            load_blend_table();
        },
        testing::ExitedWithCode(1), literal("\nBlend table too small: light.lzw\n[video"));
    std::filesystem::current_path(previous);
}

}  // namespace

namespace {

// A "kestle.001" of tiny members: every picture a 2 x 2 GIF, every mesh 288 bytes, a full blend table;
// each case breaks one member.
std::vector<LibraryMemberData> tiny_morph_library()
{
    const Palette palette{};
    std::vector<LibraryMemberData> members;
    for (int n = 1; n <= MORPH_PICTURES; ++n)
        members.push_back({"mor" + std::to_string(n) + ".gif", encode_gif(2, 2, std::vector<uint8_t>(4, 1), palette)});
    for (int m = 1; m <= MORPH_MESH_FILES; ++m)
        members.push_back({"mors" + std::to_string(m) + ".dat", std::vector<uint8_t>(MESH_FILE_SIZE, 0)});
    members.push_back({"light.lzw", encode_gif(256, 1024, std::vector<uint8_t>(BLEND_TABLE_SIZE, 0), palette)});
    return members;
}

TEST(MorphSetUpDeathTest, BrokenMembersEndThePartWithTheLoadersMessages)
{
    struct Case {
        const char* member;
        std::vector<uint8_t> replacement;  // empty: the member is left out
        const char* message;
    };
    const Palette palette{};
    // A missing member is reported in upper case, a member that is present but unusable by the
    // name it was asked for.
    const Case cases[] = {
        {"mor2.gif", {}, "File not found in library: MOR2.GIF"},
        {"mor7.gif", {'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'}, "\nCannot read picture: mor7.gif\n"},
        {"mors41.dat", {}, "File not found in library: MORS41.DAT"},
        {"light.lzw", encode_gif(256, 1000, std::vector<uint8_t>(256 * 1000, 0), palette), "\nBlend table too small: light.lzw\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::vector<LibraryMemberData> members;
        for (LibraryMemberData& m : tiny_morph_library()) {
            if (m.name != c.member)
                members.push_back(std::move(m));
            else if (!c.replacement.empty())
                members.push_back({m.name, c.replacement});
        }
        dir.write("kestle.001", build_library(members));
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(forged_data_dir());  // the system font
        init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
        // The scratch directory has to be the current one when the part is set up, as it holds the
        // broken library.
        std::filesystem::current_path(dir.path());
        EXPECT_EXIT(
            {
                watch_fatal_exit();
                set_up_morph_part();
            },
            testing::ExitedWithCode(1), literal(std::string(c.message) + "[video 3]"))
            << c.member;
        std::filesystem::current_path(previous);
    }
}

}  // namespace
