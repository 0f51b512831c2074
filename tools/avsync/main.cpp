// kestle-avsync: how far picture and sound of a real-time run lie apart, from a capture of the window and
// of the sound server's monitor taken on one wall clock, placed on the show's time against the
// recorder's frames and music of the same stretch.
//
// - The picture: each change of the captured picture (a new picture, not the small steps between) is
//   matched to the recorder's change that shows the same picture; the show time of that change, at the
//   wall time of the capture, places the picture.
// - The sound: half a second of captured sound around the same wall time is found in the recorder's
//   music by correlation; its show time places the sound.
// Picture minus sound is positive when the picture runs ahead (a cue seen before its beat is heard).
// The sound placed every quarter second also shows music cut (its show time jumps on) and music
// repeated or held back (it falls behind: heard again, or after a gap of silence).
//
// All inputs are raw files that scripts/bench-av.sh makes with ffmpeg: pictures 320 x 200 RGB, sound mono
// 16-bit at 11,025 Hz.
#include "tools/avsync/record_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr size_t PICTURE_BYTES = WIDTH * HEIGHT * 3;
constexpr int SOUND_RATE = 11025;
constexpr double WINDOW_S = 0.5;       // sound matched in windows this long
constexpr double SOUND_STEP_S = 0.25;  // and every this often for cuts and repeats
constexpr double JUMP_MS = 3;          // a move of the sound's place beyond this is a cut or a repeat
constexpr double NEAR_S = 0.35;        // the sound is searched this far either side of where it was last
constexpr double MIN_MATCH = 0.6;      // the least correlation that places the sound

struct Options {
    std::string ref_pictures, ref_times, ref_sound, cap_pictures, cap_times, cap_sound, events_csv;
    double ref_sound_start = 0;  // show seconds of the recorder's first sound sample
    double cap_sound_start = 0;  // wall seconds of the captured first sound sample
    std::string cap_sound_stamps;  // or "frame wall_seconds" lines at 44.1 kHz, whose median places it
    double skip_s = 0;           // capture before this wall time is not judged (the program starting)
    std::vector<double> marks;   // wall seconds of stalls and seeks: the recovery after each is reported
};

// KESTLE_AVSYNC_DEBUG (any value): each placement on standard error, to see why a run placed little.
bool tracing()
{
    static const bool wanted = std::getenv("KESTLE_AVSYNC_DEBUG") != nullptr;
    return wanted;
}

struct Pictures {
    std::vector<uint8_t> bytes;
    std::vector<double> times;  // seconds
    size_t count() const { return std::min(bytes.size() / PICTURE_BYTES, times.size()); }
    const uint8_t* at(size_t i) const { return bytes.data() + i * PICTURE_BYTES; }
};

struct Sound {
    std::vector<float> samples;
    double start = 0;
};

std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kestle-avsync: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One number a line, or the given column of a CSV with a header.
std::vector<double> read_column(const std::string& path, int column, bool header)
{
    std::ifstream in(path);
    std::vector<double> values;
    std::string line;
    if (header)
        std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string field;
        for (int i = 0; i <= column && std::getline(fields, field, ','); ++i) {
        }
        if (!field.empty())
            values.push_back(std::atof(field.c_str()));
    }
    return values;
}

