// The rubber-picture, trails, ice and face scenes run with the forged data and music under the virtual
// clock, as the windowed program runs them: what a viewer would notice, checked frame by frame on the
// screen, the palette on show and the scenes' state; and golden hashes of frames through each scene.
#include "engine3d/scene.h"
#include "formats/library.h"
#include "parts/cues.h"
#include "parts/face_scene.h"
#include "parts/ice_scene.h"
#include "parts/opening_part.h"
#include "parts/opening_state.h"
#include "parts/rubber_scene.h"
#include "parts/trails_scene.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "platform/show_constants.h"
#include "runtime/frame_lock.h"
#include "runtime/frame_pacing.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "tests/support/formats_support.h"
#include "tests/support/shown_colours.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace {


uint8_t g_screen[SCREEN_WIDTH * SCREEN_HEIGHT];
Palette g_display{};

void display_hook(int start, int end, const Palette& palette)
{
    copy_shown_entries(g_display, start, end, palette);
}

enum class Scene { rubber, trails, ice, face, wash_out };
Scene g_scene = Scene::rubber;

// What one frame showed, as the frame observer saw it after the frame was copied to the screen.
struct ShowFrame {
    Scene scene;
    uint64_t ms;
    int stage, stage_ticks;
    int song;      // the song position being heard
    uint64_t hash;  // of the colours on the screen
    Palette display;
    bool strip_intact;        // rubber picture: rows 179-199 still "crush.gif"
    int cue;                  // trails: cues drawn so far
    bool cue_on_screen;       // trails: the cue drawn in this frame is whole on the screen
    TrailsState trails;
    std::array<float, 12> z;  // ice: the shapes' depth
};

// Hashes of the colours on the screen at moments of the show (virtual ms from the start of the opening
// part), taken from the first frame at or after each. When a change of picture is meant, run with
// KESTLE_PRINT_GOLDEN=1 (and KESTLE_GOLDEN_DIR=folder for the frames as pictures), look at the frames and
// paste the table it prints.
struct Golden {
    uint64_t ms;
    const char* what;
    uint64_t hash;
};
const Golden GOLDEN[] = {
    {46000, "rubber: the mesh drifts and turns", 0xbb43bd014ca53692ull},  // stage 5, song 383
    {79300, "rubber: half the lights out", 0x2111da4e125bed0aull},  // stage 5, song 660
    {89000, "rubber: the wobble", 0x4218fd3f51943fdfull},  // stage 5, song 741
    {94900, "rubber: the mirror-wobble", 0x2b02e0c1508a7bd3ull},  // stage 5, song 790
    {97500, "rubber: fading and growing", 0x73580498ec842bbcull},  // stage 5, song 812
    {108100, "trails: the bands of checks, wire frame", 0x055bc93f7fe71453ull},  // stage 7, song 900
    {120100, "trails: flat object, run-length pictures", 0x88256e9ae45922b3ull},  // stage 7, song 1000
    {135800, "trails: textured object", 0x03af9a76b7fcb958ull},  // stage 7, song 1131
    {150200, "trails: the last pictures", 0x6967f85527c60d78ull},  // stage 7, song 1251
    {159800, "trails: grey palette, object 1", 0xfbdd148a05507934ull},  // stage 9, song 1331
    {174300, "trails: object 1 tumbles", 0x785089aa7c3baffbull},  // stage 11, song 1452
    {184000, "ice: the first shapes fly in", 0x2f29a64037e46c69ull},  // stage 13, song 1533
    {193000, "ice: the seventh shape flies in", 0x93a4e5e646faa0aeull},  // stage 19, song 1608
    {210000, "ice: the orbit", 0x4280faa550708fbbull},  // stage 22, song 1749
    {218000, "ice: the large pair", 0x674c685cf0a939d4ull},  // stage 24, song 1816
    {228000, "ice: spinning", 0x0d539025b216707cull},  // stage 26, song 1899
    {236500, "ice: fading out", 0xb34e939421285984ull},  // stage 28, song 1970
    {240000, "face: fading in", 0xeb1146208f11488cull},  // stage 29, song 2000
    {248000, "face: the camera wanders", 0x6e6d4e0920586a70ull},  // stage 29, song 2066
    {256000, "face: before the cue", 0x7a04de9201b8e5f0ull},  // stage 29, song 2133
};

