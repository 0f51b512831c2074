// What a user of the programs meets around the show: options on the real command line, F12
// screenshots, the window's look, Escape, and an installation started from anywhere.
#include "frontends/common/options.h"
#include "platform/indexed_image.h"
#include "tests/support/child_process.h"
#include "tests/support/formats_support.h"
#include "tests/support/x11_display.h"
#include "tools/writers/fli_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Runs the real programs as child processes, mostly against a private X server, and judges them by
// their windows, output, exit codes and the files they leave. PictureData supplies a show that
// stands still, so a screenshot, a window shot and a recorded frame can be compared without exact
// timing. The helpers find a window, wait for its picture, send keys and read PNG files back as
// plain colours. Later tests install the build into a scratch prefix and start the programs from
// there, and the last one compares the manual pages with the help text.
constexpr const char* TITLE = "Kestle/2 Technology Demo";
// The last words fskestle prints before it waits for a key; input is sent only after reading up to
// them.
constexpr const char* INSTRUCTIONS_END = "unresponsive for 30 seconds then suspend the program.\n";
constexpr auto START_LIMIT = 20s;

// A data folder: the system font and an opening animation of one frame that stays on show for a minute.
// The frame is a pattern of 16 colours in 8 x 8 squares, or one colour all over.
class PictureData {
public:
    // The pattern reveals shifted or swapped pixels when pictures are compared one to one; the
    // plain red lets scaling and darkened rows be checked without knowing which show pixel a
    // window pixel came from.
    enum Look { pattern, red };
    explicit PictureData(Look look)
    {
        std::filesystem::copy_file(forged_data_dir() / "SYSTEM.VFN", dir_.path() / "SYSTEM.VFN");
        FliAnimation animation;
        // Starting a program and pressing keys takes seconds, so a minute's delay keeps this one
        // frame on show throughout a test.
        animation.delay_ms = 60000;
        FliFrame frame{std::vector<uint8_t>(SCREEN_PIXELS, 1), Palette{}};
        // Each palette entry has three components from 0 to 63, red first, so the red of entry 1
        // is at index 3. The pixels all start as index 1, which makes the plain look complete
        // here.
        frame.palette[3] = 63;  // entry 1 red
        if (look == pattern) {
            // Indices run from 1 to 16 and leave 0 unused: the square at x = 8, y = 0 gets 2, and
            // the one at x = 0, y = 8 gets 4.
            for (int y = 0; y < SCREEN_HEIGHT; ++y)
                for (int x = 0; x < SCREEN_WIDTH; ++x)
                    frame.pixels[y * SCREEN_WIDTH + x] = static_cast<uint8_t>(1 + (x / 8 + y / 8 * 3) % 16);
            // Entry 1 becomes 3, 23, 60 and entry 16 becomes 63, 48, 15. The red part differs in
            // every entry, so no two squares of different index look alike.
            for (int i = 1; i <= 16; ++i) {
                frame.palette[i * 3] = static_cast<uint8_t>(i * 4 - 1);
                frame.palette[i * 3 + 1] = static_cast<uint8_t>((i * 23) % 64);
                frame.palette[i * 3 + 2] = static_cast<uint8_t>(63 - i * 3);
            }
        }
        animation.frames.push_back(frame);
        dir_.write("tavrik.fli", encode_fli(animation));
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ScratchDir dir_;
};

// Full red in the palette, 63, reaches the screen as 63 * 4 = 252, or 0xFC, and not as 0xFF.
constexpr uint32_t SHOW_RED = 0xFC0000;

// A PNG file as 0xRRGGBB pixels, whatever its colour type.
struct Picture {
    int width = 0;
    int height = 0;
    // Row by row from the top, so the pixel at x, y is at y * width + x; empty in a default
    // Picture.
    std::vector<uint32_t> pixels;
};

// Gives no value when the file cannot be opened or libpng reports an error, so callers must test
// the result before using it.
std::optional<Picture> read_png(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Picture picture;
    // libpng reports an error by jumping back to this point with a non-zero result, which is why
    // the calls below have no checks of their own.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return std::nullopt;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Palette indices become RGB bytes and any alpha is dropped, so palette and RGB files both
    // arrive as the three bytes per pixel that the loop below steps over.
    png_set_expand(png);
    png_set_strip_alpha(png);
    // Must follow the transformations: it updates the row size that png_get_rowbytes reports, and
    // the row buffer is allocated from that.
    png_read_update_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    for (int y = 0; y < picture.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(uint32_t{row[x * 3]} << 16 | uint32_t{row[x * 3 + 1]} << 8 | row[x * 3 + 2]);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

// std::system gives a wait status, not an exit code. The result is the shell's exit code, or -1
// when the shell did not exit normally.
int run_command(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps spaces and other special characters from being split or expanded by the shell. The path
// itself must contain no single quote.
std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// A file that cannot be opened reads as empty text, so a check for expected words then fails
// rather than the reading itself.
std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the windowed display shows of this data half a second in, as the recorder writes it.
Picture recorded_picture(const PictureData& data)
{
    ScratchDir out;
    EXPECT_EQ(run_command(quoted(programs_dir() / "kestle-record") + " " + quoted(out.path()) + " --data " +
                          quoted(data.path()) + " --seconds 1 --fps 2 >/dev/null 2>&1"),
              0);
    // At two frames a second the second frame stands for half a second into the show.
    std::optional<Picture> frame = read_png(out.path() / "frame000002.png");
    EXPECT_TRUE(frame);
    // After a failed recording the empty picture travels on, and expect_same_picture rejects it by
    // its pixel count.
    return frame.value_or(Picture{});
}

// Points the program at the test's own X server and uses SDL's dummy sound driver, so no sound
// device is needed. The last parameter lets the installation test start the installed program
// instead of the built one.
ChildOptions dkestle_on(const XvfbDisplay& x, const std::filesystem::path& dir, std::vector<std::string> arguments,
                        const std::filesystem::path& program = programs_dir() / "dkestle")
{
    ChildOptions options{program, dir, {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt},
                                        {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}}};
    options.arguments = std::move(arguments);
    return options;
}

// Keys go to the window that has the focus; SDL takes a focus change in after a short delay.
bool type_into(XvfbDisplay& x, unsigned long window, const std::string& keys)
{
    bool focused = x.xdotool("windowfocus --sync " + std::to_string(window));
    std::this_thread::sleep_for(400ms);
    // When focusing failed no key is sent at all, since it could land in another window.
    return focused && x.xdotool("key " + keys);
}

// Waits until the window's picture passes `shows`; true when it did within the start limit.
bool wait_until_shown(XvfbDisplay& x, unsigned long window, const std::function<bool(const WindowShot&)>& shows)
{
    // A steady clock keeps the limit right even if the system time is changed during the wait.
    auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (std::chrono::steady_clock::now() < deadline) {
        if (shows(x.shoot(window)))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The width is tested first so that an empty shot is never indexed. The centre suits the pattern:
// show pixel 160, 100 has index 1 + (20 + 36) % 16 = 9, which is not black. The mask drops the top
// byte, which is no part of the colour.
bool lit(const WindowShot& shot)
{
    return shot.width > 0 && (shot.at(shot.width / 2, shot.height / 2) & 0xFFFFFF) != 0;
}

// Presses F12 until the program names a new screenshot (a key may be lost while the focus settles);
// the file's name, or empty.
std::string take_screenshot(XvfbDisplay& x, ChildProcess& program, const std::string& window_title, int number)
{
    // Only one digit fits after the three zeros, so number must be from 1 to 9.
    const std::string name = "kestle000" + std::to_string(number) + ".png";
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The window is looked up afresh on each attempt. If it is missing, the key press is
        // skipped but the output is still given its two seconds.
        if (auto window = x.find_window(window_title, 0ms))
            type_into(x, *window, "F12");
        std::string output = program.read_output_until(name + "\n", 2s);
        // Reading can also end at the time limit, so the output is checked again; the newline
        // after the name ensures that the whole name has arrived.
        if (output.find("Screenshot ") != std::string::npos && output.find(name + "\n") != std::string::npos)
            return name;
    }
    return "";
}

// A failed ASSERT leaves only this function, and the calling test carries on. The sizes are
// compared before the loop because it indexes both pictures with the same i.
void expect_same_picture(const std::optional<Picture>& shot, const Picture& expected)
{
    ASSERT_TRUE(shot) << "a readable PNG";
    ASSERT_EQ(shot->width, 320);
    ASSERT_EQ(shot->height, 200);
    ASSERT_EQ(expected.pixels.size(), shot->pixels.size());
    int different = 0;
    for (size_t i = 0; i < shot->pixels.size(); ++i)
        different += shot->pixels[i] != expected.pixels[i];
    EXPECT_EQ(different, 0) << "pixels unlike the recorder's frame";
}

TEST(Screenshots, F12WritesThePictureOnShowIntoTheFolderTheProgramStartedIn)
{
    PictureData data(PictureData::pattern);
    // One recorded frame serves as the reference for both programs, which ties the windowed and
    // full-screen pictures to each other as well.
    const Picture expected = recorded_picture(data);
    XvfbDisplay x(1280, 1024);

    {
        SCOPED_TRACE("dkestle");
        ScratchDir start;
        ChildProcess program(dkestle_on(x, start.path(), {"--data", data.path().string(), "--no-dialog", "--mute"}));
        auto window = x.find_window(TITLE, START_LIMIT);
        ASSERT_TRUE(window) << "no dialog first";
        // F12 has to wait for the first frame, as a screenshot taken earlier could catch a window
        // that is still black.
        ASSERT_TRUE(wait_until_shown(x, *window, lit));
        ASSERT_EQ(take_screenshot(x, program, TITLE, 1), "kestle0001.png");
        expect_same_picture(read_png(start.path() / "kestle0001.png"), expected);
        ASSERT_EQ(take_screenshot(x, program, TITLE, 2), "kestle0002.png") << "numbered on";
        expect_same_picture(read_png(start.path() / "kestle0002.png"), expected);
        EXPECT_FALSE(std::filesystem::exists(data.path() / "kestle0001.png")) << "not into the data folder";

        ASSERT_TRUE(type_into(x, *window, "Escape"));
        EXPECT_EQ(program.wait_exit(2s), 0) << "Escape closes the window";
    }
    {
        SCOPED_TRACE("fskestle");
        ScratchDir start;
        start.write("kestle0001.png", std::vector<uint8_t>{1});  // a screenshot of an earlier run stays
        ChildProcess program({programs_dir() / "fskestle", start.path(),
                              {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}},
                              {"--data", data.path().string(), "--mute"}});
        // fskestle prints its instructions first and opens the window only after a key, so the
        // newline below must not be left out.
        std::string text = program.read_output_until(INSTRUCTIONS_END, START_LIMIT);
        EXPECT_NE(text.find("NOSOUND driver loaded OK"), std::string::npos) << "--mute: the silent output";
        program.write_input("\n");
        auto window = x.find_window("fskestle", START_LIMIT);
        ASSERT_TRUE(window);
        ASSERT_TRUE(wait_until_shown(x, *window, lit));
        // The file placed beforehand occupies number 1, so the first screenshot of this run has to
        // be number 2.
        ASSERT_EQ(take_screenshot(x, program, "fskestle", 2), "kestle0002.png");
        expect_same_picture(read_png(start.path() / "kestle0002.png"), expected);
        // Still the single byte written above, so the older file was not overwritten.
        EXPECT_EQ(read_whole_file(start.file("kestle0001.png")).size(), 1u);
        program.write_input("q");
        // Leaving fskestle with q gives exit code 1, whereas closing dkestle gives 0.
        EXPECT_EQ(program.wait_exit(2s), 1);
    }
}

// Every pixel of the shot is `colour`, except on the rows `darker` picks, which are darker than it.
int pixels_unlike(const WindowShot& shot, uint32_t colour, const std::function<bool(int y)>& darker)
{
    int wrong = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; x += 7) {
            // Every seventh column is enough, since the expected colour depends on the row alone;
            // every row is still visited.
            uint32_t pixel = shot.at(x, y) & 0xFFFFFF;
            // A darkened row is judged by its red part only, which must be above 0x40 and below
            // that of the colour: for 0xFC0000 that means 0x41 to 0xFB.
            bool ok = darker(y) ? pixel != colour && (pixel >> 16) < (colour >> 16) && (pixel >> 16) > 0x40
                                : pixel == colour;
            wrong += !ok;
        }
    return wrong;
}

TEST(WindowLook, ScaleAspectAndScanlinesShapeTheWindowAndLeaveTheShowsPixelsAlone)
{
    struct Case {
        std::vector<std::string> options;
        int width, height;
        std::function<bool(int y)> darker;  // the rows the scanlines darken
    };
    // An aspect of 4:3 stretches the height by 6/5, so 200 rows become 240 and 400 become 480.
    // Scanlines darken the second of each pair of rows at scale 2, but at scale 1 there is no
    // spare row to darken. The options are given both as two words and with an equals sign.
    const Case cases[] = {
        {{"--scale", "1"}, 320, 200, [](int) { return false; }},
        {{"--scale", "3"}, 960, 600, [](int) { return false; }},
        {{"--scale=1", "--aspect=4:3"}, 320, 240, [](int) { return false; }},
        {{"--scale", "2", "--aspect", "4:3"}, 640, 480, [](int) { return false; }},
        {{"--scale", "1", "--scanlines"}, 320, 200, [](int) { return false; }},
        {{"--scale", "2", "--scanlines"}, 640, 400, [](int y) { return y % 2 == 1; }},
    };
    PictureData data(PictureData::red);
    XvfbDisplay x(1280, 1024);
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& o : c.options)
            shown += o + " ";
        SCOPED_TRACE(shown);
        ScratchDir start;
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--data", data.path().string(), "--no-dialog", "--mute"});
        ChildProcess program(dkestle_on(x, start.path(), arguments));
        auto window = x.find_window(TITLE, START_LIMIT);
        ASSERT_TRUE(window);
        WindowPlace place = x.place(*window);
        EXPECT_EQ(place.width, c.width);
        EXPECT_EQ(place.height, c.height);
        EXPECT_TRUE(wait_until_shown(x, *window, [&](const WindowShot& shot) {
            return pixels_unlike(shot, SHOW_RED, c.darker) == 0;
        })) << "red, darkened on the scanlines only";
        ASSERT_NE(take_screenshot(x, program, TITLE, 1), "");
        std::optional<Picture> shot = read_png(start.path() / "kestle0001.png");
        ASSERT_TRUE(shot);
        // The count stays at one red pixel per show pixel at each scale and aspect, so neither
        // enlargement nor scanlines may reach the file.
        EXPECT_EQ(std::count(shot->pixels.begin(), shot->pixels.end(), SHOW_RED), SCREEN_PIXELS)
            << "the screenshot is the show's own picture";
        x.ask_to_close(*window);
        EXPECT_EQ(program.wait_exit(2s), 0);
    }
}

