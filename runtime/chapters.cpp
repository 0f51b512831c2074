/*
 * Writes the show's chapter list as comma-separated rows, reads it back and answers which scene or
 * part holds a moment. The reader takes the rows in the form the writer gives them, numbers the
 * scenes of each part itself, and hands the result to chapters_problem before returning it. The
 * lookups by time keep the last entry that is not too late, so they depend on the rising order
 * that this check enforces.
 */
#include "runtime/chapters.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Names the eleven columns of a part row; a scene row stops after four and the end row after two.
// The reader compares this text exactly, so a change here makes it refuse lists written before.
constexpr const char* HEADER =
    "kind,ms,part,name,tick_deadline_ms,tick_accumulator,music_origin_ms,music_running,random_state,light_scale,"
    "volume";

std::vector<std::string> split_fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // getline yields nothing after a final comma, so "a,b," would give two fields; the empty third
    // is added here to keep the field count true.
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

// Succeeds only when the number takes up the whole text: "12x", an empty field, a leading space or
// a value too large for Number is refused.
template <class Number>
bool parse_whole(const std::string& text, Number& value)
{
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(text.data(), last, value);
    return error == std::errc() && end == last;
}

bool parse_float(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Hexadecimal notation keeps every bit of the float, so parse_float gets back the same value; a
// rounded decimal could start a part in a slightly different state.
std::string hex_float(float value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

}  // namespace

// 83456 ms gives 1 minute, 83 % 60 = 23 seconds and 834 % 10 = 4 tenths: "01:23.4". Minutes are
// not wrapped at 60, so longer times just show more of them.
std::string chapter_time_text(uint64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02" PRIu64 ":%02" PRIu64 ".%" PRIu64, ms / 60000, ms / 1000 % 60,
                  ms / 100 % 10);
    return text;
}

// Reads optional minutes, then seconds, then an optional fraction, and refuses the text at the
// first piece that doesn't fit. "1:23.45" gives (60 + 23) * 1000 = 83000, then 400 and 50 for the
// fraction: 83450 ms.
std::optional<uint64_t> parse_moment(std::string_view text)
{
    uint64_t minutes = 0;
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view whole = text.substr(0, colon);
        auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), minutes);
        if (whole.empty() || error != std::errc() || end != whole.data() + whole.size() || minutes > 999)
            return std::nullopt;
        text.remove_prefix(colon + 1);
    }
    const size_t dot = text.find('.');
    // Without a dot, substr gets npos as its length and takes all the remaining text.
    const std::string_view seconds_text = text.substr(0, dot);
    uint64_t seconds = 0;
    auto [end, error] = std::from_chars(seconds_text.data(), seconds_text.data() + seconds_text.size(), seconds);
    if (seconds_text.empty() || error != std::errc() || end != seconds_text.data() + seconds_text.size())
        return std::nullopt;
    // After a colon the seconds need exactly two digits up to 59, so "1:5" and "1:75" are refused;
    // alone they may run to 59940, which is 999 minutes.
    if (colon != std::string_view::npos && (seconds > 59 || seconds_text.size() != 2))
        return std::nullopt;
    if (colon == std::string_view::npos && seconds > 999 * 60)
        return std::nullopt;
    uint64_t ms = (minutes * 60 + seconds) * 1000;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        if (fraction.empty() || fraction.size() > 3)
            return std::nullopt;
        // The first digit counts hundreds of milliseconds: ".5" adds 500 and ".05" adds 50. The
        // limit of three digits ends the loop before a digit could meet a scale of 0.
        uint64_t scale = 100;
        for (char c : fraction) {
            if (c < '0' || c > '9')
                return std::nullopt;
            ms += static_cast<uint64_t>(c - '0') * scale;
            scale /= 10;
        }
    }
    return ms;
}

std::string chapter_list_text(const ShowChapters& chapters)
{
    std::string text;
    for (const Chapter& chapter : chapters.chapters)
        text += chapter_time_text(chapter.ms) + "  " + std::to_string(chapter.part) + "  " + chapter.name + "\n";
    return text;
}

const char* chapter_file_name(ShowProgram program)
{
    return program == SHOW_FULLSCREEN ? "chapters-fullscreen.csv" : "chapters-windowed.csv";
}

bool write_chapter_file(const std::string& path, const ShowChapters& chapters)
{
    std::ofstream out(path, std::ios::trunc);
    out << HEADER << "\n";
    // The empty field after the part number stands in the name column, so that the state values
    // keep the places the reader expects.
    for (const PartStart& p : chapters.part_starts)
        out << "part," << p.ms << "," << p.part << ",," << p.tick_deadline_ms << "," << hex_float(p.tick_accumulator)
            << "," << p.music_origin_ms << "," << (p.music_running ? 1 : 0) << "," << p.random_state << ","
            << hex_float(p.light_scale) << "," << p.volume << "\n";
    for (const Chapter& c : chapters.chapters)
        out << "scene," << c.ms << "," << c.part << "," << c.name << "\n";
    out << "end," << chapters.end_ms << "\n";
    // Closing flushes what is still buffered, so the check after it also catches a failure of that
    // last write, as well as a file that never opened.
    out.close();
    return !out.fail();
}

