// The full-screen program's start-up texts, from the program itself.
#include "tests/support/tiny_module_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path program_folder()
{
    return std::getenv("KESTLE_BIN");
}

// Runs fskestle in an empty folder with the given SDL audio driver, types a key, and gives its console
// output (it ends by itself: without the show's data it cannot load its font).
std::string fullscreen_console(const std::string& audio_driver)
{
    TinyTempDir dir;
    std::string command = "cd '" + dir.path("") + "' && printf xq | SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" +
                          audio_driver + " timeout 60 '" + (program_folder() / "fskestle").string() + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(FullScreenConsole, ReportsTheTimerAndTheDartDriver)
{
    std::string expected =
        "\n\nHigh resolution timer driver initialized."
        "\n\nDART driver loaded OK at 16 bits resolution, 44 kHz, stereo.\n"
        "DART buffer size is 4096.\n"
        "Digital Sound & Music Interface for OS/2 is mixing in quality mode\n"
        "with auto amplification.\n\n"
        "IMPORTANT : do NOT attempt";
    std::string console = fullscreen_console("dummy");
    EXPECT_NE(console.find(expected), std::string::npos) << console;
}

TEST(FullScreenConsole, WithoutAudioReportsNosound)
{
    std::string expected =
        "\n\nHigh resolution timer driver initialized."
        "\n\nFor audio support, Kestle/2 requires an available soundcard, MMPM/2,\n"
        "and Direct Audio Real Time. The later is a feature of OS/2 Warp 4.0 or above."
        "\n\nNOSOUND driver loaded OK at 8 bits resolution, 11 kHz, mono.\n"
        "Digital Sound & Music Interface for OS/2 is mixing in quality mode\n"
        "with auto amplification.\n\n"
        "IMPORTANT : do NOT attempt";
    std::string console = fullscreen_console("no-such-driver");
    EXPECT_NE(console.find(expected), std::string::npos) << console;
}

}  // namespace
