#include "tools/record/recorder.h"

#include "parts/show_seek.h"
#include "parts/show_sequence.h"
#include "platform/clock.h"
#include "platform/gentle/gentle_guard.h"
#include "platform/indexed_image.h"
#include "platform/music.h"
#include "platform/png/png_file.h"
#include "platform/show_constants.h"
#include "platform/thread_name.h"
#include "runtime/chapters.h"
#include "runtime/frame_lock.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/song_rows.h"
#include "runtime/sound.h"
#include "runtime/stages.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "toolkit/text.h"
#include "tools/record/contact_sheet.h"
#include "tools/record/flash_report.h"
#include "tools/record/song_rows_maker.h"
#include "tools/record/wav_file.h"
#include "vktbase/vktbase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <optional>
#include <string_view>

namespace {

constexpr int DEFAULT_AUDIO_RATE = 44100;
constexpr int DEFAULT_AUDIO_CHANNELS = 2;
constexpr int MP4_SCALE = 4;

const char* const USAGE =
    "usage: kestle-record OUTDIR [--data DIR] [--part N] [--seconds S] [--from SECONDS] [--fps N] [--wav] [--mp4]\n"
    "                     [--flash-report FILE] [--contact-sheet FILE] [--sheet-every SECONDS] [--gentle]\n"
    "                     [--gentle-flash-report FILE]\n"
    "       kestle-record [OUTDIR] --chapters [--fullscreen | --fps N ...] [--moments MM:SS,...] [--data DIR]\n"
    "       kestle-record OUTDIR --song-rows [--data DIR]\n"
    "  Renders the show under a virtual clock into OUTDIR: frame000001.png ... at N frames a second\n"
    "  (default 60), frames.csv and parts.csv (when each part began); --wav adds the music as audio.wav, --mp4 a video show.mp4 (ffmpeg).\n"
    "  --data: where the show's data files are (default: the current directory); --seconds: how much to\n"
    "  record (default: to the end of the show); --from: seconds passed before recording;\n"
    "  --part: the part the show starts at (1-4, default 1).\n"
    "  --flash-report: writes FILE, the flashes of each second of show, from all 70 frames a second.\n"
    "  --contact-sheet: writes FILE, a PNG of the picture every 5 seconds of show (--sheet-every: other).\n"
    "  --gentle: frames, flash report and contact sheet of the gentle presentation (the programs' --gentle).\n"
    "  --gentle-flash-report: also writes FILE, the flash report of the gentle presentation.\n"
    "  --chapters: plays the whole show without writing frames and prints its chapters, one line each,\n"
    "  \"MM:SS.s  part  scene name\"; with OUTDIR it also writes there the list the programs seek with\n"
    "  (chapters-windowed.csv, or chapters-fullscreen.csv with --fullscreen: the full-screen show).\n"
    "  With --fps as well (the windowed show), the same run also writes the frames and the reports.\n"
    "  --moments MM:SS,...: with --chapters and OUTDIR, also the picture on show at each of these moments\n"
    "  and at each chapter's beginning, as moment-MS.png, with the song positions in moments.csv.\n"
    "  --song-rows: plays no show; writes OUTDIR/song-rows.csv, the song position of each module after\n"
    "  each number of sample frames, which the web page seeks with.\n";
// No end time: the recording runs until the show ends.
constexpr uint64_t UNTIL_THE_END = UINT64_MAX;

// The windowed program's screen buffer, and the palette its display shows (set by the palette hook).
uint8_t g_screen[SCREEN_PIXELS];
Palette g_palette_on_show{};

void recorder_palette_hook(int start, int end, const Palette& palette)
{
    start = std::max(start, 0);
    end = std::min(end, 255);
    for (int i = start * 3; i < (end + 1) * 3; ++i)
        g_palette_on_show[i] = palette[i];
}

struct Recorder {
    RecordOptions options;
    std::filesystem::path outdir;
    uint64_t start_ms = 0;  // virtual time of frame 1
    uint64_t end_ms = 0;    // no frame at or after this