TEST(WindowLook, FullScreenAtTheStartWithThePlugInKeepsTheShapeOfTheScreen)
{
    PictureData data(PictureData::red);
    XvfbDisplay x(1600, 1000);
    ScratchDir start;
    // No --mute here, unlike the other runs with --no-dialog, so the start goes through the sound
    // plug-in.
    ChildProcess program(dkestle_on(x, start.path(), {"--fullscreen", "--data", data.path().string(), "--no-dialog"}));
    auto window = x.find_window(TITLE, START_LIMIT);
    ASSERT_TRUE(window);
    // No window manager enlarges the window on this X server: it shows the left of the full-screen
    // picture, the black bar of the 4:3 box on 1600 x 1000 and then red.
    ScreenRect box = letterbox_4_3(1600, 1000);
    // A 4:3 box 1000 high is about 1333 wide, which leaves bars of about 133 columns. The test
    // looks one column to each side of that edge, and the width check comes first so both columns
    // exist in the shot.
    EXPECT_TRUE(wait_until_shown(x, *window, [&](const WindowShot& shot) {
        return shot.width > box.x + 1 && (shot.at(box.x - 1, shot.height / 2) & 0xFFFFFF) == 0 &&
               (shot.at(box.x + 1, shot.height / 2) & 0xFFFFFF) == SHOW_RED;
    }));
    x.ask_to_close(*window);
    EXPECT_EQ(program.wait_exit(2s), 0);
}

