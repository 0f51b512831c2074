/*
 * Turns the command line of either program into options, and finds and enters the folder that
 * holds the show's data. Parsing touches no global state: it gives back options, or a text with an
 * exit code for help, version and mistakes. hand_options_to_show then passes the settings the show
 * itself needs to the runtime. enter_data_folder gathers the candidate places, lets
 * find_data_folder choose one and makes it the current folder, because plain files are opened by
 * bare name from there.
 */
#include "frontends/common/options.h"

#include "platform/gentle/gentle_guard.h"
#include "runtime/chapters.h"
#include "runtime/sound.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const WINDOWED_HELP =
    "Usage: dkestle [OPTION]...\n"
    "Plays the Kestle/2 Technology Demo in a window.\n"
    "\n"
    "Options:\n"
    "  --data DIR           where the show's data files are (default: $KESTLE_DATA, else the\n"
    "                       current folder, else the installed data)\n"
    "  --part N             start at part N (1-4); only part 1 plays the opening animation\n"
    "  --at MM:SS           start at that moment of the show (MM:SS.s for tenths)\n"
    "  --mute               no sound; the show keeps its timing\n"
    "  --gentle             reduce flashing: the show's flashes become soft pulses\n"
    "  --fullscreen         start full screen (needs the game-server plug-in)\n"
    "  --scale N            window of N x (320 x 200) pixels (1-16)\n"
    "  --aspect square|4:3  square pixels, or the 4:3 screen shape of the day\n"
    "  --scanlines          darken every other output row, as on a CRT (at scale 2 and more)\n"
    "  --no-dialog          skip the \"Product information\" dialog\n"
    "  --help               show this help and end\n"
    "  --version            show the version and end\n"
    "\n"
    "Keys:\n"
    "  Space, P, R          pause the show (picture, music and clock) and resume it\n"
    "  F12                  write a screenshot, kestle0001.png ..., into the folder the\n"
    "                       program was started from\n"
    "  Alt+Enter            full screen and back (with the game-server plug-in)\n"
    "  Page Down, Page Up   the next or previous scene\n"
    "  Home                 the start of the show\n"
    "  Escape               close the window\n";

// Leaves out the options marked windowed_only below, which this program reports as unknown; the
// two texts and the table have to be changed together.
const char* const FULLSCREEN_HELP =
    "Usage: fskestle [OPTION]...\n"
    "Plays the Kestle/2 Technology Demo full screen.\n"
    "\n"
    "Options:\n"
    "  --data DIR           where the show's data files are (default: $KESTLE_DATA, else the\n"
    "                       current folder, else the installed data)\n"
    "  --part N             start at part N (1-4); only part 1 plays the opening animation\n"
    "  --at MM:SS           start at that moment of the show (MM:SS.s for tenths)\n"
    "  --mute               no sound; the show keeps its timing\n"
    "  --gentle             reduce flashing: the show's flashes become soft pulses\n"
    "  --help               show this help and end\n"
    "  --version            show the version and end\n"
    "\n"
    "Keys:\n"
    "  P                    pause the show (picture, music and clock)\n"
    "  R                    resume it\n"
    "  Q                    quit\n"
    "  Page Down, Page Up   the next or previous scene\n"
    "  Home                 the start of the show\n"
    "  F12                  write a screenshot, kestle0001.png ..., into the folder the\n"
    "                       program was started from\n";

// An option and whether it takes a value; windowed_only options are unknown to fskestle.
struct OptionKind {
    std::string_view name;
    bool takes_value;
    bool windowed_only;
};

// The parser accepts exactly these names. A new entry also needs a branch in apply, which gives no
// message for a name it does not handle, so the option would be accepted without effect. Help and
// version need none, as the parser answers them itself.
constexpr OptionKind OPTIONS[] = {
    {"--help", false, false},      {"--version", false, false},  {"--data", true, false},
    {"--part", true, false},       {"--mute", false, false},     {"--fullscreen", false, true},
    {"--scale", true, true},       {"--aspect", true, true},     {"--scanlines", false, true},
    {"--no-dialog", false, true},  {"--at", true, false},        {"--gentle", false, false},
};

const OptionKind* find_option(std::string_view name, ShowProgram program)
{
    for (const OptionKind& option : OPTIONS)
        if (option.name == name && (!option.windowed_only || program == SHOW_WINDOWED))
            return &option;
    return nullptr;
}

