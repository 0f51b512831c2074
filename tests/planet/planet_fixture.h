// Shared set-up of the planet-scan tests: a 320 x 200 screen and the part's work block, the display's
// palette as the windowed palette hook leaves it, the part's vertex array, a scratch folder as the current
// directory, and virtual ticks for the scenes that wait on the tick count.
#pragma once

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/scene.h"
#include "formats/library.h"
#include "parts/planet_scan_state.h"
#include "platform/clock.h"
#include "platform/show_constants.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "tests/support/formats_support.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace planet_test {


inline Palette& display() { static Palette p{}; return p; }
inline void display_hook(int start, int end, const Palette& palette)
{
    std::copy(palette.begin() + start * 3, palette.begin() + end * 3 + 3, display().begin() + start * 3);
}

inline std::array<uint8_t, 3> entry(const Palette& palette, int index)
{
    return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
}

inline std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>& screen() { static std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels{}; return pixels; }
inline uint8_t screen_at(int x, int y) { return screen()[y * SCREEN_WIDTH + x]; }

// A font whose glyphs are all empty, enough for init_graphics.
inline std::vector<uint8_t> empty_font()
{
    std::vector<uint8_t> font(17 + 256 + 4, 0);
    font[15] = 17;
    for (int code = 0; code < 128; ++code) {
        font[17 + 2 * code] = static_cast<uint8_t>((17 + 256) & 0xFF);
        font[17 + 2 * code + 1] = static_cast<uint8_t>((17 + 256) >> 8);
    }
    return font;
}

inline ScratchDir& scratch()
{
    static ScratchDir* folder = new ScratchDir;
    return *folder;
}

// Every test starts on a black screen and display, the windowed program, no library selected, stage 0,
// a black 320 x 200 work block as the drawing target and an empty scene.
class PlanetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::filesystem::current_path(scratch().path());
        scratch().write("SYSTEM.VFN", empty_font());
        init_graphics(screen().data(), SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
        set_palette_hook(display_hook);
        alloc_edge_tables(SCREEN_HEIGHT);
    }

    void SetUp() override
    {
        set_show_program(SHOW_WINDOWED);
        close_library_file();
        display().fill(0);
        PlanetScanPart& p = planet_scan();
        p.vertices.assign(MAX_SCENE_VERTICES, Vertex3D{});
        reset_draw_target();
        p.work = new_block(SCREEN_WIDTH, SCREEN_HEIGHT);  // frees the one of a test that starts over
        clear_target(0);
        set_draw_target(p.work);
        clear_target(0);
        clear_scene();
        reset_ticks();
        stage = 0;
        stage_ticks = 0;
    }

    void TearDown() override
    {
        reset_draw_target();
        planet_scan().work.reset();
    }

    uint8_t work_at(int x, int y) { return planet_scan().work->pixels()[y * SCREEN_WIDTH + x]; }
};

// The tick clock on the virtual clock: waits for ticks end as virtual time moves.
class VirtualTicks {
public:
    VirtualTicks()
    {
        use_virtual_clock();
        create_tick_semaphore();
        timer_open();
        timer_start_periodic(TICK_PERIOD_UNITS, post_tick);
    }
    ~VirtualTicks()
    {
        timer_close();
        use_real_clock();
    }
    VirtualTicks(const VirtualTicks&) = delete;
    VirtualTicks& operator=(const VirtualTicks&) = delete;
};

// Virtual milliseconds for a number of ticks: 15.6246 ms a tick.
constexpr uint64_t ticks_ms(int ticks) { return static_cast<uint64_t>(ticks * 15.6246); }

// Object 0 with one vertex at the origin and no faces: its turns show in its vertex.
inline void one_vertex_object()
{
    clear_scene();
    Scene3D& scene = scene3d();
    scene.object_count = 1;
    scene.vertex_count = 1;
    Object3D& o = scene.objects[0];
    o.first_vertex = 0;
    o.vertex_count = 1;
    o.first_face = 0;
    o.last_face = -1;
    o.position = {0, 0, 0};
    planet_vertices()[0] = Vertex3D{};
}

}  // namespace planet_test
