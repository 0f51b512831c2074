#include "platform/music.h"

#include "platform/clock.h"
#include "platform/module_file.h"
#include "platform/music_output.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <vector>

struct MusicDecoder {
    openmpt::module module;
    bool played = false;  // a second play must rewind to the first order
};

namespace {

// Rendering goes in slices this long, and the position is noted after each, so that the heard
// position is known to within a slice (1.5 ms at 44 kHz).
constexpr int SLICE_FRAMES = 64;

enum class Output { none, device, silent, offline };

struct Library {
    bool started = false;
    OutputFormat format;
    int quality = 1;
    uint8_t amplification = 1;
    Output output = Output::none;
    bool output_running = false;
    int follower = 0;              // offline: the follower of virtual time
    uint64_t output_start_ms = 0;  // offline: virtual time when output started
    uint64_t offline_frames = 0;   // offline: frames rendered so far
    int offline_latency_ms = 0;    // offline: music rendered ahead of what is heard, as a device's buffers hold it
    std::vector<int16_t> offline_buffer;
    bool fast_offline = false;  // offline: mixing without interpolation (a seek's fast-forward)
    MusicSink sink;
    bool prepared = false;  // a seek's real output runs in standby until the hand-over
};

// While set, the output plays silence and the player does not move: the real output of a seek that has
// not yet handed over.
std::atomic<bool> standby{false};

// What plays. Held by the output's thread while it renders one buffer, and by the player calls.
struct Player {
    std::mutex mutex;
    MusicModule* module = nullptr;
    bool paused = false;
    uint64_t rendered = 0;  // frames output since the output started
    int rate = 44100;
    int channels = 2;
};

// A position change: from `frame` on, the output holds `position`.
struct Stamp {
    uint64_t frame = 0;
    MusicPosition position;
};

// What is heard. Held only for a few reads and writes, so that polls never wait on a render.
//
// The output consumes frames at its rate: the frame heard at time T lies on a line, rising at the
// output's rate on the steady clock. Each request of the output moves the line to what it shows:
// - An output that reports its queue says which frame it plays at the request (the first frame asked
//   for, less those queued before it). The line is nudged an eighth of the way to each report, so that a
//   device whose crystal runs a little fast or slow against the steady clock is followed both ways
//   without the jitter of single reports; a report more than SNAP_MS off (the start, an underrun, a
//   hand-over) moves it at once.
// - An output that says nothing of its queue is read from the moments of its requests: the frames it
//   holds (the lead of what was rendered over the line) show whether the line still holds: below one
//   buffer the output has run dry or plays slower than the clock, above MAX_LEAD_BUFFERS it plays faster;
//   either way the line is moved to the nearest place that fits.
// The lead of what was rendered over the line is the output latency.
struct Heard {
    std::mutex mutex;
    std::array<Stamp, 4096> stamps;  // a ring, oldest at `first`
    size_t first = 0;
    size_t count = 0;
    bool offline = false;
    bool anchored = false;
    std::chrono::steady_clock::time_point line_start{};  // when frame 0 was heard, on the line
    // When frame 0 was due by the clock: the output should have taken every frame since at its rate. A
    // device that takes them more slowly (SDL's dummy driver waits a buffer's time after each request,
    // so it runs slow by the time a request takes) would make the music run late against the ticks.
    std::chrono::steady_clock::time_point clock_start{};
    bool clock_anchored = false;
    // A seek's hand-over: frame handover_frame is due at handover_at, which the first request after it
    // makes good by skipping what the output's queue would delay it by.
    bool handover_pending = false;
    std::chrono::steady_clock::time_point handover_at{};
    uint64_t handover_frame = 0;
    uint64_t filled_to = 0;    // frames handed to the output so far
    uint64_t heard_floor = 0;  // the heard frame never goes back
    uint64_t offline_lead = 0; // offline: frames the output holds ahead of what is heard
    double lead_sum = 0;       // frames held by the output when it asked, summed over its requests
    uint64_t leads = 0;
};

constexpr int MAX_LEAD_BUFFERS = 16;
// How far a queue report may lie off the line before the line jumps to it, and how much of the way to
// each report it is moved otherwise.
constexpr double SNAP_MS = 40;
constexpr double LINE_GAIN = 1.0 / 8;
// A device that has taken this many buffers fewer than the clock says is behind: the music skips
// ahead to where the clock is, less one buffer. Farther behind than MAX_BEHIND_BUFFERS, it has stalled
// (or the process did) and the music goes on from where it was.
constexpr int BEHIND_BUFFERS = 3;
constexpr int MAX_BEHIND_BUFFERS = 12;

struct Stats {
    std::atomic<uint64_t> buffers{0};
    std::atomic<uint64_t> frames{0};
    std::atomic<int64_t> render_cpu_ns{0};
};

// The previous answer of each poll, to tell a busy wait.
struct Polls {
    std::atomic<int> pattern{-2};
    std::atomic<int> row{-2};
    std::atomic<int> position{-2};
};

// Never destroyed: the output's thread may still render while the process exits.
Library& library = *new Library;
Player& player = *new Player;
Polls& polls = *new Polls;
Heard& heard = *new Heard;
Stats& stats = *new Stats;
std::atomic<int> volume{100};
std::atomic<int64_t> picture_delay_us{0};

std::ostream& quiet_log()
{
    static std::ostream log(nullptr);
    return log;
}

// ---- what is heard ----

uint64_t offline_lead_frames()
{
    return static_cast<uint64_t>(library.offline_latency_ms) * static_cast<uint64_t>(library.format.rate) / 1000;
}

void reset_heard(bool offline)
{
    std::lock_guard lock(heard.mutex);
    heard.first = 0;
    heard.count = 1;
    heard.stamps[0] = Stamp{};
    heard.offline = offline;
    heard.anchored = false;
    heard.clock_anchored = false;
    heard.handover_pending = false;
    heard.filled_to = 0;
    heard.heard_floor = 0;
    heard.lead_sum = 0;
    heard.leads = 0;
    heard.offline_lead = offline ? offline_lead_frames() : 0;
}

// A module starts or stops: what the player holds from now on is reported at once, and nothing of what
// went before, although the previous module's last buffers are still being heard. Later changes are
// reported as they are heard.
void restart_heard(MusicPosition position)
{
    std::lock_guard lock(heard.mutex);
    heard.first = 0;
    heard.count = 1;
    heard.stamps[0] = Stamp{0, position};
}

void note_position(uint64_t frame, MusicPosition position)
{
    std::lock_guard lock(heard.mutex);
    if (heard.count > 0) {
        const Stamp& last = heard.stamps[(heard.first + heard.count - 1) % heard.stamps.size()];
        if (last.position.order == position.order && last.position.row == position.row)
            return;
    }
    if (heard.count == heard.stamps.size()) {
        heard.first = (heard.first + 1) % heard.stamps.size();
        --heard.count;
    }
    heard.stamps[(heard.first + heard.count) % heard.stamps.size()] = Stamp{frame, position};
    ++heard.count;
}

double frames_since(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to, int rate)
{
    return std::chrono::duration<double>(to - from).count() * rate;
}

std::chrono::steady_clock::duration frames_as_duration(double frames, int rate)
{
    using namespace std::chrono;
    return duration_cast<steady_clock::duration>(duration<double>(frames / rate));
}

// The line on which `frame` is heard at `at`.
std::chrono::steady_clock::time_point line_through(std::chrono::steady_clock::time_point at, double frame, int rate)
{
    return at - frames_as_duration(frame, rate);
}

// The output reports that it plays frame `playing` at `asked_at`.
void follow_reported_queue_locked(std::chrono::steady_clock::time_point asked_at, double playing, int rate)
{
    if (!heard.anchored) {
        heard.line_start = line_through(asked_at, playing, rate);
        heard.anchored = true;
        return;
    }
    const double error = playing - frames_since(heard.line_start, asked_at, rate);
    if (std::abs(error) > SNAP_MS * rate / 1000)
        heard.line_start = line_through(asked_at, playing, rate);
    else
        heard.line_start -= frames_as_duration(error * LINE_GAIN, rate);
}

// The output asked at `asked_at` for `frames` frames starting at frame `first`, saying nothing of its
// queue: the lead over the line tells.
void follow_request_pace_locked(std::chrono::steady_clock::time_point asked_at, uint64_t first, int frames, int rate)
{
    if (!heard.anchored) {
        heard.line_start = line_through(asked_at, static_cast<double>(first), rate);
        heard.anchored = true;
    }
    double lead = static_cast<double>(heard.filled_to) - frames_since(heard.line_start, asked_at, rate);
    if (lead < frames)
        heard.line_start = line_through(asked_at, static_cast<double>(first), rate);
    else if (lead > static_cast<double>(frames) * MAX_LEAD_BUFFERS)
        heard.line_start = line_through(
            asked_at, static_cast<double>(heard.filled_to) - static_cast<double>(frames) * MAX_LEAD_BUFFERS, rate);
}

void note_fill_locked(const OutputRequest& request, uint64_t first, int frames, int rate)
{
    heard.filled_to = first + static_cast<uint64_t>(frames);
    if (!heard.clock_anchored) {
        heard.clock_start = line_through(request.asked_at, static_cast<double>(first), rate);
        heard.clock_anchored = true;
    }
    if (request.queued_frames != QUEUE_UNKNOWN)
        follow_reported_queue_locked(request.asked_at, static_cast<double>(first) - static_cast<double>(request.queued_frames), rate);
    else
        follow_request_pace_locked(request.asked_at, first, frames, rate);
    heard.lead_sum += static_cast<double>(heard.filled_to) - frames_since(heard.line_start, request.asked_at, rate);
    ++heard.leads;
}

// Frames the output asking at `asked_at` for `frames` frames is behind the clock by, when it is: the
// music skips them. A stall of the device resets the clock to it.
uint64_t frames_behind_locked(std::chrono::steady_clock::time_point asked_at, int frames, int rate)
{
    if (heard.offline || !heard.clock_anchored)
        return 0;
    const double behind = frames_since(heard.clock_start, asked_at, rate) - static_cast<double>(heard.filled_to);
    if (behind > static_cast<double>(frames) * MAX_BEHIND_BUFFERS) {
        heard.clock_start = line_through(asked_at, static_cast<double>(heard.filled_to), rate);
        return 0;
    }
    if (behind < static_cast<double>(frames) * BEHIND_BUFFERS)
        return 0;
    return static_cast<uint64_t>(behind) - static_cast<uint64_t>(frames);
}

// The first request after a seek's hand-over: the frames to skip so that the hand-over's frame is heard
// at the hand-over's instant, as the ticks are. What the output queued meanwhile (silence) delays the
// first frames rendered now by as much as the queue holds.
uint64_t frames_late_after_handover_locked(const OutputRequest& request, int rate)
{
    heard.handover_pending = false;
    const double due = static_cast<double>(heard.handover_frame) + frames_since(heard.handover_at, request.asked_at, rate);
    const double queued = request.queued_frames != QUEUE_UNKNOWN ? static_cast<double>(request.queued_frames) : 0;
    const double late = due + queued - static_cast<double>(heard.filled_to);
    return late > 0 ? static_cast<uint64_t>(late) : 0;
}

// Frames to render and drop before this request's buffer. The catch-up rule only holds outputs that
// keep no time of their own to the clock: a real device plays on through the process's stalls from its
// own buffer, and one that ran dry drops what came late itself.
uint64_t frames_to_skip_locked(const OutputRequest& request, int frames, int rate)
{
    if (heard.handover_pending)
        return frames_late_after_handover_locked(request, rate);
    if (request.clock == OutputClock::none)
        return frames_behind_locked(request.asked_at, frames, rate);
    return 0;
}

// The music skipped `frames` frames ahead of the output: they are never heard, and what is heard moves
// on by as much.
void note_skip_locked(uint64_t frames, int rate)
{
    heard.filled_to += frames;
    heard.line_start -= frames_as_duration(static_cast<double>(frames), rate);
}

// Frames that have left the output by `now`.
uint64_t heard_frame_locked(int rate, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
{
    if (heard.offline)
        return heard.filled_to > heard.offline_lead ? heard.filled_to - heard.offline_lead : 0;
    if (!heard.anchored)
        return heard.heard_floor;
    double on_line = frames_since(heard.line_start, now, rate);
    uint64_t h = on_line <= 0 ? 0 : std::min(static_cast<uint64_t>(on_line), heard.filled_to);
    heard.heard_floor = std::max(heard.heard_floor, h);
    return heard.heard_floor;
}

MusicPosition heard_position()
{
    const auto seen_at = std::chrono::steady_clock::now() + std::chrono::microseconds(picture_delay_us.load());
    std::lock_guard lock(heard.mutex);
    uint64_t h = heard_frame_locked(library.format.rate, seen_at);
    for (size_t i = heard.count; i-- > 0;) {
        const Stamp& stamp = heard.stamps[(heard.first + i) % heard.stamps.size()];
        if (stamp.frame <= h)
            return stamp.position;
    }
    return {};
}

// ---- rendering ----

size_t decode(MusicDecoder& decoder, int frames, int16_t* out)
{
    if (player.channels == 1)
        return decoder.module.read(player.rate, static_cast<size_t>(frames), out);
    return decoder.module.read_interleaved_stereo(player.rate, static_cast<size_t>(frames), out);
}

MusicPosition decoder_position(MusicDecoder& decoder)
{
    return {decoder.module.get_current_order(), decoder.module.get_current_row()};
}

// Renders under the player's lock, noting every change of position at the frame where it happens.
void render_locked(int16_t* out, int frames)
{
    const int channels = player.channels;
    for (int done = 0; done < frames;) {
        int n = std::min(SLICE_FRAMES, frames - done);
        int16_t* at = out + static_cast<ptrdiff_t>(done) * channels;
        size_t got = 0;
        if (player.module != nullptr && !player.paused) {
            MusicDecoder& decoder = *player.module->decoder;
            got = decode(decoder, n, at);
            if (got < static_cast<size_t>(n)) {
                player.module = nullptr;  // the end of a module that does not loop
                note_position(player.rendered + got, {});
            } else {
                note_position(player.rendered + static_cast<uint64_t>(n), decoder_position(decoder));
            }
        }
        std::fill(at + got * channels, at + static_cast<ptrdiff_t>(n) * channels, int16_t{0});
        player.rendered += static_cast<uint64_t>(n);
        done += n;
    }
    int level = volume.load();
    if (level < 100)
        for (int i = 0; i < frames * channels; ++i)
            out[i] = static_cast<int16_t>(out[i] * level / 100);
}

int64_t thread_cpu_ns()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// ---- offline output under the virtual clock ----

// fill_output without the clocks it reads for the real output's line and statistics: offline, what is
// heard is what has been rendered, and a fast-forward makes many small steps.
void fill_offline(int16_t* samples, int frames)
{
    uint64_t first;
    {
        std::lock_guard lock(player.mutex);
        first = player.rendered;
        render_locked(samples, frames);
    }
    {
        std::lock_guard lock(heard.mutex);
        heard.filled_to = first + static_cast<uint64_t>(frames);
    }
    stats.buffers.fetch_add(1);
    stats.frames.fetch_add(static_cast<uint64_t>(frames));
}

void render_offline_until(uint64_t now_ms)
{
    const OutputFormat& format = library.format;
    uint64_t target = (now_ms - library.output_start_ms) * static_cast<uint64_t>(format.rate) / 1000 + offline_lead_frames();
    while (library.offline_frames < target) {
        int frames = static_cast<int>(std::min<uint64_t>(target - library.offline_frames, 4096));
        library.offline_buffer.resize(static_cast<size_t>(frames) * format.channels);
        fill_offline(library.offline_buffer.data(), frames);
        library.offline_frames += static_cast<uint64_t>(frames);
        if (library.sink)
            library.sink(library.offline_buffer, format.channels, format.rate);
    }
}

// ---- the driver functions ----

void close_output()
{
    if (library.prepared) {  // a seek's real output in standby, beside the output under the virtual clock
        unfollow_virtual_clock(library.follower);
        library.prepared = false;
        standby.store(false);
    }
    switch (library.output) {
    case Output::device: close_audio_device(); break;
    case Output::silent:
        if (library.output_running)
            stop_silent_output();
        break;
    case Output::offline:
        if (library.output_running)
            unfollow_virtual_clock(library.follower);
        break;
    case Output::none: break;
    }
    library.output_running = false;
}

int sdi_start_output()
{
    if (!library.started)
        return 1;
    if (library.output_running)
        return 0;
    switch (library.output) {
    case Output::device: start_audio_device(); break;
    case Output::silent: start_silent_output(library.format); break;
    case Output::offline:
        library.output_start_ms = clock_now_ms();
        library.offline_frames = 0;
        library.follower = follow_virtual_clock(render_offline_until);
        break;
    case Output::none: return 1;
    }
    library.output_running = true;
    return 0;
}

void sdi_set_volume(int level)
{
    volume.store(std::clamp(level, 0, 100));
}

int sdi_get_volume()
{
    return volume.load();
}

}  // namespace

// ---- the library ----

uint8_t INITDSMI(uint8_t* channels, uint8_t* sample_size, uint8_t* rate, int quality, uint8_t amplification,
                 int /*reserved*/, uint8_t driver, uint32_t* buffer_size, int /*final_call*/)
{
    if (library.started || (driver != DRIVER_DART && driver != DRIVER_DEVICE && driver != DRIVER_NOSOUND))
        return 1;
    OutputFormat format;
    format.channels = *channels == 1 ? 1 : 2;
    format.eight_bit = *sample_size == SAMPLE_SIZE_8_BIT;
    format.rate = *rate == RATE_11_KHZ ? 11025 : *rate == RATE_22_KHZ ? 22050 : 44100;
    int frame_bytes = format.channels * (format.eight_bit ? 1 : 2);
    // Without a size, about 23 ms: 1024 frames at 44 kHz.
    format.buffer_frames = buffer_size != nullptr ? std::max(1, static_cast<int>(*buffer_size) / frame_bytes)
                                                  : format.rate / 11025 * 256;
    Output output = Output::offline;
    if (!clock_is_virtual()) {
        if (driver == DRIVER_NOSOUND)
            output = Output::silent;
        else if (open_audio_device(format, driver == DRIVER_DEVICE))
            output = Output::device;
        else if (driver == DRIVER_DEVICE)
            output = Output::silent;
        else
            return 1;
    }

    *channels = static_cast<uint8_t>(format.channels);
    *sample_size = format.eight_bit ? SAMPLE_SIZE_8_BIT : SAMPLE_SIZE_16_BIT;
    *rate = format.rate >= 33075 ? RATE_44_KHZ : format.rate >= 16538 ? RATE_22_KHZ : RATE_11_KHZ;

    library.started = true;
    library.format = format;
    library.quality = quality;
    library.amplification = amplification;
    library.output = output;
    library.output_running = false;
    {
        std::lock_guard lock(player.mutex);
        player.module = nullptr;
        player.paused = false;
        player.rendered = 0;
        player.rate = format.rate;
        player.channels = format.channels;
    }
    reset_heard(output == Output::offline);
    polls.pattern = polls.row = polls.position = -2;
    stats.buffers = 0;
    stats.frames = 0;
    stats.render_cpu_ns = 0;
    return 0;
}

void CLOSEDSMI()
{
    if (!library.started)
        return;
    close_output();
    {
        std::lock_guard lock(player.mutex);
        player.module = nullptr;
    }
    reset_heard(false);
    library.started = false;
    library.output = Output::none;
}

int DDSACCESSFUNCTION(const char* name, SdiFunction* function)
{
    struct Entry {
        const char* name;
        SdiFunction function;
    };
    static const Entry entries[] = {
        {"SDIStartOutput", reinterpret_cast<SdiFunction>(&sdi_start_output)},
        {"SDISetVolume", reinterpret_cast<SdiFunction>(&sdi_set_volume)},
        {"SDIGetVolume", reinterpret_cast<SdiFunction>(&sdi_get_volume)},
    };
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0) {
            *function = entry.function;
            return 0;
        }
    }
    *function = nullptr;
    return 1;
}

