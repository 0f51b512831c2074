// The windowed presentation path: palette widening, staging hand-over, picture placement.
#include "platform/gentle/gentle_guard.h"
#include "platform/indexed_image.h"
#include "platform/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// Drives the windowed presenter without opening a window: tests set colours, stage 8-bit screens,
// then take the resulting 32-bit pictures and compare pixels. Staging and taking form a hand-over
// in which a picture is taken once and a newer one replaces one still waiting. Colours are set
// before staging, so that the screen is expanded through them. Each test makes its own Presenter,
// but the gentle setting is shared by the whole process and has to be put back. The placement
// tests at the end are plain arithmetic on sizes.
Palette ramp_palette()
{
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = static_cast<uint8_t>(i % 64);
        palette[i * 3 + 1] = static_cast<uint8_t>((i / 2) % 64);
        // Red and blue add up to 63 in every entry, so none is black and a set entry can be told
        // from an untouched one. Entry 70, for example, is 6, 35, 57.
        palette[i * 3 + 2] = static_cast<uint8_t>(63 - i % 64);
    }
    return palette;
}

TEST(WidenColour, ShiftsEachSixBitComponentLeftByTwoIntoOpaqueArgb)
{
    // 63 shifted left by two is 252, or 0xFC, so full white stays below 0xFF; later tests compare
    // against this value.
    EXPECT_EQ(widen_colour(63, 63, 63), 0xFFFCFCFCu);
    EXPECT_EQ(widen_colour(1, 2, 3), 0xFF04080Cu);
    EXPECT_EQ(widen_colour(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(widen_colour(64, 0, 0), 0xFF000000u) << "an out-of-range 64 wraps in its byte, as on the display";
}

TEST(PresenterPalette, SetsExactlyTheEntriesOfTheRange)
{
    struct Case {
        int start, end;
        int first_changed, last_changed;  // last < first: nothing changes
    };
    const Case cases[] = {
        {7, 7, 7, 7},        // first = last: one entry
        {0, 255, 0, 255},    // the whole palette
        {10, 9, 0, -1},      // last below first: nothing
        {250, 300, 250, 255},  // entries beyond 255 are not touched
        {-3, 2, 0, 2},
    };
    const Palette palette = ramp_palette();
    for (const Case& c : cases) {
        // A new presenter for each case, so that entries set by an earlier range cannot pass for
        // changes made by this one.
        auto p = std::make_unique<Presenter>();
        set_presenter_colours(*p, c.start, c.end, palette);
        for (int i = 0; i < 256; ++i) {
            bool changed = i >= c.first_changed && i <= c.last_changed;
            // Untouched entries are expected to be opaque black, 0xFF000000, not zero.
            uint32_t expected = changed ? widen_colour(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2])
                                        : widen_colour(0, 0, 0);
            ASSERT_EQ(p->colours[i].load(), expected) << "range " << c.start << ".." << c.end << ", entry " << i;
        }
    }
}

TEST(PresenterStaging, ExpandsTheScreenThroughTheColoursAndHandsEachPictureOverOnce)
{
    auto p = std::make_unique<Presenter>();
    set_presenter_colours(*p, 0, 255, ramp_palette());
    std::vector<uint8_t> screen(SCREEN_PIXELS);
    // The cast wraps at 256, and as 7 is odd, any 256 pixels in a row use every palette entry
    // once.
    for (int i = 0; i < SCREEN_PIXELS; ++i)
        screen[i] = static_cast<uint8_t>(i * 7);

    EXPECT_TRUE(stage_frame(*p, screen.data())) << "the window thread must be woken for a first picture";
    EXPECT_FALSE(stage_frame(*p, screen.data())) << "no second wake-up while the first is not taken";

    std::vector<uint32_t> shown;
    // Copies the picture during the call, so the comparison does not rely on the pointer
    // afterwards.
    auto upload = [&](const uint32_t* image) { shown.assign(image, image + SCREEN_PIXELS); };
    ASSERT_TRUE(take_staged_frame(*p, upload));
    // A sample of pixels is enough: 997 x 7 is 67 more than 27 x 256, so neighbouring samples look
    // up entries 67 apart.
    for (int i = 0; i < SCREEN_PIXELS; i += 997)
        ASSERT_EQ(shown[i], p->colours[screen[i]].load()) << "pixel " << i;
    EXPECT_FALSE(take_staged_frame(*p, upload)) << "a picture is handed over once";
    EXPECT_TRUE(stage_frame(*p, screen.data())) << "taken: the next picture wakes the window thread again";
}

// With the gentle presentation on, the staged picture is the guard's: a whole screen turning white at
// once is softened; with it off, the screen goes through as drawn.
TEST(PresenterStaging, TheGentlePresentationSoftensAWholeScreenTurningWhite)
{
    for (bool gentle : {false, true}) {
        SCOPED_TRACE(gentle ? "gentle" : "as drawn");
        set_gentle_presentation(gentle);
        auto p = std::make_unique<Presenter>();
        Palette palette{};
        palette[3] = palette[4] = palette[5] = 63;  // entry 1 white, entry 0 black
        set_presenter_colours(*p, 0, 255, palette);
        std::vector<uint8_t> screen(SCREEN_PIXELS, 0);
        // The black picture comes first to give the guard something to compare the white one with.
        stage_frame(*p, screen.data());
        std::fill(screen.begin(), screen.end(), 1);
        // Nothing was taken in between, so this picture replaces the black one, and the single
        // take below must return it.
        stage_frame(*p, screen.data());
        std::vector<uint32_t> shown;
        ASSERT_TRUE(take_staged_frame(*p, [&](const uint32_t* image) { shown.assign(image, image + SCREEN_PIXELS); }));
        // Asks for exact white when the setting is off and for anything else when it is on,
        // without fixing how strong the softening is.
        EXPECT_EQ(shown[SCREEN_PIXELS / 2] == 0xFFFCFCFCu, !gentle);
    }
    set_gentle_presentation(false);
}

// A seek fast-forwarding holds the last picture with its note; the picture at the moment comes with its
// own palette and ends the hold.
TEST(PresenterSeekHold, KeepsThePictureWithTheNoteThenShowsThePictureAtTheMoment)
{
    auto p = std::make_unique<Presenter>();
    set_presenter_colours(*p, 0, 255, ramp_palette());
    std::vector<uint8_t> screen(SCREEN_PIXELS, 5);
    ASSERT_TRUE(stage_frame(*p, screen.data()));
    std::array<uint32_t, SCREEN_PIXELS> image{};
    ASSERT_TRUE(take_picture_to_show(*p, image));
    // The whole screen is entry 5, so one pixel stands for the entire picture.
    const uint32_t last = image[0];

    SeekNote note;
    note.mask.assign(static_cast<size_t>(SEEK_NOTE_WIDTH) * SEEK_NOTE_HEIGHT, 0);
    note.mask[0] = 1;  // one pixel of text at the band's top left
    note.permille = 500;
    hold_presented_picture(*p, true, note);
    EXPECT_TRUE(picture_held(*p));
    // Entry 9 has another colour than entry 5, so the check above the band would notice if this
    // screen got through.
    std::fill(screen.begin(), screen.end(), 9);
    EXPECT_FALSE(stage_frame(*p, screen.data())) << "nothing is staged while held";
    ASSERT_TRUE(take_picture_to_show(*p, image)) << "the held picture is shown again with its note";
    EXPECT_EQ(image[0], last) << "above the band the last picture stays";
    const int band = SCREEN_HEIGHT - SEEK_NOTE_BAND;
    // The mask's first pixel lands two rows down and four columns in from the band's corner. Its
    // white is 0xFF, brighter than any widened palette colour.
    EXPECT_EQ(image[(band + 2) * SCREEN_WIDTH + 4], 0xFFFFFFFFu) << "the note's text";
    EXPECT_NE(image[(band + 5) * SCREEN_WIDTH + 100], last) << "the band is darkened";
    // The bar runs along the bottom row, and 500 permille fills half the width: the pixel just
    // left of the middle is lit, the one just right of it is not.
    EXPECT_EQ(image[(SCREEN_HEIGHT - 1) * SCREEN_WIDTH + SCREEN_WIDTH / 2 - 1], 0xFFC0C0C0u) << "the bar, half way";
    EXPECT_NE(image[(SCREEN_HEIGHT - 1) * SCREEN_WIDTH + SCREEN_WIDTH / 2 + 1], 0xFFC0C0C0u);

    Palette own{};
    own[7 * 3] = 63;  // entry 7 red
    std::vector<uint8_t> moment(SCREEN_PIXELS, 7);
    // Staged while the hold is still on: unlike stage_frame, this call is not turned away, so the
    // new picture is ready when the hold ends.
    stage_picture(*p, moment.data(), own);
    hold_presented_picture(*p, false, {});
    ASSERT_TRUE(take_picture_to_show(*p, image));
    // The last pixel lies inside the band, so exact red, 0xFFFC0000, also shows that the note and
    // its darkening are gone.
    EXPECT_EQ(image[SCREEN_PIXELS - 1], widen_colour(63, 0, 0)) << "the moment's picture, through its own palette";
    EXPECT_FALSE(take_picture_to_show(*p, image)) << "and nothing new after it";
}

TEST(PicturePlacement, FullScreenKeepsTheFourToThreeShapeCentred)
{
    struct Case {
        int width, height;
        ScreenRect expected;
    };
    // 1080 x 4/3 is 1440, leaving 480 columns, 240 on each side. In the tall case 800 x 3/4 is
    // 600, leaving 400 rows, 200 above and below.
    const Case cases[] = {
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {1024, 768, {0, 0, 1024, 768}},      // 4:3 exactly
        {800, 1000, {0, 200, 800, 600}},     // tall: bars above and below
        {1280, 1024, {0, 32, 1280, 960}},
    };
    for (const Case& c : cases) {
        ScreenRect r = letterbox_4_3(c.width, c.height);
        EXPECT_EQ(r.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(r.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(r.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(r.height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST(PicturePlacement, WindowScaleIsTheLargestWholeFactorWithinTwoThirdsOfTheDesktop)
{
    struct Case {
        int width, height, scale;
    };
    // Both directions must fit. For 3840 x 2160 the limit is 2560 x 1440: the width would take 8 x
    // 320, but the height only 7 x 200. For 320 x 200 not even one picture fits, and the scale is
    // raised to 1.
    const Case cases[] = {
        {1920, 1080, 3},  // 1280 x 720 allowed: 960 x 600
        {2560, 1440, 4},
        {1280, 1024, 2},  // the width decides
        {800, 600, 1},
        {320, 200, 1},    // never below 1
        {3840, 2160, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_scale_for_desktop(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

}  // namespace
