// The flash analyser on made-up runs of frames at 70 a second: what it counts as flashes, and what not.
#include "tools/flash/flash_analyser.h"
#include "platform/show_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// The expected counts in CASES hold for this rate only: "every frame" gives 35 flashes because 70
// / 2 is 35.
constexpr int FPS = 70;

// Colours of the made-up pictures.
enum : uint8_t { BLACK, WHITE, RED, RED_GREY, DIM, DIMMER, PALE, PALER, FADE };

// 256 entries of three 8-bit components. fade_level must stay within 0..255, or the casts below
// would wrap it.
std::array<uint8_t, 768> colours_with_fade(int fade_level)
{
    // Zeroed first, since BLACK has no set call of its own and takes its colour from this.
    std::array<uint8_t, 768> c{};
    auto set = [&](int i, int r, int g, int b) {
        c[i * 3] = static_cast<uint8_t>(r);
        c[i * 3 + 1] = static_cast<uint8_t>(g);
        c[i * 3 + 2] = static_cast<uint8_t>(b);
    };
    set(WHITE, 255, 255, 255);
    set(RED, 255, 0, 0);
    set(RED_GREY, 127, 127, 127);  // as bright as the red (luminance 0.21), without its redness
    set(DIM, 120, 120, 120);       // 0.19 and
    set(DIMMER, 100, 100, 100);    // 0.13: too close to make a transition
    set(PALE, 255, 255, 255);      // 1.0 and
    set(PALER, 235, 235, 235);     // 0.83: both too bright to make one
    set(FADE, fade_level, fade_level, fade_level);
    return c;
}

struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT, BLACK);
    int fade_level = 0;

    void fill(int left, int top, int right, int bottom, uint8_t colour)
    {
        // right and bottom are exclusive, and the rectangle is cut to the screen, so the sweeping
        // bar may begin at left -80 and run off the right edge without writing outside pixels.
        for (int y = std::max(top, 0); y < std::min(bottom, SCREEN_HEIGHT); ++y)
            for (int x = std::max(left, 0); x < std::min(right, SCREEN_WIDTH); ++x)
                pixels[static_cast<size_t>(y) * SCREEN_WIDTH + x] = colour;
    }
};

// On or off at frame f for an alternation of hz flashes a second (a full cycle of on and off per flash).
bool alternation(int f, double hz) { return static_cast<int>(f * 2 * hz / FPS) % 2 == 1; }

Frame whole_screen(uint8_t colour)
{
    Frame frame;
    frame.fill(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, colour);
    return frame;
}

struct Case {
    const char* name;
    std::function<Frame(int)> frame_at;
    int flashes;      // the most in any second
    int red_flashes;  // the same for red flashes
    bool fails;
};

// Later tests pick rows by position (0, 2, 4 and 8), so a new case belongs at the end, or those
// numbers must change with it.
const Case CASES[] = {
    {"steady picture", [](int) {
         Frame f;
         f.fill(60, 40, 260, 160, WHITE);
         return f;
     }, 0, 0, false},
    {"slow fade up and down over four seconds", [](int f) {
         Frame frame = whole_screen(FADE);
         // Climbs to 255 at frame 140, then falls: frame 279 gives 255 - 139 * 255 / 140 = 255 -
         // 253 = 2. The max matters only in a longer run, where the level would go negative.
         frame.fade_level = f < 140 ? f * 255 / 140 : std::max(0, 255 - (f - 140) * 255 / 140);
         return frame;
     }, 0, 0, false},
    {"large area at 2 Hz", [](int f) { return whole_screen(alternation(f, 2) ? WHITE : BLACK); }, 2, 0, false},
    {"large area at 3 Hz", [](int f) { return whole_screen(alternation(f, 3) ? WHITE : BLACK); }, 3, 0, false},
    {"large area at 5 Hz", [](int f) { return whole_screen(alternation(f, 5) ? WHITE : BLACK); }, 5, 0, true},
    {"large area at 11 Hz", [](int f) { return whole_screen(alternation(f, 11) ? WHITE : BLACK); }, 11, 0, true},
    {"every frame", [](int f) { return whole_screen(f % 2 ? WHITE : BLACK); }, 35, 0, true},
    {"a quarter of one window at 11 Hz", [](int f) {
         // A window is 107 x 67 = 7,169 pixels, so a quarter is about 1,792: these 1,890 pixels
         // lie just above it and the 1,600 of the next case just below.
         Frame frame;
         frame.fill(100, 60, 154, 95, alternation(f, 11) ? WHITE : BLACK);  // 54 x 35 = 1,890 pixels
         return frame;
     }, 11, 0, true},
    {"a small area at 11 Hz", [](int f) {
         Frame frame;
         frame.fill(100, 60, 140, 100, alternation(f, 11) ? WHITE : BLACK);  // 40 x 40 = 1,600 pixels
         return frame;
     }, 0, 0, false},
    {"small areas far apart at 11 Hz", [](int f) {
         Frame frame;
         const uint8_t c = alternation(f, 11) ? WHITE : BLACK;
         // The two blocks add up to 3,200 pixels, more than a quarter of a window, but 240 columns
         // lie between them, so no window of 107 columns holds parts of both.
         frame.fill(0, 0, 40, 40, c);
         frame.fill(280, 160, 320, 200, c);
         return frame;
     }, 0, 0, false},
    {"a fine checkerboard inverting at 5 Hz: as bright as before, each time", [](int f) {
         Frame frame;
         // Cells are 8 x 8 pixels. Each switch turns every white cell black and every black one
         // white, so all pixels change while the light over a larger area stays about the same.
         for (int y = 0; y < SCREEN_HEIGHT; ++y)
             for (int x = 0; x < SCREEN_WIDTH; ++x)
                 frame.pixels[static_cast<size_t>(y) * SCREEN_WIDTH + x] = ((x / 8 + y / 8) % 2 == 0) == alternation(f, 5) ? WHITE : BLACK;
         return frame;
     }, 0, 0, false},
    {"a small change of luminance at 11 Hz", [](int f) { return whole_screen(alternation(f, 11) ? DIM : DIMMER); }, 0, 0, false},
    {"bright against brighter at 11 Hz", [](int f) { return whole_screen(alternation(f, 11) ? PALE : PALER); }, 0, 0, false},
    {"saturated red on black at 5 Hz", [](int f) { return whole_screen(alternation(f, 5) ? RED : BLACK); }, 5, 5, true},
    {"saturated red on grey as bright at 5 Hz", [](int f) { return whole_screen(alternation(f, 5) ? RED : RED_GREY); }, 0, 5, true},
    {"saturated red on grey as bright at 2 Hz", [](int f) { return whole_screen(alternation(f, 2) ? RED : RED_GREY); }, 0, 2, false},
    {"a bright bar sweeping across", [](int f) {
         Frame frame;
         // The bar is 80 wide and moves 4 pixels a frame, starting over after 400 / 4 = 100
         // frames. A column is thus lit once in 100 frames, which is less than once a second.
         frame.fill(f * 4 % 400 - 80, 0, f * 4 % 400, SCREEN_HEIGHT, WHITE);
         return frame;
     }, 0, 0, false},
};

