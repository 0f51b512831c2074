/*
 * Drives the trails scene without music or a clock: most tests pass advance_trails_scene a number
 * of ticks and a song position, then read back what the frame changed. Results show in the global
 * trails_state(), stage and stage_ticks, in the colours of the work block and in the depth of
 * one-vertex objects. This state carries over from frame to frame, so the order of the rows in a
 * test's table matters. Song positions count 64 to a pattern, so 14 * 64 is the first row of
 * pattern 14.
 */
#include "scene_fixture.h"

#include "engine3d/render.h"
#include "parts/cues.h"
#include "parts/trails_scene.h"

#include <algorithm>

using namespace scene_test;

namespace {

// A run-length picture: the size field, then (length, colour) runs.
std::vector<uint8_t> run_length(std::initializer_list<std::pair<int, int>> runs, int size_field = -1)
{
    std::vector<uint8_t> bytes(4);
    for (auto [length, colour] : runs) {
        bytes.push_back(static_cast<uint8_t>(length & 0xFF));
        bytes.push_back(static_cast<uint8_t>(length >> 8));
        bytes.push_back(static_cast<uint8_t>(colour));
    }
    // The size counts its own four bytes: one run makes 4 + 3 = 7. A size_field of 0 or more
    // replaces the true size, for pictures whose header disagrees with their bytes.
    uint32_t size = size_field >= 0 ? static_cast<uint32_t>(size_field) : static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(size >> (8 * i));
    return bytes;
}

// Starts each test at stage 7 with fresh trails state and two objects at the origin. The base
// SetUp must come first, since it makes the work block and clears the drawing target. The check
// picture is all colour 9, so rows of 9 in the work block show which bands were drawn.
class TrailsSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        trails_state() = TrailsState{};
        one_vertex_objects(2);
        stage = 7;
        stage_ticks = 0;
        opening_part().pictures.yocheck = filled_block(SCREEN_WIDTH, SCREEN_HEIGHT, 9).release();
        // These pictures live in the global opening_part(), so one filled by an earlier test would
        // otherwise still be drawn here.
        for (auto& picture : opening_part().run_length_pictures)
            picture.clear();
    }
    void TearDown() override { opening_part().pictures.yocheck.reset(); }

    // Counts only rows that have the colour in all their pixels; a partly covered row counts for
    // no colour.
    int rows_of(uint8_t colour)
    {
        int rows = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            rows += std::all_of(work()->pixels() + y * SCREEN_WIDTH, work()->pixels() + (y + 1) * SCREEN_WIDTH,
                                [&](uint8_t p) { return p == colour; });
        return rows;
    }
};

}  // namespace

TEST_F(TrailsSceneTest, DecayTakesEachColourTowardsTheFloorOfItsBand)
{
    struct Case {
        int colour, decayed;
    };
    // Below 128 the bands are 32 wide and a colour loses 2, stopping at its band's floor: 35 gives
    // 33, but 33 gives 32. From 128 up there is one band and the loss is 10: 139 gives 129, 137
    // stops at 128.
    const Case cases[] = {
        {0, 0},    {1, 0},    {2, 0},    {3, 1},     {31, 29},   {32, 32},   {33, 32},   {34, 32},
        {35, 33},  {63, 61},  {64, 64},  {66, 64},   {95, 93},   {96, 96},   {127, 125}, {128, 128},
        {137, 128}, {138, 128}, {139, 129}, {200, 190}, {255, 245},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DECAY_TABLE[c.colour], c.decayed) << c.colour;

    // The cast repeats 0..255 over the 64000 pixels, so every colour is decayed 250 times, at
    // different places in the block.
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
        work()->pixels()[i] = static_cast<uint8_t>(i);
    decay_work_block();
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
        ASSERT_EQ(work()->pixels()[i], DECAY_TABLE[i & 255]) << i;
}