struct GoldenFrame {
    bool taken = false;
    uint64_t hash = 0;
    int stage = 0, song = 0;
};

// The screen in the colours on show, as a PPM picture.
void write_picture(const std::filesystem::path& file)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return;
    std::fprintf(out, "P6 %d %d 255\n", SCREEN_WIDTH, SCREEN_HEIGHT);
    for (uint8_t p : g_screen)
        for (int k = 0; k < 3; ++k)
            std::fputc(g_display[p * 3 + k] * 255 / 63, out);
    std::fclose(out);
}

struct ShowRun {
    std::array<GoldenFrame, std::size(GOLDEN)> golden{};
    uint64_t part_start = 0;
    std::vector<ShowFrame> frames;
    Palette crush_colours{};  // with the sixteen lights out
    Palette band_colours{}, grey_colours{}, ice_colours{}, flesh_colours{};
    std::vector<Palette> wash_out;  // the palette on show at each step of virtual time after the face scene
    Palette flesh_after{};

    std::vector<const ShowFrame*> of(Scene scene) const
    {
        std::vector<const ShowFrame*> selected;
        for (const ShowFrame& f : frames)
            if (f.scene == scene)
                selected.push_back(&f);
        return selected;
    }
};

uint64_t screen_hash()
{
    return shown_colours_hash(g_screen, g_display);
}

int heard_song_position()
{
    MusicPosition p = heard_music_position();
    return p.order * ROWS_PER_ORDER + p.row;
}

bool crush_strip_on_screen()
{
    const Block* strip = opening_part().pictures.crush;
    for (int y = 0; y < SCREEN_HEIGHT - (RUBBER_BOTTOM + 1); ++y)
        if (std::memcmp(g_screen + (RUBBER_BOTTOM + 1 + y) * SCREEN_WIDTH, strip->pixels() + y * strip->width, SCREEN_WIDTH) != 0)
            return false;
    return true;
}

// Whether the cue picture drawn last is whole on the screen: every pixel it sets has its colour.
bool cue_on_screen(int picture)
{
    constexpr uint8_t UNSET = 0;
    std::vector<uint8_t> drawn(SCREEN_WIDTH * SCREEN_HEIGHT, UNSET);
    if (picture < 4) {
        static constexpr int tops[] = {8, 56, 103, 150}, bottoms[] = {56, 103, 150, 199};
        for (int y = tops[picture]; y <= bottoms[picture]; ++y)
            std::memcpy(&drawn[y * SCREEN_WIDTH], opening_part().pictures.yocheck->pixels() + y * SCREEN_WIDTH, SCREEN_WIDTH);
    } else {
        static constexpr int first[] = {0, 1, 5, 2, 3, 4, 3, 4, 6, 7, 8};
        static constexpr int second[] = {-1, -1, -1, -1, -1, -1, 0, 1, -1, -1, -1};
        draw_run_length_picture(opening_part().run_length_pictures[first[picture - 4]], drawn);
        if (second[picture - 4] >= 0)
            draw_run_length_picture(opening_part().run_length_pictures[second[picture - 4]], drawn);
    }
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
        if (drawn[i] != UNSET && g_screen[i] != drawn[i])
            return false;
    return true;
}

ShowFrame observe()
{
    ShowFrame f{};
    f.scene = g_scene;
    f.ms = clock_now_ms();
    f.stage = stage;
    f.stage_ticks = stage_ticks;
    f.song = heard_song_position();
    f.hash = screen_hash();
    f.display = g_display;
    f.trails = trails_state();
    if (g_scene == Scene::rubber)
        f.strip_intact = crush_strip_on_screen();
    if (g_scene == Scene::ice)
        for (int i = 0; i < 12; ++i)
            f.z[i] = scene3d().objects[i].position.z;
    return f;
}

