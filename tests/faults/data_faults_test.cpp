// Every data file of the show missing or damaged. Each case copies the forged data into a scratch folder
// with one fault (a file or library member removed, cut to half its length, or with bytes inverted at a
// few fixed places) and records the show under the virtual clock from the start of the part that reads
// the file, a little past the moment it is read. The run must end in time with the loader's own message
// and exit code, or play on where the show can do without the file, and never end by a signal or with a
// sanitizer report. Every case run is written as a Markdown table into the build folder (fault-table.md).
#include "formats/library.h"
#include "tests/support/child_process.h"
#include "tests/support/formats_support.h"
#include "tools/writers/library_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

enum class Fault { removed, truncated, flipped };

const char* fault_name(Fault fault)
{
    switch (fault) {
    case Fault::removed: return "removed";
    case Fault::truncated: return "truncated to half";
    case Fault::flipped: return "bytes flipped";
    }
    return "";
}

// Where the show reads a file: the part whose start the run begins at, and the seconds from that start
// by which the file has been read.
struct DataFileUse {
    std::string file;    // a plain file, or the library file that holds the member
    std::string member;  // empty for a plain file
    int part;
    double read_by;
};

// The part that reads each library.
constexpr const char* LIBRARIES[] = {"kestle.000", "kestle.001", "kestle.002", "kestle.003"};

// The opening part reads its set-up after the five-second animation; the other parts read theirs at once.
constexpr double SET_UP_READ_BY[] = {6, 1, 1, 1};

// Members that a part reads when a later scene of it begins, not in its set-up, with the seconds from
// the part's start by which they have been read.
struct LaterMember {
    int library;
    const char* member;
    double read_by;
};
constexpr LaterMember LATER_MEMBERS[] = {
    {0, "KES.3DS", 35},       {0, "FUZZY.LZW", 104},  {0, "ELLIP.3DS", 104},  {0, "YELLOW.TXT", 104},
    {0, "GREYPAL.PAL", 163},  {0, "ICETRANS.LZW", 187}, {0, "ICE.3DS", 187},  {0, "FACE.3DS", 243},
    {2, "TERM2.GIF", 35},     {2, "TERM1.GIF", 38},   {2, "DIGITAL.VFN", 38}, {2, "LANDS2.CEL", 41},
    {2, "H256.GIF", 108},     {2, "G256.GIF", 108},   {2, "CMAN.3DS", 210},
};

const LaterMember* later_member(int library, const std::string& member)
{
    for (const LaterMember& later : LATER_MEMBERS)
        if (later.library == library && later.member == member)
            return &later;
    return nullptr;
}

// The plain files, and the part whose start reads them (the modules just after the part's set-up).
const std::vector<DataFileUse> PLAIN_FILES = {
    {"SYSTEM.VFN", "", 1, 0},  {"tavrik.fli", "", 1, 5},  {"MIXOLOG.MTM", "", 1, 6},
    {"THINGS.S3M", "", 2, 1},  {"ZT-KEL.S3M", "", 3, 1},  {"NAX.S3M", "", 4, 1},
};

// How long a run goes on after the file has been read, so that the damaged data is drawn with.
constexpr double PLAY_AFTER_READ = 2;

// What a run must end with: an exit code and the start of the first line the program printed. Playing
// on is exit code 0 with whatever the show printed on its way (the 3D scene reader's notices).
struct Outcome {
    int exit_code;
    std::string message;
};

const Outcome PLAYS_ON{0, ""};

// A forged library as the writer takes it: its seed and its members in file order, read once through the
// show's own reader.
struct Library {
    int32_t seed = 0;
    std::vector<LibraryMemberData> members;
};

const Library& forged_library(const std::string& name)
{
    static std::map<std::string, Library> libraries;
    auto found = libraries.find(name);
    if (found != libraries.end())
        return found->second;
    const std::string path = (forged_data_dir() / name).string();
    const std::vector<uint8_t> bytes = read_whole_file(path);
    Library library;
    if (bytes.size() >= LIBRARY_HEADER_SIZE)
        std::memcpy(&library.seed, bytes.data() + 2, sizeof library.seed);  // little-endian, as the host
    open_library_file(path.c_str());
    for (const LibraryEntry& entry : library_directory())
        library.members.push_back({entry.name, std::vector<uint8_t>(bytes.begin() + entry.offset,
                                                                    bytes.begin() + entry.offset + entry.length)});
    close_library_file();
    return libraries.emplace(name, std::move(library)).first->second;
}