TEST_F(TrailsSceneTest, RunLengthPicturesFillTheirRunsAndSkipColourZero)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> picture;
        std::vector<std::pair<int, uint8_t>> expected;  // pixel, colour
        long changed;                                   // pixels that lost their colour 1
    };
    std::vector<Case> cases;
    cases.push_back({"no runs", run_length({}), {}, 0});
    cases.push_back({"two runs", run_length({{3, 5}, {2, 6}}), {{0, 5}, {2, 5}, {3, 6}, {4, 6}, {5, 1}}, 5});
    // A run of colour 0 moves the position on without painting: 320 skipped pixels put the next
    // run at the start of row 1.
    cases.push_back({"colour 0 skips one row", run_length({{320, 0}, {1, 4}}), {{0, 1}, {319, 1}, {320, 4}, {321, 1}}, 1});
    cases.push_back({"runs cross row ends", run_length({{318, 0}, {4, 8}}), {{317, 1}, {318, 8}, {321, 8}, {322, 1}}, 4});
    // A size field larger than the picture is read as far as the picture goes; a run past the last pixel
    // stops there.
    cases.push_back({"size beyond the bytes", run_length({{2, 3}}, 5000), {{0, 3}, {1, 3}, {2, 1}}, 2});
    // Only pixel 63999 is left after the skip, so one pixel of the 60000 is painted.
    cases.push_back({"run past the end", run_length({{63999, 0}, {60000, 2}}), {{63998, 1}, {63999, 2}}, 1});
    // Size 7 covers the header and one run, so the run of colour 4 is not read although its bytes
    // are there.
    cases.push_back({"size cuts the runs", run_length({{2, 3}, {2, 4}}, 7), {{0, 3}, {1, 3}, {2, 1}}, 2});
    cases.push_back({"size below the header", run_length({{2, 3}}, 2), {{0, 1}}, 0});
    for (const Case& c : cases) {
        // The background is 1, not 0, so that a skipped pixel can be told from one painted with
        // colour 0.
        std::vector<uint8_t> pixels(SCREEN_WIDTH * SCREEN_HEIGHT, 1);
        draw_run_length_picture(c.picture, pixels);
        for (auto [at, colour] : c.expected)
            EXPECT_EQ(pixels[at], colour) << c.what << " at " << at;
        EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 1; }), c.changed)
            << c.what;
    }
}

TEST_F(TrailsSceneTest, CuePicturesDrawTheirBandOrTheirRunLengthPictures)
{
    opening_part().run_length_pictures[1] = run_length({{320, 6}});            // "mit2.cmp": row 0
    opening_part().run_length_pictures[4] = run_length({{640, 0}, {320, 7}});  // "t3.cmp": row 2
    struct Case {
        int number;
        int top, bottom;  // rows of colour 9
        std::vector<std::pair<int, uint8_t>> rows;  // other rows drawn, and their colour
    };
    const Case cases[] = {
        {0, 8, 56, {}}, {1, 56, 103, {}}, {2, 103, 150, {}}, {3, 150, 199, {}},
        {11, -1, -1, {{2, 7}, {0, 6}}},  // "t3.cmp" then "mit2.cmp"
        {13, -1, -1, {}},                // "tarrow.cmp", empty here
    };
    for (const Case& c : cases) {
        clear_target(0);
        draw_cue_picture(c.number);
        // Both edge rows belong to the band: 8..56 is 49 rows.
        int band = c.top < 0 ? 0 : c.bottom - c.top + 1;
        EXPECT_EQ(rows_of(9), band) << c.number;
        if (band) {
            EXPECT_EQ(work_at(0, c.top), 9);
            EXPECT_EQ(work_at(319, c.bottom), 9);
        }
        for (auto [row, colour] : c.rows)
            EXPECT_EQ(work_at(100, row), colour) << c.number;
        // All other rows must still be 0, which also catches a picture drawn in the wrong place.
        EXPECT_EQ(rows_of(0), SCREEN_HEIGHT - band - static_cast<int>(c.rows.size())) << c.number;
        // The clip rectangle must be the full screen after each cue, or later drawing would be cut
        // to a band.
        const DrawTarget& t = draw_target();
        EXPECT_EQ((std::array<int, 4>{t.clip_left, t.clip_top, t.clip_right, t.clip_bottom}),
                  (std::array<int, 4>{0, 0, 319, 199}));
    }
}

TEST_F(TrailsSceneTest, OneCuePerPassSoAPendingCueWaitsForTheNextPass)
{
    // Bands 0-3 of the checks are cued at 884, 886, 888, 890. From 865 the turn takes every tick, so a
    // frame makes one pass and draws at most one cue, however far the music has gone.
    struct Frame {
        int ticks, song;
        int cue, rows_drawn;
    };
    // The rows add up over the frames: 8..56 is 49, 8..103 is 96, 8..150 is 143 and 8..199 is 192.
    const Frame frames[] = {
        {4, 884, 0, 0},    // not past the first cue
        {0, 891, 1, 49},   // a frame without ticks still makes its pass
        {5, 891, 2, 96},   // the bands share their edge rows
        {1, 891, 3, 143},
        {1, 891, 4, 192},
        {1, 902, 4, 192},  // the next cue is at 903
    };
    for (const Frame& f : frames) {
        advance_trails_scene(f.ticks, f.song);
        EXPECT_EQ(trails_state().cue, f.cue) << f.song;
        EXPECT_EQ(rows_of(9), f.rows_drawn) << f.song;
    }
}