    // The picture on show: the screen and palette as last taken with the frame lock free.
    std::array<uint8_t, SCREEN_PIXELS> shown_pixels{};
    Palette shown_palette{};
    uint64_t frames_written = 0;
    std::FILE* csv = nullptr;
    std::FILE* parts_csv = nullptr;  // when each part began: the show thread's name and the time
    std::string part;
    bool failed = false;

    // Time as the recorder saw it at its previous call and at its latest one.
    uint64_t previous_ms = 0;
    uint64_t latest_ms = 0;

    // Audio, when --wav or --mp4 asks for it.
    bool audio_wanted = false;
    std::filesystem::path audio_path;
    WavFile wav;
    uint64_t audio_skip = 0;   // frames of music made before start_ms, still to drop
    uint64_t audio_limit = 0;  // frames from start_ms to end_ms

    // --chapters: the scenes as they begin, and what each part starts from.
    ShowChapters chapters;
    FlashReportPtr flash_report;         // of what is recorded
    FlashReportPtr gentle_flash_report;  // of the gentle presentation, beside it

    // The gentle presentation, stepped at each of the show's frame slots: the show's picture through the
    // palette on show (target), and what the guard presents.
    bool gentle_wanted = false;
    GentleGuard guard;
    uint64_t next_gentle_slot = 0;
    std::array<uint8_t, SCREEN_PIXELS> target_pixels{};
    Palette target_palette{};
    std::array<uint32_t, SCREEN_PIXELS> target{};
    std::array<uint32_t, SCREEN_PIXELS> gentle{};

    // --moments: the moments still to write, and where their song positions go.
    std::vector<uint64_t> moments;
    std::FILE* moments_csv = nullptr;
    uint64_t show_ended_ms = 0;  // when run_show returned
};

Recorder g;

uint64_t frame_time_ms(uint64_t index)
{
    return g.start_ms + index * 1000 / static_cast<uint64_t>(g.options.fps);
}

uint64_t audio_frames(uint64_t ms, int rate)
{
    return ms * static_cast<uint64_t>(rate) / 1000;
}

std::string frame_file_name(uint64_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame%06llu.png", static_cast<unsigned long long>(number));
    return name;
}

bool write_gentle_frame(const std::string& path)
{
    std::vector<uint8_t> rgb(SCREEN_PIXELS * 3);
    for (size_t i = 0; i < SCREEN_PIXELS; ++i) {
        rgb[i * 3] = static_cast<uint8_t>(g.gentle[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(g.gentle[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(g.gentle[i]);
    }
    return write_rgb_png(path, SCREEN_WIDTH, SCREEN_HEIGHT, rgb, {.fast = true});
}

void write_frame(uint64_t index)
{
    const uint64_t number = index + 1;
    const std::string path = (g.outdir / frame_file_name(number)).string();
    // Frames are many and small: quick compression.
    if (g.options.gentle ? !write_gentle_frame(path)
                         : !write_indexed_png(path, SCREEN_WIDTH, SCREEN_HEIGHT, g.shown_pixels, widen_palette(g.shown_palette),
                                              {.fast = true}))
        g.failed = true;
    const MusicPosition position = heard_music_position();
    std::fprintf(g.csv, "%llu,%llu,%d,%d,%d,%d,%s\n", static_cast<unsigned long long>(number),
                 static_cast<unsigned long long>(frame_time_ms(index)), position.order, position.row, stage,
                 stage_ticks, current_scene().name.c_str());
    ++g.frames_written;
}

void open_audio(int channels, int rate)
{
    if (!g.wav.open(g.audio_path.string(), channels, rate))
        g.failed = true;
    g.audio_limit = g.end_ms == UNTIL_THE_END ? UINT64_MAX : audio_frames(g.end_ms - g.start_ms, rate);
}

// Music as the virtual clock's renderer makes it. Its output started at the time of the step before the
// one that brought the first samples, which is the recorder's previous time (the recorder follows the
// clock ahead of the renderer).
void on_music(std::span<const int16_t> samples, int channels, int rate)
{
    if (!g.audio_wanted || channels <= 0)
        return;
    if (!g.wav.is_open()) {
        open_audio(channels, rate);
        const uint64_t output_start = g.previous_ms;
        if (output_start >= g.start_ms)
            g.wav.write_silence(std::min(audio_frames(output_start - g.start_ms, rate), g.audio_limit));
        else
            g.audio_skip = audio_frames(g.start_ms - output_start, rate);
    }
    uint64_t frames = samples.size() / static_cast<size_t>(channels);
    const uint64_t skipped = std::min(g.audio_skip, frames);
    g.audio_skip -= skipped;
    frames -= skipped;
    frames = std::min(frames, g.audio_limit - std::min(g.audio_limit, g.wav.frames()));
    g.wav.write(samples.subspan(skipped * channels, frames * channels));
}

std::string shell_quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void make_mp4()
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "kestle-record: ffmpeg is not installed; no MP4 written\n");
        return;
    }
    if (g.frames_written == 0)
        return;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f", static_cast<double>(g.frames_written) / g.options.fps);
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -framerate " + std::to_string(g.options.fps) +
        " -start_number 1 -i " + shell_quoted((g.outdir / "frame%06d.png").string()) + " -i " +
        shell_quoted(g.audio_path.string()) + " -vf scale=" + std::to_string(SCREEN_WIDTH * MP4_SCALE) + ":" +
        std::to_string(SCREEN_HEIGHT * MP4_SCALE) +
        ":flags=neighbor -t " + std::string(duration) +  // not the older frames a previous run may have left in OUTDIR
        " -c:v libx264 -pix_fmt yuv420p -c:a aac " +
        shell_quoted((g.outdir / "show.mp4").string());
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "kestle-record: ffmpeg failed\n");
        g.failed = true;
    }
}

