// The two programs run as a user runs them: fskestle on a console (and in a full-screen window), dkestle
// on a desktop of its own (Xvfb), with the dialog dismissed and the window closed as a person would.
#include "tests/support/child_process.h"
#include "tests/support/formats_support.h"
#include "tests/support/x11_display.h"
#include "platform/indexed_image.h"
#include "tools/writers/fli_writer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr const char* INSTRUCTIONS_END = "unresponsive for 30 seconds then suspend the program.\n";
constexpr const char* BANNER_START = "\nOS/2 Warp/Merlin Full Screen Technology demo- Kestle/2\n";
constexpr const char* TITLE = "Kestle/2 Technology Demo";
// Generous for a sanitizer build on a busy machine; the programs are far quicker.
constexpr auto START_LIMIT = 20s;

// Where the programs run: the system font and an opening animation whose one frame, all palette entry 1
// (pure red), stays on show for a minute. The show is busy with it for the whole test, and what it shows
// is known.
class ShowStage {
public:
    ShowStage()
    {
        std::filesystem::copy_file(forged_data_dir() / "SYSTEM.VFN", dir_.path() / "SYSTEM.VFN");
        FliAnimation animation;
        animation.delay_ms = 60000;
        FliFrame frame{std::vector<uint8_t>(SCREEN_PIXELS, 1), Palette{}};
        frame.palette[3] = 63;
        animation.frames.push_back(frame);
        dir_.write("tavrik.fli", encode_fli(animation));
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ScratchDir dir_;
};

constexpr uint32_t SHOW_RED = 0xFC0000;  // entry 1, (63, 0, 0) widened by shifting left 2

ChildOptions fskestle(const std::filesystem::path& dir)
{
    return {programs_dir() / "fskestle", dir, {{"SDL_VIDEODRIVER", "dummy"}}};
}

ChildOptions dkestle_on(const XvfbDisplay& x, const std::filesystem::path& dir,
                        const std::filesystem::path& program = programs_dir() / "dkestle")
{
    return {program, dir, {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}};
}

// Pixels of the shot that differ from what `expected` says for their place, sampled every 4th.
int wrong_pixels(const WindowShot& shot, const std::function<uint32_t(int x, int y)>& expected)
{
    int wrong = 0;
    for (int y = 0; y < shot.height; y += 4)
        for (int x = 0; x < shot.width; x += 4)
            wrong += shot.at(x, y) != expected(x, y);
    return wrong;
}

// Waits until the window shows the expected picture; returns the pixels still wrong at the end.
int wait_for_picture(XvfbDisplay& x, unsigned long window, const std::function<uint32_t(int, int)>& expected)
{
    int wrong = -1;
    auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (wrong != 0 && std::chrono::steady_clock::now() < deadline) {
        wrong = wrong_pixels(x.shoot(window), expected);
        if (wrong != 0)
            std::this_thread::sleep_for(50ms);
    }
    return wrong;
}

// Red inside the centred 4:3 rectangle of a width x height output, black around it.
std::function<uint32_t(int, int)> letterboxed_red(int width, int height)
{
    ScreenRect box = letterbox_4_3(width, height);
    return [box](int x, int y) {
        bool inside = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        return inside ? SHOW_RED : 0u;
    };
}

// Keys go to the window that has the focus; SDL takes a focus change in after a short delay.
bool type_into(XvfbDisplay& x, unsigned long window, const std::string& keys)
{
    bool focused = x.xdotool("windowfocus --sync " + std::to_string(window));
    std::this_thread::sleep_for(400ms);
    return focused && x.xdotool("key " + keys);
}

TEST(FullScreenProgram, PrintsBannerWaitsForAKeyThenQuitsOnQWithExitCodeOne)
{
    ShowStage stage;
    for (const char* quit : {"q", "Q"}) {
        ChildProcess program(fskestle(stage.path()));
        std::string text = program.read_output_until(INSTRUCTIONS_END, START_LIMIT);
        ASSERT_EQ(text.rfind(BANNER_START, 0), 0u) << text;
        EXPECT_NE(text.find("To quit, type 'Q'."), std::string::npos);

        program.write_input("x");  // the one key that starts the show
        std::this_thread::sleep_for(300ms);
        program.write_input("p");  // not Q: the show goes on
        EXPECT_FALSE(program.wait_exit(300ms)) << "only Q ends the show";

        program.write_input(quit);
        EXPECT_EQ(program.wait_exit(1s), 1) << "key " << quit;
    }
}

TEST(FullScreenProgram, ShowsTheScreenLetterboxedAndQuitsOnQTypedIntoItsWindow)
{
    ShowStage stage;
    XvfbDisplay x(1280, 768);
    ChildOptions options = fskestle(stage.path());
    options.environment = {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt}};
    ChildProcess program(options);
    program.read_output_until(INSTRUCTIONS_END, START_LIMIT);
    program.write_input("\n");
    auto window = x.find_window("fskestle", START_LIMIT);
    ASSERT_TRUE(window) << "the full-screen window";
    WindowPlace where = x.place(*window);
    EXPECT_EQ(where.width, 1280) << "the whole screen";
    EXPECT_EQ(where.height, 768);
    EXPECT_EQ(wait_for_picture(x, *window, letterboxed_red(1280, 768)), 0)
        << "the animation's red frame through the DAC, 4:3 between black bars";

