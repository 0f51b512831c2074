/*
 * Runs the terminal screens from start to end and judges them by what they leave behind: pixels on
 * the screen, the colours of the display and the virtual time they took. The suite first writes
 * two pictures and a font into the scratch folder, made so plain that single pixels tell picture,
 * cleared window and text apart. Before each test the part's palettes are zeroed, so colours found
 * afterwards come from the code under test. A VirtualTicks object is in place before each timed
 * call, so waits of hundreds of ticks can be measured exactly.
 */
#include "planet_fixture.h"

#include "parts/terminal_screens.h"
#include "tools/writers/gif_writer.h"
#include "tools/writers/vfn_writer.h"

using namespace planet_test;

namespace {

// Must differ from 0, the colour of a cleared window, or the helpers below could not tell the
// picture from the window.
constexpr uint8_t PICTURE_COLOUR = 3;

// The terminal pictures: one colour all over, with its own colours; and a terminal font whose glyphs
// are solid 8 x 8 squares, so that a printed line shows as text colour from its first pixel.
Palette picture_palette()
{
    // Red takes the low six bits of the index and green the high six, so no two entries are alike:
    // 3 gives (3, 0, 7) and 64 gives (0, 16, 7). The fixed 7 keeps even entry 0 from being black.
    Palette palette{};
    for (int i = 0; i < 256; ++i)
        set_rgb(i, static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i / 4) % 64), 7, palette);
    return palette;
}

class TerminalScreensTest : public PlanetTest {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base class's one, which therefore runs only through this
        // call.
        PlanetTest::SetUpTestSuite();
        std::vector<uint8_t> pixels(SCREEN_WIDTH * SCREEN_HEIGHT, PICTURE_COLOUR);
        scratch().write("term1.gif", encode_gif(SCREEN_WIDTH, SCREEN_HEIGHT, pixels, picture_palette()));
        scratch().write("term2.gif", encode_gif(SCREEN_WIDTH, SCREEN_HEIGHT, pixels, picture_palette()));
        VfnFont font;
        for (int code = 32; code < 128; ++code)
            font.glyphs[code] = VfnGlyph{8, 8, std::vector<uint8_t>(64, 1)};
        scratch().write(TERMINAL_FONT, write_vfn(font));
    }

    void SetUp() override
    {
        PlanetTest::SetUp();
        // Tests with several cases call SetUp again for each, so that no case passes on the
        // palettes left by the one before.
        planet_scan().palette.fill(0);
        planet_scan().terminal.fill(0);
        set_text_mode(TEXT_BOTH);
        if (planet_scan().terminal_font == nullptr)
            planet_scan().terminal_font = load_font(TERMINAL_FONT);
    }

    static bool window_clear()
    {
        for (int y = TERMINAL_TOP; y <= TERMINAL_BOTTOM; ++y)
            for (int x = TERMINAL_LEFT; x <= TERMINAL_RIGHT; ++x)
                if (screen_at(x, y) != 0)
                    return false;
        return true;
    }

    // Samples two opposite corners and the pixels just left of and just below the window, which
    // catches a window cleared too wide on those sides.
    static bool picture_around_window()
    {
        return screen_at(0, 0) == PICTURE_COLOUR && screen_at(319, 199) == PICTURE_COLOUR &&
               screen_at(TERMINAL_LEFT - 1, 100) == PICTURE_COLOUR && screen_at(100, TERMINAL_BOTTOM + 1) == PICTURE_COLOUR;
    }

    static int lines_shown()
    {
        // Reads one pixel per line, the first of its first glyph. Solid glyphs make that enough,
        // even for a line that begins with a space.
        int lines = 0;
        for (int line = 0; line < 4; ++line)
            lines += screen_at(TERMINAL_TEXT_X, TERMINAL_TEXT_Y + TERMINAL_LINE_HEIGHT * line) == TERMINAL_TEXT_COLOUR;
        return lines;
    }
};

}  // namespace

TEST_F(TerminalScreensTest, ScanResultsAppearLineByLineWithTheMusic)
{
    VirtualTicks ticks;
    // The song moves one row per poll from 845: each further line comes right after the poll that
    // finds its cue reached.
    struct Poll {
        int song, lines;
    };
    std::vector<Poll> polls;
    int song = 845;
    // Each poll records the screen before it returns its row, so a line released by that row is
    // first seen by the next poll.
    type_scan_results([&] {
        polls.push_back({song, lines_shown()});
        return song++;
    });
    EXPECT_EQ(lines_shown(), 4);
    const std::array<int, 4> cues = {848, 864, 880, 896};
    for (int line = 1; line < 4; ++line) {
        size_t first = 0;
        while (first < polls.size() && polls[first].lines <= line)
            ++first;
        ASSERT_LT(first, polls.size());
        EXPECT_EQ(polls[first - 1].song, cues[line - 1]) << line;
    }
    // The last cue releases no line: all four are up after 880, and the call ends once 896 is
    // reached.
    EXPECT_EQ(polls.back().song, 896);
}