void fill_output(int16_t* samples, int frames, const OutputRequest& request)
{
    if (standby.load()) {
        std::fill(samples, samples + static_cast<ptrdiff_t>(frames) * library.format.channels, int16_t{0});
        return;
    }
    int64_t cpu_before = thread_cpu_ns();
    uint64_t first;
    int rate;
    uint64_t skip = 0;
    {
        std::lock_guard lock(heard.mutex);
        skip = frames_to_skip_locked(request, frames, library.format.rate);
    }
    {
        std::lock_guard lock(player.mutex);
        rate = player.rate;
        for (uint64_t left = skip; left > 0;) {  // rendered and dropped, positions noted as they pass
            const int n = static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(frames)));
            static thread_local std::vector<int16_t> dropped;
            dropped.resize(static_cast<size_t>(n) * static_cast<size_t>(player.channels));
            render_locked(dropped.data(), n);
            left -= static_cast<uint64_t>(n);
        }
        first = player.rendered;
        render_locked(samples, frames);
    }
    if (skip > 0) {
        std::lock_guard lock(heard.mutex);
        note_skip_locked(skip, rate);
    }
    {
        std::lock_guard lock(heard.mutex);
        note_fill_locked(request, first, frames, rate);
    }
    stats.buffers.fetch_add(1);
    stats.frames.fetch_add(static_cast<uint64_t>(frames));
    stats.render_cpu_ns.fetch_add(thread_cpu_ns() - cpu_before);
}

