// Starting the show at a later part: what that part begins from, and that the opening animation plays
// only when the show starts at part 1.
#include "parts/opening_state.h"
#include "parts/show_sequence.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "runtime/frame_lock.h"
#include "runtime/show.h"
#include "tests/parts/show_support.h"
#include "tests/support/formats_support.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "tools/writers/fli_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

uint8_t g_screen[320 * 200];
Palette g_palette_on_show{};

// Both ends of the range count and each entry takes three bytes, so 0 to 255 copies 768 bytes.
// Entries outside the range keep what an earlier call put there.
void capture_palette(int start, int end, const Palette& palette)
{
    std::memcpy(&g_palette_on_show[start * 3], &palette[start * 3], static_cast<size_t>(end - start + 1) * 3);
}

TEST(ShowStart, ALaterPartBeginsFromWhatTheOpeningPartLeaves)
{
    ASSERT_EQ(chdir(forged_data_dir().c_str()), 0);
    use_virtual_clock();
    create_frame_lock();
    init_graphics(g_screen, 320, 200, VIDEO_WINDOWED);
    // The hook has to be in place before the grey is set below, or the captured palette would miss
    // it.
    set_palette_hook(capture_palette);
    set_show_program(SHOW_WINDOWED);
    // Whatever came before: a drawn screen, colours on show, a drawing target and slot 9 of another look.
    std::fill(std::begin(g_screen), std::end(g_screen), uint8_t{7});
    Palette grey{};
    grey.fill(30);
    // The captured palette starts out all zero, which is also the black expected at the end.
    // Without the grey, that check would pass even if the takeover set no colours.
    set_palette_range(0, 255, grey);
    Block* elsewhere = new_block(16, 16);
    set_draw_target(elsewhere);
    opening_part().palette_slots[9].fill(5);

    take_over_from_opening_part();

    EXPECT_TRUE(std::all_of(std::begin(g_screen), std::end(g_screen), [](uint8_t p) { return p == 0; }))
        << "the screen cleared";
    EXPECT_EQ(draw_target().pixels, g_screen) << "the screen is the drawing target";
    EXPECT_EQ(g_palette_on_show, Palette{}) << "the wash-out's black on show";
    Palette white{};
    white.fill(63);
    EXPECT_EQ(opening_part().palette_slots[9], white) << "the wash-out leaves slot 9 white for the cloning scene";
    EXPECT_GE(AMPGETPATTERN(), 0) << "the windowed program's music plays, as the opening part would have started it";
    // This block was the drawing target until the takeover, so it is freed only after the target
    // has been checked.
    free_block(elsewhere);
}

// A data folder whose opening animation is one red frame on show for a minute, and no libraries.
class RedAnimationData {
public:
    RedAnimationData()
    {
        std::filesystem::copy_file(forged_data_dir() / "SYSTEM.VFN", dir_.path() / "SYSTEM.VFN");
        FliAnimation animation;
        // One minute outlasts the two seconds recorded below, so this single frame stays on show
        // throughout.
        animation.delay_ms = 60000;
        // Every pixel has colour 1, whose red component is byte 3 of the palette (1 x 3 + 0). At
        // 63 it comes out as 252 in the recorded picture, 63 x 4, the value red_frames looks for.
        FliFrame frame{std::vector<uint8_t>(320 * 200, 1), Palette{}};
        frame.palette[3] = 63;
        animation.frames.push_back(frame);
        dir_.write("tavrik.fli", encode_fli(animation));
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ScratchDir dir_;
};

// Frames of the recording that show the animation's red.
int red_frames(const std::filesystem::path& outdir)
{
    int red = 0;
    for (const FrameRow& row : read_frames_csv(outdir / "frames.csv")) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", row.frame);
        RecordedFrame frame;
        // The picture is one flat colour, so its middle pixel speaks for the whole frame. A frame
        // that cannot be read is not counted.
        if (read_recorded_frame(outdir / name, frame) && frame.rgb(160, 100) == std::array<uint8_t, 3>{252, 0, 0})
            ++red;
    }
    return red;
}

TEST(ShowStart, OnlyAShowStartedAtPartOnePlaysTheOpeningAnimation)
{
    RedAnimationData data;
    for (int part : {1, 2, 3, 4}) {
        SCOPED_TRACE("--part " + std::to_string(part));
        // Each part records into a folder of its own, so no count includes frames from the run
        // before.
        ScratchDir out;
        run_command("'" + program_path("kestle-record").string() + "' '" + out.path().string() + "' --data '" +
                    data.path().string() + "' --part " + std::to_string(part) +
                    " --seconds 2 --fps 5 >/dev/null 2>&1");
        ASSERT_TRUE(std::filesystem::exists(out.path() / "frames.csv")) << "the recorder ran";
        if (part == 1) {
            // Two seconds at 5 frames a second give 10 frames, which leaves room for two without
            // the red.
            EXPECT_GE(red_frames(out.path()), 8) << "the animation's frame from early on";
        } else {
            EXPECT_EQ(red_frames(out.path()), 0) << "no animation";
        }
    }
}

}  // namespace
