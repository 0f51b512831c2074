// The sound library in the browser: modules are decoded and played by libopenmpt in the page's audio
// worklet; this side keeps the library's calls, its module records and the polls of the show. The
// position a poll reports is the one being heard by the audio clock (the worklet notes each row change
// at its sample frame, the page compares that with the frame leaving the output now); a module that
// starts is reported at its start at once, never the previous one that its last buffers still play.
//
// Under virtual time (a seek's fast-forward) nothing is heard: the output counts the frames it would
// make, as the native library's offline output does, and the song position after so many frames of the
// playing module comes from the list the recorder made (runtime/song_rows.h). At the hand-over the
// worklet starts the module at that order and row, with the part of the row already played skipped.
#include "platform/music.h"

#include "platform/clock.h"
#include "platform/module_file.h"
#include "platform_web/web_page.h"
#include "runtime/song_rows.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

struct MusicDecoder {
    int id = 0;
    const ModuleRows* rows = nullptr;  // its song positions frame by frame, when the list has them
};

namespace {

constexpr int WORKLET_RATE_FALLBACK = 44100;

struct Library {
    bool started = false;
    bool silent = false;  // the silent driver: the music plays and keeps time, unheard
    int volume = 100;
    int next_module_id = 1;
    const MusicModule* playing = nullptr;
    bool looping = false;  // the playing module starts again at its end
    bool paused = false;
    uint32_t buffer_frames = 128;  // the worklet's render quantum
};

Library g_library;

// The output under virtual time: frames counted at the list's rate, from when the output started.
struct Offline {
    bool on = false;        // the library started under virtual time
    bool running = false;   // its output started
    int follower = 0;
    uint64_t start_ms = 0;
    uint64_t made = 0;      // frames made since the output started
    uint64_t decoded = 0;   // frames the playing module has made
    bool ended = false;     // the playing module came to its end (it plays no more)
};

Offline g_offline;
std::optional<SongRows> g_song_rows;

void make_offline_until(uint64_t now_ms)
{
    const uint64_t target = (now_ms - g_offline.start_ms) * SONG_ROWS_RATE / 1000;
    if (target <= g_offline.made)
        return;
    const uint64_t frames = target - g_offline.made;
    g_offline.made = target;
    if (g_library.playing == nullptr || g_library.paused || g_offline.ended)
        return;
    const ModuleRows* rows = g_library.playing->decoder->rows;
    g_offline.decoded += frames;
    if (rows == nullptr || g_offline.decoded > rows->end_frames)
        g_offline.ended = true;
}

MusicPosition offline_position()
{
    if (g_library.playing == nullptr || g_offline.ended || g_library.playing->decoder->rows == nullptr)
        return {};
    return position_after(*g_library.playing->decoder->rows, g_offline.decoded);
}

struct Polls {
    int pattern = -2;
    int row = -2;
    int position = -2;
};

Polls g_polls;

// The channels a module plays: MTM's count of tracks played per row; S3M's enabled sample channels
// (settings 0-15). 0 for a file that is neither.
uint8_t module_channels(const std::vector<uint8_t>& b)
{
    constexpr size_t MTM_CHANNELS = 33, S3M_SIGNATURE = 0x2C, S3M_CHANNEL_SETTINGS = 0x40, S3M_CHANNELS = 32;
    if (b.size() >= 66 && std::memcmp(b.data(), "MTM", 3) == 0)
        return b[MTM_CHANNELS];
    if (b.size() < S3M_CHANNEL_SETTINGS + S3M_CHANNELS || std::memcmp(&b[S3M_SIGNATURE], "SCRM", 4) != 0)
        return 0;
    const auto first = b.begin() + S3M_CHANNEL_SETTINGS;
    return static_cast<uint8_t>(std::count_if(first, first + S3M_CHANNELS, [](uint8_t setting) { return setting < 16; }));
}

int sdi_start_output()
{
    if (g_offline.on && !g_offline.running) {
        g_offline.running = true;
        g_offline.start_ms = clock_now_ms();
        g_offline.made = 0;
        g_offline.follower = follow_virtual_clock(make_offline_until);
    }
    return 0;
}

void sdi_set_volume(int level)
{
    g_library.volume = std::clamp(level, 0, 100);
    page_music_volume(g_library.silent ? 0 : g_library.volume);
}

int sdi_get_volume()
{
    return g_library.volume;
}

MusicPosition heard_position()
{
    if (g_offline.on)
        return offline_position();
    const int heard = page_music_heard();
    if (heard < 0)
        return {};
    return {heard >> 16, heard & 0xFFFF};
}

// A poll that finds the same answer as its previous one is a busy wait: the clock seam then gives the
// browser its turn now and then.
int polled(int value, int& previous)
{
    if (previous == value)
        clock_idle_poll();
    previous = value;
    return value;
}

}  // namespace

uint8_t INITDSMI(uint8_t* channels, uint8_t* sample_size, uint8_t* rate, int /*quality*/, uint8_t /*amplification*/,
                 int /*reserved*/, uint8_t driver, uint32_t* /*buffer_size*/, int /*final_call*/)
{
    if (g_library.started)
        return 1;
    if (driver != DRIVER_DART && driver != DRIVER_DEVICE && driver != DRIVER_NOSOUND)
        return 1;
    // The worklet renders stereo floats at the context's rate; silent output is the same music at gain 0.
    *channels = 2;
    *sample_size = SAMPLE_SIZE_16_BIT;
    *rate = RATE_44_KHZ;
    g_library.started = true;
    g_library.silent = driver == DRIVER_NOSOUND;
    g_library.playing = nullptr;
    g_library.paused = false;
    g_offline = {.on = page_clock_in_virtual_time()};
    page_music_volume(g_library.silent ? 0 : g_library.volume);
    g_polls = {};
    return 0;
}

