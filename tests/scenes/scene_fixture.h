// Shared set-up of the scene tests: a 320 x 200 screen and work block, the display's palette as the
// windowed palette hook leaves it, the part's tables, and a small 3D scene of one-vertex objects whose
// moves and turns the tests can read back.
#pragma once

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/scene.h"
#include "parts/opening_state.h"
#include "platform/show_constants.h"
#include "runtime/show.h"
#include "runtime/stages.h"
#include "runtime/tick_clock.h"
#include "tests/support/formats_support.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

namespace scene_test {


// The palette on the display: every entry sent through the windowed palette hook lands here, and each
// range sent is logged.
struct SentRange {
    int start, end;
};
inline Palette& display() { static Palette p{}; return p; }
inline std::vector<SentRange>& sent() { static std::vector<SentRange> s; return s; }
inline void display_hook(int start, int end, const Palette& palette)
{
    for (int i = start * 3; i < end * 3 + 3; ++i)
        display()[i] = palette[i];
    sent().push_back({start, end});
}

inline std::array<uint8_t, 3> entry(const Palette& palette, int index)
{
    return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
}

inline std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>& screen() { static std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels{}; return pixels; }

// A font of one empty glyph, enough for init_graphics.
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

// A block of one colour.
inline BlockPtr filled_block(int16_t width, int16_t height, uint8_t colour)
{
    BlockPtr block(new_block(width, height));
    std::fill_n(block->pixels(), width * height, colour);
    return block;
}

// Objects 0..count-1 of one vertex each, all at the origin, with no faces: move_object and rotate_object
// act on them and their positions show what the scene did.
inline void one_vertex_objects(int count)
{
    clear_scene();
    Scene3D& scene = scene3d();
    scene.object_count = count;
    scene.vertex_count = count;
    for (int i = 0; i < count; ++i) {
        Object3D& o = scene.objects[i];
        o.first_vertex = i;
        o.vertex_count = 1;
        o.first_face = 0;
        o.last_face = -1;
        o.position = {0, 0, 0};
        opening_vertices()[i] = Vertex3D{};
    }
}

inline const Vertex3D& vertex_of(int object) { return opening_vertices()[scene3d().objects[object].first_vertex]; }

// Every scene test starts on a cleared screen, a cleared 320 x 200 work block as the drawing target, a
// black display and the part's vertex array; the current directory is a scratch folder.
class SceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static ScratchDir* folder = new ScratchDir;
        std::filesystem::current_path(folder->path());
        folder->write("SYSTEM.VFN", empty_font());
        init_graphics(screen().data(), SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
        set_palette_hook(display_hook);
        build_opening_tables();
        allocate_opening_vertices();
        alloc_edge_tables(SCREEN_HEIGHT);
    }

    void SetUp() override
    {
        display().fill(0);
        sent().clear();
        work_.reset(new_block(SCREEN_WIDTH, SCREEN_HEIGHT));
        work_block = work_.get();
        reset_draw_target();
        clear_target(0);
        set_draw_target(work_.get());
        clear_target(0);
        reset_ticks();
    }

    Block* work() { return work_.get(); }
    uint8_t work_at(int x, int y) { return work_->pixels()[y * SCREEN_WIDTH + x]; }


private:
    BlockPtr work_;
};

}  // namespace scene_test