std::vector<DataFileUse> library_uses(int library)
{
    std::vector<DataFileUse> uses;
    for (const LibraryMemberData& member : forged_library(LIBRARIES[library]).members) {
        const LaterMember* later = later_member(library, member.name);
        const double read_by = later != nullptr ? later->read_by : SET_UP_READ_BY[library];
        uses.push_back({LIBRARIES[library], member.name, library + 1, read_by});
    }
    return uses;
}

// Inverts every bit of the bytes at offsets 6 and 10 (inside most formats' headers: sizes, counts and
// flags) and at a third and two thirds of the data.
std::vector<uint8_t> flipped(std::vector<uint8_t> bytes)
{
    for (size_t place : {size_t{6}, size_t{10}, bytes.size() / 3, bytes.size() * 2 / 3})
        if (place < bytes.size())
            bytes[place] ^= 0xFF;
    return bytes;
}

std::string lower_cased(std::string text)
{
    for (char& c : text)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

std::vector<uint8_t> damaged(const std::vector<uint8_t>& bytes, Fault fault)
{
    if (fault == Fault::truncated)
        return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)};
    return flipped(bytes);
}

// The forged data with faults in one file (a plain file, or members of one library) in a scratch folder:
// the untouched files are links to the forged ones (the show only reads them), the faulty one a file of
// its own.
void prepare_data(const fs::path& folder, std::span<const DataFileUse> faulty, Fault fault)
{
    const std::string& file = faulty.front().file;
    for (const fs::directory_entry& entry : fs::directory_iterator(forged_data_dir()))
        if (entry.is_regular_file() && entry.path().filename() != file)
            fs::create_symlink(entry.path(), folder / entry.path().filename());
    const fs::path target = folder / file;
    if (faulty.front().member.empty()) {
        if (fault != Fault::removed)
            write_file(target, damaged(read_whole_file((forged_data_dir() / file).string()), fault));
        return;
    }
    const Library& library = forged_library(file);
    std::vector<LibraryMemberData> members;
    for (const LibraryMemberData& member : library.members) {
        const bool is_faulty = std::any_of(faulty.begin(), faulty.end(),
                                           [&](const DataFileUse& use) { return use.member == member.name; });
        if (!is_faulty)
            members.push_back(member);
        else if (fault != Fault::removed)
            members.push_back({member.name, damaged(member.data, fault)});
    }
    write_file(target, build_library(members, library.seed));
}

std::vector<Outcome> expected_outcomes(const DataFileUse& use, Fault fault)
{
    if (fault == Fault::removed) {
        if (use.member == "SHADE.DAT")
            return {PLAYS_ON};  // the planet-scan part builds its shade table and saves it as a plain file
        if (!use.member.empty())
            return {{1, "File not found in library: " + use.member}};
        if (use.file == "SYSTEM.VFN")
            return {{1, "Error Loading Fonts"}};
        return {PLAYS_ON};  // no animation, or a part without music
    }
    // Damaged data plays on, except where a reader or a part ends the program on data it cannot use:
    // the tile map when its magic number is not the format's or its tile numbers cannot be read whole,
    // the morph part when a picture does not decode or its blend table is too small.
    if (use.member == "ROAD.VMP")
        return fault == Fault::truncated
                   ? std::vector<Outcome>{{1, "Read Failed (MAP)."}}
                   : std::vector<Outcome>{PLAYS_ON, {1, "Read Failed (MAP)."}, {1, "Invalid map header: "}};
    if (use.file == "kestle.001" && use.member.starts_with("MOR") && use.member.ends_with(".GIF"))
        return {PLAYS_ON, {1, "Cannot read picture: " + lower_cased(use.member)}};
    if (use.member == "LIGHT.LZW")
        return {PLAYS_ON, {1, "Blend table too small: light.lzw"}};
    return {PLAYS_ON};
}

struct RecorderRun {
    std::optional<int> exit_code;  // nothing when it had to be stopped; negative: the signal that ended it
    std::string output;
    std::string errors;
    double wall_seconds = 0;
};

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records the show from the start of a part until shortly after the last faulty file has been read.
RecorderRun record(const fs::path& data, std::span<const DataFileUse> faulty)
{
    const fs::path frames = data / "frames";
    double seconds = 0;
    for (const DataFileUse& use : faulty)
        seconds = std::max(seconds, use.read_by + PLAY_AFTER_READ);
    char seconds_text[32];
    std::snprintf(seconds_text, sizeof seconds_text, "%g", seconds);
    // The shell sends the recorder's output and errors into files and then becomes the recorder.
    ChildProcess child({.program = "/bin/sh",
                        .working_dir = data,
                        .environment = {{"ASAN_OPTIONS", "detect_leaks=1"}},
                        .arguments = {"-c", "exec \"$@\" >output.txt 2>errors.txt", "sh",
                                      (programs_dir() / "kestle-record").string(), frames.string(), "--data",
                                      data.string(), "--part", std::to_string(faulty.front().part), "--seconds",
                                      seconds_text, "--fps", "1"}});
    const auto start = std::chrono::steady_clock::now();
    // Generous: the sanitizer build on a loaded machine draws the show some ten to twenty times faster
    // than real time.
    const auto limit = std::chrono::milliseconds(60000 + static_cast<int64_t>(seconds * 500));
    RecorderRun run;
    run.exit_code = child.wait_exit(limit);
    run.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.output = read_text(data / "output.txt");
    run.errors = read_text(data / "errors.txt");
    return run;
}

