// The voxel landscape drawn through the emulated VGA of the full-screen library: the column renderer on
// a flat map whose picture is known row by row, the course script and the camera's moves, and the whole
// flight with the forged data and music under the virtual clock, as the scan-out shows it.
#include "formats/gif.h"
#include "formats/library.h"
#include "parts/cues.h"
#include "parts/opening_state.h"
#include "parts/voxel_scene.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "platform/show_constants.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/shown_colours.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "vktbase/vktbase.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr uint8_t GROUND = 7;

std::vector<uint8_t> scan_out()
{
    std::vector<uint8_t> picture(SCREEN_WIDTH * SCREEN_HEIGHT);
    VKTBASEScanOut(picture.data(), nullptr);
    return picture;
}

// Page `page` of video memory as the unchained mode shows it: each byte four pixels wide.
std::vector<uint8_t> page_picture(int page)
{
    const uint8_t* memory = screen_pixels() + page * VOXEL_PAGE_BYTES;
    std::vector<uint8_t> picture(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
        picture[i] = memory[i / 4];
    return picture;
}

uint8_t at(int page, int col, int row) { return screen_pixels()[page * VOXEL_PAGE_BYTES + row * 80 + col]; }

Block* block_of(int16_t width, int16_t height, uint8_t fill)
{
    Block* block = new_block(width, height);
    std::memset(block->pixels(), fill, static_cast<size_t>(width) * height);
    return block;
}

class VoxelScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::filesystem::current_path(forged_data_dir());
        set_show_program(SHOW_FULLSCREEN);
        init_graphics(nullptr, SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_FULLSCREEN);
        build_opening_tables();
    }

    void SetUp() override
    {
        VKTSYSTEMFSSetVGA(SCREEN_WIDTH, SCREEN_HEIGHT);
        reset_ticks();
        stage = 5;
        stage_ticks = 0;
    }

    void TearDown() override
    {
        for (OwnedBlock* picture : {&opening_part().pictures.h256, &opening_part().pictures.g256, &opening_part().pictures.voxel})
            picture->reset();
        VKTBASESetRetraceClock(nullptr, nullptr);
        use_real_clock();
    }

    // A flat map at height 0 in one colour, and a fog table that keeps every colour.
    static void flat_maps()
    {
        opening_part().pictures.h256 = block_of(256, 256, 0);
        opening_part().pictures.g256 = block_of(256, 256, GROUND);
        opening_part().pictures.voxel = new_block(256, 256);
        for (int row = 0; row < 256; ++row)
            for (int c = 0; c < 256; ++c)
                opening_part().pictures.voxel->pixels()[row * 256 + c] = static_cast<uint8_t>(c);
    }

    static void forged_maps()
    {
        open_library_file("kestle.000");
        opening_part().pictures.h256 = load_gif("h256.gif", opening_part().palette_slots[3]);
        opening_part().pictures.g256 = load_gif("g256.gif", opening_part().palette_slots[3]);
        set_rgb(255, 27, 40, 51, opening_part().palette_slots[3]);
        Palette unused;
        opening_part().pictures.voxel = load_gif("voxel.lzw", unused);
    }
};

