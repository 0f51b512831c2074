// The programs' command line, parsed as both programs parse it, and the search for the show's data.
#include "frontends/common/options.h"
#include "tests/support/formats_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs the command-line parser and the data-folder search over tables of cases, each row holding
// an input and its expected outcome. A command line goes through parse_command_line, and the row's
// exit code decides what is checked next: the text when the program ends, the one-line form for
// code 2, and the parsed options where the row has a predicate. The folder tests build scratch
// directories in DataFolders, pass find_data_folder four places in order of precedence, and
// compare the folder, the message and the wrong-option flag.
struct OptionCase {
    ShowProgram program;
    // The arguments leave out the program's own name, which the parser learns from the ShowProgram
    // instead.
    std::vector<std::string_view> arguments;
    std::optional<int> exit_code;  // nothing: the program runs
    const char* text;              // in the text printed, when it ends
    // Left empty in rows that end the program; an empty std::function tests false, so the loop
    // skips the check.
    std::function<bool(const ProgramOptions&)> holds = {};
};

TEST(CommandLine, GoodAndBadOptionsOfBothPrograms)
{
    constexpr ShowProgram W = SHOW_WINDOWED, F = SHOW_FULLSCREEN;
    // The numeric rows sit on both sides of each limit: parts 0 and 5 around 1 to 4, scales 0 and
    // 17 around 1 to 16. "2x" must fail as a whole rather than be read as 2, and 99999999999 does
    // not fit in 32 bits, so it must not wrap into the range.
    const OptionCase cases[] = {
        // What runs, and what it runs with.
        {W, {}, std::nullopt, "", [](const ProgramOptions& o) {
             // A scale of 0 is outside what --scale accepts, so it can only mean that no scale was
             // asked for.
             return !o.data_folder && o.start_part == 1 && !o.mute && !o.fullscreen && o.scale == 0 &&
                    o.aspect == PixelAspect::square && !o.scanlines && !o.no_dialog && !o.gentle;
         }},
        {W, {"--data", "/some/where", "--part", "3", "--mute"}, std::nullopt, "", [](const ProgramOptions& o) {
             return o.data_folder == "/some/where" && o.start_part == 3 && o.mute;
         }},
        {W, {"--part=4", "--scale=2", "--aspect=4:3", "--scanlines", "--fullscreen", "--no-dialog"}, std::nullopt, "",
         [](const ProgramOptions& o) {
             return o.start_part == 4 && o.scale == 2 && o.aspect == PixelAspect::crt_4_3 && o.scanlines &&
                    o.fullscreen && o.no_dialog;
         }},
        {W, {"--aspect", "square", "--scale", "16", "--part", "1"}, std::nullopt, "",
         [](const ProgramOptions& o) { return o.aspect == PixelAspect::square && o.scale == 16 && o.start_part == 1; }},
        {F, {"--data=d", "--part", "2", "--mute"}, std::nullopt, "",
         [](const ProgramOptions& o) { return o.data_folder == "d" && o.start_part == 2 && o.mute; }},
        {W, {"--gentle"}, std::nullopt, "", [](const ProgramOptions& o) { return o.gentle; }},
        {F, {"--gentle", "--mute"}, std::nullopt, "", [](const ProgramOptions& o) { return o.gentle && o.mute; }},
        {W, {"--part", "2", "--part", "3"}, std::nullopt, "", [](const ProgramOptions& o) { return o.start_part == 3; }},
        // Help and version end at once with exit code 0; help wins over a mistake after it.
        {W, {"--help"}, 0, "--scanlines"},
        {W, {"--help"}, 0, "Space, P, R          pause the show"},
        {F, {"--help"}, 0, "--gentle             reduce flashing"},
        {W, {"--help", "--bogus"}, 0, "F12"},
        {F, {"--help"}, 0, "Q                    quit"},
        {W, {"--version"}, 0, "dkestle (Kestle/2 Technology Demo)"},
        {F, {"--version"}, 0, "fskestle (Kestle/2 Technology Demo)"},
        // Mistakes: one line, exit code 2.
        {W, {"--bogus"}, 2, "dkestle: unknown option '--bogus'"},
        {W, {"-p"}, 2, "unknown option '-p'"},
        {W, {"stray"}, 2, "unexpected argument 'stray'"},
        {W, {"--part"}, 2, "--part needs a value"},
        {W, {"--part", "0"}, 2, "--part needs a part number from 1 to 4, not '0'"},
        {W, {"--part", "5"}, 2, "not '5'"},
        {W, {"--part", "2x"}, 2, "not '2x'"},
        {W, {"--part", "-1"}, 2, "not '-1'"},
        {W, {"--part="}, 2, "not ''"},
        {W, {"--scale", "0"}, 2, "--scale needs a whole number from 1 to 16"},
        {W, {"--scale", "17"}, 2, "not '17'"},
        {W, {"--scale", "99999999999"}, 2, "not '99999999999'"},
        {W, {"--aspect", "16:9"}, 2, "--aspect needs 'square' or '4:3'"},
        {W, {"--data"}, 2, "--data needs a value"},
        {W, {"--data="}, 2, "--data needs a folder"},
        {W, {"--mute=yes"}, 2, "--mute takes no value"},
        {W, {"--help=1"}, 2, "--help takes no value"},
        // The windowed program's presentation options mean nothing full screen.
        {F, {"--scale", "2"}, 2, "fskestle: unknown option '--scale'"},
        {F, {"--aspect=4:3"}, 2, "unknown option '--aspect'"},
        {F, {"--scanlines"}, 2, "unknown option '--scanlines'"},
        {F, {"--fullscreen"}, 2, "unknown option '--fullscreen'"},
        {F, {"--no-dialog"}, 2, "unknown option '--no-dialog'"},
    };
    for (const OptionCase& c : cases) {
        // Rebuilds the command line for the trace, such as "dkestle --part 0"; the one-line check
        // below takes the program's name back out of it.
        std::string shown = program_name(c.program);
        for (std::string_view a : c.arguments)
            shown += " " + std::string(a);
        SCOPED_TRACE(shown);
        ParsedCommandLine parsed = parse_command_line(c.program, c.arguments);
        EXPECT_EQ(parsed.exit_code, c.exit_code) << parsed.text;
        // Tests whether a code is present, not whether it is nonzero, so the code 0 of --help and
        // --version gets its text checked too.
        if (c.exit_code) {
            EXPECT_NE(parsed.text.find(c.text), std::string::npos) << parsed.text;
        }
        if (c.exit_code == 2) {
            EXPECT_EQ(std::count(parsed.text.begin(), parsed.text.end(), '\n'), 1) << "one line: " << parsed.text;
            // Everything before the first space of the trace is the program's name, so "fskestle
            // --scale 2" gives "fskestle: ". Searching backwards from position 0 can match only at
            // the very start of the text.
            EXPECT_EQ(parsed.text.rfind(shown.substr(0, shown.find(' ')) + ": ", 0), 0u) << "names the program";
        }
        if (c.holds) {
            EXPECT_TRUE(c.holds(parsed.options));
        }
    }
}

