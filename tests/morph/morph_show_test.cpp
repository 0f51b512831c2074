// The morph part run whole with the forged data under the virtual clock, as the windowed program runs
// it, watched each time virtual time moves: what the screen and the palette show, and when they change.
// Golden hashes: when a change of picture is meant, run with KESTLE_PRINT_GOLDEN=1, look at the part's
// frames (kestle-record) and paste the table it prints.
#include "parts/morph_part.h"

#include "formats/gif.h"
#include "formats/library.h"
#include "parts/cues.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/frame_lock.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "tests/parts/show_support.h"
#include "tests/support/formats_support.h"
#include "tests/support/shown_colours.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstring>

namespace {

// Runs the whole part once on forged data and records it from the outside. run_part() hangs a
// callback on the virtual clock, and at each move of time the callback compares the redraw counter
// and the screen with what it last saw, adding a Redraw for each change of the counter it sees.
// part_run() keeps the result, so both tests judge the same run: one its rhythm, sides and end,
// the other the hashes of chosen rows.
constexpr uint8_t OPENING_REMNANT = 200;  // what the opening's last frame left on the screen

uint8_t g_screen[320 * 200];
Palette g_palette_on_show{};

void capture_palette(int start, int end, const Palette& palette)
{
    copy_shown_entries(g_palette_on_show, start, end, palette);
}

// Covers the colours on show, so it changes with the palette during the fade; index_hash() does
// not.
uint64_t screen_hash()
{
    return shown_colours_hash(g_screen, g_palette_on_show);
}

uint64_t index_hash()
{
    // Mixes in the index and then multiplies, so the place of a pixel counts as well as its value;
    // the palette is left out.
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t index : g_screen) {
        hash ^= index;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool sides_black()
{
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if ((x < 32 || x >= 288) && g_screen[y * 320 + x] != 0)
                return false;
    // Index 0 on the sides is black just as long as colour 0 is.
    return g_palette_on_show[0] == 0 && g_palette_on_show[1] == 0 && g_palette_on_show[2] == 0;
}

struct Redraw {
    int row_rendered;
    int position;  // the song position when it was seen
    uint64_t hash;     // of the colours shown
    uint64_t indices;  // of the palette indices drawn
    bool sides_black;
};

struct PartRun {
    std::vector<Redraw> redraws;
    bool first_picture_shown_before_first_row = false;
    bool screen_changed_without_a_redraw = false;
    int last_position = -65;
    uint64_t end_ms = 0;
};

PartRun run_part()
{
    PartRun run;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(forged_data_dir());
    use_virtual_clock();
    set_show_program(SHOW_WINDOWED);
    init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
    set_palette_hook(capture_palette);
    start_sound();
    // Filled after init_graphics() and start_sound(), so the sides can turn black later only if
    // the part itself clears them.
    std::memset(g_screen, OPENING_REMNANT, sizeof g_screen);

    Palette mor1_palette{};
    open_library_file("kestle.001");
    BlockPtr mor1(load_gif("mor1.gif", mor1_palette));
    close_library_file();

    std::vector<uint8_t> last_screen(g_screen, g_screen + sizeof g_screen);
    int seen_redraws = 0;
    const int follower = follow_virtual_clock([&](uint64_t) {
        // A held frame lock may mean a half-finished screen, and without warp_a the state is not
        // set up; neither is worth judging.
        if (frame_lock_held() || morph_state().warp_a == nullptr)
            return;
        const MorphState& m = morph_state();
        const bool changed = std::memcmp(last_screen.data(), g_screen, sizeof g_screen) != 0;
        if (m.redraws == seen_redraws) {
            // Before the first redraw last_screen still holds the remnant, so a difference says
            // nothing until seen_redraws is above 0.
            if (changed && seen_redraws > 0)
                run.screen_changed_without_a_redraw = true;
            if (seen_redraws == 0 && m.rows_processed == 0) {
                bool shown = true;
                for (int y = 0; y < 200 && shown; ++y)
                    shown = std::memcmp(g_screen + y * 320 + 32, mor1->pixels() + y * 256, 256) == 0;
                // Assigned at every look, so the last one before the first row decides; the
                // picture may appear a while after set-up.
                run.first_picture_shown_before_first_row = shown && sides_black();
            }
            return;
        }
        // Two redraws between two looks would be stored as one; the test notices, as row_rendered
        // would then jump by 2.
        seen_redraws = m.redraws;
        std::memcpy(last_screen.data(), g_screen, sizeof g_screen);
        const MusicPosition p = heard_music_position();
        run.redraws.push_back({m.row_rendered, song_position(p.order, p.row), screen_hash(), index_hash(), sides_black()});
    });
    run_morph_part();
    // The callback holds references to locals of this function, so it is removed before they go
    // out of scope.
    unfollow_virtual_clock(follower);
    const MusicPosition end = heard_music_position();
    run.last_position = song_position(end.order, end.row);
    run.end_ms = clock_now_ms();
    EXPECT_EQ(SDIGetVolume(), 0) << "the closing fade has taken the volume down";
    EXPECT_EQ(part_palette(), Palette{}) << "the closing fade has taken every colour to black";
    EXPECT_EQ(g_palette_on_show, Palette{});
    stop_sound();
    use_real_clock();
    std::filesystem::current_path(previous);
    return run;
}

// The part runs on the first call and the result is kept for later ones; the expectations inside
// run_part() count for the test that calls first.
const PartRun& part_run()
{
    static const PartRun run = run_part();
    return run;
}

TEST(MorphShow, FirstPictureThenOneRedrawPerRowOnBlackSidesUntilOrderThirteen)
{
    const PartRun& run = part_run();
    EXPECT_TRUE(run.first_picture_shown_before_first_row)
        << "until the first row passes: mor1.gif at (32, 0), untouched, the opening's remnant cleared";
    ASSERT_FALSE(run.redraws.empty());
    EXPECT_FALSE(run.screen_changed_without_a_redraw);
    EXPECT_EQ(run.redraws.front().row_rendered, 1);
    for (size_t i = 0; i < run.redraws.size(); ++i) {
        const Redraw& r = run.redraws[i];
        EXPECT_TRUE(r.sides_black) << "row " << r.row_rendered;
        if (i == 0)
            continue;
        EXPECT_EQ(r.row_rendered, run.redraws[i - 1].row_rendered + 1) << "redraw " << i;
        // Compares indices, not colours: in the fade the palette alone would make the colours
        // differ even if the drawing stood still.
        EXPECT_NE(r.indices, run.redraws[i - 1].indices) << "redraw " << i << " draws something new";
    }
    EXPECT_GE(run.redraws.back().row_rendered, song_position(MORPH_FADE_ORDER, 63));
    EXPECT_GE(run.last_position, song_position(MORPH_END_ORDER, 0)) << "order 13 ends the part";
    EXPECT_LT(run.last_position, song_position(MORPH_END_ORDER, 1));
}

struct Golden {
    int row;
    const char* what;
    uint64_t hash;
};

// A row's step is its remainder by 16: 372 = 23 * 16 + 4 is step 4.
const Golden GOLDEN[] = {
    {1, "mor1 -> mor2, step 1", 0x4302a8a3033b167cull},
    {40, "mor3 expression, step 8", 0x9968b139b52cc766ull},
    {200, "mor1 -> mor9, step 8", 0x516613ab0f3bcf18ull},
    {372, "mor11 -> mor12, step 4", 0xf606c374f9a161f6ull},
    {716, "mor6 -> mor7, step 12", 0x6041a9c67fc0eddeull},
    {800, "mor4 -> mor5 in the closing fade", 0xc01ffc611e6dd2feull},
};

TEST(MorphShow, TheFramesLookAsTheyDid)
{
    const bool print = std::getenv("KESTLE_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : GOLDEN) {
        const auto& redraws = part_run().redraws;
        auto found = std::find_if(redraws.begin(), redraws.end(), [&](const Redraw& r) { return r.row_rendered == g.row; });
        ASSERT_NE(found, redraws.end()) << "row " << g.row;
        // Printing replaces the comparison, so a run in this mode yields the new table without
        // hash failures.
        if (print)
            std::printf("    {%d, \"%s\", 0x%016" PRIx64 "ull},\n", g.row, g.what, found->hash);
        else
            EXPECT_EQ(found->hash, g.hash) << "the picture at row " << g.row << " (" << g.what << ") has changed";
    }
}

}  // namespace
