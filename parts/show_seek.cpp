#include "parts/show_seek.h"

#include "engine3d/render.h"
#include "formats/library.h"
#include "parts/show_sequence.h"
#include "platform/clock.h"
#include "platform/indexed_image.h"
#include "platform/music.h"
#include "platform/seek_note.h"
#include "runtime/fast_forward.h"
#include "runtime/frame_lock.h"
#include "runtime/random.h"
#include "runtime/scenes.h"
#include "runtime/show.h"
#include "runtime/sound.h"
#include "runtime/tick_clock.h"
#include "toolkit/graphics.h"
#include "toolkit/text.h"
#include "vktbase/vktbase.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

constexpr size_t PICTURE_BYTES = SCREEN_PIXELS;
// The picture at the moment is the last whole one (taken with the frame lock free) before it; pictures
// are kept from this long before the moment on.
constexpr uint64_t PICTURE_WINDOW_MS = 250;
constexpr auto PROGRESS_PERIOD = std::chrono::milliseconds(100);
constexpr uint32_t PROGRESS_CHECK_STRIDE = 256;
// Frames UNSEEN_LEAD_MS or further before the moment are not seen (frame_unseen, runtime/fast_forward.h);
// the pictures the seek keeps are taken well within it.
static_assert(UNSEEN_LEAD_MS >= 2 * PICTURE_WINDOW_MS);

// Thrown through the show from its next sleep or poll when another moment is asked for.
struct SeekInterruption {};

struct Seeking {
    std::mutex mutex;
    std::optional<uint64_t> requested;  // under the mutex
    // Under the mutex: the moment taken, from the request until its fast-forward begins (meanwhile the
    // show unwinds and cleans up, and the scene that runs is still the one left).
    std::optional<uint64_t> going_to;
    std::condition_variable asked;  // a request came
    std::atomic<bool> pending{false};
    std::atomic<bool> ended{false};  // play_show has returned: the show is over
    ShowChapters chapters;
    bool loaded = false;
    std::function<void(const SeekReport&)> reporter;

    // The fast-forward, on the show thread.
    uint64_t from_ms = 0;
    std::string note;
    std::vector<uint8_t> note_mask;
    Font note_font;  // the system font, kept from the start: a later seek may find a library selected
    std::chrono::steady_clock::time_point last_progress{};
    uint32_t checks_since_progress = 0;
    bool have_picture = false;
    std::array<uint8_t, PICTURE_BYTES> picture{};
    Palette picture_palette{};
    bool keep_virtual_clock = false;

    // The palette on show in the windowed program, kept beside the program's own hook.
    Palette palette_on_show{};
    PaletteHook forward_palette = nullptr;

    // The show's moment is clock_now_ms() less this (a show from the start in real time), or the clock
    // itself once a seek has handed virtual time over (the clock goes on from the moment).
    std::atomic<int64_t> moment_origin_ms{0};
};

Seeking& seeking()
{
    static Seeking& s = *new Seeking;  // never destroyed: other threads ask for seeks until exit
    return s;
}

void report(const SeekReport& report)
{
    if (seeking().reporter)
        seeking().reporter(report);
}

void seek_palette_hook(int start, int end, const Palette& palette)
{
    Seeking& s = seeking();
    start = std::max(start, 0);
    end = std::min(end, 255);
    for (int i = start * 3; i < (end + 1) * 3; ++i)
        s.palette_on_show[i] = palette[i];
    if (s.forward_palette != nullptr)
        s.forward_palette(start, end, palette);
}

// The picture on show now: the windowed screen and the palette sent to the display, or what the
// full-screen library scans out.
void take_picture(std::array<uint8_t, PICTURE_BYTES>& pixels, Palette& palette)
{
    Seeking& s = seeking();
    if (show_program() == SHOW_FULLSCREEN) {
        VKTBASEScanOut(pixels.data(), palette.data());
        return;
    }
    std::copy_n(screen_pixels(), PICTURE_BYTES, pixels.begin());
    palette = s.palette_on_show;
}

void arrive()
{
    Seeking& s = seeking();
    if (!frame_lock_held() || !s.have_picture)
        take_picture(s.picture, s.picture_palette);
    stop_fast_forward();
    if (!s.keep_virtual_clock) {
        // The device runs (silence) before the clock hands over, so that its opening time is not lost.
        prepare_real_music_output(!sound_muted());
        const TickPhase phase = virtual_tick_phase();
        const uint64_t now = clock_now_ms();
        const auto steady = hand_over_to_real_clock();
        // A clock seam without threads (the web page's) still runs the followers after the hand-over,
        // and its tick clock goes on following it.
        if (phase.deadline_ms != 0 && !clock_is_virtual())
            move_tick_clock_to_real_time(steady + std::chrono::milliseconds(phase.deadline_ms - now));
        move_music_to_real_output(!sound_muted(), steady);
    } else {
        set_fast_offline_mixing(false);
    }
    s.moment_origin_ms = 0;
    // KESTLE_CLOCK_REPORT (any value): a line for whoever checks from outside that picture and music
    // arrived together.
    if (const char* wanted = std::getenv("KESTLE_CLOCK_REPORT"); wanted != nullptr && *wanted != '\0') {
        const MusicPosition position = heard_music_position();
        std::printf("seek: at %s  %s, song position %d\n", chapter_time_text(fast_forward_target_ms()).c_str(),
                    current_scene().name.c_str(), position.order * 64 + position.row);
        std::fflush(stdout);
    }
    SeekReport r;
    r.event = SeekEvent::arrived;
    r.target_ms = fast_forward_target_ms();
    r.fraction = 1;
    r.note = s.note;
    r.pixels = s.picture.data();
    r.palette = &s.picture_palette;
    report(r);
}