TEST(CommandLine, TheProgramsAnswerHelpVersionAndMistakesBeforeAnythingElse)
{
    struct Case {
        const char* program;
        const char* arguments;
        int exit_code;
        const char* out;  // in standard output
        const char* err;  // in standard error; one line
    };
    // An empty string is found in any text, so an empty out or err here means that stream is not
    // checked by the search.
    const Case cases[] = {
        {"dkestle", "--help", 0, "Escape", ""},
        {"fskestle", "--help", 0, "P                    pause", ""},
        {"dkestle", "--version", 0, "dkestle (Kestle/2 Technology Demo) ", ""},
        {"fskestle", "--version", 0, "fskestle (Kestle/2 Technology Demo) ", ""},
        {"dkestle", "--part 9", 2, "", "dkestle: --part needs a part number from 1 to 4, not '9'"},
        {"fskestle", "--scale 2", 2, "", "fskestle: unknown option '--scale'"},
        {"dkestle", "--data /no/such/folder", 2, "", "dkestle: --data: no such folder: /no/such/folder"},
        {"fskestle", "--data /no/such/folder", 2, "", "fskestle: --data: no such folder"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        // No display at all: nothing of the show may start before the command line is answered.
        int code = run_command("cd " + quoted(dir.path()) + " && env -u DISPLAY SDL_VIDEODRIVER=x11 " +
                               quoted(programs_dir() / c.program) + " " + c.arguments + " >" +
                               quoted(dir.path() / "out") + " 2>" + quoted(dir.path() / "err") + " </dev/null");
        EXPECT_EQ(code, c.exit_code);
        std::string out = file_text(dir.path() / "out"), err = file_text(dir.path() / "err");
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        // A mistake is answered with exactly one line on standard error and nothing on standard
        // output, which keeps redirected output free of messages.
        if (c.exit_code == 2) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(out, "");
        }
    }
}

