#include "planet_fixture.h"

#include "parts/clone_scene.h"
#include "parts/opening_state.h"
#include "engine3d/render.h"
#include "platform/show_constants.h"

#include <cmath>
#include <set>

using namespace planet_test;

namespace {

constexpr int FIGURE_FACES = 12;

class CloneSceneTest : public PlanetTest {
protected:
    void SetUp() override
    {
        PlanetTest::SetUp();
        figure_of_separate_faces();
        scene3d().camera.position = {0, -30, -35};  // the first frame's camera lands at the origin
        scene3d().camera.target = {0, 200, 0};
        camera3d().fov = 60;
        // As the set-up leaves it: the first frame projects with the loaded camera.
        set_camera_position(0, -30, -35);
        set_camera_target(0, 200, 0);
        update_camera();
    }

    // Twelve small triangles side by side in front of the camera, each drawn as lines in its own colour
    // 1..12, so that the screen shows which faces a frame drew.
    static void figure_of_separate_faces()
    {
        clear_scene();
        Scene3D& scene = scene3d();
        scene.object_count = 1;
        Object3D& o = scene.objects[0];
        o.first_face = 0;
        o.last_face = FIGURE_FACES - 1;
        o.first_vertex = 0;
        o.vertex_count = 3 * FIGURE_FACES;
        scene.vertex_count = o.vertex_count;
        scene.face_count = FIGURE_FACES;
        for (int f = 0; f < FIGURE_FACES; ++f) {
            const float x = -110.0f + 20.0f * f;
            Vertex3D* v = &planet_vertices()[3 * f];
            v[0] = Vertex3D{};
            v[1] = Vertex3D{};
            v[2] = Vertex3D{};
            v[0].x = x, v[0].y = 200, v[0].z = 10;
            v[1].x = x + 10, v[1].y = 200, v[1].z = 10;
            v[2].x = x + 5, v[2].y = 200, v[2].z = -10;
            Face3D& face = scene.faces[f];
            face = Face3D{};
            face.a = 3 * f, face.b = 3 * f + 1, face.c = 3 * f + 2;
            face.normal = {0, 1, 0};
            face.fill_mode = FILL_WIRE;
            face.edge_flags = 7;
            face.colour = static_cast<uint8_t>(f + 1);
        }
    }

    static std::set<int> colours_on_screen()
    {
        std::set<int> colours;
        for (uint8_t c : screen())
            if (c != 0)
                colours.insert(c);
        return colours;
    }
};

std::set<int> first_faces(int count)
{
    std::set<int> colours;
    for (int f = 1; f <= count; ++f)
        colours.insert(f);
    return colours;
}

}  // namespace

TEST_F(CloneSceneTest, PaletteIsACopperRampWithAHighlightAtTheTop)
{
    Palette palette{};
    build_clone_palette(palette);
    struct Case {
        int index;
        std::array<uint8_t, 3> colour;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},       {1, {0, 0, 0}},       {128, {31, 20, 18}},   {200, {49, 31, 28}},  // highlight 0.72
        {240, {63, 57, 54}},  // highlight 20.03, red capped
        {250, {63, 63, 61}},  // highlight 25.69
        {254, {63, 63, 62}},  {255, {0, 48, 0}},  // the captions' green
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry(palette, c.index), c.colour) << c.index;
}