// The interruption point of the show thread: at every sleep and poll.
void check_seek()
{
    Seeking& s = seeking();
    if (s.pending.load())
        throw SeekInterruption{};
    if (!fast_forwarding())
        return;
    const uint64_t now = clock_now_ms();
    const uint64_t target = fast_forward_target_ms();
    if (now > target) {
        arrive();
        return;
    }
    if (now + PICTURE_WINDOW_MS >= target && !frame_lock_held()) {
        take_picture(s.picture, s.picture_palette);
        s.have_picture = true;
    }
    // The monotonic clock is looked at only now and then: a fast-forward passes here very often.
    if (++s.checks_since_progress % PROGRESS_CHECK_STRIDE != 0)
        return;
    const auto real_now = std::chrono::steady_clock::now();
    if (real_now - s.last_progress >= PROGRESS_PERIOD) {
        s.last_progress = real_now;
        SeekReport r;
        r.event = SeekEvent::progress;
        r.target_ms = target;
        r.fraction = target > s.from_ms ? static_cast<double>(now - s.from_ms) / static_cast<double>(target - s.from_ms) : 1;
        r.note = s.note;
        r.note_mask = s.note_mask.data();
        report(r);
    }
}

// Takes the moment asked for, which is then where the show is going until its fast-forward begins.
std::optional<uint64_t> take_request_locked()
{
    Seeking& s = seeking();
    std::optional<uint64_t> request = s.requested;
    s.requested.reset();
    s.pending = false;
    s.going_to = request;
    return request;
}

std::optional<uint64_t> take_request()
{
    std::lock_guard lock(seeking().mutex);
    return take_request_locked();
}

void set_going_to(std::optional<uint64_t> moment)
{
    std::lock_guard lock(seeking().mutex);
    seeking().going_to = moment;
}

uint64_t clamp_moment(uint64_t ms)
{
    const ShowChapters& chapters = seeking().chapters;
    return chapters.end_ms > 0 ? std::min(ms, chapters.end_ms - 1) : ms;
}

// Tells the program where the show goes, as soon as the moment is taken: the picture on show stays.
void announce(uint64_t target)
{
    Seeking& s = seeking();
    const int chapter = chapter_at(s.chapters, target);
    s.note = "Going to " + chapter_time_text(target) + "  " + (chapter >= 0 ? s.chapters.chapters[chapter].name : "");
    s.note_mask.assign(static_cast<size_t>(SEEK_NOTE_WIDTH) * SEEK_NOTE_HEIGHT, 0);
    if (!s.note_font.bytes.empty())
        text_mask(s.note_font, s.note.c_str(), s.note_mask.data(), SEEK_NOTE_WIDTH, SEEK_NOTE_HEIGHT);
    SeekReport r;
    r.event = SeekEvent::fast_forward_begins;
    r.target_ms = target;
    r.note = s.note;
    r.note_mask = s.note_mask.data();
    report(r);
}

// Runs the show from the start of the part that holds `target`, under the virtual clock up to it.
void run_show_to(uint64_t target)
{
    Seeking& s = seeking();
    // A loaded list has a part start at 0 (runtime/chapters.h), so every moment has one.
    const PartStart start = *part_start_at(s.chapters, target);
    stop_module();
    stop_sound();
    use_virtual_clock();
    jump_virtual_clock(start.part == 1 ? 0 : start.ms);

    s.from_ms = clock_now_ms();
    s.have_picture = false;
    s.last_progress = std::chrono::steady_clock::now();
    start_fast_forward(target);
    set_going_to(std::nullopt);  // the fast-forward's target stands for it now

    set_fast_offline_mixing(true);
    if (show_program() == SHOW_FULLSCREEN) {
        set_sound_reports_quiet(true);
        start_fullscreen_timer();
        start_sound();
        set_sound_reports_quiet(false);
    }
    set_show_start_part(start.part);
    set_part_start_hook([start](int part) {
        if (part == start.part && part > 1)
            restore_part_start(start);
    });
    run_show();
}

// After the show thread has been unwound out of a part: what a run leaves behind that the next run
// does not make afresh.
void clean_up_interrupted_show()
{
    stop_fast_forward();
    set_fast_offline_mixing(false);
    stop_module();
    stop_sound();
    // The next run reads its first files (the animation, the font) as plain files.
    close_library_file();
    release_show_parts();
}

}  // namespace

void set_seek_reporter(std::function<void(const SeekReport&)> reporter)
{
    seeking().reporter = std::move(reporter);
}

