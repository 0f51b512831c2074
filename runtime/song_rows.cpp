/*
 * Writes and reads the list of song positions by sample frame for each module, and looks positions
 * up in it. A module's rows stand together and close with an end row, and the reader refuses a
 * list that breaks this. It also makes each module begin with a position at frame 0, which the
 * lookups need to find an entry for any frame count.
 */
#include "runtime/song_rows.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

constexpr const char* HEADER = "module,frames,order,row";

template <class Number>
bool parse_whole(std::string_view text, Number& value)
{
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(text.data(), last, value);
    return error == std::errc() && end == last;
}

}  // namespace

bool write_song_rows(const std::string& path, const SongRows& rows)
{
    std::ofstream out(path, std::ios::trunc);
    out << HEADER << "\n";
    for (const ModuleRows& module : rows.modules) {
        for (const SongRowChange& change : module.changes)
            out << module.file_name << "," << change.frames << "," << change.position.order << "," << change.position.row
                << "\n";
        out << module.file_name << "," << module.end_frames << ",-1,-1\n";
    }
    out.close();
    return !out.fail();
}

// Each module's lines are its changes in rising frames, then its end (order and row -1). The list is
// read at each start of the web page's program, so it is split by hand rather than through streams.
std::optional<SongRows> read_song_rows(const std::string& path, std::string& problem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "no song position list " + path;
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SongRows rows;
    int line_number = 0;
    bool open = false;  // the last module's end is still to come
    // The fields are views into the file's text, so a module's name is copied into a string before
    // it is kept.
    auto broken = [&] {
        problem = path + ":" + std::to_string(line_number) + ": not a song position line";
        return std::nullopt;
    };
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++line_number;
        if (line_number == 1) {
            if (line != HEADER)
                return broken();
            continue;
        }
        std::string_view f[4];
        size_t count = 0;
        // Going on while from equals the line's length counts an empty field after a final comma.
        // Counting stops at five, enough to tell that a line has too many fields, and the fifth is
        // never stored.
        for (size_t from = 0; from <= line.size() && count < 5; ++count) {
            const size_t comma = std::min(line.find(',', from), line.size());
            if (count < 4)
                f[count] = line.substr(from, comma - from);
            from = comma + 1;
        }
        SongRowChange change;
        if (count != 4 || f[0].empty() || !parse_whole(f[1], change.frames) || !parse_whole(f[2], change.position.order) ||
            !parse_whole(f[3], change.position.row))
            return broken();
        if (!open) {
            // A module's first row must be a real position at frame 0, so change_at always has an
            // entry to step back to. A name already listed is refused, as find_module_rows would
            // only ever return the first.
            if (change.frames != 0 || change.position.order < 0 || find_module_rows(rows, std::string(f[0])) != nullptr)
                return broken();
            rows.modules.push_back({std::string(f[0]), {}, 0});
            open = true;
        }
        ModuleRows& module = rows.modules.back();
        // Frames may repeat but not fall, because change_at searches them by halving. Another name
        // before the end row means the module was never closed.
        if (f[0] != module.file_name || (!module.changes.empty() && change.frames < module.changes.back().frames))
            return broken();
        if (change.position.order < 0) {
            module.end_frames = change.frames;
            open = false;
        } else {
            module.changes.push_back(change);
        }
    }
    if (line_number == 0 || open || rows.modules.empty()) {
        problem = path + ": the song position list is incomplete";
        return std::nullopt;
    }
    return rows;
}

const ModuleRows* find_module_rows(const SongRows& rows, const std::string& file_name)
{
    for (const ModuleRows& module : rows.modules)
        if (module.file_name == file_name)
            return &module;
    return nullptr;
}

namespace {

// The last change at or before `frames`.
const SongRowChange& change_at(const ModuleRows& rows, uint64_t frames)
{
    // upper_bound finds the first change after the moment, and the one before it is in force. With
    // changes at 0, 100 and 100, frame 99 gives the first and frame 100 the last. The list must
    // not be empty.
    auto after = std::upper_bound(rows.changes.begin(), rows.changes.end(), frames,
                                  [](uint64_t at, const SongRowChange& change) { return at < change.frames; });
    return *std::prev(after);
}

}  // namespace

MusicPosition position_after(const ModuleRows& rows, uint64_t frames)
{
    // The end frame itself still gives the last position; only later frames give the default one.
    if (frames > rows.end_frames || rows.changes.empty())
        return {};
    return change_at(rows, frames).position;
}

uint64_t row_start_frames(const ModuleRows& rows, uint64_t frames)
{
    // Frames past the end are held to it: with changes at 0 and 5000 and the end at 9000, frame
    // 12000 gives 5000.
    return rows.changes.empty() ? 0 : change_at(rows, std::min(frames, rows.end_frames)).frames;
}