// The windowed program's show from the start of the opening part, without a window, once per process.
const ShowRun& show_run()
{
    static ShowRun run = [] {
        ShowRun r;
        // A font of one empty glyph: these scenes print nothing.
        ScratchDir font_folder;
        std::vector<uint8_t> font(17 + 256 + 4, 0);
        font[15] = 17;
        for (int code = 0; code < 128; ++code) {
            font[17 + 2 * code] = (17 + 256) & 0xFF;
            font[17 + 2 * code + 1] = (17 + 256) >> 8;
        }
        font_folder.write("SYSTEM.VFN", font);
        std::filesystem::current_path(font_folder.path());
        use_virtual_clock();
        create_frame_lock();
        init_graphics(g_screen, SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
        set_palette_hook(display_hook);
        set_show_program(SHOW_WINDOWED);
        if (chdir(std::getenv("KESTLE_DATA")) != 0)
            ADD_FAILURE() << "no forged data";
        open_library_file("kestle.000");
        work_block = new_block_from_target(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        set_draw_target(work_block);

        r.part_start = clock_now_ms();
        set_up_opening_part();
        r.crush_colours = opening_part().palette_slots[4];
        for (int k = 0; k < RUBBER_LIGHTS; ++k)
            set_rgb(128 + 2 * k, 0, 0, 0, r.crush_colours);
        r.band_colours = opening_part().palette_slots[7];
        r.ice_colours = opening_part().palette_slots[8];
        run_title_scene();
        change_to_logo_scene();
        run_logo_scene();
        free_shade_table_picture();

        int previous_cue = 0;
        const uint64_t part_start = r.part_start;
        const char* golden_dir = std::getenv("KESTLE_GOLDEN_DIR");
        set_frame_observer([&] {
            r.frames.push_back(observe());
            ShowFrame& f = r.frames.back();
            for (size_t i = 0; i < std::size(GOLDEN); ++i)
                if (!r.golden[i].taken && f.ms - part_start >= GOLDEN[i].ms) {
                    r.golden[i] = {true, f.hash, f.stage, f.song};
                    if (golden_dir != nullptr)
                        write_picture(std::filesystem::path(golden_dir) / ("golden" + std::to_string(GOLDEN[i].ms) + ".ppm"));
                }
            if (f.scene == Scene::trails && f.trails.cue != previous_cue) {
                f.cue_on_screen = cue_on_screen(TRAILS_CUES[f.trails.cue - 1].picture);
                previous_cue = f.trails.cue;
            }
        });
        g_scene = Scene::rubber;
        run_rubber_picture_scene();
        g_scene = Scene::trails;
        run_trails_scene();
        r.grey_colours = opening_part().palette_slots[7];
        g_scene = Scene::ice;
        run_ice_scene();
        g_scene = Scene::face;
        int watcher = follow_virtual_clock([&](uint64_t) {
            if (stage == FACE_END_STAGE)
                r.wash_out.push_back(g_display);
        });
        run_face_scene();
        unfollow_virtual_clock(watcher);
        r.flesh_after = opening_part().palette_slots[9];
        make_flesh_ramp();
        r.flesh_colours = opening_part().palette_slots[9];
        opening_part().palette_slots[9] = r.flesh_after;
        set_frame_observer({});
        stop_sound();
        std::filesystem::current_path("/");
        return r;
    }();
    return run;
}

std::array<uint8_t, 3> entry(const Palette& palette, int index)
{
    return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
}

bool all_of(const Palette& palette, uint8_t value)
{
    return std::all_of(palette.begin(), palette.end(), [&](uint8_t c) { return c == value; });
}

// A palette still (nearly) black: the first frame's update may already have made a step of its fade.
bool nearly_black(const Palette& palette)
{
    return std::all_of(palette.begin(), palette.end(), [&](uint8_t c) { return c <= 2; });
}

// The first frame of a list that satisfies the test; null when none does.
template <class Test>
const ShowFrame* first_frame(const std::vector<const ShowFrame*>& frames, Test&& test)
{
    for (const ShowFrame* f : frames)
        if (test(*f))
            return f;
    return nullptr;
}

// A change cued on "song position > cue" comes in the first frame that hears the cue or the one after
// (the music may move on between the frame's update and the observer), never before it.
void expect_on_cue(const std::vector<const ShowFrame*>& frames, int cue, bool (*changed)(const ShowFrame&),
                   const std::string& what)
{
    const ShowFrame* first_change = first_frame(frames, changed);
    ASSERT_NE(first_change, nullptr) << what << " never happened";
    EXPECT_GT(first_change->song, cue - 1) << what << " came before its cue";
    size_t heard = 0, changed_at = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] == first_change)
            changed_at = i;
        if (heard == 0 && frames[i]->song > cue)
            heard = i;
    }
    EXPECT_LE(changed_at, heard + 1) << what << " came late";
}