int AMPLOADMODULE(const char* file_name, int /*options*/, MusicModule** module)
{
    std::vector<uint8_t> bytes;
    if (!read_module_file(file_name, bytes))
        return MODULE_FILE_ERROR;
    if (bytes.empty() || !module_file_is_complete(bytes))
        return MODULE_FORMAT_ERROR;
    MusicDecoder* decoder = nullptr;
    try {
        decoder = new MusicDecoder{openmpt::module(bytes, quiet_log()), false};
    } catch (const std::exception&) {
        return MODULE_FORMAT_ERROR;
    }
    // Dither would make the output depend on how it is cut into buffers; "stop" ends exactly at the end.
    decoder->module.ctl_set_integer("dither", 0);
    decoder->module.ctl_set_text("play.at_end", "stop");
    *module = new MusicModule{static_cast<uint8_t>(std::min(decoder->module.get_num_channels(), 255)), decoder};
    return 0;
}

void CDISETUPCHANNELS(int /*reserved*/, uint8_t /*channel_count*/)
{
    // The decoder mixes every channel of the module itself; nothing to set up.
}

void AMPPLAYMODULE(MusicModule* module, int options)
{
    if (module == nullptr || !library.started)
        return;
    std::lock_guard lock(player.mutex);
    openmpt::module& decoder = module->decoder->module;
    if (module->decoder->played)
        decoder.set_position_order_row(0, 0);
    module->decoder->played = true;
    decoder.set_repeat_count((options & 1) != 0 ? -1 : 0);
    decoder.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH,
                             library.fast_offline ? 1 : library.quality != 0 ? 0 : 1);
    player.module = module;
    restart_heard(decoder_position(*module->decoder));
}