// On a flat map at height 0 with the camera at altitude 2000, the far end of every ray lies on row
// 65 + the column's tilt, so each column is ground below that row and sky above it.
TEST_F(VoxelScene, ColumnsPaintGroundBottomUpAndOnlyTheStripAboveTheOldGroundTurnsToSky)
{
    flat_maps();
    start_voxel_scene();
    voxel_state().flight.altitude = 2000;
    draw_voxel_page(1);
    struct Column {
        int col;
        int16_t bank;
        int top;  // first ground row - 1: sky from row 0 down to here
    };
    for (int col : {0, 40, 79}) {
        EXPECT_EQ(at(1, col, 65), VOXEL_SKY) << col;
        EXPECT_EQ(at(1, col, 66), GROUND) << col;
        EXPECT_EQ(at(1, col, 199), GROUND) << col;
        EXPECT_EQ(at(1, col, 0), VOXEL_SKY) << col;
        EXPECT_EQ(voxel_state().sky_top[1][col], 65);
    }
    EXPECT_EQ(at(0, 40, 199), 0) << "page 0 cleared at the start, not drawn yet";

    // Banked: the outer columns move by up to 80 rows; a column whose ground reaches past the top is
    // clipped to row 0 and gets no sky at all, and row 0 keeps what it had.
    const Column banked[] = {{0, 128, 0}, {40, 128, 65}, {79, 128, 143}, {0, -128, 145}, {79, -128, 0}};
    for (const Column& c : banked) {
        std::memset(screen_pixels() + VOXEL_PAGE_BYTES, 99, VOXEL_PAGE_BYTES);
        voxel_state().sky_top[1].fill(0);
        voxel_state().flight.bank = c.bank;
        draw_voxel_page(1);
        EXPECT_EQ(voxel_state().sky_top[1][c.col], c.top) << "column " << c.col << " bank " << c.bank;
        EXPECT_EQ(at(1, c.col, c.top + 1), GROUND) << "column " << c.col << " bank " << c.bank;
        EXPECT_EQ(at(1, c.col, 0), c.top == 0 ? 99 : VOXEL_SKY) << "column " << c.col << " bank " << c.bank;
    }

    // The frame is never cleared: poison the sky, lower the ground (higher camera), and only the strip
    // between the new and the old ground top is painted sky; raise it again and no sky is drawn at all.
    voxel_state().flight.bank = 0;
    voxel_state().sky_top[1].fill(0);
    draw_voxel_page(1);
    std::memset(screen_pixels() + VOXEL_PAGE_BYTES, 99, 80 * 60);  // rows 0-59
    voxel_state().flight.altitude = 6000;  // far end of the rays on row 50 + (31 * 6000 >> 12) = 95
    draw_voxel_page(1);
    EXPECT_EQ(voxel_state().sky_top[1][40], 95);
    EXPECT_EQ(at(1, 40, 96), GROUND);
    for (int row = 65; row <= 95; ++row)
        EXPECT_EQ(at(1, 40, row), VOXEL_SKY) << "the strip, row " << row;
    EXPECT_EQ(at(1, 40, 59), 99) << "above the old ground: left as it was";
    voxel_state().flight.altitude = 2000;
    draw_voxel_page(1);
    EXPECT_EQ(at(1, 40, 66), GROUND);
    EXPECT_EQ(at(1, 40, 65), VOXEL_SKY) << "painted sky by the frame before";
    EXPECT_EQ(voxel_state().sky_top[1][40], 65);
}

TEST_F(VoxelScene, FramesAlternatePagesAndTheScanOutShowsTheOneJustDrawn)
{
    flat_maps();
    VKTBASESetRetraceClock(clock_now_ms, clock_sleep_ms);
    use_virtual_clock();
    start_voxel_scene();
    for (int frame = 0; frame < 6; ++frame) {
        voxel_state().flight.altitude = 2000 + 700 * frame;  // every frame a different picture
        render_voxel_frame();
        EXPECT_EQ(voxel_state().flight.page, frame % 2 == 0 ? 1 : 0);
        EXPECT_EQ(scan_out(), page_picture(voxel_state().flight.page)) << "frame " << frame;
        if (frame > 0) {
            EXPECT_NE(page_picture(0), page_picture(1)) << "the other page still holds the frame before";
        }
    }
    EXPECT_EQ(clock_now_ms() * 70 % 1000 < 70, true) << "each frame ends as a retrace begins";
}