Sound read_sound(const std::string& path, double start)
{
    std::vector<uint8_t> bytes = read_bytes(path);
    Sound sound;
    sound.start = start;
    sound.samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<float>(static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return sound;
}

// Pixels (every second one each way) that differ visibly.
int picture_distance(const uint8_t* a, const uint8_t* b)
{
    int differ = 0;
    for (int y = 0; y < HEIGHT; y += 2)
        for (int x = 0; x < WIDTH; x += 2) {
            const size_t i = (static_cast<size_t>(y) * WIDTH + x) * 3;
            differ += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 48;
        }
    return differ;
}

constexpr int SAMPLED_PIXELS = (WIDTH / 2) * (HEIGHT / 2);
constexpr int NEW_FRAME = 40;  // a captured picture that differs from the one before in this many pixels

// The best correlation of the captured window starting at sample `from` with the recorder's sound, at
// recorder samples [lo, hi): the sample where it matches and how well.
struct Match {
    long at = -1;
    double score = 0;
};

Match find_window(const Sound& capture, long from, long length, const Sound& reference, long lo, long hi)
{
    Match best;
    if (from < 0 || from + length > static_cast<long>(capture.samples.size()))
        return best;
    const float* w = capture.samples.data() + from;
    double w_energy = 0;
    for (long i = 0; i < length; ++i)
        w_energy += static_cast<double>(w[i]) * w[i];
    if (w_energy < 1e3 * length)  // near silence places nothing
        return best;
    lo = std::max(lo, 0L);
    hi = std::min(hi, static_cast<long>(reference.samples.size()) - length);
    for (long at = lo; at < hi; ++at) {
        const float* r = reference.samples.data() + at;
        double dot = 0, r_energy = 0;
        for (long i = 0; i < length; ++i) {
            dot += static_cast<double>(w[i]) * r[i];
            r_energy += static_cast<double>(r[i]) * r[i];
        }
        const double score = r_energy > 0 ? dot / std::sqrt(w_energy * r_energy) : 0;
        if (score > best.score)
            best = {at, score};
    }
    return best;
}

// Where the sound heard at wall time `wall` lies on the show's time, searched near the show-minus-wall
// offset `near` when given, else through the whole recording.
struct SoundPlacer {
    const Sound& capture;
    const Sound& reference;
    std::optional<double> offset;  // show minus wall seconds, as last placed

    std::optional<double> place(double wall)
    {
        const long length = static_cast<long>(WINDOW_S * SOUND_RATE);
        const long from = std::lround((wall - capture.start) * SOUND_RATE) - length / 2;
        Match match;
        if (offset) {
            const long expected = std::lround((wall + *offset - reference.start) * SOUND_RATE) - length / 2;
            const long near = static_cast<long>(NEAR_S * SOUND_RATE);
            match = find_window(capture, from, length, reference, expected - near, expected + near);
        }
        if (match.score < MIN_MATCH)
            match = find_window(capture, from, length, reference, 0, static_cast<long>(reference.samples.size()));
        if (match.score < MIN_MATCH)
            return std::nullopt;
        const double show = reference.start + static_cast<double>(match.at + length / 2) / SOUND_RATE;
        offset = show - wall;
        return show;
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const double at = p * static_cast<double>(values.size() - 1);
    const size_t i = static_cast<size_t>(at);
    const double f = at - static_cast<double>(i);
    return i + 1 < values.size() ? values[i] * (1 - f) + values[i + 1] * f : values[i];
}

struct PictureEvent {
    double wall = 0;
    double picture_show = 0;
    double sound_show = 0;
    double difference_ms = 0;
};

// The sound's show-minus-wall offset placed every SOUND_STEP_S of the capture.
struct SoundGrid {
    std::vector<double> walls;
    std::vector<std::optional<double>> offsets;

    // The offset at `wall`, between the two places around it when they agree, else the nearer.
    std::optional<double> at(double wall) const
    {
        const auto after = std::lower_bound(walls.begin(), walls.end(), wall);
        if (after == walls.end() || after == walls.begin())
            return std::nullopt;
        const size_t i = static_cast<size_t>(after - walls.begin());
        const std::optional<double>& a = offsets[i - 1];
        const std::optional<double>& b = offsets[i];
        if (a && b && std::abs(*a - *b) * 1000 <= JUMP_MS) {
            const double f = (wall - walls[i - 1]) / (walls[i] - walls[i - 1]);
            return *a * (1 - f) + *b * f;
        }
        return wall - walls[i - 1] < walls[i] - wall ? a : b;
    }
};

SoundGrid place_sound(const Sound& capture, const Sound& reference)
{
    SoundPlacer placer{capture, reference, std::nullopt};
    SoundGrid grid;
    const double end = capture.start + static_cast<double>(capture.samples.size()) / SOUND_RATE - WINDOW_S;
    for (double wall = capture.start + WINDOW_S; wall < end; wall += SOUND_STEP_S) {
        const std::optional<double> show = placer.place(wall);
        grid.walls.push_back(wall);
        grid.offsets.push_back(show ? std::optional<double>(*show - wall) : std::nullopt);
        if (tracing())
            std::fprintf(stderr, "sound at %.3f: %s %.4f\n", wall, show ? "show" : "none", show ? *show : 0.0);
    }
    return grid;
}

// Indices of the frames that show a new picture (the morphs step once a song row).
std::vector<size_t> picture_changes(const Pictures& pictures)
{
    std::vector<size_t> changes;
    for (size_t i = 1; i < pictures.count(); ++i)
        if (picture_distance(pictures.at(i), pictures.at(i - 1)) >= NEW_FRAME)
            changes.push_back(i);
    return changes;
}

// The recorded change that shows the captured picture, when one alone does: the nearest, and clearly
// nearer than any other change around it.
std::optional<size_t> matching_change(const uint8_t* picture, const Pictures& recorded,
                                      const std::vector<size_t>& changes, double near_show)
{
    std::optional<size_t> best;
    int best_distance = SAMPLED_PIXELS, second = SAMPLED_PIXELS;
    for (size_t i : changes) {
        if (std::abs(recorded.times[i] - near_show) > 0.6)
            continue;
        const int d = picture_distance(picture, recorded.at(i));
        if (d < best_distance) {
            second = best_distance;
            best_distance = d;
            best = i;
        } else {
            second = std::min(second, d);
        }
    }
    if (tracing() && best)
        std::fprintf(stderr, "picture near %.3f: change %zu (%.3f) at %d, next best %d\n", near_show, *best,
                     recorded.times[*best], best_distance, second);
    if (!best || best_distance > SAMPLED_PIXELS / 50 || second < 2 * best_distance + 30)
        return std::nullopt;
    return best;
}

std::vector<PictureEvent> place_pictures(const Pictures& captured, const Pictures& recorded, const SoundGrid& sound,
                                         double skip_s)
{
    const std::vector<size_t> recorded_changes = picture_changes(recorded);
    std::vector<PictureEvent> events;
    for (size_t k : picture_changes(captured)) {
        // The new picture came between the previous capture and this one.
        const double wall = (captured.times[k - 1] + captured.times[k]) / 2;
        if (wall < skip_s)
            continue;
        const std::optional<double> offset = sound.at(wall);
        if (!offset)
            continue;
        const std::optional<size_t> frame = matching_change(captured.at(k), recorded, recorded_changes, wall + *offset);
        if (!frame)
            continue;
        const double picture_show = recorded.times[*frame];
        events.push_back({wall, picture_show, wall + *offset, (picture_show - wall - *offset) * 1000});
    }
    return events;
}

struct Jumps {
    double cut_ms = 0;
    double repeated_ms = 0;
};

Jumps sound_jumps(const SoundGrid& grid, double skip_s)
{
    Jumps jumps;
    std::optional<double> previous;
    for (size_t i = 0; i < grid.walls.size(); ++i) {
        if (grid.walls[i] < skip_s || !grid.offsets[i])
            continue;
        const double offset_ms = *grid.offsets[i] * 1000;
        if (previous) {
            const double moved = offset_ms - *previous;
            if (moved > JUMP_MS)
                jumps.cut_ms += moved;
            else if (moved < -JUMP_MS)
                jumps.repeated_ms -= moved;
        }
        previous = offset_ms;
    }
    return jumps;
}

// The wall time of the first recorded frame. Each stamp says it at the latest (a block arrives after it
// was played, later when the reader was late); the blocks that came soonest say it best.
double sound_start_from_stamps(const std::string& path)
{
    std::ifstream in(path);
    std::vector<double> starts;
    double frame = 0, wall = 0;
    while (in >> frame >> wall)
        starts.push_back(wall - frame / 44100.0);
    return percentile(starts, 0.02);
}

std::vector<double> parse_marks(const std::string& text)
{
    std::vector<double> marks;
    std::stringstream in(text);
    std::string field;
    while (std::getline(in, field, ','))
        if (!field.empty())
            marks.push_back(std::atof(field.c_str()));
    return marks;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: kestle-avsync --ref-pictures F --ref-times frames.csv --ref-sound F --ref-sound-start S\n"
                 "                     --pictures F --picture-times F --sound F --sound-start S\n"
                 "                     [--skip WALL] [--marks W1,W2,...] [--events CSV]\n");
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--ref-pictures") o.ref_pictures = value;
        else if (name == "--ref-times") o.ref_times = value;
        else if (name == "--ref-sound") o.ref_sound = value;
        else if (name == "--ref-sound-start") o.ref_sound_start = std::atof(value.c_str());
        else if (name == "--pictures") o.cap_pictures = value;
        else if (name == "--picture-times") o.cap_times = value;
        else if (name == "--sound") o.cap_sound = value;
        else if (name == "--sound-start") o.cap_sound_start = std::atof(value.c_str());
        else if (name == "--sound-stamps") o.cap_sound_stamps = value;
        else if (name == "--skip") o.skip_s = std::atof(value.c_str());
        else if (name == "--marks") o.marks = parse_marks(value);
        else if (name == "--events") o.events_csv = value;
        else usage();
    }
    if (o.ref_pictures.empty() || o.ref_times.empty() || o.ref_sound.empty() || o.cap_pictures.empty() ||
        o.cap_times.empty() || o.cap_sound.empty())
        usage();
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "record-sound")
        return record_sound(argv[2], argv[3], std::atof(argv[4]));
    const Options o = parse(argc, argv);
    Pictures recorded{read_bytes(o.ref_pictures), read_column(o.ref_times, 1, true)};
    for (double& t : recorded.times)
        t /= 1000;  // frames.csv counts milliseconds
    Pictures captured{read_bytes(o.cap_pictures), read_column(o.cap_times, 0, false)};
    const Sound reference = read_sound(o.ref_sound, o.ref_sound_start);
    const double sound_start = o.cap_sound_stamps.empty() ? o.cap_sound_start : sound_start_from_stamps(o.cap_sound_stamps);
    const Sound capture = read_sound(o.cap_sound, sound_start);

    const SoundGrid sound = place_sound(capture, reference);
    const std::vector<PictureEvent> events = place_pictures(captured, recorded, sound, o.skip_s);
    const Jumps jumps = sound_jumps(sound, o.skip_s);

    std::vector<double> differences;
    for (const PictureEvent& e : events)
        differences.push_back(e.difference_ms);
    if (!o.events_csv.empty()) {
        std::ofstream out(o.events_csv);
        out << "wall_s,picture_show_s,sound_show_s,picture_minus_sound_ms\n";
        for (const PictureEvent& e : events)
            out << std::fixed << e.wall << ',' << e.picture_show << ',' << e.sound_show << ',' << e.difference_ms << '\n';
    }
    std::printf("events %zu median_ms %.1f p5_ms %.1f p95_ms %.1f cut_ms %.0f repeated_ms %.0f", events.size(),
                percentile(differences, 0.5), percentile(differences, 0.05), percentile(differences, 0.95), jumps.cut_ms,
                jumps.repeated_ms);
    // After each mark (a stall, a seek): the worst difference from half a second on, for three seconds
    // or until the next mark.
    double recovery_worst = 0;
    std::vector<double> marks = o.marks;
    std::sort(marks.begin(), marks.end());
    for (size_t m = 0; m < marks.size(); ++m) {
        const double end = m + 1 < marks.size() ? std::min(marks[m] + 3.5, marks[m + 1]) : marks[m] + 3.5;
        for (const PictureEvent& e : events)
            if (e.wall >= marks[m] + 0.5 && e.wall <= end)
                recovery_worst = std::max(recovery_worst, std::abs(e.difference_ms));
    }
    if (!o.marks.empty())
        std::printf(" worst_after_marks_ms %.1f", recovery_worst);
    std::printf("\n");
    return events.empty() ? 1 : 0;
}
