/*
 * Checks the palette calls by watching what they send. A hook appends each send to the shared
 * g_sent, and the tests then compare those records, or the palette passed in, with values worked
 * out by hand. The fixture empties g_sent and installs the hook before each of its tests and
 * removes the hook afterwards. The text-mode and full-screen tests do without the fixture because
 * they change the video mode, and the full-screen one does its work in a child process.
 */
#include "toolkit_fixture.h"

#include "toolkit/palette.h"

#include <vector>

using namespace toolkit_test;

namespace {

// One call of the hook. The palette is held by value, so each step of a fade stays on record after
// the working palette has moved on.
struct Sent {
    int start, end;
    Palette palette;
};

std::vector<Sent> g_sent;

void record_hook(int start, int end, const Palette& palette) { g_sent.push_back({start, end, palette}); }

// Every component lies in 0..63 and neighbouring entries differ, so a write to the wrong entry
// shows up. Entry 21, for example, starts at byte 63 and holds {63, 0, 1}.
Palette pattern_palette()
{
    Palette palette{};
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<uint8_t>(i % 64);
    return palette;
}

// Stores the components unclamped, unlike set_rgb; the fade test relies on this to plant 64 and
// 200. The index must be 0..255, as nothing checks it.
void set_entry(Palette& palette, int index, uint8_t r, uint8_t g, uint8_t b)
{
    palette[index * 3] = r;
    palette[index * 3 + 1] = g;
    palette[index * 3 + 2] = b;
}

std::array<uint8_t, 3> entry(const Palette& palette, int index)
{
    return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
}

class PaletteTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // Emptied after the base set-up, so the send counts in a test start from zero.
        g_sent.clear();
        set_palette_hook(record_hook);
    }
    void TearDown() override { set_palette_hook(nullptr); }
};

}  // namespace

TEST_F(PaletteTest, SetRgbClampsEachComponentTo63)
{
    Palette palette = pattern_palette();
    const Palette before = palette;
    set_rgb(7, 200, 63, 64, palette);
    EXPECT_EQ(entry(palette, 7), (std::array<uint8_t, 3>{63, 63, 63}));
    set_rgb(255, 0, 1, 62, palette);
    EXPECT_EQ(entry(palette, 255), (std::array<uint8_t, 3>{0, 1, 62}));
    // Dividing the byte index by 3 gives its entry: bytes 21 to 23 are entry 7, bytes 765 to 767
    // entry 255.
    for (int i = 0; i < 768; ++i) {
        if (i / 3 != 7 && i / 3 != 255) {
            ASSERT_EQ(palette[i], before[i]) << i;
        }
    }
}

TEST_F(PaletteTest, StepsChangeOnlyTheirRangeByOneUnit)
{
    struct Case {
        const char* name;
        std::array<uint8_t, 3> working, target, expected;
    };
    const Case cases[] = {
        {"down", {0, 5, 63}, {0, 0, 0}, {0, 4, 62}},
        {"up", {0, 5, 63}, {1, 5, 10}, {1, 5, 63}},  // never lowers a component above the target
        {"up", {62, 0, 30}, {63, 63, 31}, {63, 1, 31}},
        {"toward", {10, 0, 5}, {9, 3, 5}, {9, 1, 5}},
        {"toward", {63, 0, 20}, {0, 63, 20}, {62, 1, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette working = pattern_palette(), target = pattern_palette();
        const Palette untouched = working;
        // Three entries cover both ends and the middle of the inclusive range 10..12; entries 9
        // and 13 must stay as they were.
        for (int index : {10, 11, 12}) {
            set_entry(working, index, c.working[0], c.working[1], c.working[2]);
            set_entry(target, index, c.target[0], c.target[1], c.target[2]);
        }
        // A std::string, so that == compares characters and not pointers. Note the argument order
        // below: fade_step_up takes the target before the working palette, fade_step_toward after
        // it.
        std::string name = c.name;
        if (name == "down")
            fade_step_down(10, 12, working);
        else if (name == "up")
            fade_step_up(10, 12, target, working);
        else
            fade_step_toward(10, 12, working, target);
        for (int index = 0; index < 256; ++index) {
            if (index >= 10 && index <= 12)
                EXPECT_EQ(entry(working, index), c.expected) << index;
            else
                ASSERT_EQ(entry(working, index), entry(untouched, index)) << index;
        }
    }
}

TEST_F(PaletteTest, RepeatedStepsReachTheirEnds)
{
    Palette working = pattern_palette();
    // 63 steps are enough because no component exceeds 63. The three phases share one working
    // palette, each starting where the last one ended.
    for (int step = 0; step < 63; ++step)
        fade_step_down(0, 255, working);
    EXPECT_EQ(working, Palette{});

    Palette target = pattern_palette();
    for (int step = 0; step < 63; ++step)
        fade_step_up(0, 255, target, working);
    EXPECT_EQ(working, target);

    // Every component has to move, since 63 - t never equals t for a whole number. A 0 needs all
    // 63 steps to reach 63, while a 31 reaches 32 at once and must then hold still.
    Palette reversed{};
    for (int i = 0; i < 768; ++i)
        reversed[i] = static_cast<uint8_t>(63 - target[i]);
    for (int step = 0; step < 63; ++step)
        fade_step_toward(0, 255, working, reversed);
    EXPECT_EQ(working, reversed);
}

TEST_F(PaletteTest, SetPaletteRangeGoesWhereTheVideoTypeSays)
{
    Palette palette = pattern_palette();
    set_palette_range(3, 9, palette);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].start, 3);
    EXPECT_EQ(g_sent[0].end, 9);
    EXPECT_EQ(g_sent[0].palette, palette);

    // Reading back the hardware belongs to the full-screen program only.
    Palette read = palette;
    read_palette_range(0, 255, read);
    EXPECT_EQ(read, palette);
}