TEST(CommandLine, NoShowDataAnywhereNamesThePlacesTriedAndTheShowsOwnMessageFollows)
{
    ScratchDir empty;
    // KESTLE_DATA is removed so that a setting in the tester's own environment cannot supply the
    // data that should be missing.
    int code = run_command("cd " + quoted(empty.path()) + " && env -u KESTLE_DATA " +
                           quoted(programs_dir() / "dkestle") + " >" + quoted(empty.path() / "out") + " 2>" +
                           quoted(empty.path() / "err") + " </dev/null");
    // Missing data ends with 1, which a script can tell from the 2 of a command line mistake.
    EXPECT_EQ(code, 1);
    std::string err = file_text(empty.path() / "err");
    EXPECT_NE(err.find("dkestle: no show data (SYSTEM.VFN) in the current folder (" + empty.path().string() + ")"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("the installed data ("), std::string::npos) << err;
    EXPECT_NE(file_text(empty.path() / "out").find("Error Loading Fonts"), std::string::npos);
}

// ---- Installation ----

// This build installed into a scratch prefix, once for the tests below.
class Installed : public ::testing::Test {
protected:
    // Installing is slow, so it runs once for the suite. The results are static because GoogleTest
    // creates a new fixture object for each test.
    static void SetUpTestSuite()
    {
        prefix_ = new ScratchDir;
        install_code_ = run_command("cmake --install " + quoted(KESTLE_BUILD_DIR) + " --prefix " +
                                    quoted(prefix_->path()) + " >" + quoted(prefix_->path() / "install.log") + " 2>&1");
    }
    static void TearDownTestSuite()
    {
        delete prefix_;
        prefix_ = nullptr;
    }
    // A fatal failure in SetUp skips the test body, so a failed installation shows its log instead
    // of a list of missing files.
    void SetUp() override { ASSERT_EQ(install_code_, 0) << file_text(prefix_->path() / "install.log"); }
    static std::filesystem::path prefix() { return prefix_->path(); }

private:
    static inline ScratchDir* prefix_ = nullptr;
    // Starts as a failure, so SetUp passes only after an installation has really succeeded.
    static inline int install_code_ = -1;
};

TEST_F(Installed, EverythingLandsInItsPlace)
{
    for (const char* file :
         {"bin/dkestle", "bin/fskestle", "bin/kestle-lib", "bin/kestle-record", "bin/kestle-forge",
          "lib/kestle2/libvktbase.so", "lib/kestle2/libgamesrvr.so", "share/kestle2/SYSTEM.VFN",
          "share/kestle2/tavrik.fli", "share/kestle2/kestle.000", "share/kestle2/MIXOLOG.MTM",
          "share/applications/kestle2.desktop", "share/icons/hicolor/32x32/apps/kestle2.png",
          "share/man/man1/dkestle.1", "share/man/man1/fskestle.1", "share/man/man1/kestle-lib.1",
          "share/man/man1/kestle-record.1", "share/man/man1/kestle-forge.1"})
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix() / file)) << file;
    EXPECT_FALSE(std::filesystem::exists(prefix() / "share/kestle2/preview")) << "the forge's previews stay behind";

    const std::filesystem::path entry = prefix() / "share/applications/kestle2.desktop";
    EXPECT_EQ(run_command("desktop-file-validate " + quoted(entry)), 0) << file_text(entry);
    // The entry must hold the full path under the prefix chosen at install time; the newline rules
    // out further arguments.
    EXPECT_NE(file_text(entry).find("Exec=" + (prefix() / "bin/dkestle").string() + "\n"), std::string::npos)
        << "starts the installed program";
    std::optional<Picture> icon = read_png(prefix() / "share/icons/hicolor/32x32/apps/kestle2.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
}