void CLOSEDSMI()
{
    if (!g_library.started)
        return;
    if (g_offline.running)
        unfollow_virtual_clock(g_offline.follower);
    if (!g_offline.on)
        page_music_stop();
    g_offline = {};
    g_library.playing = nullptr;
    g_library.started = false;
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

int AMPLOADMODULE(const char* file_name, int /*options*/, MusicModule** module)
{
    std::vector<uint8_t> bytes;
    if (!read_module_file(file_name, bytes))
        return MODULE_FILE_ERROR;
    const uint8_t channels = module_channels(bytes);
    if (channels == 0 || !module_file_is_complete(bytes))
        return MODULE_FORMAT_ERROR;
    const ModuleRows* rows = g_song_rows ? find_module_rows(*g_song_rows, file_name) : nullptr;
    auto* decoder = new MusicDecoder{g_library.next_module_id++, rows};
    page_music_load(decoder->id, bytes.data(), static_cast<uint32_t>(bytes.size()));
    *module = new MusicModule{channels, decoder};
    return 0;
}

void CDISETUPCHANNELS(int /*reserved*/, uint8_t /*channel_count*/)
{
    // The decoder mixes every channel of the module itself; nothing to set up.
}

void AMPPLAYMODULE(MusicModule* module, int options)
{
    if (module == nullptr || !g_library.started)
        return;
    g_library.looping = (options & 1) != 0;
    g_library.playing = module;
    g_offline.decoded = 0;
    g_offline.ended = false;
    if (!g_offline.on)
        page_music_play(module->decoder->id, g_library.looping);
}

void AMPSTOPMODULE()
{
    if (g_library.playing == nullptr)
        return;
    g_library.playing = nullptr;
    if (!g_offline.on)
        page_music_stop();
}

void AMPFREEMODULE(MusicModule* module)
{
    if (module == nullptr)
        return;
    if (g_library.playing == module)
        AMPSTOPMODULE();
    page_music_free(module->decoder->id);
    delete module->decoder;
    delete module;
}

void AMPPAUSEMODULE()
{
    // With or without a module: a module started while paused waits for AMPRESUMEMODULE.
    g_library.paused = true;
    if (!g_offline.on)
        page_music_pause(true);
}

void AMPRESUMEMODULE()
{
    g_library.paused = false;
    if (!g_offline.on)
        page_music_pause(false);
}

int AMPGETPATTERN()
{
    return polled(heard_position().order, g_polls.pattern);
}

int AMPGETROW()
{
    return polled(heard_position().row, g_polls.row);
}

MusicPosition music_position()
{
    MusicPosition position = heard_position();
    polled(position.order * 64 + position.row, g_polls.position);
    return position;
}

MusicPosition heard_music_position()
{
    return heard_position();
}

void set_music_sink(MusicSink /*sink*/)
{
    // Nothing renders offline in the browser: the worklet's output goes to the speakers only.
}

MusicOutputStats music_output_stats()
{
    MusicOutputStats stats;
    const int rate = page_music_rate();
    stats.rate = rate > 0 ? rate : WORKLET_RATE_FALLBACK;
    stats.channels = 2;
    stats.buffer_frames = static_cast<int>(g_library.buffer_frames);
    stats.latency_ms = page_music_latency_ms();
    return stats;
}

// ---- Seeking ----

bool page_load_song_rows(std::string& problem)
{
    g_song_rows = read_song_rows(SONG_ROWS_FILE, problem);
    return g_song_rows.has_value();
}

OfflineMusicOrigin offline_music_origin()
{
    if (!g_offline.running)
        return {};
    return {true, g_offline.start_ms};
}

// As the native offline output: frames are counted from start_ms; the playing module's own count stays.
void set_offline_music_origin(uint64_t start_ms)
{
    if (!g_offline.running)
        return;
    const uint64_t now = clock_now_ms();
    g_offline.start_ms = std::min(start_ms, now);
    g_offline.made = (now - g_offline.start_ms) * SONG_ROWS_RATE / 1000;
}

// Nothing is mixed under virtual time.
void set_fast_offline_mixing(bool /*fast*/) {}

// The page paints each frame as it is finished, and the worklet's clock places the music: nothing to
// look ahead by.
void note_frame_finished() {}

// The worklet's output runs all the time: nothing to open before the hand-over.
bool prepare_real_music_output(bool /*audible*/)
{
    return g_offline.running;
}

bool move_music_to_real_output(bool audible, std::chrono::steady_clock::time_point /*handed_over_at*/)
{
    if (!g_offline.running)
        return false;
    unfollow_virtual_clock(g_offline.follower);
    const MusicModule* playing = g_offline.ended ? nullptr : g_library.playing;
    const uint64_t decoded = g_offline.decoded;
    g_offline = {};
    g_library.playing = playing;
    g_library.silent = g_library.silent || !audible;
    page_music_volume(g_library.silent ? 0 : g_library.volume);
    page_music_pause(g_library.paused);
    if (playing != nullptr && playing->decoder->rows != nullptr) {
        const ModuleRows& rows = *playing->decoder->rows;
        const MusicPosition position = position_after(rows, decoded);
        const double skip_ms = static_cast<double>(decoded - row_start_frames(rows, decoded)) * 1000.0 / SONG_ROWS_RATE;
        page_music_play_from(playing->decoder->id, g_library.looping, position.order, position.row, skip_ms);
    } else {
        page_music_stop();
    }
    return true;
}