// The leak checker of a sanitizer build, present only there; it runs at exit, which quick_exit passes by.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

// --chapters: the show ended at end_ms; prints the list, writes the list file and closes the moments.
void write_chapters(uint64_t end_ms)
{
    g.chapters.end_ms = end_ms;
    if (g.moments_csv != nullptr && std::fclose(g.moments_csv) != 0)
        g.failed = true;
    g.moments_csv = nullptr;
    std::fputs(chapter_list_text(g.chapters).c_str(), stdout);
    if (!g.options.outdir.empty()) {
        const std::string path = (g.outdir / chapter_file_name(g.options.fullscreen ? SHOW_FULLSCREEN : SHOW_WINDOWED)).string();
        if (!write_chapter_file(path, g.chapters)) {
            std::fprintf(stderr, "kestle-record: cannot write %s\n", path.c_str());
            g.failed = true;
        }
    }
}

// Closes the outputs at end_ms (or earlier, when the show has ended) and ends the process.
[[noreturn]] void finish_chapters(uint64_t end_ms)
{
    write_chapters(end_ms);
    std::fflush(stdout);
    std::quick_exit(g.failed ? 1 : 0);
}

[[noreturn]] void finish(uint64_t end_ms)
{
    if (g.options.chapters_only())
        finish_chapters(end_ms);
    if (g.options.chapters)
        write_chapters(g.show_ended_ms);  // the show's own end, not the last frame's slot
    if (g.audio_wanted) {
        if (!g.wav.is_open())
            open_audio(DEFAULT_AUDIO_CHANNELS, DEFAULT_AUDIO_RATE);
        // The renderer follows the clock after the recorder, so the last step's music is still to come:
        // the end is completed with silence.
        g.audio_limit = std::min(g.audio_limit, audio_frames(end_ms - g.start_ms, DEFAULT_AUDIO_RATE));
        if (g.wav.frames() < g.audio_limit)
            g.wav.write_silence(g.audio_limit - g.wav.frames());
        g.wav.close();
    }
    std::fprintf(g.parts_csv, "end,%llu\n", static_cast<unsigned long long>(std::max(g.latest_ms, end_ms)));
    if (std::fclose(g.csv) != 0 || std::fclose(g.parts_csv) != 0)
        g.failed = true;
    if ((g.flash_report && !finish_flash_report(*g.flash_report)) ||
        (g.gentle_flash_report && !finish_flash_report(*g.gentle_flash_report)) || !finish_contact_sheet())
        g.failed = true;
    if (g.options.mp4)
        make_mp4();
    if (g.options.mp4 && !g.options.wav)
        std::filesystem::remove(g.audio_path);
    std::fflush(stdout);
    // The show thread is this thread, deep inside the show: end here, as the windowed program does when
    // its window closes.
    std::quick_exit(g.failed ? 1 : 0);
}