std::string first_line(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            return line;
    return "";
}

bool sanitizer_report(const std::string& errors)
{
    return errors.find("Sanitizer") != std::string::npos || errors.find("runtime error") != std::string::npos;
}

// Checks one run against what the Parts ask; gives the outcome for the table ("" when it is as expected).
std::string judge(const RecorderRun& run, const std::vector<Outcome>& expected)
{
    if (!run.exit_code)
        return "did not end in time";
    if (*run.exit_code < 0)
        return "ended by signal " + std::to_string(-*run.exit_code);
    if (sanitizer_report(run.errors))
        return "sanitizer report: " + first_line(run.errors);
    const std::string message = first_line(run.output);
    for (const Outcome& outcome : expected)
        if (*run.exit_code == outcome.exit_code && message.starts_with(outcome.message))
            return "";
    return "unexpected exit " + std::to_string(*run.exit_code) + " \"" + message + "\"";
}

std::string markdown_cell(std::string text)
{
    for (char& c : text)
        if (c == '|')
            c = '/';
    return text;
}

// Each test writes its rows into a fragment of its own; the table is put together from all fragments
// there are, so that it is whole once the last test has finished.
void write_table_rows(const std::string& fragment_name, const std::string& rows)
{
    const fs::path build = forged_data_dir().parent_path();
    const fs::path fragments = build / "fault-table.d";
    fs::create_directories(fragments);
    std::ofstream(fragments / (fragment_name + ".md")) << rows;

    std::vector<fs::path> parts;
    for (const fs::directory_entry& entry : fs::directory_iterator(fragments))
        parts.push_back(entry.path());
    std::sort(parts.begin(), parts.end());
    std::ostringstream table;
    table << "# Data files missing or damaged\n\n"
          << "Each run records the show under the virtual clock from the start of the part that reads the file,\n"
          << "until shortly after it has been read. Flipped bytes: offsets 6, 10, a third and two thirds of the data.\n"
          << "Members read in a part's later scenes are damaged in one run with every member of their library that\n"
          << "plays on when damaged (\"every member above at once\"), which goes on through the whole part; the\n"
          << "message column of their rows is that run's.\n\n"
          << "| File | Fault | Part | Exit code | Message (first line) | Outcome | Wall s |\n"
          << "|---|---|---|---|---|---|---|\n";
    for (const fs::path& part : parts)
        table << read_text(part);
    const fs::path temporary = build / ("fault-table.md." + fragment_name);
    std::ofstream(temporary) << table.str();
    fs::rename(temporary, build / "fault-table.md");
}

// Which cases a test runs: a library's members read in the part's set-up or in its later scenes, one run
// each; every member of a library damaged at once, in one run through the whole part; or the plain files.
enum class GroupKind { set_up, later_scenes, together, plain_files };

struct FaultGroup {
    std::string name;
    int order;  // the group's place in the table
    GroupKind kind;
    int library;
    Fault fault;
};

std::vector<DataFileUse> group_uses(const FaultGroup& group)
{
    if (group.kind == GroupKind::plain_files)
        return PLAIN_FILES;
    std::vector<DataFileUse> uses;
    for (const DataFileUse& use : library_uses(group.library)) {
        const bool later = later_member(group.library, use.member) != nullptr;
        const bool plays_on = expected_outcomes(use, group.fault).size() == 1 &&
                              expected_outcomes(use, group.fault).front().exit_code == 0;
        if (group.kind == GroupKind::together ? plays_on : later == (group.kind == GroupKind::later_scenes))
            uses.push_back(use);
    }
    return uses;
}

std::string table_row(const DataFileUse& use, Fault fault, const RecorderRun& run, const std::string& verdict,
                      const std::string& note = "")
{
    const bool fatal = run.exit_code && *run.exit_code > 0;
    const std::string outcome = !verdict.empty() ? "FAILED: " + verdict : fatal ? "ends with its message" : "plays on";
    char wall[16];
    std::snprintf(wall, sizeof wall, "%.1f", run.wall_seconds);
    return "| " + (use.member.empty() ? use.file : use.file + ": " + use.member) + " | " + fault_name(fault) +
           " | " + std::to_string(use.part) + " | " + (run.exit_code ? std::to_string(*run.exit_code) : "-") + " | " +
           markdown_cell(first_line(run.output)) + " | " + outcome + note + " | " + wall + " |\n";
}