TEST_F(Installed, ProgramsStartedFromAnotherFolderFindTheirData)
{
    ScratchDir elsewhere;
    {
        SCOPED_TRACE("fskestle");
        ChildProcess program({prefix() / "bin/fskestle", elsewhere.path(),
                              {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}});
        program.read_output_until(INSTRUCTIONS_END, START_LIMIT);
        program.write_input("x");
        // No exit within three seconds means the show got past loading; with data missing the
        // program would have ended by itself.
        EXPECT_FALSE(program.wait_exit(3s)) << "the show runs: " << program.output();
        program.write_input("q");
        EXPECT_EQ(program.wait_exit(2s), 1);
        EXPECT_EQ(program.output().find("Error Loading Fonts"), std::string::npos);
    }
    {
        SCOPED_TRACE("dkestle");
        XvfbDisplay x(1280, 1024);
        // Neither --data nor --no-dialog is given, so the program must find its own data and
        // Return has to dismiss the dialog first.
        ChildProcess program(dkestle_on(x, elsewhere.path(), {"--mute"}, prefix() / "bin/dkestle"));
        auto dialog = x.find_window("Product information", START_LIMIT);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(type_into(x, *dialog, "Return"));
        auto window = x.find_window(TITLE, START_LIMIT);
        ASSERT_TRUE(window);
        // Checked only once the show's window exists, as a warning would have appeared before it.
        EXPECT_FALSE(x.find_window("Warning", 0ms)) << "the plug-in is found in the installation";
        EXPECT_TRUE(wait_until_shown(x, *window, lit)) << "the installed animation plays";
        ASSERT_EQ(take_screenshot(x, program, TITLE, 1), "kestle0001.png");
        EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "kestle0001.png"));
        x.ask_to_close(*window);
        EXPECT_EQ(program.wait_exit(2s), 0);
    }
}