// The number must fill the whole text and lie within low to high, both included. So 2x, an empty
// text, a leading space or plus sign, and a value too large for int all give none.
std::optional<int> whole_number(std::string_view text, int low, int high)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

ParsedCommandLine ending(int code, std::string text)
{
    ParsedCommandLine parsed;
    parsed.exit_code = code;
    parsed.text = std::move(text);
    return parsed;
}

// Exit code 2 stands for a wrong command line, here as in enter_data_folder.
ParsedCommandLine mistake(ShowProgram program, const std::string& what)
{
    const std::string name = program_name(program);
    return ending(2, name + ": " + what + " (see " + name + " --help)\n");
}

// Applies one option with its value; a message when the value is wrong.
std::optional<std::string> apply(ProgramOptions& options, std::string_view name, std::string_view value)
{
    // Each value is checked before its option is set, so a refused one leaves the options as they
    // were. Options without a value arrive with an empty one, which their branches ignore.
    if (name == "--data") {
        if (value.empty())
            return "--data needs a folder";
        options.data_folder = std::string(value);
    } else if (name == "--part") {
        std::optional<int> part = whole_number(value, 1, LAST_SHOW_PART);
        if (!part)
            return "--part needs a part number from 1 to 4, not '" + std::string(value) + "'";
        options.start_part = *part;
    } else if (name == "--at") {
        std::optional<uint64_t> moment = parse_moment(value);
        if (!moment)
            return "--at needs a moment of the show, MM:SS or MM:SS.s, not '" + std::string(value) + "'";
        options.at_ms = *moment;
    } else if (name == "--scale") {
        std::optional<int> scale = whole_number(value, 1, LARGEST_SCALE);
        if (!scale)
            return "--scale needs a whole number from 1 to 16, not '" + std::string(value) + "'";
        options.scale = *scale;
    } else if (name == "--aspect") {
        if (value == "square")
            options.aspect = PixelAspect::square;
        else if (value == "4:3")
            options.aspect = PixelAspect::crt_4_3;
        else
            return "--aspect needs 'square' or '4:3', not '" + std::string(value) + "'";
    } else if (name == "--mute") {
        options.mute = true;
    } else if (name == "--gentle") {
        options.gentle = true;
    } else if (name == "--fullscreen") {
        options.fullscreen = true;
    } else if (name == "--scanlines") {
        options.scanlines = true;
    } else if (name == "--no-dialog") {
        options.no_dialog = true;
    }
    return std::nullopt;
}

bool is_folder(const std::filesystem::path& path)
{
    // The error_code form makes an unreadable or missing path count as no folder instead of
    // throwing; holds_data does the same.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool holds_data(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::is_regular_file(folder / DATA_MARKER, error);
}

std::filesystem::path program_file()
{
    std::error_code error;
    // On Linux this link names the running executable, however it was started. On failure the
    // empty path makes the installed folder the relative share/kestle2.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

}  // namespace

const char* program_name(ShowProgram program)
{
    return program == SHOW_WINDOWED ? "dkestle" : "fskestle";
}

ParsedCommandLine parse_command_line(ShowProgram program, std::span<const std::string_view> arguments)
{
    // Options apply from left to right, so --part 2 --part 3 starts at part 3, and the first
    // mistake ends the parsing.
    ParsedCommandLine parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::optional<std::string_view> value;
        // Only the first equals sign splits, so --data=a=b names the folder a=b. An argument
        // without the two dashes stays whole for the message below.
        if (size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const OptionKind* kind = find_option(name, program);
        if (!kind)
            return mistake(program, argument.starts_with("-") ? "unknown option '" + std::string(name) + "'"
                                                              : "unexpected argument '" + std::string(argument) + "'");
        // Tests whether a value was given, not whether it has characters, so --mute= is refused
        // too.
        if (!kind->takes_value && value)
            return mistake(program, std::string(name) + " takes no value");
        if (kind->takes_value && !value) {
            if (i + 1 == arguments.size())
                return mistake(program, std::string(name) + " needs a value");
            // Takes the next argument whatever it looks like: --data --mute names a folder called
            // --mute. Moving i on keeps the loop from reading the value as an option. A form such
            // as --data= already has its empty value and does not get here.
            value = arguments[++i];
        }
        // Answers at once: arguments after it are not looked at, but a mistake before it has
        // already been reported.
        if (name == "--help")
            return ending(0, program == SHOW_WINDOWED ? WINDOWED_HELP : FULLSCREEN_HELP);
        if (name == "--version")
            return ending(0, std::string(program_name(program)) + " (Kestle/2 Technology Demo) " KESTLE_VERSION "\n");
        if (std::optional<std::string> problem = apply(parsed.options, name, value.value_or("")))
            return mistake(program, *problem);
    }
    return parsed;
}

