// The gentle presentation's guard on made-up runs of pictures at 70 a second, watched by the flash
// analyser: flashes of large areas come out as at most one soft pulse a second, never a red flash, and
// still as a visible accent; what is no flash (a slow fade, a small bright area, a picture sliding by)
// passes untouched, byte for byte.
#include "platform/gentle/gentle_guard.h"
#include "tools/flash/flash_analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int FPS = 70;
constexpr uint32_t BLACK = 0xFF000000u, WHITE = 0xFFFFFFFFu, RED = 0xFFFF0000u, NIGHT = 0xFF202840u;

using Picture = std::array<uint32_t, SCREEN_PIXELS>;

Picture filled(uint32_t colour)
{
    Picture p;
    p.fill(colour);
    return p;
}

void fill(Picture& p, int left, int top, int right, int bottom, uint32_t colour)
{
    for (int y = std::max(top, 0); y < std::min(bottom, SCREEN_HEIGHT); ++y)
        for (int x = std::max(left, 0); x < std::min(right, SCREEN_WIDTH); ++x)
            p[static_cast<size_t>(y) * SCREEN_WIDTH + x] = colour;
}

uint32_t grey(int level) { return 0xFF000000u | static_cast<uint32_t>(level) * 0x010101u; }

double mean_level(const Picture& p)
{
    double sum = 0;
    for (uint32_t c : p)
        sum += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3.0;
    return sum / SCREEN_PIXELS;
}

struct Case {
    std::string name;
    int frames;
    std::function<Picture(int frame)> show;  // the show's picture at each frame
    bool untouched;                          // every picture must pass as it is
    double least_accent = 0;                 // softened: the brightest mean level must rise at least this much
};

bool on_at(int frame, double hz) { return static_cast<int>(frame * 2 * hz / FPS) % 2 == 1; }

const std::vector<Case> CASES = {
    // The logo's flash: one frame of white over a dark picture, then the picture again.
    {"one white frame over a dark picture", 2 * FPS,
     [](int f) { return filled(f == FPS / 2 ? WHITE : NIGHT); }, false, 40},
    // The trails' pictures on the beat: the whole screen white, four times a second.
    {"white flashing four times a second", 3 * FPS,
     [](int f) { return filled(on_at(f, 4) ? WHITE : BLACK); }, false, 40},
    {"red flashing five times a second", 2 * FPS,
     [](int f) { return filled(on_at(f, 5) ? RED : BLACK); }, false, 20},
    // A fly-by through a mountain: the screen turns to rock for a fifth of a second and back to sky.
    {"the screen turning dark and back", 3 * FPS / 2,
     [](int f) { return filled(f >= 30 && f < 44 ? grey(30) : grey(200)); }, false, 0},
    {"a slow fade from black to white over two seconds", 2 * FPS,
     [](int f) { return filled(grey(f * 255 / (2 * FPS - 1))); }, true},
    {"a slow fade from white to black and back", 2 * FPS,
     [](int f) { return filled(grey(std::abs(255 - f * 255 / FPS))); }, true},
    {"a small bright area flashing ten times a second", FPS,
     [](int f) {
         Picture p = filled(BLACK);
         if (on_at(f, 10))
             fill(p, 150, 90, 180, 110, WHITE);
         return p;
     },
     true},
    // A bright band sliding across: each window brightens at one edge as it darkens at the other.
    {"a bright band sliding across", FPS,
     [](int f) {
         Picture p = filled(BLACK);
         fill(p, f * 3 - 100, 0, f * 3, SCREEN_HEIGHT, WHITE);
         return p;
     },
     true},
};

TEST(GentleGuard, FlashesBecomeOneSoftPulseASecondAndWhatIsNoFlashPassesUntouched)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        GentleGuard guard;
        flash::FlashAnalyser analyser(SCREEN_WIDTH, SCREEN_HEIGHT, FPS);
        int changed_frames = 0;
        double first_level = -1, brightest = 0;
        for (int f = 0; f < c.frames; ++f) {
            const Picture show = c.show(f);
            Picture presented = show;
            guard_picture(guard, presented, 1000.0 / FPS);
            changed_frames += presented != show;
            if (!c.untouched)
                analyser.add_frame(presented);
            const double level = mean_level(presented);
            if (first_level < 0)
                first_level = level;
            brightest = std::max(brightest, level);
        }
        if (c.untouched) {
            EXPECT_EQ(changed_frames, 0) << "pictures changed by the guard";
            continue;
        }
        EXPECT_GT(changed_frames, 0) << "the guard softened nothing";
        for (const flash::FlashSecond& s : analyser.seconds()) {
            EXPECT_LE(s.flashes(), 1) << "second " << s.second;
            EXPECT_EQ(s.red_flashes(), 0) << "second " << s.second;
        }
        EXPECT_GE(brightest - first_level, c.least_accent) << "the pulse still shows (levels of 255)";
    }
}

TEST(GentleGuard, OnceTheShowIsStillTheShowsOwnPictureComesBack)
{
    GentleGuard guard;
    Picture presented = filled(NIGHT);
    guard_picture(guard, presented, 14);
    presented = filled(WHITE);
    guard_picture(guard, presented, 14);
    EXPECT_NE(presented, filled(WHITE)) << "the flash is softened";
    EXPECT_FALSE(guard_settled(guard));
    int frames = 0;
    for (; frames < 5 * FPS && !guard_settled(guard); ++frames) {
        presented = filled(NIGHT);
        guard_picture(guard, presented, 14);
    }
    EXPECT_TRUE(guard_settled(guard)) << "within 5 s";
    EXPECT_EQ(presented, filled(NIGHT));
    EXPECT_GT(frames, FPS / 4) << "not at once: the pulse takes its time";
}

}  // namespace