// A folder with the show's data in it, and one without.
struct DataFolders {
    // Three folders with the marker, not one, so that the path returned shows which place was
    // chosen.
    ScratchDir with_data_a, with_data_b, with_data_c, without;
    DataFolders()
    {
        for (const ScratchDir* dir : {&with_data_a, &with_data_b, &with_data_c})
            dir->write(DATA_MARKER, std::vector<uint8_t>{1});
        without.write("kestle.000", std::vector<uint8_t>{1});  // data, but not the marker
    }
};

// The places after the expected one hold other folders, so a search in the wrong order returns a
// different path and fails.
TEST(DataFolder, OptionThenEnvironmentThenCurrentFolderThenInstalledData)
{
    DataFolders d;
    const auto a = d.with_data_a.path(), b = d.with_data_b.path(), c = d.with_data_c.path(), none = d.without.path();
    // Never created, so it stands for a place that does not exist, while `none` exists but lacks
    // the marker.
    const auto missing = none / "no-such-folder";
    struct Case {
        const char* what;
        DataPlaces places;
        std::filesystem::path expected;
        // An empty text demands that there be no message at all; it does not mean that the message
        // goes unchecked.
        const char* problem;  // in the message, "" for none
        bool bad_option;
    };
    // Places are listed as --data, KESTLE_DATA, current folder, installed data. In both
    // wrong-option rows c is expected although KESTLE_DATA's b holds data: a bad --data does not
    // fall back on the environment.
    const Case cases[] = {
        {"--data wins, with or without data in it", {a, b, c, c}, a, "", false},
        {"--data naming a folder without the marker is still used", {none, b, c, c}, none, "", false},
        {"--data naming no folder is a wrong option", {missing, b, c, c}, c, "--data: no such folder", true},
        {"--data naming a file is a wrong option", {none / "kestle.000", b, c, c}, c, "no such folder", true},
        {"KESTLE_DATA before the current folder", {std::nullopt, a, b, c}, a, "", false},
        {"KESTLE_DATA without data: the current folder", {std::nullopt, none, b, c}, b, "", false},
        {"KESTLE_DATA naming no folder: the current folder", {std::nullopt, missing, b, c}, b, "", false},
        {"the current folder before the installed data", {std::nullopt, std::nullopt, a, b}, a, "", false},
        {"the installed data when the current folder has none", {std::nullopt, std::nullopt, none, b}, b, "", false},
        {"nowhere: the current folder, naming every place tried", {std::nullopt, missing, none, missing}, none,
         "in KESTLE_DATA (", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder found = find_data_folder(c.places, SHOW_WINDOWED);
        EXPECT_EQ(found.folder, c.expected);
        EXPECT_EQ(found.bad_option, c.bad_option);
        // The empty case needs an exact comparison, because find() locates an empty text in any
        // message and would pass whatever was reported.
        if (*c.problem == 0) {
            EXPECT_EQ(found.problem, "");
        } else {
            EXPECT_NE(found.problem.find(c.problem), std::string::npos) << found.problem;
        }
    }
    // With no --data given, three places remain to be named. The full-screen program is used here
    // so that the prefix check below covers its name as well.
    DataFolder nowhere = find_data_folder({std::nullopt, missing, none, missing / "share"}, SHOW_FULLSCREEN);
    for (const std::string& place : {missing.string(), none.string(), (missing / "share").string()})
        EXPECT_NE(nowhere.problem.find(place), std::string::npos) << nowhere.problem << " names " << place;
    EXPECT_EQ(nowhere.problem.rfind("fskestle: ", 0), 0u);
}

TEST(DataFolder, InstalledDataIsShareKestle2BesideBin)
{
    // Dropping dkestle and then bin leaves /opt/k, to which share/kestle2 is added. The test
    // creates nothing under /opt/k.
    EXPECT_EQ(installed_data_folder("/opt/k/bin/dkestle"), std::filesystem::path("/opt/k/share/kestle2"));
}

}  // namespace