TEST(RubberPictureShow, SixteenLightsGoOutOnTheBeatAndTheStripStays)
{
    const ShowRun& run = show_run();
    const auto frames = run.of(Scene::rubber);
    ASSERT_GT(frames.size(), 1000u);
    EXPECT_EQ(frames.back()->stage, 7);
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const ShowFrame* f) { return f->strip_intact; }))
        << "the mesh never reaches the bottom rows";
    EXPECT_NE(entry(frames.front()->display, 128), (std::array<uint8_t, 3>{0, 0, 0}));

    static int light;
    for (light = 0; light < RUBBER_LIGHTS; ++light)
        expect_on_cue(frames, RUBBER_LIGHTS_OUT[light],
                      [](const ShowFrame& f) { return entry(f.display, 128 + 2 * light) == std::array<uint8_t, 3>{}; },
                      "light " + std::to_string(light));

    // The fade from 805, and the end at 821.
    expect_on_cue(frames, RUBBER_FADE_AFTER,
                  [](const ShowFrame& f) { return f.song > 700 && f.display != show_run().crush_colours; },
                  "the fade");
    expect_on_cue(frames, RUBBER_END_AFTER, [](const ShowFrame& f) { return f.stage == 7; }, "the end");
}

TEST(TrailsShow, CuePicturesFlashInOnTheirCuesOnePerFrame)
{
    const ShowRun& run = show_run();
    const auto frames = run.of(Scene::trails);
    ASSERT_FALSE(frames.empty());
    EXPECT_GE(frames.front()->song, TRAILS_START_AT) << "the set-up waits for the music";
    EXPECT_EQ(frames.back()->stage, 12);
    EXPECT_EQ(frames.back()->trails.cue, TRAILS_CUE_COUNT);

    int cues_seen = 0;
    int previous = 0;
    const ShowFrame* before = nullptr;
    for (const ShowFrame* f : frames) {
        if (f->trails.cue != previous) {
            SCOPED_TRACE("cue " + std::to_string(f->trails.cue - 1));
            EXPECT_EQ(f->trails.cue, previous + 1) << "one cue per frame";
            EXPECT_TRUE(f->cue_on_screen) << "the picture is on the screen in the frame after its cue";
            EXPECT_GT(f->song, TRAILS_CUES[previous].position);
            ASSERT_NE(before, nullptr);
            EXPECT_LE(before->song, TRAILS_CUES[previous].position + 1) << "drawn late";
            ++cues_seen;
            previous = f->trails.cue;
        }
        before = f;
    }
    EXPECT_EQ(cues_seen, TRAILS_CUE_COUNT);
}

TEST(TrailsShow, TheSpriteSweepsOnEachNewPatternAndTheGreyPaletteComesAtStageNine)
{
    const ShowRun& run = show_run();
    const auto frames = run.of(Scene::trails);
    ASSERT_FALSE(frames.empty());
    int restarts = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        const TrailsState& s = frames[i]->trails;
        EXPECT_EQ(s.mo_half_w - 32, s.mo_half_h - 20) << "the sprite keeps its shape";
        EXPECT_LE(s.mo_half_w, 150);
        EXPECT_GE(s.mo_half_w, 28);
        if (s.last_pattern != frames[i - 1]->trails.last_pattern) {
            ++restarts;
            EXPECT_LT(frames[i]->song, TRAILS_SPRITE_BEFORE + 1);
            EXPECT_LE(s.mo_count, 10) << "a new pattern restarts the sweep";
        }
    }
    // One sweep for every pattern from 14 to 18.
    EXPECT_EQ(restarts, TRAILS_SPRITE_BEFORE / ROWS_PER_ORDER - 14);

    const ShowFrame* grey = first_frame(frames, [](const ShowFrame& f) { return f.stage >= 9; });
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->display, run.grey_colours);
    EXPECT_NE(run.grey_colours, run.band_colours);
    for (const ShowFrame* f : frames)
        if (f->stage < 9) {
            ASSERT_EQ(f->display, run.band_colours);
        }
}