std::optional<ShowChapters> read_chapter_file(const std::string& path, std::string& problem)
{
    std::ifstream in(path);
    if (!in) {
        problem = "no chapter list " + path;
        return std::nullopt;
    }
    ShowChapters chapters;
    std::string line;
    bool header = false;
    bool ended = false;
    int line_number = 0;
    // Uses the line number at the time of the call, counted from 1 with the header included.
    auto broken = [&] {
        problem = path + ":" + std::to_string(line_number) + ": not a chapter list line";
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++line_number;
        if (!header) {
            if (line != HEADER)
                return broken();
            header = true;
            continue;
        }
        const std::vector<std::string> f = split_fields(line);
        if (f.size() < 2 || !(f[0] == "part" || f[0] == "scene" || f[0] == "end"))
            return broken();
        uint64_t ms = 0;
        if (!parse_whole(f[1], ms))
            return broken();
        // The end row marks the list as whole; without it a file cut off between two rows would
        // pass for a shorter show.
        if (f[0] == "end") {
            chapters.end_ms = ms;
            ended = true;
            continue;
        }
        int part = 0;
        if (f.size() < 4 || !parse_whole(f[2], part) || part < 1 || part > SHOW_PARTS)
            return broken();
        if (f[0] == "scene") {
            if (f[3].empty())
                return broken();
            // A scene's place is not in the file: it is the number of scenes already listed for
            // the same part, so the first gets 0.
            int index = 0;
            for (const Chapter& c : chapters.chapters)
                index = c.part == part ? index + 1 : index;
            chapters.chapters.push_back({ms, part, index, f[3]});
            continue;
        }
        PartStart p;
        p.part = part;
        p.ms = ms;
        int running = 0;
        // Each state value must parse, since a part started from a half-read state would run
        // differently from the recorded show.
        if (f.size() != 11 || !parse_whole(f[4], p.tick_deadline_ms) || !parse_float(f[5], p.tick_accumulator) ||
            !parse_whole(f[6], p.music_origin_ms) || !parse_whole(f[7], running) || !parse_whole(f[8], p.random_state) ||
            !parse_float(f[9], p.light_scale) || !parse_whole(f[10], p.volume))
            return broken();
        p.music_running = running != 0;
        chapters.part_starts.push_back(p);
    }
    if (!header || !ended) {
        problem = path + ": the chapter list is incomplete";
        return std::nullopt;
    }
    if (const std::string refused = chapters_problem(chapters); !refused.empty()) {
        problem = path + ": " + refused;
        return std::nullopt;
    }
    return chapters;
}

std::string chapters_problem(const ShowChapters& chapters)
{
    if (chapters.chapters.empty() || chapters.part_starts.empty())
        return "the chapter list is incomplete";
    if (chapters.part_starts.front().ms != 0)
        return "the chapter list has no part starting at 0";
    for (size_t i = 1; i < chapters.part_starts.size(); ++i) {
        const PartStart& before = chapters.part_starts[i - 1];
        const PartStart& part = chapters.part_starts[i];
        // A repeated part number is refused, but equal times pass, so a part may begin at the same
        // moment as the one before it.
        if (part.part <= before.part || part.ms < before.ms)
            return "part " + std::to_string(part.part) + " is out of order in the chapter list";
    }
    for (size_t i = 1; i < chapters.chapters.size(); ++i) {
        const Chapter& before = chapters.chapters[i - 1];
        const Chapter& scene = chapters.chapters[i];
        if (scene.part < before.part || scene.ms < before.ms)
            return "scene \"" + scene.name + "\" is out of order in the chapter list";
    }
    return {};
}

int chapter_at(const ShowChapters& chapters, uint64_t ms)
{
    // A moment before the first scene begins still gives scene 0. With scenes at 0, 5000 and 5000,
    // moment 4999 gives 0 and 5000 gives 2, the later of the equals.
    int found = chapters.chapters.empty() ? -1 : 0;
    for (size_t i = 0; i < chapters.chapters.size(); ++i)
        if (chapters.chapters[i].ms <= ms)
            found = static_cast<int>(i);
    return found;
}

// The result is an index into the whole list, not a place within the part.
int chapter_of_scene(const ShowChapters& chapters, int part, int index_in_part)
{
    for (size_t i = 0; i < chapters.chapters.size(); ++i)
        if (chapters.chapters[i].part == part && chapters.chapters[i].index_in_part == index_in_part)
            return static_cast<int>(i);
    return -1;
}

// The pointer leads into the caller's list and holds only while that list lives and its part
// starts are unchanged.
const PartStart* part_start_at(const ShowChapters& chapters, uint64_t ms)
{
    const PartStart* found = nullptr;
    for (const PartStart& p : chapters.part_starts)
        if (p.ms <= ms)
            found = &p;
    return found;
}