// first_frame moves only the analyser's seconds; the pattern still starts at its own frame 0. The
// result also includes seconds that the run covers only in part.
std::vector<flash::FlashSecond> analyse(const Case& c, int frames, int64_t first_frame = 0)
{
    flash::FlashAnalyser analyser(SCREEN_WIDTH, SCREEN_HEIGHT, FPS, first_frame);
    for (int f = 0; f < frames; ++f) {
        const Frame frame = c.frame_at(f);
        analyser.add_frame(frame.pixels, colours_with_fade(frame.fade_level));
    }
    return analyser.seconds();
}

TEST(FlashAnalyser, CountsTheFlashesOfLargeAreasAndRedOnlyWhereTheRulesSeeThem)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::vector<flash::FlashSecond> seconds = analyse(c, 4 * FPS);
        ASSERT_EQ(seconds.size(), 4u);
        // The table states the worst second, so the counts are maxima, and one failing second is
        // enough.
        int flashes = 0, red_flashes = 0;
        bool fails = false;
        for (const flash::FlashSecond& s : seconds) {
            flashes = std::max(flashes, s.flashes());
            red_flashes = std::max(red_flashes, s.red_flashes());
            fails = fails || s.fails();
        }
        EXPECT_EQ(flashes, c.flashes);
        EXPECT_EQ(red_flashes, c.red_flashes);
        EXPECT_EQ(fails, c.fails);
    }
}

TEST(FlashAnalyser, ReportsTheLargestShareOfAWindowThatChangedTogether)
{
    const struct {
        int case_index;
        double largest;
    } expected[] = {
        {0, 0.0},                   // steady
        {2, 1.0},                   // the whole screen
        {8, 1600.0 / (107 * 67)},   // 40 x 40 pixels of a 107 x 67 window
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(CASES[e.case_index].name);
        double largest = 0;
        for (const flash::FlashSecond& s : analyse(CASES[e.case_index], 2 * FPS))
            largest = std::max(largest, s.largest_area);
        EXPECT_NEAR(largest, e.largest, 1e-9);
    }
}

TEST(FlashAnalyser, CountsSecondsAsTheShowDoesWhenItStartsLate)
{
    // Frame 105 of the show is half way through its second 1.
    const std::vector<flash::FlashSecond> seconds = analyse(CASES[4], 2 * FPS, 105);
    // The 140 frames are 105 to 244 of the show: 35 in second 1, 70 in second 2 and 35 in second
    // 3. The lines below index the vector, so a wrong size must stop the test.
    ASSERT_EQ(seconds.size(), 3u);
    EXPECT_EQ(seconds[0].second, 1);
    EXPECT_EQ(seconds[2].second, 3);
    // Only the middle second is complete; at 14 frames a cycle, its 70 frames hold five flashes.
    EXPECT_EQ(seconds[1].flashes(), 5);
}

TEST(FlashAnalyser, MeasuresColoursAsLinearLightAndRedExcess)
{
    const struct {
        uint8_t r, g, b;
        // White has luminance 10000 and pure red has red 32000. The red figures fit 32000 * (R - G
        // - B) in linear light, with negative results at 0: for (255, 60, 60), 1 - 2 * 0.0452 is
        // about 0.9096, which gives about 29,108.
        int luminance, red;
        bool saturated;
    } cases[] = {
        {0, 0, 0, 0, 0, false},
        {255, 255, 255, 10000, 0, false},
        {255, 0, 0, 2126, 32000, true},
        {0, 255, 0, 7152, 0, false},
        {128, 128, 128, 2159, 0, false},  // the middle of the byte is a fifth of the light
        {255, 60, 60, 2482, 29108, true},
        {200, 120, 120, 2707, 6462, false},  // pink: red, but not saturated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        const flash::FlashColour colour = flash::flash_colour(c.r, c.g, c.b);
        EXPECT_NEAR(colour.luminance, c.luminance, 2);
        EXPECT_NEAR(colour.red, c.red, 2);
        EXPECT_EQ(colour.saturated_red, c.saturated);
    }
}

}  // namespace