void AMPSTOPMODULE()
{
    std::lock_guard lock(player.mutex);
    if (player.module == nullptr)
        return;
    player.module = nullptr;
    restart_heard({});
}

void AMPFREEMODULE(MusicModule* module)
{
    if (module == nullptr)
        return;
    {
        std::lock_guard lock(player.mutex);
        if (player.module == module) {
            player.module = nullptr;
            restart_heard({});
        }
    }
    delete module->decoder;
    delete module;
}

void AMPPAUSEMODULE()
{
    std::lock_guard lock(player.mutex);
    player.paused = true;
}

void AMPRESUMEMODULE()
{
    std::lock_guard lock(player.mutex);
    player.paused = false;
}

namespace {

// A poll that finds the same answer as its previous one is a busy wait: under the virtual clock it
// lets 1 ms pass.
int polled(int value, std::atomic<int>& previous)
{
    if (previous.exchange(value) == value)
        clock_idle_poll();
    return value;
}

}  // namespace

int AMPGETPATTERN()
{
    return polled(heard_position().order, polls.pattern);
}

int AMPGETROW()
{
    return polled(heard_position().row, polls.row);
}

MusicPosition music_position()
{
    MusicPosition position = heard_position();
    polled(position.order * 64 + position.row, polls.position);
    return position;
}