void take_picture_on_show();

void note_scene(const SceneMark& mark)
{
    if (mark.index_in_part < 0) {
        g.chapters.part_starts.push_back(capture_part_start(mark.part));
        return;
    }
    g.chapters.chapters.push_back({clock_now_ms(), mark.part, mark.index_in_part, mark.name});
    if (g.moments_csv != nullptr)
        g.moments.push_back(clock_now_ms());
}

// --moments: the picture on show at a moment that time has passed (the last whole one, as for frames),
// or the full-screen library's picture.
void write_moment(uint64_t ms)
{
    if (g.options.fullscreen) {
        VKTBASEScanOut(g.shown_pixels.data(), g.shown_palette.data());
    }
    const std::string name = "moment-" + std::to_string(ms) + ".png";
    if (!write_indexed_png((g.outdir / name).string(), SCREEN_WIDTH, SCREEN_HEIGHT, g.shown_pixels, widen_palette(g.shown_palette),
                           {.fast = true}))
        g.failed = true;
    const MusicPosition position = heard_music_position();
    std::fprintf(g.moments_csv, "%llu,%d,%d,%s\n", static_cast<unsigned long long>(ms), position.order, position.row,
                 current_scene().name.c_str());
}

void write_passed_moments(uint64_t now_ms)
{
    if (!g.options.fullscreen && !frame_lock_held())
        take_picture_on_show();
    std::erase_if(g.moments, [now_ms](uint64_t ms) {
        if (ms >= now_ms)
            return false;
        write_moment(ms);
        return true;
    });
}

void take_picture_on_show()
{
    std::copy_n(g_screen, SCREEN_PIXELS, g.shown_pixels.begin());
    g.shown_palette = g_palette_on_show;
}

// The gentle presentation at each frame slot of the show before until_ms: the guard over the picture on
// show, into the flash report that follows it. The guard's picture is worked out afresh only when the
// show's picture has changed or the guard has not settled.
void present_gently_until(uint64_t until_ms)
{
    FlashReport* report = g.options.gentle ? g.flash_report.get() : g.gentle_flash_report.get();
    for (; slot_time_ms(g.next_gentle_slot) < until_ms; ++g.next_gentle_slot) {
        const uint64_t slot_ms = slot_time_ms(g.next_gentle_slot);
        const double elapsed_ms = static_cast<double>(slot_time_ms(g.next_gentle_slot + 1) - slot_ms);
        const bool same = g.shown_pixels == g.target_pixels && g.shown_palette == g.target_palette;
        if (same && guard_settled(g.guard) && g.guard.started) {
            guard_time_passes(g.guard, elapsed_ms);
        } else {
            if (!same || !g.guard.started) {
                g.target_pixels = g.shown_pixels;
                g.target_palette = g.shown_palette;
                ColourTable table;
                for (int i = 0; i < 256; ++i)
                    table[i] = widen_colour(g.shown_palette[i * 3], g.shown_palette[i * 3 + 1], g.shown_palette[i * 3 + 2]);
                expand_indices(g.shown_pixels.data(), SCREEN_PIXELS, table, g.target.data());
            }
            g.gentle = g.target;
            guard_picture(g.guard, g.gentle, elapsed_ms);
        }
        if (report == nullptr)
            continue;
        // A settled guard shows the show's own picture: the analyser takes it by its palette, which is quicker.
        if (guard_settled(g.guard))
            flash_report_until(*report, slot_ms + 1, g.shown_pixels, g.shown_palette);
        else
            flash_report_until(*report, slot_ms + 1, g.gentle);
    }
}

