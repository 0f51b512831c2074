// The command line of dkestle and fskestle, parsed in one place: --help, --version, the show's data
// folder, the part to start at, silent sound, and the windowed program's presentation.
#pragma once

#include "runtime/show.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class PixelAspect {
    square,   // 320 x 200 shown as it is: each pixel square
    crt_4_3,  // the 4:3 shape of the screens of the day: each pixel 1.2 times as tall as wide
};

struct ProgramOptions {
    std::optional<std::string> data_folder;    // --data DIR
    int start_part = 1;                        // --part N, 1-4
    std::optional<uint64_t> at_ms;             // --at MM:SS: the moment of the show to start at
    bool mute = false;                         // --mute
    bool gentle = false;                       // --gentle: the show's flashes as soft pulses
    // The windowed program only.
    bool fullscreen = false;                   // --fullscreen
    int scale = 0;                             // --scale N; 0: the largest that suits the desktop
    PixelAspect aspect = PixelAspect::square;  // --aspect square|4:3
    bool scanlines = false;                    // --scanlines
    bool no_dialog = false;                    // --no-dialog
};

constexpr int LAST_SHOW_PART = 4;
constexpr int LARGEST_SCALE = 16;

// What the command line asks for: to run with the options, or to end at once with exit_code after
// printing `text` (to standard output for --help and --version, exit code 0; to standard error for a
// mistake, exit code 2).
struct ParsedCommandLine {
    ProgramOptions options;
    std::optional<int> exit_code;
    std::string text;
};

// The program's name as the user calls it: "dkestle" or "fskestle".
const char* program_name(ShowProgram program);

// Parses the arguments after the program name.
ParsedCommandLine parse_command_line(ShowProgram program, std::span<const std::string_view> arguments);
ParsedCommandLine parse_command_line(ShowProgram program, int argc, char** argv);

// Prints what parse_command_line gave to print, where it belongs.
void print_command_line_text(const ParsedCommandLine& parsed);

// Hands the options that concern the show itself on to it: the part it starts at, silent sound, and the
// gentle presentation (platform/gentle/gentle_guard.h), which every front-end's presentation asks for.
void hand_options_to_show(const ProgramOptions& options);

// ---- Where the show's data is ----

// The file that marks a folder as holding the show's data: the system font every run reads first.
constexpr const char* DATA_MARKER = "SYSTEM.VFN";

struct DataPlaces {
    std::optional<std::filesystem::path> option;       // --data
    std::optional<std::filesystem::path> environment;  // KESTLE_DATA
    std::filesystem::path current;                     // the working folder
    std::filesystem::path installed;                   // share/kestle2 of the installation
};

struct DataFolder {
    std::filesystem::path folder;
    // Empty when the folder was found; otherwise the one-line message that says what went wrong.
    std::string problem;
    // --data named something that is not a folder: the command line is wrong (exit code 2).
    bool bad_option = false;
};

// --data when given (it must be a folder); otherwise the first of KESTLE_DATA, the current folder and
// the installed data folder that holds the show's data. When none does, the current folder, with a
// problem naming the places tried (the show then reports the missing files itself).
DataFolder find_data_folder(const DataPlaces& places, ShowProgram program);

// The installed data folder of a program at `program_path`: <prefix>/share/kestle2 for <prefix>/bin/NAME.
std::filesystem::path installed_data_folder(const std::filesystem::path& program_path);

// The places of this process: its options, its environment, its working folder and its installation.
DataPlaces data_places(const ProgramOptions& options);

// Finds the data folder and makes it the working folder. Ends the process with exit code 2 when --data
// is not a folder; prints the problem on standard error and goes on when no place holds the data.
void enter_data_folder(const ProgramOptions& options, ShowProgram program);