TEST_F(VoxelScene, CourseScriptSetsItsFlagsPerTickAndNoneAtTheBounds)
{
    flat_maps();
    start_voxel_scene();
    struct Case {
        int t;
        CourseFlags flags;  // accelerate, decelerate, left, right, climb, descend
    };
    const Case cases[] = {
        {0, {}},
        {1, {true, false, false, false, false, true}},
        {65, {}},
        {66, {true, false, false, true, false, false}},
        {400, {true, false, false, false, false, false}},
        {600, {true, false, true, false, false, false}},
        {900, {false, true, false, false, false, false}},
        {1100, {false, true, false, true, false, false}},
        {1300, {false, false, false, true, false, false}},
        {1449, {true, false, false, true, false, true}},
        {1450, {true, false, false, true, false, false}},
        {1500, {true, false, false, true, false, false}},
        {1700, {true, false, true, false, false, false}},
        {1900, {true, false, false, false, false, false}},
        {2000, {false, false, false, false, true, false}},
        {2048, {}},
        {2100, {}},
        {2152, {}},
    };
    for (const Case& c : cases) {
        stage_ticks = c.t;
        post_tick();
        update_voxel_course();
        const CourseFlags& f = voxel_state().course;
        EXPECT_EQ((std::array<bool, 6>{f.accelerate, f.decelerate, f.turn_left, f.turn_right, f.climb, f.descend}),
                  (std::array<bool, 6>{c.flags.accelerate, c.flags.decelerate, c.flags.turn_left,
                                       c.flags.turn_right, c.flags.climb, c.flags.descend}))
            << "t " << c.t;
        EXPECT_EQ(stage_ticks, c.t + 1) << "one frame counted";
    }

    // A frame without a tick keeps the flags of the last one and still moves the camera by them.
    stage_ticks = 400;
    post_tick();
    update_voxel_course();
    int speed = voxel_state().flight.speed;
    update_voxel_course();
    EXPECT_TRUE(voxel_state().course.accelerate);
    EXPECT_EQ(voxel_state().flight.speed, speed + 2) << "accelerated by 3, less 1 of drag";
    EXPECT_EQ(stage_ticks, 402);

    // Per tick, not per frame: three ticks in one frame grow the pivot by 3 and fade three steps.
    int pivot = voxel_state().flight.pivot_distance;
    stage_ticks = 1445;
    for (int i = 0; i < 3; ++i)
        post_tick();
    update_voxel_course();
    EXPECT_EQ(voxel_state().flight.pivot_distance, pivot + 3);
    opening_part().palette_slots[3].fill(40);
    stage_ticks = 2100;
    for (int i = 0; i < 3; ++i)
        post_tick();
    update_voxel_course();
    EXPECT_EQ(opening_part().palette_slots[3][0], 37);
    Palette shown;
    read_palette_range(0, 255, shown);
    EXPECT_EQ(shown[767], 37) << "and shown";
}

TEST_F(VoxelScene, CameraTurnsBanksWithinLimitsAndWrapsAroundTheMap)
{
    flat_maps();
    start_voxel_scene();
    auto frames = [](int t, int count) {
        for (int i = 0; i < count; ++i) {
            stage_ticks = t;
            post_tick();
            update_voxel_course();
        }
    };
    frames(1300, 40);  // turning right only
    EXPECT_EQ(voxel_state().flight.bank, -128) << "banked to the limit, no further";
    EXPECT_EQ(voxel_state().flight.heading, 40 * 7) << "7 a frame to the right";
    frames(400, 15);
    EXPECT_EQ(voxel_state().flight.bank, -8);
    frames(400, 5);
    EXPECT_EQ(voxel_state().flight.bank, 0) << "back level, and stays";
    frames(600, 80);  // turning left
    EXPECT_EQ(voxel_state().flight.bank, 128);
    EXPECT_EQ(voxel_state().flight.heading, 40 * 7 - 80 * 7 + 1280);
    EXPECT_GE(voxel_state().flight.speed, 119) << "accelerated to the limit of 120, with 1 of drag a frame";
    EXPECT_LE(voxel_state().flight.speed, 121);

    // Flying at full speed along heading 0 carries cam_x across 65535 to the map's other side.
    voxel_state().flight.heading = 0;
    voxel_state().flight.cam_x = 65500;
    voxel_state().flight.cam_y = 300;
    frames(400, 1);
    EXPECT_EQ(voxel_state().flight.cam_x, static_cast<uint16_t>(65500 + voxel_state().flight.speed));
    EXPECT_EQ(voxel_state().flight.cam_y, 300);
    voxel_state().flight.heading = 960;  // three quarters of a turn: -y
    frames(400, 3);
    EXPECT_GT(voxel_state().flight.cam_y, 65000) << "cam_y wrapped below 0";
}

// ---- The whole flight ----

// Hashes of the scan-out at moments of the flight (virtual ms after the scene started), from the first
// frame at or after each. To renew after a meant change of picture, run with KESTLE_PRINT_GOLDEN=1 (and
// KESTLE_GOLDEN_DIR=folder to look at the frames) and paste the table it prints.
struct Golden {
    uint64_t ms;
    const char* what;
    uint64_t hash;
};
const Golden GOLDEN[] = {
    {500, "descending: the ground rises into view", 0x05d8dfd6a5bfeb1dull},
    {3000, "turning right, banked", 0x80b2b3b9d8d83d51ull},
    {9000, "turning left past a ridge", 0x15c9944f35b33a39ull},
    {20000, "slowing down in a right turn", 0xf31aa994f3a73addull},
    {28500, "climbing: the ground sinks away", 0xec57411a67344bedull},
    {30500, "faded to black", 0x9ebf9a6ec921bb25ull},
};

uint64_t picture_hash(const std::vector<uint8_t>& picture, const std::array<uint8_t, 768>& colours)
{
    return shown_colours_hash(picture, colours);
}