// Called on the show thread each time virtual time moves to now_ms. What the show looks like now is what
// it looked like since the previous step.
void on_time(uint64_t now_ms)
{
    g.previous_ms = g.latest_ms;
    g.latest_ms = now_ms;
    if (g.options.chapters_only()) {
        if (g.moments_csv != nullptr)
            write_passed_moments(now_ms);
        return;
    }
    if (g.part != asked_thread_name()) {  // the part began at the previous step, when it took its name
        g.part = asked_thread_name();
        std::fprintf(g.parts_csv, "%s,%llu\n", g.part.c_str(), static_cast<unsigned long long>(g.previous_ms));
    }
    if (!frame_lock_held())
        take_picture_on_show();
    if (g.moments_csv != nullptr)
        write_passed_moments(now_ms);
    const uint64_t until = std::min(now_ms, g.end_ms);
    if (g.gentle_wanted)
        present_gently_until(until);
    if (g.flash_report && !g.options.gentle)
        flash_report_until(*g.flash_report, until, g.shown_pixels, g.shown_palette);
    if (g.options.gentle)
        contact_sheet_until(until, g.gentle);
    else
        contact_sheet_until(until, g.shown_pixels, g.shown_palette);
    while (frame_time_ms(g.frames_written) < until)
        write_frame(g.frames_written);
    if (now_ms >= g.end_ms)
        finish(g.end_ms);
}

bool parse_number(std::string_view text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && value >= 0;
}

bool parse_count(std::string_view text, int& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

bool usage_error(const char* message)
{
    std::fprintf(stderr, "kestle-record: %s\n%s", message, USAGE);
    return false;
}

}  // namespace