    // The window takes keys once SDL has seen it gain the focus; a key before that is lost, so it is
    // pressed again until the program ends, as a person would.
    std::optional<int> code;
    auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (!code && std::chrono::steady_clock::now() < deadline) {
        if (auto current = x.find_window("fskestle", 0ms))
            type_into(x, *current, "q");
        code = program.wait_exit(1s);
    }
    EXPECT_EQ(code, 1);
}

// The share of sampled pixels in the voxel flight's sky colour, (27, 40, 51) widened.
double sky_share(const WindowShot& shot)
{
    int sky = 0, all = 0;
    for (int y = 0; y < shot.height; y += 8)
        for (int x = 0; x < shot.width; x += 8, ++all)
            sky += shot.at(x, y) == 0x6CA0CCu;
    return all ? static_cast<double>(sky) / all : 0;
}

void write_ppm(const std::filesystem::path& file, const WindowShot& shot)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return;
    std::fprintf(out, "P6 %d %d 255\n", shot.width, shot.height);
    for (uint32_t p : shot.pixels)
        for (int shift : {16, 8, 0})
            std::fputc((p >> shift) & 0xFF, out);
    std::fclose(out);
}

// The whole show's opening under Xvfb, on the forged data: the voxel flight comes on screen, P puts the
// window away and R brings it back with the flight going on, Q ends the program. Screenshots of the flight
// are written to KESTLE_SHOT_DIR when it is set.
TEST(FullScreenProgram, FliesTheVoxelLandscapePausesAndResumesOnTheConsoleKeys)
{
    XvfbDisplay x(640, 480);
    ChildOptions options = fskestle(forged_data_dir());
    options.environment = {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt}};
    ChildProcess program(options);
    program.read_output_until(INSTRUCTIONS_END, START_LIMIT);
    program.write_input("\n");
    auto window = x.find_window("fskestle", START_LIMIT);
    ASSERT_TRUE(window);

    // The flight begins with the logo scene's end, some 40 s into the music.
    WindowShot flight;
    auto deadline = std::chrono::steady_clock::now() + 150s;
    while (std::chrono::steady_clock::now() < deadline) {
        flight = x.shoot(*window);
        if (sky_share(flight) > 0.3 && sky_share(flight) < 0.95)
            break;
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_GT(sky_share(flight), 0.3) << "the voxel flight: sky over the landscape";
    std::this_thread::sleep_for(1500ms);
    WindowShot later = x.shoot(*window);
    EXPECT_NE(later.pixels, flight.pixels) << "the flight moves";
    if (const char* dir = std::getenv("KESTLE_SHOT_DIR")) {
        write_ppm(std::filesystem::path(dir) / "fskestle-voxel-1.ppm", flight);
        write_ppm(std::filesystem::path(dir) / "fskestle-voxel-2.ppm", later);
    }

    program.write_input("p");
    auto visible = [&] { return x.xdotool("search --onlyvisible --name fskestle"); };
    auto wait_until = [](auto condition, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        return condition();
    };
    EXPECT_TRUE(wait_until([&] { return !visible(); }, 5s)) << "P releases the display: the window goes away";
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(program.wait_exit(0ms)) << "paused, still running";
    program.write_input("P");  // a second P changes nothing
    program.write_input("r");
    EXPECT_TRUE(wait_until(visible, 5s)) << "R brings the window back";
    std::this_thread::sleep_for(500ms);
    WindowShot resumed = x.shoot(*window);
    EXPECT_GT(sky_share(resumed), 0.2) << "the flight, where it stopped";
    std::this_thread::sleep_for(1500ms);
    EXPECT_NE(x.shoot(*window).pixels, resumed.pixels) << "and on from there";

    program.write_input("q");
    EXPECT_EQ(program.wait_exit(2s), 1);
}