TEST(IceShow, TheShapesFlyInInOrderAsThePaletteFadesInOverASecond)
{
    const ShowRun& run = show_run();
    const auto frames = run.of(Scene::ice);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back()->stage, ICE_END_STAGE);

    // The palette: black in the first frame, the ice colours 64 ticks (one second) later.
    EXPECT_TRUE(nearly_black(frames.front()->display));
    const uint64_t start = frames.front()->ms;
    const ShowFrame* shown = first_frame(frames, [&](const ShowFrame& f) { return f.display == run.ice_colours; });
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->ms - start, 950u);
    EXPECT_LE(shown->ms - start, 1050u);

    // Each small shape moves only in its own stage, in order, and ends about 1000 nearer.
    std::vector<int> order;
    for (size_t i = 1; i < frames.size() && frames[i]->stage <= 22; ++i)
        for (int k = 0; k < 12; ++k)
            if (frames[i]->z[k] != frames[i - 1]->z[k]) {
                EXPECT_GE(frames[i]->stage, ICE_FIRST_STAGE + k) << "shape " << k;
                EXPECT_LE(frames[i]->stage, ICE_FIRST_STAGE + k + 1) << "shape " << k;
                if (order.empty() || order.back() != k)
                    order.push_back(k);
            }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // A fixed timeline of 3624 ticks, give or take a tick per stage change.
    const double seconds = static_cast<double>(frames.back()->ms - start) / 1000;
    EXPECT_NEAR(seconds * 64, 3624, 40);
}

TEST(FaceShow, TheFaceFadesInThenWashesToWhiteAndToBlackOnTheCue)
{
    const ShowRun& run = show_run();
    const auto frames = run.of(Scene::face);
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(nearly_black(frames.front()->display));
    const ShowFrame* shown = first_frame(frames, [&](const ShowFrame& f) { return f.display == run.flesh_colours; });
    ASSERT_NE(shown, nullptr) << "the face fades in to the flesh ramp";
    EXPECT_GE(shown->ms - frames.front()->ms, 950u);
    EXPECT_LE(shown->ms - frames.front()->ms, 1050u);
    expect_on_cue(frames, FACE_END_AFTER, [](const ShowFrame& f) { return f.stage == FACE_END_STAGE; }, "the end");

    // The wash-out: to white, then to black.
    ASSERT_FALSE(run.wash_out.empty());
    auto white = std::find_if(run.wash_out.begin(), run.wash_out.end(), [](const Palette& p) { return all_of(p, 63); });
    ASSERT_NE(white, run.wash_out.end()) << "the palette washes out to white";
    EXPECT_TRUE(all_of(run.wash_out.back(), 0)) << "and then fades to black";
    EXPECT_TRUE(all_of(run.flesh_after, 63));
}

TEST(ScenesShow, FramesLookAsTheyDid)
{
    const ShowRun& run = show_run();
    const bool print = std::getenv("KESTLE_PRINT_GOLDEN") != nullptr;
    for (size_t i = 0; i < std::size(GOLDEN); ++i) {
        const Golden& g = GOLDEN[i];
        const GoldenFrame& taken = run.golden[i];
        ASSERT_TRUE(taken.taken) << g.what;
        if (print)
            std::printf("    {%llu, \"%s\", 0x%016" PRIx64 "ull},  // stage %d, song %d\n",
                        static_cast<unsigned long long>(g.ms), g.what, taken.hash, taken.stage, taken.song);
        else
            EXPECT_EQ(taken.hash, g.hash) << "the frame at " << g.ms << " ms (" << g.what << ") has changed";
    }
}

}  // namespace