bool parse_record_options(int argc, char** argv, RecordOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--wav") {
            options.wav = true;
        } else if (arg == "--mp4") {
            options.mp4 = true;
        } else if (arg == "--flash-report") {
            if (!has_value)
                return usage_error("a value is missing");
            options.flash_report = argv[++i];
        } else if (arg == "--contact-sheet") {
            if (!has_value)
                return usage_error("a value is missing");
            options.contact_sheet = argv[++i];
        } else if (arg == "--sheet-every") {
            if (!has_value || !parse_number(argv[++i], options.sheet_every) || options.sheet_every < 0.001)
                return usage_error("--sheet-every needs a number of seconds above 0");
        } else if (arg == "--gentle-flash-report") {
            if (!has_value)
                return usage_error("a value is missing");
            options.gentle_flash_report = argv[++i];
        } else if (arg == "--gentle") {
            options.gentle = true;
        } else if (arg == "--chapters") {
            options.chapters = true;
        } else if (arg == "--song-rows") {
            options.song_rows = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--moments") {
            if (!has_value)
                return usage_error("a value is missing");
            std::string_view list = argv[++i];
            while (!list.empty()) {
                const size_t comma = list.find(',');
                const std::optional<uint64_t> moment = parse_moment(list.substr(0, comma));
                if (!moment)
                    return usage_error("--moments needs moments MM:SS.s or seconds, separated by commas");
                options.moments.push_back(*moment);
                list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
            }
        } else if (arg == "--data" || arg == "--seconds" || arg == "--from" || arg == "--fps" || arg == "--part") {
            if (!has_value)
                return usage_error("a value is missing");
            const std::string_view value = argv[++i];
            if (arg == "--data")
                options.data_dir = value;
            else if (arg == "--seconds" && (!parse_number(value, options.seconds) || options.seconds <= 0))
                return usage_error("--seconds needs a number above 0");
            else if (arg == "--from" && !parse_number(value, options.from))
                return usage_error("--from needs a number of seconds, 0 or more");
            else if (arg == "--fps" && (!parse_count(value, options.fps) || options.fps < 1 || options.fps > 1000))
                return usage_error("--fps needs a whole number from 1 to 1000");
            else if (arg == "--part" && (!parse_count(value, options.part) || options.part < 1 || options.part > 4))
                return usage_error("--part needs a part number from 1 to 4");
            options.fps_given = options.fps_given || arg == "--fps";
        } else if (arg.starts_with("--") || !options.outdir.empty()) {
            return usage_error("unknown argument");
        } else {
            options.outdir = arg;
        }
    }
    if (options.fullscreen && !options.chapters)
        return usage_error("--fullscreen goes with --chapters");
    if (options.chapters && (options.wav || options.mp4 || options.seconds > 0 || options.from > 0 || options.part != 1))
        return usage_error("--chapters plays the whole show: no --wav, --mp4, --seconds, --from or --part");
    if (!options.moments.empty() && (!options.chapters || options.outdir.empty()))
        return usage_error("--moments goes with --chapters and OUTDIR");
    if (options.chapters && options.fps_given && (options.fullscreen || options.outdir.empty()))
        return usage_error("--chapters records frames (--fps) of the windowed show only, into OUTDIR");
    if (options.chapters_only() && (!options.flash_report.empty() || !options.contact_sheet.empty() ||
                                    !options.gentle_flash_report.empty() || options.gentle))
        return usage_error("--flash-report, --contact-sheet and --gentle come from the frames: with --chapters, give --fps");
    if (options.gentle && !options.gentle_flash_report.empty())
        return usage_error("--gentle-flash-report goes beside a recording without --gentle (use --flash-report)");
    if (options.song_rows && (options.chapters || options.wav || options.mp4 || options.seconds > 0 || options.from > 0 ||
                              options.part != 1 || options.outdir.empty()))
        return usage_error("--song-rows plays no show: OUTDIR and --data only");
    if (options.outdir.empty() && !options.chapters)
        return usage_error("OUTDIR is missing");
    return true;
}