ParsedCommandLine parse_command_line(ShowProgram program, int argc, char** argv)
{
    // Skips the program's own name. With an argc of 0 the max makes the range empty instead of
    // ending before it starts.
    std::vector<std::string_view> arguments(argv + 1, argv + std::max(argc, 1));
    return parse_command_line(program, arguments);
}

void print_command_line_text(const ParsedCommandLine& parsed)
{
    // Text that was asked for goes to standard output, mistakes to standard error.
    std::fputs(parsed.text.c_str(), parsed.exit_code == 0 ? stdout : stderr);
    std::fflush(parsed.exit_code == 0 ? stdout : stderr);
}

void hand_options_to_show(const ProgramOptions& options)
{
    // Only these three settings go to the runtime here; the starting moment, the data folder and
    // the window settings stay with the caller.
    set_show_start_part(options.start_part);
    set_sound_muted(options.mute);
    set_gentle_presentation(options.gentle);
}

DataFolder find_data_folder(const DataPlaces& places, ShowProgram program)
{
    const std::string name = program_name(program);
    // A folder named by option wins outright and need not hold the marker file; it only has to
    // exist. The other places are never tried in its stead, so a mistyped name is reported rather
    // than hidden by another copy of the data.
    if (places.option) {
        if (!is_folder(*places.option))
            return {places.current, name + ": --data: no such folder: " + places.option->string() + "\n", true};
        return {*places.option, "", false};
    }
    struct Place {
        std::string what;
        std::filesystem::path folder;
    };
    // The order is the order of preference: environment, current folder, installed data. The first
    // that holds the marker wins, and the places passed over are collected for the message.
    std::vector<Place> tried;
    if (places.environment)
        tried.push_back({"KESTLE_DATA", *places.environment});
    tried.push_back({"the current folder", places.current});
    tried.push_back({"the installed data", places.installed});
    std::string list;
    for (const Place& place : tried) {
        if (holds_data(place.folder))
            return {place.folder, "", false};
        list += (list.empty() ? "" : ", ") + place.what + " (" + place.folder.string() + ")";
    }
    // This is a problem but not a bad option, so enter_data_folder prints it and goes on in the
    // current folder.
    return {places.current, name + ": no show data (" + DATA_MARKER + ") in " + list + "; use --data DIR\n", false};
}

std::filesystem::path installed_data_folder(const std::filesystem::path& program_path)
{
    // Goes up from the program's file to its folder and once more to the prefix: /usr/bin/dkestle
    // gives /usr/share/kestle2.
    return program_path.parent_path().parent_path() / "share" / "kestle2";
}

DataPlaces data_places(const ProgramOptions& options)
{
    DataPlaces places;
    if (options.data_folder)
        places.option = *options.data_folder;
    // A variable that is set but empty counts as not set.
    if (const char* environment = std::getenv("KESTLE_DATA"); environment && *environment)
        places.environment = environment;
    std::error_code error;
    places.current = std::filesystem::current_path(error);
    // The current folder may have been removed or be unreadable; a dot still stands for it.
    if (error)
        places.current = ".";
    places.installed = installed_data_folder(program_file());
    return places;
}

void enter_data_folder(const ProgramOptions& options, ShowProgram program)
{
    // The places are gathered before the folder changes, so the current one is still where the
    // program was started. Code that needs that folder later has to note it before this call,
    // since relative paths mean something else afterwards.
    DataFolder found = find_data_folder(data_places(options), program);
    if (!found.problem.empty()) {
        std::fputs(found.problem.c_str(), stderr);
        std::fflush(stderr);
        // Only a wrong --data ends the program here; missing data has been reported and the
        // program carries on.
        if (found.bad_option)
            std::exit(2);
    }
    if (chdir(found.folder.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot enter %s: %s\n", program_name(program), found.folder.c_str(),
                     std::strerror(errno));
        std::exit(2);
    }
}