MusicPosition heard_music_position()
{
    return heard_position();
}

void note_picture_delay(std::chrono::microseconds delay)
{
    // Only the presenting thread reports: the average is its own.
    constexpr int64_t MOST_US = 200'000;  // more than this is a stall of the presentation, not its path
    static double average_us = -1;
    const double sample = static_cast<double>(std::clamp<int64_t>(delay.count(), 0, MOST_US));
    average_us = average_us < 0 ? sample : average_us + (sample - average_us) / 16;
    picture_delay_us.store(static_cast<int64_t>(average_us));
}

namespace {

std::atomic<int64_t> frame_finished_ns{0};  // on the steady clock; 0: none yet

int64_t steady_ns(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

}  // namespace

void note_frame_finished()
{
    frame_finished_ns.store(steady_ns(std::chrono::steady_clock::now()));
}

void note_screen_presented(std::chrono::steady_clock::time_point taken_at, std::chrono::steady_clock::time_point shown_at)
{
    static int64_t reported_ns = 0;  // the presenting thread's own
    const int64_t finished = frame_finished_ns.load();
    if (finished == 0 || finished == reported_ns || finished > steady_ns(taken_at))
        return;  // no frame finished since, or the one finished came after the screen was taken
    reported_ns = finished;
    const auto finished_at = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(finished));
    note_picture_delay(std::chrono::duration_cast<std::chrono::microseconds>(shown_at - finished_at));
}