TEST_F(TrailsSceneTest, TheSpriteSweepsIn121StepCyclesGrowingThenShrinking)
{
    const TrailsState start = trails_state();
    int widest = 0;
    for (int step = 1; step <= 121; ++step) {
        step_mo_sprite(1);
        const TrailsState& s = trails_state();
        // Step 59 is the widest point of the cycle; the check on widest below shows that no other
        // step exceeds it.
        if (step == 59) {
            EXPECT_EQ(s.mo_half_w, 150);
            EXPECT_EQ(s.mo_half_h, 138);
        }
        widest = std::max(widest, s.mo_half_w);
        if (step < 121) {
            ASSERT_NE(s.mo_x, start.mo_x) << step;
        }
    }
    EXPECT_EQ(widest, 150);
    EXPECT_EQ(trails_state().mo_x, start.mo_x);
    EXPECT_EQ(trails_state().mo_half_w, start.mo_half_w);
    EXPECT_EQ(trails_state().mo_half_h, start.mo_half_h);
    // Three whole cycles in one call must land where single steps do.
    step_mo_sprite(121 * 3);
    EXPECT_EQ(trails_state().mo_x, start.mo_x);
}

TEST_F(TrailsSceneTest, ANewPatternRestartsTheSweepCountButNotTheSprite)
{
    // Before the turn, idle passes step the sprite one each.
    advance_trails_scene(10, 840);
    EXPECT_EQ(trails_state().mo_count, 10);
    // The sprite moves 4 to the left a step, so ten steps take it from 400 to 360.
    EXPECT_EQ(trails_state().mo_x, 400 - 40);

    // From 865 (past stage_ticks 200) the turn takes every tick and the sprite steps by as many, at most
    // to 121; it is drawn while the count is below 120.
    stage_ticks = 300;
    advance_trails_scene(40, 13 * 64 + 40);
    // The 40 ticks add to the 10 idle steps, as both songs lie in pattern 13; 50 steps of 4 leave
    // the sprite at 200.
    EXPECT_EQ(trails_state().mo_count, 50);
    EXPECT_EQ(trails_state().mo_x, 200);
    EXPECT_EQ(trails_state().last_pattern, 13);

    advance_trails_scene(1, 14 * 64);  // a new pattern: the count restarts, the sprite goes on from where it is
    EXPECT_EQ(trails_state().mo_count, 1);
    EXPECT_EQ(trails_state().last_pattern, 14);
    EXPECT_EQ(trails_state().mo_x, 196);

    // The count goes from 1 to its limit of 121, so at most 120 of these 500 ticks move the
    // sprite.
    advance_trails_scene(500, 14 * 64 + 5);
    EXPECT_EQ(trails_state().mo_count, 121);
    const int x = trails_state().mo_x;
    advance_trails_scene(5, 14 * 64 + 6);
    EXPECT_EQ(trails_state().mo_x, x) << "a finished sweep stays put";

    struct Restart {
        int song;
        bool restarts;
    };
    // 959 is still pattern 14, the last one seen, so nothing restarts. 1215 is the last row of
    // pattern 18 and new, so it does. Patterns 19 and 20 are new too but start no sweep.
    const Restart restarts[] = {{15 * 64 - 1, false}, {18 * 64 + 63, true}, {19 * 64, false}, {20 * 64, false}};
    for (const Restart& r : restarts) {
        // Set to the finished value each time, so that any lower count afterwards means a restart.
        trails_state().mo_count = 121;
        advance_trails_scene(0, r.song);
        EXPECT_EQ(trails_state().mo_count < 121, r.restarts) << r.song;
    }
}

TEST_F(TrailsSceneTest, ObjectsMoveInTheirWindowsAndTheTurnsTakeEveryTickLeft)
{
    // Stage 7: idle until stage_ticks passes 120, then object 0 is pushed away 4 a tick up to 201.
    stage_ticks = 119;
    advance_trails_scene(100, 800);
    EXPECT_EQ(stage_ticks, 219);
    // Of the 100 ticks, only the 80 from 121 to 200 lie inside the window, so z ends at 320.
    EXPECT_FLOAT_EQ(vertex_of(0).z, 4.0f * 80);

    // From 865 the turn takes every tick left: one pass a frame, and no idle time.
    stage_ticks = 300;
    advance_trails_scene(0, 865);
    EXPECT_EQ(stage_ticks, 300);
    advance_trails_scene(9, 865);
    EXPECT_EQ(stage_ticks, 309);

    // Stage 8 at 1281: object 0 comes back 6 a tick while 0 < stage_ticks < 80 (clamped at 81).
    advance_trails_scene(1, 1281);
    EXPECT_EQ(stage, 8);
    // A new stage starts its own count: stage_ticks drops from 309 to 0 before this tick is added.
    EXPECT_EQ(stage_ticks, 1);
    advance_trails_scene(200, 1281);
    EXPECT_EQ(stage_ticks, 201);
    // The 320 from stage 7 is still there, since the passes at 865 came after that window. Coming
    // back 80 times 6 takes z to -160.
    EXPECT_FLOAT_EQ(vertex_of(0).z, 4.0f * 80 - 6.0f * 80);
}