bool load_show_chapters(ShowProgram program, std::string& problem)
{
    std::optional<ShowChapters> chapters = read_chapter_file(chapter_file_name(program), problem);
    if (!chapters)
        return false;
    use_show_chapters(*chapters);
    return true;
}

void use_show_chapters(const ShowChapters& chapters)
{
    seeking().chapters = chapters;
    seeking().loaded = chapters_problem(chapters).empty();
}

bool show_chapters_loaded()
{
    return seeking().loaded;
}

const ShowChapters& show_chapters()
{
    return seeking().chapters;
}

void request_seek(uint64_t ms)
{
    Seeking& s = seeking();
    if (!s.loaded)
        return;
    {
        std::lock_guard lock(s.mutex);
        s.requested = clamp_moment(ms);
        s.pending = true;
    }
    s.asked.notify_all();
}

void request_seek_by_chapter(int step)
{
    Seeking& s = seeking();
    if (!s.loaded)
        return;
    const std::vector<Chapter>& list = s.chapters.chapters;
    // Counted from the moment asked for last: a request not yet taken, or one taken whose fast-forward
    // has not begun, or the fast-forward's; else from the scene that runs, or the end of the show.
    int index = -1;
    {
        std::lock_guard lock(s.mutex);
        if (s.requested)
            index = chapter_at(s.chapters, *s.requested);
        else if (s.going_to)
            index = chapter_at(s.chapters, *s.going_to);
    }
    if (index < 0 && fast_forwarding())
        index = chapter_at(s.chapters, fast_forward_target_ms());
    if (index < 0 && s.ended)
        index = static_cast<int>(list.size());  // past the last chapter: Page Up goes to its start
    if (index < 0) {
        const SceneMark scene = current_scene();
        index = chapter_of_scene(s.chapters, scene.part, std::max(scene.index_in_part, 0));
    }
    if (index < 0)
        index = chapter_at(s.chapters, show_moment_ms());
    if (index + step >= static_cast<int>(list.size()))
        return;  // no chapter after the last
    request_seek(list[static_cast<size_t>(std::max(index + step, 0))].ms);
}

uint64_t show_moment_ms()
{
    Seeking& s = seeking();
    if (fast_forwarding())
        return fast_forward_target_ms();
    const int64_t moment = static_cast<int64_t>(clock_now_ms()) - s.moment_origin_ms.load();
    return static_cast<uint64_t>(std::max<int64_t>(moment, 0));
}

void keep_virtual_clock_after_seek(bool keep)
{
    seeking().keep_virtual_clock = keep;
}

bool seek_under_way()
{
    return fast_forwarding();
}

void play_show(uint64_t start_ms)
{
    Seeking& s = seeking();
    const int start_part = show_start_part();
    if (windowed() && palette_hook() != seek_palette_hook) {
        s.forward_palette = palette_hook();
        set_palette_hook(seek_palette_hook);
    }
    if (s.note_font.bytes.empty()) {
        if (system_font() != nullptr) {
            s.note_font = *system_font();
        } else if (Font* font = load_font("SYSTEM.VFN")) {
            s.note_font = *font;
            free_font(font);
        }
    }
    // The clock seam takes seeks (and holds) on the show thread alone: this one, from the first frame of a
    // show that starts in real time too.
    claim_show_thread();
    set_interruption_check(check_seek);
    s.ended = false;
    std::optional<uint64_t> target;
    if (start_ms > 0 && s.loaded) {
        target = clamp_moment(start_ms);
        set_going_to(target);
        announce(*target);
    }
    for (;;) {
        try {
            if (target) {
                run_show_to(*target);
            } else {
                set_going_to(std::nullopt);
                s.moment_origin_ms = static_cast<int64_t>(clock_now_ms());
                run_show();
            }
            break;
        } catch (const SeekInterruption&) {
            target = take_request();
            if (target)
                announce(*target);
            clean_up_interrupted_show();
        }
    }
    set_interruption_check(nullptr);
    set_part_start_hook(nullptr);
    set_show_start_part(start_part);
    stop_fast_forward();
    s.ended = true;
}

uint64_t wait_for_seek()
{
    Seeking& s = seeking();
    std::unique_lock lock(s.mutex);
    s.asked.wait(lock, [&] { return s.requested.has_value(); });
    return *take_request_locked();
}

void restore_part_start(const PartStart& start)
{
    set_virtual_tick_phase({start.tick_deadline_ms, start.tick_accumulator});
    if (start.music_running)
        set_offline_music_origin(start.music_origin_ms);
    seed_random(start.random_state);
    set_light_scale(start.light_scale);
    SDISetVolume(start.volume);
}

PartStart capture_part_start(int part)
{
    const TickPhase ticks = virtual_tick_phase();
    const OfflineMusicOrigin music = offline_music_origin();
    PartStart start;
    start.part = part;
    start.ms = clock_now_ms();
    start.tick_deadline_ms = ticks.deadline_ms;
    start.tick_accumulator = ticks.accumulator;
    start.music_origin_ms = music.start_ms;
    start.music_running = music.running;
    start.random_state = random_state();
    start.light_scale = render_state().light_scale;
    start.volume = SDIGetVolume();
    return start;
}