TEST_F(CloneSceneTest, FaceLimitIsTheTicksSoFarButNeverMoreThanTheDrawList)
{
    struct Case {
        int ticks, listed, limit;
    };
    const Case cases[] = {{0, 50, 0}, {10, 50, 10}, {50, 50, 50}, {4000, 50, 50}, {10, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(clone_face_limit(c.ticks, c.listed), c.limit) << c.ticks << " " << c.listed;
}

TEST_F(CloneSceneTest, TheFigureGrowsOneFaceATickInProjectionOrder)
{
    // The ticks posted while the figure loaded are not dropped: they count at the first frame.
    for (int i = 0; i < 3; ++i)
        post_tick();
    struct Frame {
        int ticks;  // posted before the frame
        int faces;  // faces on the screen after it
    };
    const Frame frames[] = {{0, 3}, {0, 3}, {4, 7}, {1, 8}, {10, 12}, {1, 12}};
    for (const Frame& f : frames) {
        for (int i = 0; i < f.ticks; ++i)
            post_tick();
        clone_frame();
        EXPECT_EQ(colours_on_screen(), first_faces(f.faces)) << stage_ticks;
        EXPECT_EQ(stage, 0);
    }
}

TEST_F(CloneSceneTest, TheCameraCarriesTheLightRoundTheFigureByTheTicks)
{
    struct Step {
        int ticks, song;
        Vec3 camera;  // after the call: from the stage_ticks before it
        int stage;
    };
    const Vec3 c = scene3d().camera.position;
    const double quarter = 180 * SHOW_PI / 360;  // stage_ticks 180
    const Step steps[] = {
        {0, 0, {c.x, c.y + 30, c.z + 35}, 0},
        {180, 0, {c.x, c.y + 30, c.z + 35}, 0},  // the ticks move the camera from the next frame
        {0, 2194, {float(c.x + 45 * std::sin(quarter)), float(c.y + 30 + 10 * std::sin(quarter)),
                   float(c.z + 35 * std::cos(quarter))}, 0},
        {1, 2195, {float(c.x + 45 * std::sin(quarter)), float(c.y + 30 + 10 * std::sin(quarter)),
                   float(c.z + 35 * std::cos(quarter))}, 1},
    };
    for (const Step& s : steps) {
        advance_clone_scene(s.ticks, s.song);
        EXPECT_NEAR(camera3d().position.x, s.camera.x, 1e-3);
        EXPECT_NEAR(camera3d().position.y, s.camera.y, 1e-3);
        EXPECT_NEAR(camera3d().position.z, s.camera.z, 1e-3);
        EXPECT_NEAR(light3d().vector.x, s.camera.x, 1e-3);
        EXPECT_NEAR(light3d().vector.z, s.camera.z, 1e-3);
        EXPECT_EQ(stage, s.stage);
    }
    EXPECT_EQ(stage_ticks, 181);
}

TEST_F(CloneSceneTest, VolumeFallsFourUnitsOf255ATickWithThePicture)
{
    struct Case {
        int volume, ticks, after;
    };
    const Case cases[] = {
        {100, 1, 98}, {98, 1, 96}, {96, 1, 94},  // 255 - 4 = 251 is 98, 249 - 4 = 245 is 96 ...
        {100, 2, 96}, {100, 64, 0},              // never below 0
        {1, 1, 0},  // 2 on the 255 scale is below 4 and kept, but 2 x 100 / 255 truncates to 0
        {2, 1, 0},                               // 5 - 4 = 1 is 0 in hundredths
    };
    for (const Case& c : cases)
        EXPECT_EQ(faded_volume(c.volume, c.ticks), c.after) << c.volume << " " << c.ticks;

    Palette palette{};
    palette.fill(63);
    clone_fade_step(3, palette);
    EXPECT_EQ(entry(palette, 100), (std::array<uint8_t, 3>{60, 60, 60}));
    EXPECT_EQ(display(), palette);
}

TEST_F(CloneSceneTest, MissionCompleteWaits200TicksThenFadesToBlackIn64)
{
    VirtualTicks ticks;
    opening_part().palette_slots[9].fill(40);
    set_palette_range(0, 255, opening_part().palette_slots[9]);
    const uint64_t start = clock_now_ms();
    end_clone_scene();
    const uint64_t elapsed = clock_now_ms() - start;
    EXPECT_GE(elapsed, ticks_ms(200 + 64) - 20);
    EXPECT_LE(elapsed, ticks_ms(200 + 64) + 40);
    Palette black{};
    EXPECT_EQ(display(), black);
    for (uint8_t c : screen())
        ASSERT_EQ(c, 0);  // the empty test font draws no text
}