uint64_t heard_music_frame(std::chrono::steady_clock::time_point at)
{
    std::lock_guard lock(heard.mutex);
    return heard_frame_locked(library.format.rate, at);
}

void set_virtual_output_latency_ms(int ms)
{
    library.offline_latency_ms = std::max(ms, 0);
    std::lock_guard lock(heard.mutex);
    if (heard.offline)
        heard.offline_lead = offline_lead_frames();
}

void set_music_sink(MusicSink sink)
{
    library.sink = std::move(sink);
}

MusicOutputStats music_output_stats()
{
    MusicOutputStats out;
    out.rate = library.format.rate;
    out.channels = library.format.channels;
    out.buffer_frames = library.format.buffer_frames;
    {
        std::lock_guard lock(heard.mutex);
        // Right after a request the output holds `lead` frames, just before the next one a buffer less.
        double lead = heard.leads > 0 ? heard.lead_sum / static_cast<double>(heard.leads) : 0;
        double held = std::max(0.0, lead - out.buffer_frames / 2.0);
        out.latency_ms = heard.offline ? library.offline_latency_ms : out.rate > 0 ? 1000.0 * held / out.rate : 0;
    }
    out.buffers = stats.buffers.load();
    out.render_cpu_seconds = static_cast<double>(stats.render_cpu_ns.load()) * 1e-9;
    out.frames = stats.frames.load();
    return out;
}