void write_ppm(const std::filesystem::path& file, const std::vector<uint8_t>& picture,
               const std::array<uint8_t, 768>& colours)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return;
    std::fprintf(out, "P6 %d %d 255\n", SCREEN_WIDTH, SCREEN_HEIGHT);
    for (uint8_t p : picture)
        for (int k = 0; k < 3; ++k)
            std::fputc(colours[p * 3 + k] * 255 / 63, out);
    std::fclose(out);
}

struct FlightFrame {
    uint64_t ms;
    int page;
    int16_t bank;
    int song;
    bool shows_drawn_page;
};

TEST_F(VoxelScene, WholeFlightWithTheMusicEndsOnItsCueAndLooksAsBefore)
{
    forged_maps();
    use_virtual_clock();
    VKTBASESetRetraceClock(clock_now_ms, clock_sleep_ms);
    testing::internal::CaptureStdout();  // the start-up's reports
    start_fullscreen_timer();
    start_sound();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(start_module(OPENING_MODULE, 0), 0);
    while (song_position() <= LOGO_END_AFTER_ORDER * 64 + 63 && clock_now_ms() < 120'000)
        clock_sleep_ms(10);  // the logo scene's end: order 5
    ASSERT_GE(song_position(), 320);

    // Watch the scan-out at each retrace: a new frame shows when the display start moves.
    std::vector<FlightFrame> frames;
    std::array<uint64_t, std::size(GOLDEN)> hashes{};
    std::array<bool, std::size(GOLDEN)> taken{};
    const bool print = std::getenv("KESTLE_PRINT_GOLDEN") != nullptr;
    const char* golden_dir = std::getenv("KESTLE_GOLDEN_DIR");
    const uint64_t start_ms = clock_now_ms();
    int follower = follow_virtual_clock([&](uint64_t now) {
        if (now * 70 % 1000 >= 70)
            return;  // the card takes the new page's start at a retrace: look at each one
        std::vector<uint8_t> picture = scan_out();
        if (voxel_state().flight.page == (frames.empty() ? -1 : frames.back().page))
            return;  // no new page shown since the last look
        std::array<uint8_t, 768> colours;
        VKTBASEScanOut(nullptr, colours.data());
        MusicPosition heard = heard_music_position();
        frames.push_back({now - start_ms, voxel_state().flight.page, voxel_state().flight.bank, heard.order * 64 + heard.row,
                          picture == page_picture(voxel_state().flight.page)});
        for (size_t g = 0; g < std::size(GOLDEN); ++g) {
            if (taken[g] || now - start_ms < GOLDEN[g].ms)
                continue;
            taken[g] = true;
            hashes[g] = picture_hash(picture, colours);
            if (golden_dir)
                write_ppm(std::filesystem::path(golden_dir) / ("voxel-" + std::to_string(GOLDEN[g].ms) + ".ppm"),
                          picture, colours);
        }
    });
    run_voxel_scene();
    unfollow_virtual_clock(follower);
    const uint64_t end_ms = clock_now_ms() - start_ms;
    const int end_song = song_position();
    stop_module();
    stop_sound();

    EXPECT_EQ(stage, 6);
    EXPECT_EQ(end_song, VOXEL_END_AFTER + 1) << "ends on the first row after the cue";
    ASSERT_GT(frames.size(), 100u);
    int wrong = 0, out_of_bounds = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        wrong += !frames[i].shows_drawn_page;
        out_of_bounds += frames[i].bank < -128 || frames[i].bank > 128;
        if (i > 0) {
            ASSERT_NE(frames[i].page, frames[i - 1].page) << "frame " << i;
        }
    }
    EXPECT_EQ(wrong, 0) << "the scan-out shows the page just drawn";
    EXPECT_EQ(out_of_bounds, 0);
    double rate_hz = frames.size() * 1000.0 / static_cast<double>(end_ms);
    EXPECT_NEAR(rate_hz, 70, 2) << "one frame a retrace";

    for (size_t g = 0; g < std::size(GOLDEN); ++g) {
        if (print) {
            std::printf("    {%" PRIu64 ", \"%s\", 0x%016" PRIx64 "ull},\n", GOLDEN[g].ms, GOLDEN[g].what, hashes[g]);
        } else {
            EXPECT_EQ(hashes[g], GOLDEN[g].hash) << GOLDEN[g].what << " at " << GOLDEN[g].ms << " ms";
        }
    }
}

}  // namespace