TEST(ManualPages, ReadCleanlyAndNameEveryOptionAndKeyOfTheirProgram)
{
    const std::filesystem::path pages = std::filesystem::path(KESTLE_SOURCE_DIR) / "docs/man";
    for (const char* page : {"dkestle", "fskestle", "kestle-lib", "kestle-record", "kestle-forge"}) {
        SCOPED_TRACE(page);
        const std::filesystem::path source = pages / (std::string(page) + ".1");
        ASSERT_TRUE(std::filesystem::exists(source));
        ScratchDir dir;
        // All groff warnings are on and the formatted page is discarded. Warnings alone need not
        // change the exit code, so their text is checked separately below.
        EXPECT_EQ(run_command("groff -man -ww -z " + quoted(source) + " 2>" + quoted(dir.path() / "warnings")), 0);
        EXPECT_EQ(file_text(dir.path() / "warnings"), "") << "groff's warnings";
    }
    for (ShowProgram program : {SHOW_WINDOWED, SHOW_FULLSCREEN}) {
        SCOPED_TRACE(program_name(program));
        const std::string manual = file_text(pages / (std::string(program_name(program)) + ".1"));
        // The help text comes straight from the parser both programs share, without starting
        // either of them.
        const std::array<std::string_view, 1> help{"--help"};
        std::istringstream lines(parse_command_line(program, help).text);
        int named = 0;
        for (std::string line; std::getline(lines, line);) {
            // The length test comes first so that line[2] exists. A line such as "  --mute"
            // followed by its description passes, while more deeply indented continuation lines
            // are skipped.
            if (line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ')
                continue;  // not a line that starts with an option or a key
            // Takes "--part" from "  --part N"; when no space follows, the word runs to the end of
            // the line.
            std::string word = line.substr(2, line.find(' ', 2) - 2);  // an option or a key
            std::string roff;
            // Manual pages write a hyphen as a backslash and a hyphen, so each one in the word is
            // escaped before searching.
            for (char c : word)
                roff += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(manual.find(roff), std::string::npos) << word << " is in --help but not in the manual";
            ++named;
        }
        // Without a minimum, a change in the help layout could make the filter skip every line and
        // the test would pass having checked nothing.
        EXPECT_GE(named, 6);
    }
}

}  // namespace