// ---- seeking ----

namespace {

void apply_interpolation_locked()
{
    if (player.module == nullptr)
        return;
    const int length = library.fast_offline ? 1 : library.quality != 0 ? 0 : 1;
    player.module->decoder->module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, length);
}

}  // namespace

OfflineMusicOrigin offline_music_origin()
{
    if (library.output != Output::offline || !library.output_running)
        return {};
    return {true, library.output_start_ms};
}

void set_offline_music_origin(uint64_t start_ms)
{
    if (library.output != Output::offline || !library.output_running)
        return;
    const uint64_t now = clock_now_ms();
    start_ms = std::min(start_ms, now);
    const uint64_t frames = (now - start_ms) * static_cast<uint64_t>(library.format.rate) / 1000;
    library.output_start_ms = start_ms;
    library.offline_frames = frames;
    {
        std::lock_guard lock(player.mutex);
        player.rendered = frames;
    }
    std::lock_guard lock(heard.mutex);
    heard.filled_to = frames;
    // What played before is forgotten: the position is the last one noted, from this frame on.
    const Stamp last = heard.stamps[(heard.first + heard.count - 1) % heard.stamps.size()];
    heard.first = 0;
    heard.count = 1;
    heard.stamps[0] = Stamp{frames, last.position};
}

void set_fast_offline_mixing(bool fast)
{
    std::lock_guard lock(player.mutex);
    library.fast_offline = fast;
    apply_interpolation_locked();
}