TEST_F(TerminalScreensTest, ScanResultsPastTheirCuesArePrintedAtOnce)
{
    VirtualTicks ticks;
    reset_draw_target();
    // Fills the target with a colour other than 0, so that the checks at the window's right edge
    // show both that it was cleared and where the clearing stopped.
    clear_target(9);
    const uint64_t start = clock_now_ms();
    int polls = 0;
    type_scan_results([&] {
        ++polls;
        // Past the last cue, 896, so each of the four cues is met by a single poll.
        return 2000;
    });
    EXPECT_EQ(clock_now_ms(), start);  // no pause
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(lines_shown(), 4);
    // The window was cleared first; each glyph cell paints its background too.
    EXPECT_EQ(screen_at(TERMINAL_RIGHT, TERMINAL_BOTTOM), 0);
    EXPECT_EQ(screen_at(TERMINAL_RIGHT + 1, TERMINAL_BOTTOM), 9);
}

TEST_F(TerminalScreensTest, IntroShowsThePictureAtOnceInAWindowAndFadesFullScreen)
{
    struct Case {
        ShowProgram program;
        bool shown_at_end;  // the display ends with the picture's colours, else black
        int ticks;          // about this long
    };
    // Full screen adds a fade of 64 ticks at each end, 328 ticks in all; the window goes without
    // both.
    const Case cases[] = {{SHOW_WINDOWED, true, 200}, {SHOW_FULLSCREEN, false, 64 + 200 + 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.program));
        SetUp();
        set_show_program(c.program);
        VirtualTicks ticks;
        const uint64_t start = clock_now_ms();
        show_terminal_intro();
        const uint64_t elapsed = clock_now_ms() - start;
        EXPECT_GE(elapsed, ticks_ms(c.ticks) - 20);
        EXPECT_LE(elapsed, ticks_ms(c.ticks) + 50);
        EXPECT_TRUE(picture_around_window());
        // Holds after the fade out too: that darkens the display and leaves the part's palette as
        // it was.
        EXPECT_EQ(planet_scan().palette, picture_palette());
        EXPECT_EQ(display(), c.shown_at_end ? picture_palette() : Palette{});
    }
}

TEST_F(TerminalScreensTest, FadeInReachesThePartPaletteIn64Ticks)
{
    VirtualTicks ticks;
    // The fade takes its goal from here, so it has to be set before the call.
    planet_scan().palette = picture_palette();
    const uint64_t start = clock_now_ms();
    fade_terminal_in();
    EXPECT_EQ(display(), picture_palette());
    EXPECT_EQ(planet_scan().terminal, picture_palette());
    EXPECT_LE(clock_now_ms() - start, ticks_ms(64) + 40);
}

TEST_F(TerminalScreensTest, ScanningTypesItsMessageAndLeavesTheWindowClearForTheScan)
{
    VirtualTicks ticks;
    const uint64_t start = clock_now_ms();
    show_scanning();
    EXPECT_NE(planet_scan().terminal_font, nullptr);
    EXPECT_TRUE(picture_around_window());
    EXPECT_TRUE(window_clear());
    EXPECT_EQ(display(), picture_palette());
    // The fade in, then the cursor for 150 ticks.
    EXPECT_GE(clock_now_ms() - start, ticks_ms(64 + 150) - 20);
}

TEST_F(TerminalScreensTest, CaptureOrderEndsOnABlackScreen)
{
    struct Case {
        ShowProgram program;
        bool screen_black;
    };
    for (const Case& c : {Case{SHOW_WINDOWED, true}, Case{SHOW_FULLSCREEN, false}}) {
        SCOPED_TRACE(static_cast<int>(c.program));
        SetUp();
        set_show_program(c.program);
        VirtualTicks ticks;
        show_capture_order();
        EXPECT_TRUE(window_clear());
        // Black is reached in two ways, by pixels of 0 or by a palette of zeros, so each program
        // is checked by its own. Pixel (0, 0) lies outside the window, so a 0 there means more
        // than the window was cleared.
        if (c.screen_black) {
            EXPECT_EQ(screen_at(0, 0), 0);  // the windowed program clears the screen
        } else {
            EXPECT_EQ(display(), Palette{});  // the full-screen program fades it out
        }
    }
}