namespace {

// --chapters: notes each part's beginning and each scene's, and opens the moments' list.
void start_noting_chapters()
{
    set_scene_observer(note_scene);
    if (!g.options.moments.empty()) {
        g.moments = g.options.moments;
        g.moments_csv = std::fopen((g.outdir / "moments.csv").string().c_str(), "w");
        if (g.moments_csv == nullptr) {
            std::fprintf(stderr, "kestle-record: cannot write into %s\n", g.options.outdir.c_str());
            std::exit(1);
        }
        std::fprintf(g.moments_csv, "ms,order,row,scene\n");
    }
}

// --chapters alone: the whole show of one program, without frames.
[[noreturn]] void record_chapters()
{
    start_noting_chapters();
    use_virtual_clock();
    follow_virtual_clock(on_time);
    if (g.options.fullscreen) {
        // The full-screen library's window, without a display; its retrace follows virtual time.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        VKTBASESetRetraceClock(clock_now_ms, clock_sleep_ms);
        set_show_program(SHOW_FULLSCREEN);
        set_sound_reports_quiet(true);
        start_fullscreen_timer();
        start_sound();
    } else {
        create_frame_lock();
        init_graphics(g_screen, SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
        set_palette_hook(recorder_palette_hook);
        set_text_color(15);
        set_show_program(SHOW_WINDOWED);
    }
    run_show();
    finish_chapters(clock_now_ms());
}

}  // namespace

void record_show(const RecordOptions& options)
{
    g.options = options;
    std::error_code error;
    if (!options.outdir.empty()) {
        std::filesystem::create_directories(options.outdir, error);
        g.outdir = std::filesystem::absolute(options.outdir, error);
    }
    if (chdir(options.data_dir.c_str()) != 0) {
        std::fprintf(stderr, "kestle-record: cannot enter %s: %s\n", options.data_dir.c_str(), std::strerror(errno));
        std::exit(1);
    }
    if (options.chapters_only())
        record_chapters();
    if (options.song_rows)
        std::exit(make_song_rows((g.outdir / SONG_ROWS_FILE).string()) ? 0 : 1);
    if (options.chapters)
        start_noting_chapters();

    g.csv = std::fopen((g.outdir / "frames.csv").string().c_str(), "w");
    if (g.csv == nullptr) {
        std::fprintf(stderr, "kestle-record: cannot write into %s\n", options.outdir.c_str());
        std::exit(1);
    }
    std::fprintf(g.csv, "frame,ms,order,row,stage,stage_ticks,scene\n");
    g.parts_csv = std::fopen((g.outdir / "parts.csv").string().c_str(), "w");
    if (g.parts_csv == nullptr) {
        std::fprintf(stderr, "kestle-record: cannot write into %s\n", options.outdir.c_str());
        std::exit(1);
    }
    std::fprintf(g.parts_csv, "part,start_ms\n");
    g.start_ms = static_cast<uint64_t>(options.from * 1000 + 0.5);
    g.end_ms = options.seconds > 0 ? g.start_ms + std::max<uint64_t>(1, static_cast<uint64_t>(options.seconds * 1000 + 0.5))
                                   : UNTIL_THE_END;
    g.audio_wanted = options.wav || options.mp4;
    for (auto [path, report] : {std::pair{&options.flash_report, &g.flash_report},
                                std::pair{&options.gentle_flash_report, &g.gentle_flash_report}}) {
        if (path->empty())
            continue;
        *report = start_flash_report(std::filesystem::absolute(*path, error).string(), g.start_ms);
        if (!*report) {
            std::fprintf(stderr, "kestle-record: cannot write %s\n", path->c_str());
            std::exit(1);
        }
    }
    g.gentle_wanted = options.gentle || !options.gentle_flash_report.empty();
    g.next_gentle_slot = (g.start_ms * SHOW_FPS + 999) / 1000;
    if (!options.contact_sheet.empty() &&
        !start_contact_sheet(std::filesystem::absolute(options.contact_sheet, error).string(), g.start_ms,
                             static_cast<uint64_t>(options.sheet_every * 1000 + 0.5))) {
        std::fprintf(stderr, "kestle-record: cannot write %s\n", options.contact_sheet.c_str());
        std::exit(1);
    }
    g.audio_path = g.outdir / (options.wav ? "audio.wav" : ".audio-for-mp4.wav");

    // The windowed program's start, without a window: the show thread is this one, on virtual time.
    use_virtual_clock();
    follow_virtual_clock(on_time);
    set_music_sink(on_music);
    create_frame_lock();
    init_graphics(g_screen, SCREEN_WIDTH, SCREEN_HEIGHT, VIDEO_WINDOWED);
    set_palette_hook(recorder_palette_hook);
    set_text_color(15);
    set_show_program(SHOW_WINDOWED);
    set_show_start_part(options.part);
    take_picture_on_show();

    run_show();

    // The show has ended before the time asked for: the recording ends with it. The show has freed what
    // it allocated by now, so a sanitizer build checks for leaks here.
    g.show_ended_ms = clock_now_ms();
    if (__lsan_do_leak_check != nullptr)
        __lsan_do_leak_check();
    on_time(clock_now_ms());
    finish(std::max(g.start_ms, std::min(g.end_ms, frame_time_ms(g.frames_written))));
}