TEST(Programs, MissingSystemFontEndsWithErrorLoadingFonts)
{
    ScratchDir empty;
    {
        ChildProcess program(fskestle(empty.path()));
        program.read_output_until(INSTRUCTIONS_END, START_LIMIT);
        program.write_input("x");
        EXPECT_EQ(program.wait_exit(START_LIMIT), 1);
        EXPECT_NE(program.read_output_until("Error Loading Fonts", 1s).find("Error Loading Fonts"), std::string::npos);
    }
    {
        ChildProcess program({programs_dir() / "dkestle", empty.path(), {}});
        EXPECT_EQ(program.wait_exit(START_LIMIT), 1);
        EXPECT_NE(program.read_output_until("Error Loading Fonts", 1s).find("Error Loading Fonts"), std::string::npos);
    }
}

TEST(WindowedProgram, WithoutADisplayEndsWithOneLineAndAnErrorCode)
{
    ScratchDir dir;
    std::string errors = dir.file("stderr.txt");
    std::string command = "cd " + forged_data_dir().string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                          "SDL_VIDEODRIVER=x11 " + (programs_dir() / "dkestle").string() + " 2>" + errors;
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "no crash";
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::vector<uint8_t> text = read_whole_file(errors);
    std::string message(text.begin(), text.end());
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("no display"), std::string::npos) << message;
}

// The about dialog's picture, as the forge painted it.
SDL_Surface* product_picture()
{
    SDL_Surface* indexed = SDL_LoadBMP((forged_data_dir() / "resources/product.bmp").c_str());
    if (!indexed)
        return nullptr;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(indexed, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(indexed);
    return rgb;
}

// How many sampled pixels of the dialog show the product picture (at the top, centred, above the button).
int picture_pixels_shown(const WindowShot& shot, SDL_Surface* picture, int* tested)
{
    int left = (shot.width - 485) / 2, best = 0;
    for (int top = 0; top < 12; ++top) {
        int matched = 0;
        *tested = 0;
        for (int y = 0; y < 360; y += 7)
            for (int x = 0; x < 485; x += 5) {
                uint32_t want = static_cast<uint32_t*>(picture->pixels)[y * picture->pitch / 4 + x] & 0xFFFFFF;
                ++*tested;
                matched += shot.at(left + x, top + y) == want;
            }
        best = std::max(best, matched);
    }
    return best;
}

void expect_dialog_shows_product_picture(XvfbDisplay& x, unsigned long dialog)
{
    SDL_Surface* picture = product_picture();
    ASSERT_NE(picture, nullptr);
    int matched = 0, tested = 1;
    auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (matched != tested && std::chrono::steady_clock::now() < deadline) {
        WindowShot shot = x.shoot(dialog);
        ASSERT_GE(shot.width, 485);
        ASSERT_GE(shot.height, 360 + 30);
        matched = picture_pixels_shown(shot, picture, &tested);
        std::this_thread::sleep_for(50ms);
    }
    SDL_FreeSurface(picture);
    EXPECT_EQ(matched, tested) << "the dialog shows the product picture pixel for pixel";
    // Under the picture (rows 5..364) and above the button, a line of black text: the flashing-lights warning.
    WindowShot shot = x.shoot(dialog);
    int ink = 0;
    for (int y = 366; y < 380 && y < shot.height; ++y)
        for (int x_at = 0; x_at < shot.width; ++x_at)
            ink += shot.at(x_at, y) == 0;
    EXPECT_GT(ink, 100) << "the dialog warns of flashing lights under the picture";
}

TEST(WindowedProgram, DialogThenTheShowScaledIntoTheWindowWithFullScreenToggleThenClosesWithExitCodeZero)
{
    ShowStage stage;
    XvfbDisplay x(1600, 1000);
    ChildProcess program(dkestle_on(x, stage.path()));
    auto dialog = x.find_window("Product information", START_LIMIT);
    ASSERT_TRUE(dialog) << "the about dialog comes first";
    EXPECT_FALSE(x.find_window(TITLE, 0ms)) << "the main window does not exist while the dialog is up";
    expect_dialog_shows_product_picture(x, *dialog);

    ASSERT_TRUE(type_into(x, *dialog, "Return"));
    auto window = x.find_window(TITLE, START_LIMIT);
    ASSERT_TRUE(window) << "the main window after the dialog";
    WindowPlace where = x.place(*window);
    EXPECT_EQ(where.width, 960) << "320 x 3: the largest whole factor within two thirds of 1600 x 1000";
    EXPECT_EQ(where.height, 600);
    EXPECT_EQ(where.x, (1600 - 960) / 2) << "centred";
    EXPECT_EQ(where.y, (1000 - 600) / 2);

    std::vector<unsigned long> icon = x.cardinals(*window, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u + 32 * 32) << "the program's icon";
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);

    // The animation's red frame, through the palette hook and the blit thread, over the whole client area.
    auto all_red = [](int, int) { return SHOW_RED; };
    EXPECT_EQ(wait_for_picture(x, *window, all_red), 0);

    // The game server's Alt+Enter: full screen keeps the 4:3 shape, letterboxed on the 1600 x 1000
    // screen. (This X server has no window manager to enlarge the window, so the window shows the left
    // part of the full-screen picture: the black bar, then red.)
    ASSERT_TRUE(type_into(x, *window, "alt+Return"));
    EXPECT_EQ(wait_for_picture(x, *window, letterboxed_red(1600, 1000)), 0);
    ASSERT_TRUE(type_into(x, *window, "alt+Return"));
    EXPECT_EQ(wait_for_picture(x, *window, all_red), 0) << "and back";

    x.ask_to_close(*window);
    EXPECT_EQ(program.wait_exit(1s), 0) << "closing the window ends the program within a second";
}