TEST(PaletteTextMode, SendsNothing)
{
    // In its own process: text mode is the end of the show.
    std::filesystem::current_path(scratch_directory());
    init_graphics(screen().data(), 320, 200, VIDEO_WINDOWED);
    g_sent.clear();
    // Installed before restore_text_mode, so the check for no sends covers that call as well.
    set_palette_hook(record_hook);
    restore_text_mode();
    EXPECT_EQ(video_type(), VIDEO_TEXT);
    set_palette_range(0, 255, pattern_palette());
    EXPECT_TRUE(g_sent.empty());
    set_palette_hook(nullptr);
}

TEST_F(PaletteTest, FadeInRisesOneUnitPerStepAndRestoresTheCallersPalette)
{
    Palette palette = pattern_palette();
    set_entry(palette, 20, 63, 1, 0);
    set_entry(palette, 21, 64, 200, 32);  // above the 6-bit range
    const Palette original = palette;
    fade_in(20, 21, 0, palette);

    // One black send, then 64 steps of one unit. Send n shows the smaller of n and the component:
    // {63, 1, 0} is {32, 1, 0} at send 32.
    ASSERT_EQ(g_sent.size(), 65u);
    EXPECT_EQ(entry(g_sent[0].palette, 20), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(entry(g_sent[0].palette, 21), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(entry(g_sent[1].palette, 20), (std::array<uint8_t, 3>{1, 1, 0}));
    EXPECT_EQ(entry(g_sent[32].palette, 20), (std::array<uint8_t, 3>{32, 1, 0}));
    for (const Sent& sent : g_sent) {
        EXPECT_EQ(sent.start, 20);
        EXPECT_EQ(sent.end, 21);
        EXPECT_EQ(entry(sent.palette, 19), entry(original, 19)) << "entries outside the range go as they are";
    }
    EXPECT_EQ(entry(g_sent[64].palette, 20), entry(original, 20));
    EXPECT_EQ(entry(palette, 20), entry(original, 20));
    // 64 steps from black bring 64 and 32 back in full but lift 200 only to 64, which is why the
    // loop below leaves out entry 21.
    EXPECT_EQ(entry(palette, 21), (std::array<uint8_t, 3>{64, 64, 32}));
    for (int index = 0; index < 256; ++index) {
        if (index != 21) {
            ASSERT_EQ(entry(palette, index), entry(original, index)) << index;
        }
    }
}

TEST_F(PaletteTest, FadeInWithAnEmptyRangeStillSendsEveryStep)
{
    Palette palette = pattern_palette();
    const Palette original = palette;
    // The start lies above the end, so no entry changes, yet the number of sends does not depend
    // on the range.
    fade_in(9, 8, 0, palette);
    EXPECT_EQ(palette, original);
    EXPECT_EQ(g_sent.size(), 65u);
}

// The full-screen surface belongs to the video library and its scan-out thread; the checks run in a child
// process that leaves with _exit, so that the library's thread needs no orderly shutdown.
int full_screen_round_trip()
{
    std::filesystem::current_path(scratch_directory());
    init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);
    // Each failure has its own exit code: 2 for the surface, 3 for wrong entries in the range, 4
    // for entries written outside it.
    if (!screen_pixels() || draw_target().pixels != screen_pixels())
        return 2;
    Palette sent = pattern_palette();
    set_rgb(40, 1, 2, 3, sent);
    set_rgb(41, 63, 0, 62, sent);
    set_palette_range(0, 255, sent);

    // Starts at zero so that a read beyond 40..41 is noticed: entry 39 was sent as {53, 54, 55}.
    Palette read{};
    read_palette_range(40, 41, read);
    restore_text_mode();
    if (entry(read, 40) != std::array<uint8_t, 3>{1, 2, 3} || entry(read, 41) != std::array<uint8_t, 3>{63, 0, 62})
        return 3;
    // Entries outside the range stay as they were.
    return entry(read, 39) == std::array<uint8_t, 3>{0, 0, 0} && entry(read, 42) == std::array<uint8_t, 3>{0, 0, 0}
               ? 0
               : 4;
}

TEST(PaletteFullScreen, EntriesSentToTheDisplayReadBackFromTheDac)
{
    // The argument of _exit is evaluated first, so the whole round trip runs in the child and its
    // result becomes the exit code.
    EXPECT_EXIT(_exit(full_screen_round_trip()), ::testing::ExitedWithCode(0), "");
}