// How long a run through a whole part records: from the part's start to its last scene's data, and on
// to the end of the part where no data is read late.
constexpr double WHOLE_PART_SECONDS[] = {250, 100, 215, 140};

// Every member that plays on when damaged, damaged at once: reaching a part's later scenes takes most of
// a case's time, so the members read there are damaged only in this run, which also draws every damaged
// member of the set-up through the rest of the part. When it does not play on, each later member gets a
// run of its own, which tells which one it was.
void run_together(const FaultGroup& group, const std::vector<DataFileUse>& uses, std::string& rows)
{
    ScratchDir data;
    prepare_data(data.path(), uses, group.fault);
    DataFileUse whole_part = uses.front();
    whole_part.read_by = WHOLE_PART_SECONDS[group.library] - PLAY_AFTER_READ;
    const RecorderRun run = record(data.path(), {&whole_part, 1});
    const std::string verdict = judge(run, {PLAYS_ON});
    EXPECT_EQ(verdict, "") << group.name << "\n" << run.output << run.errors.substr(0, 4000);
    rows += table_row({whole_part.file, "every member above at once", whole_part.part, 0}, group.fault, run, verdict);
    for (const DataFileUse& use : uses) {
        if (later_member(group.library, use.member) == nullptr)
            continue;
        if (verdict.empty()) {
            rows += table_row(use, group.fault, run, "", " (in the run of every member at once)");
            continue;
        }
        ScratchDir alone;
        prepare_data(alone.path(), {&use, 1}, group.fault);
        const RecorderRun own = record(alone.path(), {&use, 1});
        rows += table_row(use, group.fault, own, judge(own, {PLAYS_ON}));
    }
}

// CTest lists each case by its group's name.
void PrintTo(const FaultGroup& group, std::ostream* out) { *out << group.name; }

class DataFaults : public testing::TestWithParam<FaultGroup> {};

TEST_P(DataFaults, EndWithTheirMessageOrPlayOn)
{
    const FaultGroup& group = GetParam();
    const std::vector<DataFileUse> uses = group_uses(group);
    ASSERT_FALSE(uses.empty());
    std::string rows;
    if (group.kind == GroupKind::together) {
        run_together(group, uses, rows);
    } else {
        for (const DataFileUse& use : uses) {
            ScratchDir data;
            prepare_data(data.path(), {&use, 1}, group.fault);
            const RecorderRun run = record(data.path(), {&use, 1});
            const std::string verdict = judge(run, expected_outcomes(use, group.fault));
            EXPECT_EQ(verdict, "") << use.file << " " << use.member << " " << fault_name(group.fault) << "\n"
                                   << run.output << run.errors.substr(0, 4000);
            rows += table_row(use, group.fault, run, verdict);
        }
    }
    char fragment[64];
    std::snprintf(fragment, sizeof fragment, "%02d-%s", group.order, group.name.c_str());
    write_table_rows(fragment, rows);
}

std::vector<FaultGroup> fault_groups()
{
    std::vector<FaultGroup> groups;
    const auto add = [&](std::string name, GroupKind kind, int library, Fault fault) {
        groups.push_back({std::move(name), static_cast<int>(groups.size()), kind, library, fault});
    };
    for (int library = 0; library < 4; ++library) {
        const std::string prefix = "Library" + std::to_string(library);
        const bool reads_later = library == 0 || library == 2;
        add(prefix + "RemovedSetUp", GroupKind::set_up, library, Fault::removed);
        if (reads_later)
            add(prefix + "RemovedLaterScenes", GroupKind::later_scenes, library, Fault::removed);
        for (const auto& [fault, name] : {std::pair{Fault::truncated, "Truncated"}, std::pair{Fault::flipped, "Flipped"}}) {
            add(prefix + name + "SetUp", GroupKind::set_up, library, fault);
            add(prefix + name + "Together", GroupKind::together, library, fault);
        }
    }
    for (const auto& [fault, name] : {std::pair{Fault::removed, "Removed"}, std::pair{Fault::truncated, "Truncated"},
                                      std::pair{Fault::flipped, "Flipped"}})
        add(std::string("PlainFiles") + name, GroupKind::plain_files, -1, fault);
    return groups;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, DataFaults, testing::ValuesIn(fault_groups()),
                         [](const testing::TestParamInfo<FaultGroup>& info) { return info.param.name; });

}  // namespace