namespace {

// Opens the real output of a seek in standby: it runs, playing silence, until the hand-over.
void open_real_output_in_standby(bool audible)
{
    standby.store(true);
    OutputFormat format = library.format;
    if (audible && open_audio_device(format, false)) {
        library.output = Output::device;
        start_audio_device();
    } else {
        library.output = Output::silent;
        start_silent_output(library.format);
    }
    library.prepared = true;
}

}  // namespace

bool prepare_real_music_output(bool audible)
{
    if (library.output != Output::offline || !library.output_running || library.prepared)
        return false;
    open_real_output_in_standby(audible);
    return true;
}

bool move_music_to_real_output(bool audible, std::chrono::steady_clock::time_point handed_over_at)
{
    if (!library.prepared && !prepare_real_music_output(audible))
        return false;
    unfollow_virtual_clock(library.follower);
    library.prepared = false;
    library.output_running = true;
    {
        std::lock_guard lock(player.mutex);
        library.fast_offline = false;
        apply_interpolation_locked();
    }
    {
        // Heard from here on by the real output's line, which begins at the frame reached, due at the
        // hand-over's instant.
        std::lock_guard lock(heard.mutex);
        heard.offline = false;
        heard.anchored = false;
        heard.heard_floor = heard.filled_to;
        heard.handover_pending = true;
        heard.handover_at = handed_over_at;
        heard.handover_frame = heard.filled_to;
        heard.clock_start = line_through(handed_over_at, static_cast<double>(heard.filled_to), library.format.rate);
        heard.clock_anchored = true;
    }
    standby.store(false);
    return true;
}