// Whether the picture in the window changes within `limit`, looked at every 300 ms.
bool picture_moves(XvfbDisplay& x, unsigned long window, std::chrono::milliseconds limit)
{
    WindowShot before = x.shoot(window);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(300ms);
        WindowShot now = x.shoot(window);
        if (now.pixels != before.pixels)
            return true;
        before = std::move(now);
    }
    return false;
}

TEST(WindowedProgram, SpacePAndRPauseAndResumeTheShowWithTheTitleSayingSo)
{
    XvfbDisplay x(1280, 1024);
    ChildOptions options = dkestle_on(x, forged_data_dir());
    options.arguments = {"--no-dialog", "--mute", "--scale", "1"};
    ChildProcess program(options);
    auto window = x.find_window(TITLE, START_LIMIT);
    ASSERT_TRUE(window);
    ASSERT_TRUE(picture_moves(x, *window, START_LIMIT)) << "the opening animation plays";

    const std::string paused_title = std::string(TITLE) + " (paused)";
    struct Keys {
        const char* pause;
        const char* resume;
    };
    for (const Keys& keys : {Keys{"space", "space"}, Keys{"p", "r"}}) {
        SCOPED_TRACE(std::string(keys.pause) + " then " + keys.resume);
        ASSERT_TRUE(type_into(x, *window, keys.pause));
        auto paused = x.find_window(paused_title, 5s);
        ASSERT_TRUE(paused) << "the title says \"paused\"";
        std::this_thread::sleep_for(300ms);  // a frame under way when the key came is finished
        const WindowShot still = x.shoot(*paused);
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(x.shoot(*paused).pixels, still.pixels) << "the picture stands still while paused";
        if (std::string(keys.pause) == "p")
            ASSERT_TRUE(type_into(x, *paused, "p")) << "a second P changes nothing";
        EXPECT_EQ(x.shoot(*paused).pixels, still.pixels);
        ASSERT_TRUE(type_into(x, *paused, keys.resume));
        window = x.find_window(TITLE, 5s);
        ASSERT_TRUE(window) << "the title without \"paused\" again";
        EXPECT_TRUE(picture_moves(x, *window, 10s)) << "and the show goes on";
    }
    x.ask_to_close(*window);
    EXPECT_EQ(program.wait_exit(1s), 0);
}

TEST(WindowedProgram, WarnsOnceWithoutTheGameServerAndRunsOn)
{
    // The program and the library it links, without the plug-in beside them.
    ScratchDir dir;
    for (const char* file : {"dkestle", "libvktbase.so"})
        std::filesystem::copy_file(programs_dir() / file, dir.path() / file);
    ShowStage stage;
    XvfbDisplay x(1280, 1024);
    ChildProcess program(dkestle_on(x, stage.path(), dir.path() / "dkestle"));
    auto dialog = x.find_window("Product information", START_LIMIT);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(type_into(x, *dialog, "space"));

    auto warning = x.find_window("Warning", START_LIMIT);
    ASSERT_TRUE(warning) << "the missing plug-in is reported";
    EXPECT_FALSE(x.find_window(TITLE, 0ms)) << "before the main window is shown";
    ASSERT_TRUE(type_into(x, *warning, "Return"));

    auto window = x.find_window(TITLE, START_LIMIT);
    ASSERT_TRUE(window);
    EXPECT_EQ(x.place(*window).width, 640) << "1280 x 1024: the width allows a factor of 2";
    EXPECT_FALSE(x.find_window("Warning", 0ms)) << "once";
    x.ask_to_close(*window);
    EXPECT_EQ(program.wait_exit(1s), 0);
}

}  // namespace