TEST_F(TrailsSceneTest, ObjectZeroChangesFillModeOnTheBeatEvenInOneBurst)
{
    Scene3D& scene = scene3d();
    // one_vertex_objects gives its objects no faces, so object 0 needs one here for the fill mode
    // and colour to be set on.
    scene.objects[0].first_face = 0;
    scene.objects[0].last_face = 0;
    scene.face_count = 1;
    struct Step {
        int song;
        int fill_step;
        int32_t mode;
        uint8_t colour;
    };
    set_object_fill_mode(0, FILL_WIRE);
    set_object_colour(0, 255);
    // Each change comes one position after a multiple of 64, and 1153 takes two steps at once,
    // from 3 to 5. The frames have no ticks, so the changes depend on the song alone.
    const Step steps[] = {
        {960, 0, FILL_WIRE, 255},   {961, 1, FILL_FLAT, 128},    {1025, 2, FILL_GOURAUD, 128},
        {1089, 3, FILL_TEXTURE, 1}, {1153, 5, FILL_TEXTURE_GOURAUD, 1},
    };
    for (const Step& s : steps) {
        advance_trails_scene(0, s.song);
        EXPECT_EQ(trails_state().fill_step, s.fill_step) << s.song;
        EXPECT_EQ(scene.faces[0].fill_mode, s.mode) << s.song;
        EXPECT_EQ(scene.faces[0].colour, s.colour) << s.song;
    }
    // Back at step 0, a single frame at 1200 must catch up on all five steps and end in the last
    // mode.
    trails_state().fill_step = 0;
    advance_trails_scene(0, 1200);
    EXPECT_EQ(trails_state().fill_step, 5);
    EXPECT_EQ(scene.faces[0].fill_mode, FILL_TEXTURE_GOURAUD);
}

TEST_F(TrailsSceneTest, TheGreyPaletteWipesTheTrailsAndObjectOneTakesOver)
{
    std::vector<uint8_t> grey(768);
    // Entry n gets n / 4 in all three components: entry 4 holds bytes 12..14 and becomes 1, entry
    // 255 becomes 63.
    for (int i = 0; i < 768; ++i)
        grey[i] = static_cast<uint8_t>(i / 12);
    ScratchDir here;
    here.write("greypal.pal", grey);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(here.path());

    stage = 8;
    // With every cue marked as drawn, no pending picture can land in the work block and spoil the
    // check that it is wiped.
    trails_state().cue = TRAILS_CUE_COUNT;
    clear_target(77);
    screen().fill(77);
    advance_trails_scene(3, 1313);
    // Restored right after the frame, so that later tests work in the suite's own folder again.
    std::filesystem::current_path(previous);

    EXPECT_EQ(stage, 9);
    EXPECT_EQ(stage_ticks, 3);
    EXPECT_EQ(entry(display(), 255), (std::array<uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(entry(display(), 4), (std::array<uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(rows_of(0), SCREEN_HEIGHT) << "the work block is wiped";
    EXPECT_TRUE(std::all_of(screen().begin(), screen().end(), [](uint8_t p) { return p == 0; }));
    // The screen is wiped as well, and drawing must go to the work block again afterwards.
    EXPECT_EQ(draw_target().pixels, work()->pixels());
    EXPECT_FLOAT_EQ(vertex_of(1).z, 4.0f * 3) << "object 1 is pushed away from stage_ticks 0";
}

TEST_F(TrailsSceneTest, TheStagesFollowTheMusicOnlyForwards)
{
    struct Frame {
        int song;
        int stage;
    };
    // A stage changes only past its position: 1280 is still stage 7, 1281 is 8. Going back to 1200
    // keeps stage 10.
    const Frame frames[] = {
        {1280, 7}, {1281, 8}, {1300, 8}, {1345, 10}, {1200, 10}, {1409, 11}, {1508, 11}, {1509, 12},
    };
    for (const Frame& f : frames) {
        if (f.song > TRAILS_GREY_AFTER && stage < 9)
            stage = 9;  // past the grey palette, which needs its file
        advance_trails_scene(1, f.song);
        EXPECT_EQ(stage, f.stage) << f.song;
    }
}
